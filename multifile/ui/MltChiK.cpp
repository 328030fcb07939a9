/*
 * Runs a string or pattern replacement over a chosen set of files in one folder, inside a modal
 * dialog. The constructor builds the file-set controls, a tab bar that switches between a
 * two-field string page and a pattern combo, a progress area and a read-only log. Tab and combo
 * changes set mode_, which Command1_Click hands to a LineReplacer. Command1_Click takes the
 * selected names one at a time through ReplaceInFile inside a LongRun, while ReplaceRun gathers
 * log text and commits finished work. During a run the same button clears the shared BusyFlag to
 * stop it, and only a run that did not fail writes the pattern index and both texts back into
 * AppState.
 */
#include "multifile/ui/MltChiK.h"

#include "core/AppState.h"
#include "core/EventLoop.h"
#include "core/Guards.h"
#include "core/LongRun.h"
#include "core/Numbers.h"
#include "core/RuntimeError.h"
#include "multifile/MultiReplace.h"
#include "multifile/ui/FileSetControls.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTabBar>
#include <QTextCursor>
#include <QVBoxLayout>

#include <new>

namespace kolbran {

namespace {

// The bar runs from 0 to this value, so Step can show progress within one file in thousandths
// whatever the file's size. For example, done 250 of total 1000 gives 250, a quarter of the bar.
constexpr int kBarScale = 1000;

// Sets the object name and returns the same pointer, so creating and naming a widget fit in one
// expression.
template <typename W>
W* Named(W* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// The hourglass while one file is processed, taken back on every way out.
class Hourglass {
public:
    Hourglass() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~Hourglass() { QApplication::restoreOverrideCursor(); }
    // QApplication keeps a stack of override cursors, so each set must be matched by exactly one
    // restore. Copying is forbidden so that no copy can restore a second time.
    Hourglass(const Hourglass&) = delete;
    Hourglass& operator=(const Hourglass&) = delete;
};

}  // namespace

MltChiK::MltChiK(AppState& state, QWidget* parent) : RunDialog(state, parent), state_(state), session_(state, parent)
{
    setObjectName(QStringLiteral("MltChiK"));
    setWindowTitle(QStringLiteral(u"複数ファイル文字列置換"));
    setModal(true);

    // The file filter starts from the pattern index stored after the last successful run, and it
    // is written back only when a run ends without failure.
    Sets = new FileSetControls(state_, FileSetUse::Replace, state_.MltChiKPatternIndex, this);

    TabStrip1 = Named(new QTabBar(this), "TabStrip1");
    TabStrip1->addTab(QStringLiteral(u"文字列置換"));
    TabStrip1->addTab(QStringLiteral(u"パターン置換"));
    TabStrip1->setExpanding(false);

    pages_ = new QStackedWidget(this);
    auto* stringPage = new QWidget(pages_);
    auto* stringLayout = new QGridLayout(stringPage);
    // Row 0 holds the text to find and row 1 the replacement. Each label is the buddy of its
    // field, so the label's mnemonic focuses that field.
    for (int i = 0; i < 2; ++i) {
        Text1[i] = new QLineEdit(stringPage);
        Text1[i]->setObjectName(QStringLiteral("Text1_%1").arg(i));
        Text1[i]->setMinimumWidth(260);
        auto* label = new QLabel(i == 0 ? QStringLiteral(u"置換前(&A)") : QStringLiteral(u"置換後(&B)"), stringPage);
        label->setBuddy(Text1[i]);
        stringLayout->addWidget(label, i, 0);
        stringLayout->addWidget(Text1[i], i, 1);
    }
    // The fields start with the texts of the last run that did not fail.
    Text1[0]->setText(state_.MltChiKFrom);
    Text1[1]->setText(state_.MltChiKTo);
    auto* patternPage = new QWidget(pages_);
    auto* patternLayout = new QHBoxLayout(patternPage);
    Combo2 = Named(new QComboBox(patternPage), "Combo2");
    Combo2->addItems({QStringLiteral(u"半角カナを全角に"), QStringLiteral(u"半角英文字を全角に")});
    auto* patternLabel = new QLabel(QStringLiteral(u"ﾊﾟﾀｰﾝ(&P)"), patternPage);
    patternLabel->setBuddy(Combo2);
    patternLayout->addWidget(patternLabel);
    patternLayout->addWidget(Combo2, 1);
    // Page order must match tab order because TabStrip1_Click uses the tab index as the page
    // index: page 0 is the string page and page 1 the pattern page.
    pages_->addWidget(stringPage);
    pages_->addWidget(patternPage);

    Check1 = Named(new QCheckBox(QStringLiteral(u"１ﾌｧｲﾙづつ確認する(&C)"), this), "Check1");
    Command1 = Named(new QPushButton(QStringLiteral(u"実　行"), this), "Command1");
    // The button is kept from becoming the default when it gets focus, so pressing Enter in a text
    // field does not start a replacement.
    Command1->setAutoDefault(false);
    Label1 = Named(new QLabel(this), "Label1");
    Label3 = Named(new QLabel(QStringLiteral("0 / 0"), this), "Label3");
    Picture1 = Named(new QProgressBar(this), "Picture1");
    Picture1->setRange(0, kBarScale);
    Picture1->setTextVisible(false);
    Picture1->setStyleSheet(QStringLiteral("QProgressBar { border: 1px inset gray; background: white; }"
                                           "QProgressBar::chunk { background: #000080; }"));
    Text2 = Named(new QPlainTextEdit(this), "Text2");
    Text2->setReadOnly(true);
    Text2->setLineWrapMode(QPlainTextEdit::NoWrap);
    auto* logLabel = new QLabel(QStringLiteral(u"実行結果(&J)"), this);
    logLabel->setBuddy(Text2);

    auto* right = new QVBoxLayout;
    right->addWidget(TabStrip1);
    right->addWidget(pages_);
    auto* runRow = new QHBoxLayout;
    runRow->addWidget(Check1);
    runRow->addStretch();
    runRow->addWidget(Command1);
    right->addLayout(runRow);
    auto* progressRow = new QHBoxLayout;
    progressRow->addWidget(Label1, 1);
    progressRow->addWidget(Label3);
    right->addLayout(progressRow);
    right->addWidget(Picture1);
    right->addWidget(logLabel);
    right->addWidget(Text2, 1);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(Sets, 2);
    layout->addLayout(right, 3);
    resize(820, 560);
    // The progress row stays hidden until a run begins. Command1_Click shows it and hides it again
    // afterwards.
    SetProgressVisible(false);

    connect(TabStrip1, &QTabBar::currentChanged, this, &MltChiK::TabStrip1_Click);
    connect(Combo2, &QComboBox::currentIndexChanged, this, &MltChiK::Combo2_Click);
    connect(Command1, &QPushButton::clicked, this, &MltChiK::Command1_Click);
}

MltChiK::~MltChiK()
{
    session_.Finish();
}

// Pattern modes are numbered from 1 upward after the combo index, so the combo's second item gives
// mode 2. Returning to the first tab picks the string mode.
void MltChiK::TabStrip1_Click(int index)
{
    pages_->setCurrentIndex(index);
    mode_ = index == 0 ? ReplaceMode::String : Combo2->currentIndex() + 1;
}

void MltChiK::Combo2_Click(int index)
{
    // Index -1, which a combo reports when it has no current item, leaves the mode unchanged.
    if (index >= 0)
        mode_ = index + 1;
}

void MltChiK::SetProgressVisible(bool visible)
{
    Label1->setVisible(visible);
    Label3->setVisible(visible);
    Picture1->setVisible(visible);
}

// CR LF pairs become LF so the plain text box does not show doubled breaks. Text is inserted at
// the end through a separate cursor, and the visible cursor is then moved there and scrolled into
// view so the newest line stays on screen.
void MltChiK::AppendLog(const QString& text)
{
    QString shown = text;
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QTextCursor cursor(Text2->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(shown);
    Text2->setTextCursor(cursor);
    Text2->ensureCursorVisible();
}

// ReplaceInFile calls this as its progress hook, and the returned BusyFlag tells it whether to go
// on, so clearing the flag stops the file in progress. Done 3 of total 4 gives 750. A total of 0
// gives 0 rather than dividing by zero.
bool MltChiK::Step(int64_t done, int64_t total)
{
    Picture1->setValue(total > 0 ? int(done * kBarScale / total) : 0);
    YieldToEventLoop();
    return state_.BusyFlag;
}

void MltChiK::Command1_Click()
{
    // While a run is going, the button acts as the stop button. Clearing BusyFlag is seen both by
    // run.Going and by Step.
    if (Running()) {
        state_.BusyFlag = false;  // "中　止"
        return;
    }
    // Only string mode needs a text to find, because the pattern modes supply their own.
    if (mode_ == ReplaceMode::String && Text1[0]->text().isEmpty()) {
        state_.prompter.Message(QStringLiteral(u"置換文字列が指定されていません。"), MsgIcon::None, MsgButtons::Ok);
        return;
    }
    Text2->clear();
    // The log is cleared even when the folder has no files and nothing runs.
    if (Sets->AllNames().isEmpty())
        return;

    const QStringList names = Sets->SelectedNames();
    const QString folder = Sets->Folder();
    const LineReplacer replacer(mode_, Text1[0]->text(), Text1[1]->text());
    ReplaceRun replaceRun(state_, [this](const QString& text) { AppendLog(text); });
    ReplaceLog& log = replaceRun.Log();
    bool failed = false;
    // The session timer stays stopped for the whole run and is restored only after the LongRun
    // block has closed.
    session_.StopTimer();
    {
        // The braces limit the LongRun to the loop and its tidy-up, so saving the texts and
        // restoring the timer happen after it ends.
        LongRun run(state_, Closer());
        run.DisableAll(QList<QObject*>{Sets, TabStrip1, pages_, Check1});
        Command1->setText(QStringLiteral(u"中　止"));
        Picture1->setValue(0);
        Label3->setText(StrNumber(0) + QStringLiteral(" /") + StrNumber(qint64(names.size())));
        SetProgressVisible(true);
        const auto step = [this](int64_t done, int64_t total) { return Step(done, total); };

        // n counts every file started, including files declined at the question, so the label
        // reads "3 / 10" when the third of ten files begins.
        qint64 n = 0;
        for (const QString& name : names) {
            if (!run.Going())
                break;
            Label1->setText(name);
            log.BeginFile(name);
            ++n;
            Label3->setText(StrNumber(n) + QStringLiteral(" /") + StrNumber(qint64(names.size())));
            Picture1->setValue(0);
            // Yielding here lets the labels repaint and lets a stop click arrive before the file
            // starts, which is why Going is checked again straight after.
            YieldToEventLoopNow();
            if (!run.Going())
                break;
            // The files done so far are in place before the question.
            if (Check1->isChecked() && !replaceRun.Commit()) {
                failed = true;
                break;
            }
            // A declined file gets a log entry with no body, and the loop moves on to the next
            // name.
            if (Check1->isChecked() &&
                state_.prompter.Message(QStringLiteral(u"「") + name + QStringLiteral(u"」を処理します！"),
                                        MsgIcon::Question, MsgButtons::OkCancel) != MsgAnswer::Ok) {
                log.EndFile();
                continue;
            }
            if (!run.Going())
                break;  // cancelled or closed while the question was open
            try {
                FileReplaceResult result;
                {
                    // The wait cursor covers only the work on the file itself and is taken back
                    // before any confirmation question is asked.
                    Hourglass hourglass;
                    result = ReplaceInFile(state_, QDir(folder).filePath(name), replacer, log, step,
                                           replaceRun.Batch());
                }
                const QString note = OutcomeNote(result);
                if (!note.isEmpty())
                    log.Note(note);
                log.EndFile();
                // A cancel inside a file ends the loop, but the final Commit below still runs.
                if (result.outcome == FileReplaceOutcome::Cancelled)
                    break;
            } catch (const RuntimeError& e) {
                log.Note(QStringLiteral(u"※ ") + e.Description() + QStringLiteral(u"（変更していません）"));
                log.EndFile();
                if (replaceRun.Commit())
                    ReportError(state_, e, 0);
                failed = true;
                break;
            } catch (const std::bad_alloc&) {
                log.EndFile();
                if (replaceRun.Commit())
                    ReportError(state_, Err::OutOfMemory, 0);
                failed = true;
                break;
            }
            // A false FileDone ends the run and marks it failed.
            if (!replaceRun.FileDone()) {
                failed = true;
                break;
            }
        }
        {
            // This last Commit, under the wait cursor, writes whatever the loop left uncommitted,
            // whether the loop finished, was cancelled or broke off.
            Hourglass hourglass;
            if (!replaceRun.Commit())
                failed = true;
        }
        log.Finish();
        // The cursor goes back to the top so the log can be read from its first line.
        QTextCursor start(Text2->document());
        Text2->setTextCursor(start);
        SetProgressVisible(false);
        Label1->clear();
        Command1->setText(QStringLiteral(u"実　行"));
    }
    // A cancelled run still counts as not failed, so its texts and pattern index are saved.
    if (!failed) {
        state_.MltChiKPatternIndex = Sets->PatternIndex();
        state_.MltChiKFrom = Text1[0]->text();
        state_.MltChiKTo = Text1[1]->text();
    }
    session_.RestoreTimer();
    // This is called last, so any close it carries out happens after the settings and the timer
    // have been restored.
    CloseIfAsked();
}




// Ends the session when the dialog closes. The destructor also calls Finish.
void MltChiK::Closing()
{
    session_.Finish();
}

}  // namespace kolbran
