/*
 * A shared base for dialogs that apply one action to each selected file of a folder. The file-set
 * controls sit on the left; subclasses fill an option grid on the right, above the confirm check
 * box and the run and close buttons; a status line and progress bar sit below. RunOverSelection
 * drives a run: it disables the controls under a LongRun, walks the selected names, asks per file
 * when the check box is on, and calls the subclass callback with the full path. Step is the
 * progress callback those actions call, and it shares shown_ with the loop so the bar repaints
 * only on change. session_'s timer is stopped around each run.
 */
#include "multifile/ui/MultiRunDialog.h"

#include "core/AppState.h"
#include "core/EventLoop.h"
#include "core/Guards.h"
#include "core/LongRun.h"
#include "core/Numbers.h"
#include "core/RuntimeError.h"
#include "core/Settings.h"
#include "core/ui/DriveList.h"
#include "core/ui/FileList.h"
#include "core/ui/FolderList.h"
#include "multifile/ui/FileSetControls.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace kolbran {

namespace {

// The bar runs from 0 to kBarScale, so progress has per-mille resolution whatever the file size.
constexpr int kBarScale = 1000;
const QString kReading = QStringLiteral(u"　ファイルを読み込み中です。");

}  // namespace

MultiRunDialog::MultiRunDialog(AppState& state, FileSetUse use, int patternIndex, const QString& caption,
                               const QString& checkCaption, QWidget* parent)
    : RunDialog(state, parent), state_(state), session_(state, parent)
{
    setWindowTitle(caption);
    Sets = new FileSetControls(state, use, patternIndex, this);
    Sets->setObjectName(QStringLiteral("FileSet"));
    Check1 = new QCheckBox(checkCaption, this);
    Check1->setObjectName(QStringLiteral("Check1"));
    Command1 = new QPushButton(QStringLiteral(u"実行"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setDefault(true);
    Command2 = new QPushButton(QStringLiteral(u"閉じる(&X)"), this);
    Command2->setObjectName(QStringLiteral("Command2"));
    Command2->setAutoDefault(false);
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label3 = new QLabel(QStringLiteral("0 / 0"), this);
    Label3->setObjectName(QStringLiteral("Label3"));
    Picture1 = new QProgressBar(this);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture1->setRange(0, kBarScale);
    Picture1->setStyleSheet(QStringLiteral("QProgressBar { border: 1px inset gray; background: white; color: black; }"
                                           "QProgressBar::chunk { background: %1; }")
                                .arg(PaletteColor(1).name()));
    Picture1->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    Picture1->setTextVisible(false);
    // The bar is hidden between runs; RunOverSelection shows it for the run and hides it again
    // afterwards.
    Picture1->setVisible(false);

    options_ = new QGridLayout;
    auto* right = new QVBoxLayout;
    right->addLayout(options_);
    right->addWidget(Check1);
    right->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Command1);
    buttons->addWidget(Command2);
    right->addLayout(buttons);

    auto* top = new QHBoxLayout;
    top->addWidget(Sets, 3);
    top->addLayout(right, 2);
    auto* status = new QHBoxLayout;
    status->addWidget(Label1, 1);
    status->addWidget(Label3);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(status);
    layout->addWidget(Picture1);
    resize(560, 420);

    // Command2 is not in the list RunOverSelection disables, so the user can still close during a
    // run.
    connect(Command2, &QPushButton::clicked, this, &QDialog::reject);
}

MultiRunDialog::~MultiRunDialog()
{
    // session_ is finished both here and in Closing, so it is finished however the dialog goes
    // away.
    session_.Finish();
}

bool MultiRunDialog::RunOverSelection(const QList<QWidget*>& extra,
                                      const std::function<QString(const QString& name)>& question,
                                      const std::function<void(const QString& name, const QString& path)>& one)
{
    // Returns false without doing anything while a run is already going or when the folder has no
    // files. If files exist but none are selected, the loop does nothing and the result is true.
    if (Running() || Sets->AllNames().isEmpty())
        return false;
    // The run's files never back up over one another (a.txt and a.csv both to a.bak).
    const BackupRunScope backups;
    const QStringList names = Sets->SelectedNames();
    const QString folder = Sets->Folder();
    const int total = int(names.size());
    bool completed = false;
    // The timer stop and the wait cursor bracket the run. Both are undone only after the LongRun
    // block has ended.
    session_.StopTimer();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    {
        // The inner block ends LongRun before the cursor, the timer and CloseIfAsked are handled.
        LongRun going(state_, Closer());
        // Closing stays: it cancels the run.
        for (QWidget* w : {static_cast<QWidget*>(Command1), static_cast<QWidget*>(Check1),
                           static_cast<QWidget*>(Sets->Drive1), static_cast<QWidget*>(Sets->Dir1),
                           static_cast<QWidget*>(Sets->Combo1), static_cast<QWidget*>(Sets->File1)})
            going.Disable(w);
        for (QWidget* w : extra)
            going.Disable(w);
        Picture1->setVisible(true);
        Label3->setVisible(true);
        int n = 0;
        for (const QString& name : names) {
            if (!going.Going())
                break;
            Label1->setText(name);
            // Setting shown_ to -1 forces the first Step of each file to repaint, since no real
            // bar value is negative.
            shown_ = -1;
            Picture1->setValue(0);
            // The reading caption stays until the first Step of this file hides the text.
            Picture1->setFormat(kReading);
            Picture1->setTextVisible(true);
            ++n;
            Label3->setText(StrNumber(n) + QStringLiteral(" /") + StrNumber(total));
            // Yields so the new name, count and bar paint, and so a close request can arrive
            // before the file's work begins; hence the second Going check.
            YieldToEventLoopNow();
            if (!going.Going())
                break;
            // With the check box on, any answer but Ok skips just this file and the run goes on.
            if (Check1->isChecked() &&
                state_.prompter.Message(question(name), MsgIcon::Question, MsgButtons::OkCancel) != MsgAnswer::Ok)
                continue;  // this file stays as it is
            // A RuntimeError is reported only while the run is still going, so a failure that
            // follows a cancel stays silent.
            try {
                one(name, QDir(folder).filePath(name));
            } catch (const RuntimeError& e) {
                // One file's failure is reported; the run goes on with the next file.
                if (going.Going())
                    ReportError(state_, e, 0);
            }
        }
        // True unless the run was cancelled. Files skipped by the question, or that failed, still
        // count toward a completed run.
        completed = going.Going();
        Picture1->setVisible(false);
        Picture1->setTextVisible(false);
        Label1->clear();
    }
    QApplication::restoreOverrideCursor();
    session_.RestoreTimer();
    // Runs after all cleanup, so a close requested during the run takes effect only now.
    CloseIfAsked();
    return completed;
}

bool MultiRunDialog::Step(int64_t done, int64_t total)
{
    // The clamp keeps the value within 0..kBarScale, so a done count past total shows a full bar.
    // For example, 3 of 7 gives 3000 / 7 = 428. A total of 0 or below shows a full bar.
    const int value = total > 0 ? int(std::clamp<int64_t>(done, 0, total) * kBarScale / total) : kBarScale;
    if (value != shown_) {
        shown_ = value;
        // The first value of a file replaces the reading caption with the bare bar.
        if (Picture1->isTextVisible())
            Picture1->setTextVisible(false);
        Picture1->setValue(value);
    }
    YieldToEventLoop();
    // The caller goes on while the busy flag is true; false asks the action to stop.
    return state_.BusyFlag;
}

void MultiRunDialog::Closing()
{
    session_.Finish();
}

}  // namespace kolbran
