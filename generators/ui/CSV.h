#pragma once

#include "core/LongRun.h"
#include "core/ui/ModelessDialog.h"
#include "generators/CsvTableText.h"

#include <QString>

#include <array>
#include <functional>

class QComboBox;
class QLabel;
class QPushButton;

namespace kolbran {

struct AppState;
class CsvTableBox;

// The CSV table beside the main window: the open document split at a delimiter and shown
// with fixed-width columns.
class CSV final : public ModelessDialog {
    Q_OBJECT
public:
    explicit CSV(AppState& state, QWidget* parent = nullptr);

    // Shows the window and runs the analysis with the remembered delimiter.
    void Open();
    void Combo1_Click(int index);
    void Combo2_Click(int index);
    void Command1_Click();
    bool Running() const { return closer_.Running(); }

    // Called before each line is read (tests make a run fail or act in the middle of it).
    std::function<void(qint64 line)> BeforeLine;

    QComboBox* Combo1;
    QComboBox* Combo2;
    CsvTableBox* Text1;
    std::array<QLabel*, 5> Label2{};
    QPushButton* Command1;
    QPushButton* Command2;
    QPushButton* Command3;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void Analyse(int delimiterIndex);
    void WriteTempFile(const QString& pending, bool displayColumns);

    AppState& state_;
    CsvTableText table_;  // what Text1 shows
    RunCloser closer_;    // a close during a run cancels it and closes after it
};

// Opens the CSV table of the open document (a running one is brought to the front).
void OpenCsvWindow(AppState& state, QWidget* mainWindow);

}  // namespace kolbran
