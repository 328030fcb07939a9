#pragma once

#include "core/Prompter.h"

class QCoreApplication;
class QMessageBox;
class QWidget;

namespace kolbran {

// The Prompter of the running program: Qt message boxes and file dialogs.
class QtPrompter final : public Prompter {
public:
    explicit QtPrompter(QWidget* parent = nullptr) : parent_(parent) {}
    void SetParent(QWidget* parent) { parent_ = parent; }

    MsgAnswer Message(const QString& text, MsgIcon icon, MsgButtons buttons,
                      const QString& title) override;
    std::optional<QString> Input(const QString& prompt, const QString& title,
                                 const QString& defaultText) override;
    QString OpenFileName(const FileDialogRequest& request) override;
    QString SaveFileName(const FileDialogRequest& request) override;
    bool PrinterSetup(PrinterChoice& choice) override;

private:
    QWidget* ActiveParent() const;
    QWidget* parent_;
};

// While one lives, message and input boxes block no other window: a window behind a box can
// still be closed (a drawing that shows boxes in a loop is ended that way). The caller waits
// for the answer as before.
class BoxesLeaveWindowsOpen {
public:
    BoxesLeaveWindowsOpen();
    ~BoxesLeaveWindowsOpen();
    BoxesLeaveWindowsOpen(const BoxesLeaveWindowsOpen&) = delete;
    BoxesLeaveWindowsOpen& operator=(const BoxesLeaveWindowsOpen&) = delete;
    static bool On();
    // Answers every box that waits this way as its close box would (キャンセル, いいえ): for a
    // window that is closing while a box of its run waits.
    static void CloseWaiting();

private:
    bool was_;
};

// Gives a message box's standard buttons their Japanese texts (はい, いいえ, キャンセル, OK…),
// whatever the process locale.
void SetJapaneseButtonTexts(QMessageBox& box);
// Widens a message box so that its whole title shows in the title bar.
void FitTitle(QMessageBox& box);
// Loads Qt's own Japanese texts (the file dialogs' labels and buttons) from Qt's
// translations folder; false when the file is missing.
bool InstallQtJapaneseTranslation(QCoreApplication& app);

}  // namespace kolbran
