/*
 * Searches for one string, or for a batch of strings read from a text file, across either a
 * folder's listed files or every file under the folder. Prepare and Finish bracket each run: they
 * reset the result box, swap the run and stop captions, show and hide the bar, set and restore the
 * wait cursor, and stop and restore the session timer. BuildSet produces matching lists of paths
 * and display names, and SearchSet passes them to SearchFiles with hooks that label progress and
 * append hits. Hits go into results_, the full text that Save writes, and into pending_, text not
 * yet shown, which FlushBox moves to the box in chunks. The pattern index of the last run that
 * searched something is kept at file level for the next dialog.
 */
#include "multifile/ui/MltScan.h"

#include "core/TextForm.h"

#include "core/AppState.h"
#include "core/EventLoop.h"
#include "core/FileFacade.h"
#include "core/Guards.h"
#include "core/LongRun.h"
#include "core/Numbers.h"
#include "core/SequentialLineReader.h"
#include "core/Settings.h"
#include "core/ui/FileList.h"
#include "multifile/MultiSearch.h"
#include "multifile/TreeSet.h"
#include "multifile/ui/FileSetControls.h"
#include "multifile/ui/MultiFileSession.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>

namespace kolbran {

namespace {

template <typename T>
T* Named(T* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

const QString kSaveFilter = QStringLiteral(u"ﾃｷｽﾄ文書(*.txt)|*.txt|全てのﾌｧｲﾙ(*.*)|*.*");
const QString kBatchFilter = QStringLiteral(u"ﾃｷﾙﾄﾌｧｲﾙ(*.txt)|*.txt|全てのﾌｧｲﾙ(*.*)|*.*");
const QString kNoFiles = QStringLiteral(u"対象ファイルがありません。");
const QString kStopped = QStringLiteral(u"処理の途中で中止しました。");
const QString kRun = QStringLiteral(u"実　行");
const QString kStop = QStringLiteral(u"中　止");
// At most this many non-empty lines are taken from a batch file, and any further lines are
// ignored.
constexpr int kBatchItems = 65;
// The box is given what gathered at most this often (and at each file's end).
constexpr int kShowEveryMs = 100;

// Shared by every instance for the life of the process. It is updated only after a run in which at
// least one file was searched.
int rememberedPattern = 0;

}  // namespace

int MltScan::RememberedPattern()
{
    return rememberedPattern;
}

MltScan::MltScan(AppState& state, QWidget* parent)
    : RunDialog(state, parent), state_(state), session_(std::make_unique<MultiFileSession>(state, parent))
{
    setObjectName(QStringLiteral("MltScan"));
    setWindowTitle(QStringLiteral(u"複数ファイル検索"));
    setModal(true);
    displayCode_ = state.doc.DisplayCode;

    // The file filter starts from the pattern remembered from the last productive search.
    Sets = new FileSetControls(state, FileSetUse::Search, rememberedPattern, this);
    Check2 = Named(new QCheckBox(QStringLiteral(u"ﾌｫﾙﾀﾞ以下全てを対象にする(&N)"), this), "Check2");
    Label1 = Named(new QLabel(QStringLiteral(u"検索文字列(&S)："), this), "Label1");
    Text1 = Named(new QLineEdit(this), "Text1");
    Label1->setBuddy(Text1);
    Check1 = Named(new QCheckBox(QStringLiteral(u"大文字と小文字を区別しない(&C)"), this), "Check1");
    Command4 = Named(new QPushButton(kRun, this), "Command4");
    Command2 = Named(new QPushButton(QStringLiteral(u"閉じる(&X)"), this), "Command2");
    Command1 = Named(new QPushButton(QStringLiteral(u"名前を付けて保存(&A)…"), this), "Command1");
    Command3 = Named(new QPushButton(QStringLiteral(u"まとめて"), this), "Command3");
    Label3 = Named(new QLabel(this), "Label3");
    Label4 = Named(new QLabel(this), "Label4");
    Picture1 = Named(new QProgressBar(this), "Picture1");
    Label5 = Named(new QLabel(QStringLiteral(u"検索結果(&K)："), this), "Label5");
    Text3 = Named(new QPlainTextEdit(this), "Text3");
    Label5->setBuddy(Text3);

    Picture1->setTextVisible(false);
    Picture1->setRange(0, 1);
    Picture1->setValue(0);
    Picture1->setStyleSheet(QStringLiteral("QProgressBar { border: 1px inset gray; background: white; }"
                                           "QProgressBar::chunk { background: %1; }")
                                .arg(PaletteColor(1).name()));
    Picture1->setVisible(false);
    Label3->setMinimumWidth(80);
    Label4->setMinimumWidth(200);
    Text3->setReadOnly(true);
    Text3->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont font(QStringLiteral(u"ＭＳ ゴシック"));
    font.setStyleHint(QFont::Monospace);
    Text3->setFont(font);
    // The batch button is shown only when debug flag 2 is set to 1.
    Command3->setVisible(IsDebugFlag(state.settings, 2) == 1);

    auto* left = new QVBoxLayout;
    left->addWidget(Sets, 1);
    left->addWidget(Check2);

    auto* search = new QHBoxLayout;
    search->addWidget(Label1);
    search->addWidget(Text1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Check1);
    buttons->addStretch();
    buttons->addWidget(Command4);
    buttons->addWidget(Command3);
    buttons->addWidget(Command1);
    buttons->addWidget(Command2);
    auto* status = new QHBoxLayout;
    status->addWidget(Label3);
    status->addWidget(Label4, 1);
    auto* right = new QVBoxLayout;
    right->addLayout(search);
    right->addLayout(buttons);
    right->addLayout(status);
    right->addWidget(Picture1);
    right->addWidget(Label5);
    right->addWidget(Text3, 1);

    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addLayout(right, 3);
    resize(900, 560);

    // The box is checked exactly when the shared compare mode is 1.
    Check1->setChecked(state.SearchCompareMode == 1);
    Command4->setDefault(true);
    connect(Check1, &QCheckBox::clicked, this, &MltScan::Check1_Click);
    connect(Check2, &QCheckBox::clicked, this, &MltScan::Check2_Click);
    connect(Command4, &QPushButton::clicked, this, &MltScan::Command4_Click);
    connect(Command2, &QPushButton::clicked, this, &QDialog::close);
    connect(Command1, &QPushButton::clicked, this, &MltScan::Command1_Click);
    connect(Command3, &QPushButton::clicked, this, &MltScan::Command3_Click);
}

MltScan::~MltScan()
{
    session_->Finish();
}

void MltScan::Check1_Click()
{
    // The main window's and the editor's searches use the same mode.
    state_.SearchCompareMode = Check1->isChecked() ? 1 : 0;
}

// In tree mode the set comes from walking the folder, so the pattern combo and file list are
// hidden and the count stops following the list. A placeholder count stays until BuildSet has
// counted the files.
void MltScan::Check2_Click()
{
    const bool tree = Check2->isChecked();
    Sets->Combo1->setVisible(!tree);
    Sets->File1->setVisible(!tree);
    Sets->SetCountFollowsList(!tree);
    if (tree)
        Sets->SetCountText(QStringLiteral(u"対象ﾌｧｲﾙ数: -"));
}

// The file list is refreshed so a run sees the folder as it is now. The count is updated only in
// list mode because tree mode counts during the walk. shown_ starts the timer that paces FlushBox.
void MltScan::Prepare()
{
    Picture1->setValue(0);
    Picture1->setVisible(true);
    Sets->File1->Refresh();
    if (!Check2->isChecked())
        Sets->UpdateCount();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    results_.clear();
    pending_.clear();
    Text3->clear();
    Command4->setText(kStop);
    SetRunGoing(true);
    session_->StopTimer();
    session_->SetQuietLoad(true);
    shown_.start();
}

// Any remaining pending text is flushed first. The cursor restore pairs with the override set in
// Prepare.
void MltScan::Finish()
{
    FlushBox();
    Picture1->setVisible(false);
    Label3->clear();
    Label4->clear();
    Command4->setText(kRun);
    SetRunGoing(false);
    session_->RestoreTimer();
    QApplication::restoreOverrideCursor();
}

// In list mode every listed name, not only the selected ones, is joined to the folder. Returns
// false when the tree walk threw, after reporting the error, or was cancelled. Callers tell these
// two cases apart with run.Going().
bool MltScan::BuildSet(QStringList* paths, QStringList* names)
{
    const QString folder = Sets->Folder();
    if (!Check2->isChecked()) {
        *names = Sets->AllNames();
        for (const QString& n : *names)
            paths->append(JoinPath(folder, n));
        return true;
    }
    Sets->SetCountText(FileSetCountText(0));
    TreeSetHooks hooks;
    // Only top-level progress updates the count label. Every call yields and returns BusyFlag, so
    // the stop button can end the walk.
    hooks.progress = [this](qsizetype count, bool topLevel) {
        if (topLevel)
            Sets->SetCountText(FileSetCountText(count));
        YieldToEventLoop();
        return state_.BusyFlag;
    };
    hooks.folderError = [this](const QString& name, const RuntimeError& e) {
        AppendToBox(MultiSearchErrorLine(name, e));
    };
    TreeSet set;
    try {
        set = BuildTreeSet(folder, hooks);
    } catch (const RuntimeError& e) {
        ReportError(state_, e, 1);
        return false;
    }
    if (set.cancelled)
        return false;
    // When the walk hit its cap, a warning is shown and the files gathered so far are still
    // searched.
    if (set.capped)
        state_.prompter.Message(TreeCapWarning(), MsgIcon::Warning);
    *paths = set.files;
    names->reserve(paths->size());
    for (const QString& p : *paths)
        names->append(TreeDisplayName(set, p));
    Sets->SetCountText(FileSetCountText(paths->size()));
    return true;
}

MultiSearchOutcome MltScan::SearchSet(const QStringList& paths, const QStringList& names, const QString& needle,
                                      QString* into)
{
    MultiSearchOptions options;
    options.needle = needle;
    options.compareMode = state_.SearchCompareMode;
    options.displayCode = displayCode_;
    options.detect = DetectsTextForm(state_.settings);
    options.debugVariant = IsDebugFlag(state_.settings, 0) == 1;
    // The bar moves for every file, but the percent label changes only on every step-th file.
    const qsizetype step = MultiSearchProgressStep(paths.size());
    // The range is kept between 1 and INT_MAX, so an empty set still has a usable range and a huge
    // one does not overflow int.
    Picture1->setRange(0, int(std::max<qsizetype>(1, std::min<qsizetype>(paths.size(), INT_MAX))));
    Picture1->setValue(0);

    MultiSearchHooks hooks;
    hooks.fileStarts = [this](qsizetype, const QString& name, bool searching) {
        Label4->setText((searching ? QStringLiteral(u"検索中 ") : QStringLiteral(u"読取中 ")) + name);
    };
    // With a target string the text collects there instead of going to the box. The batch search
    // uses this so each item's hits come right after its heading.
    hooks.append = [this, into](const QString& text) {
        if (into != nullptr)
            *into += text;
        else
            AppendToBox(text);
    };
    hooks.fileDone = [this, step](qsizetype i, qsizetype total) {
        FlushBox();
        Picture1->setValue(int(std::min<qsizetype>(i + 1, INT_MAX)));
        // With step 10 and total 250, the label changes at i = 0, 10, 20 and so on. At i = 10 it
        // shows 11/250, that is 4.4 %.
        if (i % step == 0)
            Label3->setText(FormatPercent(double(i + 1) / double(total)));
    };
    // Pending text is flushed at most every kShowEveryMs while a file is being read. The hook then
    // yields so a stop click can clear BusyFlag.
    hooks.step = [this] {
        if (!pending_.isEmpty() && shown_.elapsed() >= kShowEveryMs)
            FlushBox();
        YieldToEventLoop();
        return state_.BusyFlag;
    };
    return SearchFiles(paths, names, options, hooks);
}

void MltScan::Command4_Click()
{
    // While a run is going, the button acts as the stop button.
    if (Running()) {
        state_.BusyFlag = false;
        return;
    }
    // An empty search text only moves focus to the field, and no run starts.
    if (Text1->text().isEmpty()) {
        Text1->setFocus();
        return;
    }
    Prepare();
    bool searchedAny = false;
    bool cancelled = false;
    bool failedAny = false;
    {
        LongRun run(state_);
        run.DisableAll(QList<QWidget*>{Command2, Command3, Command1, Check2, Text3});
        Sets->SetListsEnabled(false);
        QStringList paths;
        QStringList names;
        if (BuildSet(&paths, &names)) {
            // The search string is stored in the shared state before the search runs.
            state_.SearchString = Text1->text();
            const MultiSearchOutcome outcome = SearchSet(paths, names, state_.SearchString, nullptr);
            searchedAny = outcome.searched > 0;
            cancelled = outcome.cancelled;
            failedAny = outcome.failed > 0;
        } else {
            // If the run is still going, BuildSet failed because the walk threw and the error was
            // already reported, so no "no files" message follows.
            cancelled = !run.Going();
            failedAny = !cancelled;  // the walk's error was reported
        }
        Sets->SetListsEnabled(true);
    }
    FlushBox();
    // Messages are chosen in this order: any file searched shows 100 %, a cancel shows the stopped
    // warning, and nothing searched with nothing failed shows the no-files warning. A failure with
    // nothing searched stays silent because its errors were already shown.
    if (searchedAny) {
        Label3->setText(QStringLiteral("100.00 %"));
        rememberedPattern = Sets->PatternIndex();
    } else if (cancelled) {
        state_.prompter.Message(kStopped, MsgIcon::Warning);
    } else if (!failedAny) {
        state_.prompter.Message(kNoFiles, MsgIcon::Warning);
    }
    Finish();
    CloseIfAsked();
}

void MltScan::Command3_Click()
{
    FileDialogRequest request;
    request.title = QStringLiteral(u"サーチする文字列が入ったファイル名を指定する");
    request.filter = kBatchFilter;
    const QString folder = Sets->Folder();
    QStringList items;
    try {
        const QString path = state_.prompter.OpenFileName(request);
        // The current directory is set back to the set's folder after the file dialog, on both the
        // success path and the error path.
        QDir::setCurrent(folder);
        SequentialLineReader reader(path);
        while (items.size() < kBatchItems) {
            std::optional<QString> line = reader.Next();
            if (!line)
                break;
            QString item = *line;
            // Each line loses its trailing CR LF. A leading BOM is dropped only while no item has
            // been kept yet. Surrounding quotes are stripped when both ends have one, so "abc" in
            // quotes becomes abc, while a single quote character is kept as it is.
            if (item.endsWith(QStringLiteral("\r\n")))
                item.chop(2);
            if (items.isEmpty() && item.startsWith(QChar(0xFEFF)))
                item.remove(0, 1);
            if (item.size() >= 2 && item.startsWith(u'"') && item.endsWith(u'"'))
                item = item.mid(1, item.size() - 2);
            if (!item.isEmpty())
                items.append(item);
        }
    } catch (const RuntimeError& e) {
        QDir::setCurrent(folder);
        // Cancelling the file dialog ends the command without a message.
        if (e.Number() != Err::DialogCancelled)
            ReportError(state_, e, 1);
        return;
    }
    if (items.isEmpty())
        return;

    Prepare();
    bool cancelled = false;
    {
        LongRun run(state_);
        run.DisableAll(QList<QWidget*>{Command2, Command3, Command1, Check2, Text3, Text1});
        Sets->SetListsEnabled(false);
        QStringList paths;
        QStringList names;
        if (BuildSet(&paths, &names)) {
            // Every item is searched against the same set, which is built once. Text1 shows the
            // item currently being searched.
            for (const QString& item : items) {
                Text1->setText(item);
                state_.SearchString = item;
                // The heading on a line of its own, the item's results below it.
                AppendToBox(QStringLiteral("\r\n") + item + QStringLiteral("\r\n"));
                QString found;  // the hidden second box
                const MultiSearchOutcome outcome = SearchSet(paths, names, item, &found);
                AppendToBox(found);
                // A cancel stops the remaining items. Otherwise every item is searched.
                if (outcome.cancelled || !run.Going()) {
                    cancelled = true;
                    break;
                }
            }
        } else {
            cancelled = !run.Going();
        }
        Sets->SetListsEnabled(true);
    }
    FlushBox();
    if (cancelled)
        state_.prompter.Message(kStopped, MsgIcon::Warning);
    Finish();
    CloseIfAsked();
}

// results_ keeps everything for saving. pending_ is flushed once it reaches 256 × 1024 = 262,144
// characters, which limits how much unshown text can build up.
void MltScan::AppendToBox(const QString& text)
{
    results_ += text;
    pending_ += text;
    if (pending_.size() >= 256 * 1024)
        FlushBox();
}

void MltScan::FlushBox()
{
    if (pending_.isEmpty())
        return;
    QScrollBar* bar = Text3->verticalScrollBar();
    // Whether the view was at the bottom is checked before inserting. The view follows new text
    // only if it was already at the end, so a user who scrolled up stays where they were.
    const bool atEnd = bar->value() == bar->maximum();
    QTextCursor cursor(Text3->document());
    cursor.movePosition(QTextCursor::End);
    // The box breaks lines at LF; the saved text keeps CR LF.
    QString shown = WithLfEnds(pending_);
    // The trailing LF is removed and a LF is put before the next chunk, so the box never ends with
    // an empty line. For example, "a\r\nb\r\n" is shown as "a\nb", and the next chunk begins on a
    // new line.
    if (shown.endsWith(u'\n'))
        shown.chop(1);
    if (!Text3->document()->isEmpty())
        cursor.insertText(QStringLiteral("\n"));
    cursor.insertText(shown);
    if (atEnd)
        bar->setValue(bar->maximum());
    pending_.clear();
    shown_.restart();
}

void MltScan::Command1_Click()
{
    FileDialogRequest request;
    request.title = QStringLiteral(u"名前を付けて保存");
    request.filter = kSaveFilter;
    const QString folder = Sets->Folder();
    try {
        const QString path = state_.prompter.SaveFileName(request);
        // When the target is not allowed, the directory is set back and nothing is written.
        if (CheckSaveTarget(state_, path) != SaveTarget::Allowed) {
            QDir::setCurrent(folder);
            return;
        }
        // The full results_ text is saved, with its CR LF line ends.
        SaveMultiSearchResults(path, results_);
    } catch (const RuntimeError& e) {
        if (e.Number() != Err::DialogCancelled)
            ReportError(state_, e, 0);
    }
    QDir::setCurrent(folder);
}



// Ends the session and returns the file-set controls to the folder they started in.
void MltScan::Closing()
{
    session_->Finish();
    Sets->RestoreStartFolder();
}

}  // namespace kolbran
