#pragma once

#include "core/LineIndex.h"

#include "core/ui/ModelessDialog.h"
#include <QStringList>

#include <memory>

class QLabel;
class QListWidget;
class QPushButton;
class QScrollBar;

namespace kolbran {

struct AppState;
class SearchView;
class ResultList;

// The modeless result list: every line of the document that holds the search text, with
// jump, clipboard copy and save. List1 holds only the entries that fit on screen, from
// entry TopEntry() on, and VScroll1 moves over the whole list: a list of millions of
// lines lays out and reads no more than a screen of them.
class KenIchi final : public ModelessDialog {
    Q_OBJECT
public:
    KenIchi(AppState& state, std::unique_ptr<SearchView> view, QWidget* parent = nullptr);
    ~KenIchi() override;

    // Shows the window and builds the list.
    void Open();
    // Searches the document and fills the list (the event loop runs meanwhile).
    void Form_Load();
    // Shows result i in the main window.
    void ShowResult(int64_t i);

    const ResultList& Results() const { return *results_; }
    // Every entry's text, line end included (read at once: for short lists).
    QStringList Entries() const;
    // The entry shown in the first row of List1, and the one picked (−1: none).
    int64_t TopEntry() const { return top_; }
    int64_t SelectedEntry() const { return selected_; }
    // Shows entry i in the first row that keeps the screen full.
    void ScrollToEntry(int64_t i);

    QLabel* Label4 = nullptr;
    QListWidget* List1 = nullptr;
    QScrollBar* VScroll1 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QPushButton* Command2 = nullptr;
    QPushButton* Command3 = nullptr;
    QPushButton* Command4 = nullptr;
    QPushButton* Command1 = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowNewEntry(const QString& text);
    int PageRows() const;
    int64_t LastTop() const;
    void UpdateScrollRange();
    void FillPage();
    void MoveSelection(int64_t to);
    void List1_Click();
    void List1_CurrentRowChanged(int row);
    void VScroll1_Change(int value);
    void Command2_Click();
    void Command3_Click();
    void Command4_Click();
    void Form_Unload();
    void ReportFailure(const QString& where, int number);

    AppState& state_;
    std::unique_ptr<SearchView> view_;
    std::unique_ptr<ResultList> results_;
    int64_t top_ = 0;
    int64_t selected_ = -1;
    bool filling_ = false;
    mutable int rowHeight_ = 0;  // of a row of List1, once it held one
    QString savedDirectory_;
    bool running_ = false;  // the list is being built or saved
    bool closePending_ = false;
    bool unloaded_ = false;
};

}  // namespace kolbran
