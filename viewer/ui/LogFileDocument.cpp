// The document side of the main window: enabled states, the after-open update and the
// no-document state, open, close, delete, recent files, drops, copy and the display code.
#include "viewer/ui/LogFile.h"

#include "core/AppState.h"
#include "core/EventLoop.h"
#include "core/FileFacade.h"
#include "core/FileListing.h"
#include "core/Guards.h"
#include "core/LongRun.h"
#include "core/Numbers.h"
#include "core/Settings.h"
#include "core/Startup.h"
#include "core/Twips.h"
#include "viewer/CodeChoice.h"
#include "viewer/LineLoader.h"
#include "viewer/Viewport.h"
#include "viewer/ui/FollowWatch.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTimer>

#include <algorithm>
#include <cerrno>

namespace kolbran {

// --- enabled states ---

void LogFile::EnableForDocument()
{
    for (const char* name : {"Menu_File_Close", "Menu_File_Save", "Menu_Disp", "Menu_Edit", "Menu_Trans_Nippon",
                             "Menu_Trans_Mm", "Menu_Trans_By", "Menu_Trans_Bb", "Menu_Trans_B1", "Menu_Trans_B2",
                             "Menu_Trans_Byg", "Menu_Trans_Kak", "Menu_File_Print", "Menu_File_Del", "Menu_Kaku_Hx",
                             "Menu_Kaku_Bit", "Menu_Kaku_Csv", "Menu_Disp_Nashi", "Menu_Disp_Follow", "Menu_Disp_Nippon0"})
        SetItemEnabled(QString::fromLatin1(name), true);
    for (const char* name : {"Menu_Kaku_MltScan", "Menu_Kaku_MltPRT", "Menu_Kaku_Comp", "Menu_Kaku_Bunketsu",
                             "Menu_Kaku_Decode", "Menu_Kaku_ByFuku"})
        SetItemEnabled(QString::fromLatin1(name), false);
    for (const char* key : {"File_Close", "File_Print", "File_Delete", "Copy", "Kiri", "Sear", "Down", "Up", "Scroll", "Kan"})
        SetButtonEnabled(QString::fromLatin1(key), true);
    VScroll1->setEnabled(true);
}

// Turns off every command that needs an open document and turns back on the ones that work without
// one; like EnableForDocument, each item still goes through IsAvailable, so a command without a
// launcher stays off.
void LogFile::EnableForNoDocument()
{
    for (const char* name : {"Menu_File_Close", "Menu_File_Save", "Menu_File_Del", "Menu_Disp_Nashi", "Menu_Disp_Follow", "Menu_Kaku_Hx",
                             "Menu_Trans_Kak", "Menu_Kaku_Bit", "Menu_Kaku_Csv", "Menu_Disp_Nippon0", "Menu_Edit",
                             "Menu_Trans_Bb", "Menu_Trans_Nippon", "Menu_Trans_Mm", "Menu_Trans_By", "Menu_Trans_B1",
                             "Menu_Trans_B2", "Menu_Trans_Byg"})
        SetItemEnabled(QString::fromLatin1(name), false);
    // Opening is reachable again, and so are the processing tools that pick their own files.
    for (const char* name : {"Menu_File_Open", "Menu_Kaku_MltScan", "Menu_Kaku_MltPRT", "Menu_Kaku_Comp",
                             "Menu_Kaku_Bunketsu", "Menu_Kaku_Decode", "Menu_Kaku_ByFuku"})
        SetItemEnabled(QString::fromLatin1(name), true);
    for (const char* key : {"File_Close", "File_Delete", "Copy", "Kiri", "Sear", "Down", "Up", "Scroll", "Kan"})
        SetButtonEnabled(QString::fromLatin1(key), false);
}

// Goes through SetActionEnabled, so while a run holds the File menu, the value is stored and only
// applied when the run ends.
void LogFile::SetFileMenuEnabled(bool enabled)
{
    SetActionEnabled(items_.value(QStringLiteral("Menu_File")), enabled);
}

// Asking for enabled with no file open still gives the no-document set; only the three top menus
// follow the flag directly.
void LogFile::SetDocumentCommandsEnabled(bool enabled)
{
    if (enabled && state_.doc.HasFile())
        EnableForDocument();
    else
        EnableForNoDocument();
    // These top menus are set with setEnabled directly, past the run holding and the availability
    // check.
    for (const char* name : {"Menu_File", "Menu_Disp", "Menu_Trans"})
        if (QAction* menu = items_.value(QString::fromLatin1(name)))
            menu->setEnabled(enabled);
}

// The override cursor doubles as the "a file is being read" signal that the open and the Byg
// command check.
void LogFile::SetBusyCursor(bool busy)
{
    // Turning it off pops every stacked cursor, so one call undoes any number of busy calls and
    // the open commands work again.
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        while (QApplication::overrideCursor() != nullptr)
            QApplication::restoreOverrideCursor();
}

// --- after an open, and the no-document state ---

void LogFile::AfterOpen()
{
    OpenDocument& doc = state_.doc;
    // Following is bound to one name; a different document ends it.
    if (Following() && doc.DocumentName != followName_)
        StopFollowing();  // another document
    SetStatusPanel(4, QStringLiteral(u"行数:") + FormatCount(doc.LineCount));
    setWindowTitle(doc.DocumentName + QStringLiteral(" (") +
                   FormatFileTimestamp(doc.FileTimestamp) + QStringLiteral(")"));
    EnableForDocument();
    Text1->setEnabled(true);
    // The scroll bar runs from 1 to this maximum, which is derived from the line count and the
    // lines per screen.
    const int maximum = ScrollMaximum(doc.LineCount, state_.settings.LinesPerScreen);
    // Shown while the scan went on, the view stays where the user took it (the screen holds
    // the same lines, the caret and a selection stay).
    const bool keepView = doc.ShownWhileScanning;
    // The scroll-bar changes below are made with suppressRedraw_ raised; the screen is drawn once,
    // by DispR at the end, and only when the view was reset.
    suppressRedraw_ = true;
    VScroll1->setRange(1, maximum);
    if (keepView) {
        SyncScrollBar();
    } else {
        VScroll1->setValue(1);
        doc.TopLine = 1;
    }
    suppressRedraw_ = false;
    // Records where the bar ended up, so the next scroll is measured from here.
    lastScrollValue_ = VScroll1->value();
    // With a document shown, drops go to the text pane instead of the window; DropFile tells the
    // two apart by onText.
    SetWindowDropTarget(false);
    SetTextDropTarget(true);
    // For UTF-8, only the code panel and the code menu change; for UTF-16 the byte-level
    // transforms are turned off as well.
    if (doc.IsUtf16 || doc.Form.IsUtf8()) {
        // UTF-8 is shown as UTF-16 is: the code menu is off. The byte-level transforms know
        // UTF-8's characters and line ends, not UTF-16's.
        SetStatusPanel(1, DocumentCodeName(doc));
        SetItemEnabled(QStringLiteral("Menu_Disp_Nippon0"), false);
        if (doc.IsUtf16)
            for (const char* name :
                 {"Menu_Trans_By", "Menu_Trans_Bb", "Menu_Trans_B1", "Menu_Trans_B2"})
                SetItemEnabled(QString::fromLatin1(name), false);
    }
    // A code found at open (EUC-JP, ISO-2022-JP) is checked as if the user had chosen it.
    CheckDisplayCodeItem(doc.DisplayCode);
    // -1 marks "nothing shown yet", so the caret position is written afresh at the next update.
    shownCaretLine_ = -1;
    shownCaretColumn_ = -1;
    // Wide enough for the document's widest line number ("1000000:").
    listWidth_ = LineNumberListWidth();
    LayOutWidths();
    if (!keepView)
        DispR();
}

// Brings back the window's no-document look; keepTextEnabled leaves the text pane usable, and
// every caller shown here passes false.
void LogFile::ResetToNoDocument(bool keepTextEnabled)
{
    ResetDocumentState(state_);
    if (!keepTextEnabled)
        Text1->setEnabled(false);
    Text1->clear();
    // -1 blanks the line and column displays.
    GyoDisp(-1);
    RetsuDisp(-1);
    EnableForNoDocument();
    SetStatusPanel(4, QStringLiteral(u"行数:"));
    SetStatusPanel(5, QStringLiteral(u"ｻｲｽﾞ:"));
    setWindowTitle(QStringLiteral("Kolbran"));
    List1->clear();
    SetBusyCursor(false);
    CloseSearchWindows();
    // The CSV table shows this document: it goes with it.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("CSV"))
            w->close();
    MoveLine5(0);
    Line5->move(TwipsToPixels(1), 0);
    SetStatusPanel(1, QString());
    CheckDisplayCodeItem(0);
    // The reverse of AfterOpen: the window takes drops and the text pane does not.
    SetWindowDropTarget(true);
    SetTextDropTarget(false);
    shownCaretLine_ = -1;
    shownCaretColumn_ = -1;
    VScroll1->setRange(1, 1);
    LayOutWidths();
}

// Checks at most one of the five code items, the one whose number equals code; for example, 2
// checks Menu_Disp_Nippon_2 and unchecks 0, 1, 3 and 9. A code outside 0–3 and 9 leaves all five
// unchecked.
void LogFile::CheckDisplayCodeItem(int code)
{
    for (int k : {0, 1, 2, 3, 9})
        items_.value(QStringLiteral("Menu_Disp_Nippon_%1").arg(k))->setChecked(k == code);
}

// The checks come from ChooseDisplayCode's result, not from the clicked code, so a refused choice
// leaves the old item checked; result.checked is indexed up to 9.
void LogFile::Menu_Disp_Nippon_Click(int code)
{
    const CodeChoiceResult result = ChooseDisplayCode(state_, *this, code, VScroll1->value());
    for (int k : {0, 1, 2, 3, 9})
        items_.value(QStringLiteral("Menu_Disp_Nippon_%1").arg(k))->setChecked(result.checked[size_t(k)]);
}

// --- drop targets and the search windows ---

void LogFile::SetWindowDropTarget(bool on)
{
    // windowDropTarget_ keeps a copy of the setting alongside the widget's own flag.
    windowDropTarget_ = on;
    setAcceptDrops(on);
}

void LogFile::SetTextDropTarget(bool on)
{
    Text1->viewport()->setAcceptDrops(on);
}

// The windows are found by objectName among all top-level widgets, so any window with one of these
// names is closed.
void LogFile::CloseSearchWindows()
{
    // The search dialog and its result list live beside the main window as top-level windows.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("KenIchi") || w->objectName() == QLatin1String("Kensaku"))
            w->close();
    // The saved setting records the list as closed as well.
    state_.settings.SearchListOpen = false;
}

void LogFile::ShowResultList(bool visible)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("KenIchi"))
            w->setVisible(visible);
}

// --- opening ---

void LogFile::AddRecent()
{
    // A failure to store the recent entry is reported with code 0, and the menu is refreshed
    // anyway.
    try {
        AddRecentFile(state_, QString());
    } catch (const RuntimeError& e) {
        ReportError(state_, e, 0);
    }
    RefreshRecentMenu();
}

void LogFile::CommonOpen()
{
    Text1->setEnabled(true);
    const QString name = state_.doc.DocumentName;  // a copy: the reset inside empties the field
    // scanning_ marks the span of this scan: DropFile queues drops while it is set,
    // ViewingDuringScan lets viewing commands through, and FollowTick waits.
    scanning_ = true;
    {
        // LongRun lives only for this block, so the run ends before scanning_ is cleared and the
        // recent list is updated.
        LongRun scan(state_);
        PrOpen(state_, *this, name);
    }
    scanning_ = false;
    if (state_.doc.HasFile()) {
        AddRecent();
        // A document drawn during the scan is already on the screen; drawing it again would move
        // the view the user chose.
        if (!state_.doc.ShownWhileScanning)
            DispR();
    }
    LayOutWidths();
}

// Returns false without touching the current document when the path is empty or the existence
// check fails; otherwise it closes the old handle, opens the new file, and returns whether a
// document is now open.
bool LogFile::OpenPath(const QString& path)
{
    if (path.isEmpty() || CheckFileExists(state_, path))
        return false;
    // The timer stays off for the whole open and is turned back on only if a file ended up open.
    SetTimer1Enabled(false);
    if (state_.doc.File)
        state_.doc.File->close();
    state_.doc.DocumentName = SplitCommandPath(state_, path);
    state_.BusyFlag = false;
    state_.doc.LineCount = 0;
    CommonOpen();
    SetTimer1Enabled(state_.doc.HasFile());
    return state_.doc.HasFile();
}

// item is 1-based into the recent list; for example, item 3 with two entries does nothing.
void LogFile::Menu_File_Fe_Click(int item)
{
    const QStringList& recent = state_.settings.RecentFiles;
    if (item < 1 || item > recent.size())
        return;
    const QString path = recent[item - 1];
    if (CheckFileExists(state_, path))
        return;  // the message was shown; the current document stays
    if (state_.doc.File)
        state_.doc.File->close();
    state_.doc.DocumentName = SplitCommandPath(state_, path);
    state_.BusyFlag = false;
    state_.doc.LineCount = 0;
    LayOutWidths();
    SetTimer1Enabled(false);
    CommonOpen();
    SetTimer1Enabled(state_.doc.HasFile());
    // Drops on the text pane are allowed only while a document is open.
    SetTextDropTarget(state_.doc.HasFile());
}

void LogFile::DropFile(const QString& path, bool onText)
{
    if (path.isEmpty())
        return;
    // RunGoing covers every run, not only this window's scan; a drop during another run is dropped
    // silently.
    if (RunGoing(state_)) {
        // Never a second open inside a run. The document's own scan is cancelled and the
        // dropped file opened once it has stopped; other runs keep the drop out.
        if (scanning_) {
            pendingDrop_ = path;
            pendingDropOnText_ = onText;
            // Clearing BusyFlag stops the running scan, and the queued path is opened afterwards.
            state_.BusyFlag = false;
        }
        return;
    }
    // The debug message appears only for drops on the text pane, and only when debug flag 1 is
    // set.
    if (onText && IsDebugFlag(state_.settings, 1) == 1)
        state_.prompter.Message(QStringLiteral("Text OLEDrag - ") + path, MsgIcon::None, MsgButtons::Ok,
                                QStringLiteral("DEBUG"));
    // The folder becomes current only for a file that passes the open guard.
    if (CheckFileExists(state_, path))
        return;
    const QString name = SplitCommandPath(state_, path);
    // A drop on the text pane replaces the shown document: the old handle is closed and the screen
    // is let to settle before the scan starts. A drop on the window only sets the name.
    if (onText) {
        if (state_.doc.File)
            state_.doc.File->close();
        state_.doc.DocumentName = name;
        state_.BusyFlag = false;
        state_.doc.LineCount = 0;
        LayOutWidths();
        SetTimer1Enabled(false);
        YieldToEventLoopNow();
    } else {
        state_.doc.DocumentName = name;
    }
    CommonOpen();
    SetTimer1Enabled(state_.doc.HasFile());
}

// Does nothing without a name. It drops the old handle and opens the file read-only in shared
// mode; callers catch the RuntimeError it may raise.
void LogFile::ReopenDocumentShared()
{
    OpenDocument& doc = state_.doc;
    if (doc.DocumentName.isEmpty())
        return;
    if (doc.File)
        doc.File->close();
    doc.File = OpenFile(doc.DocumentName, QIODevice::ReadOnly, FileShare::Shared);
}

// --- close and delete ---

void LogFile::CloseDocument()
{
    // Following and both timers stop before the handle closes, so none of them reads the file once
    // it is gone.
    StopFollowing();
    SetTimer1Enabled(false);
    Timer2->stop();
    items_.value(QStringLiteral("Menu_Disp_Nashi"))->setChecked(false);
    if (state_.doc.File)
        state_.doc.File->close();
    ResetToNoDocument(false);
    LayOutWidths();
}

void LogFile::Menu_File_Del_Click()
{
    // The name is copied first because ResetToNoDocument empties the document state, and the final
    // message still needs it.
    const QString name = state_.doc.DocumentName;
    const QString title = QStringLiteral(u"ﾌｧｲﾙ削除");
    // Two confirmations are needed, OK and then Yes; any other answer leaves the file untouched.
    if (state_.prompter.Message(name + QStringLiteral(u"を削除します！"), MsgIcon::Question, MsgButtons::OkCancel,
                                title) != MsgAnswer::Ok)
        return;
    if (state_.prompter.Message(QStringLiteral(u"本当に良いですか？!"), MsgIcon::Question, MsgButtons::YesNo,
                                title) != MsgAnswer::Yes)
        return;
    StopFollowing();
    SetTimer1Enabled(false);
    Timer2->stop();
    items_.value(QStringLiteral("Menu_Disp_Nashi"))->setChecked(false);
    if (state_.doc.File)
        state_.doc.File->close();
    QFile file(FromNativeSeparators(name));
    if (!file.remove()) {
        // The number shown comes from the file error together with errno.
        const int number = ErrorFromFileError(file.error(), errno);
        state_.prompter.Message(QStringLiteral(u"ファイルを削除できませんでした。(") + StrNumber(number) +
                                    QStringLiteral(" )"),
                                MsgIcon::Warning);
        // The file is still there: keep showing it.
        try {
            ReopenDocumentShared();
            SetTimer1Enabled(true);
        } catch (const RuntimeError&) {
            // If the file cannot be opened again either, the window falls back to showing no
            // document.
            ResetToNoDocument(false);
        }
        return;
    }
    ResetToNoDocument(false);
    LayOutWidths();
    state_.prompter.Message(name + QStringLiteral(u"を削除しました。"), MsgIcon::Information);
}

// --- follow mode ---

void LogFile::Menu_Disp_Follow_Click()
{
    if (Following()) {
        StopFollowing();
        return;
    }
    if (!state_.doc.HasFile() || state_.doc.DocumentName.isEmpty())
        return;
    // The watcher is created once, on first use, with this window as its parent, and is reused
    // after each stop.
    if (!follow_)
        follow_ = new FollowWatch([this] { FollowTick(); }, this);
    followName_ = state_.doc.DocumentName;
    followMissing_ = false;
    follow_->Start(FromNativeSeparators(followName_));
    items_.value(QStringLiteral("Menu_Disp_Follow"))->setChecked(true);
    // What was appended since the open shows at once.
    FollowTick();
}

void LogFile::StopFollowing()
{
    if (follow_)
        follow_->Stop();
    followName_.clear();
    if (QAction* item = items_.value(QStringLiteral("Menu_Disp_Follow")))
        item->setChecked(false);
}

// Each tick either does nothing, appends newly written lines, or reads the whole file again under
// its name. followBusy_ and the scan and run checks keep it from starting while a read is already
// in progress.
void LogFile::FollowTick()
{
    OpenDocument& doc = state_.doc;
    if (!Following() || followBusy_ || scanning_ || RunGoing(state_))
        return;
    if (doc.DocumentName != followName_) {
        StopFollowing();
        return;
    }
    const QString path = FromNativeSeparators(followName_);
    // While the file is missing the status is written once; followMissing_ keeps it from being
    // repeated and makes the next tick that finds the file read it anew.
    if (!QFileInfo::exists(path)) {
        // What was read stays on the screen; the name is opened again when it is back.
        if (!followMissing_)
            SetStatusPanel(1, QStringLiteral(u"ファイルが削除されました。"));
        followMissing_ = true;
        return;
    }
    const int lines = std::max(1, int(state_.settings.LinesPerScreen));
    // Measured before any read: the view is at the end when the last screen line reaches the last
    // line. For example, TopLine 951, 50 lines per screen and 1000 lines gives 951+49 = 1000, so
    // the view scrolls along with new lines.
    const bool atEnd = doc.TopLine + lines - 1 >= doc.LineCount;
    QString notice;
    if (followMissing_) {
        notice = QStringLiteral(u"ファイルが作り直されました。");
    } else if (!doc.HasFile() || !IsSameFile(*doc.File, path)) {
        notice = QStringLiteral(u"ファイルが置き換えられました。");
    } else {
        followBusy_ = true;
        // If IndexAppended throws, result stays Reopen, which falls through to the full read
        // below.
        AppendResult result = AppendResult::Reopen;
        try {
            result = IndexAppended(state_, *this);
        } catch (const RuntimeError&) {
            // A read that failed: the file is opened again below.
        }
        followBusy_ = false;
        // The read can let other events run, so a close or stop during it is checked here.
        if (!Following())
            return;  // closed or stopped while the lines were read
        if (result == AppendResult::Unchanged)
            return;
        if (result == AppendResult::Appended) {
            ShowAppendedLines(atEnd);
            return;
        }
        if (result == AppendResult::Shrunk)
            notice = QStringLiteral(u"ファイルが短くなりました。");
        else if (result == AppendResult::Rewritten)
            notice = QStringLiteral(u"ファイルが置き換えられました。");
    }
    // Shrunk, replaced or back: the file by that name is read anew.
    followMissing_ = false;
    followBusy_ = true;
    scanning_ = true;
    {
        LongRun scan(state_);
        PrOpen(state_, *this, followName_);
    }
    scanning_ = false;
    followBusy_ = false;
    // If the fresh read left no file open, following ends.
    if (!doc.HasFile()) {
        StopFollowing();
        return;
    }
    if (atEnd)
        ShowAppendedLines(true);
    if (!notice.isEmpty())
        SetStatusPanel(1, notice);
}

// Refreshes the counts, the scroll range and the page step for the grown document. With toEnd, the
// last screenful is shown: 1200 lines at 50 per screen gives TopLine 1151, and 30 lines gives
// TopLine 1.
void LogFile::ShowAppendedLines(bool toEnd)
{
    OpenDocument& doc = state_.doc;
    const int lines = std::max(1, int(state_.settings.LinesPerScreen));
    SetStatusPanel(4, QStringLiteral(u"行数:") + FormatCount(doc.LineCount));
    SetStatusPanel(5, QStringLiteral(u"ｻｲｽﾞ:") + FormatCount(doc.FileLength));
    suppressRedraw_ = true;
    VScroll1->setRange(1, ScrollMaximum(doc.LineCount, lines));
    VScroll1->setPageStep(std::max(1, ScrollLargeChange(doc.LineCount, lines)));
    if (toEnd) {
        doc.TopLine = std::max<int64_t>(1, doc.LineCount - (lines - 1));
        VScroll1->setValue(VScroll1->maximum());
    }
    suppressRedraw_ = false;
    lastScrollValue_ = VScroll1->value();
    // The layout is redone only when the widest line number needs a different width.
    const int width = LineNumberListWidth();
    if (width != listWidth_) {
        listWidth_ = width;
        LayOutWidths();
    }
    DispR();
}

// --- copy ---

QString LogFile::Text1Selection() const
{
    // QTextCursor::selectedText separates blocks with U+2029, which becomes CRLF here; the two
    // symbol characters are turned back into single CR and LF.
    QString text = Text1->textCursor().selectedText();
    text.replace(QChar(0x2029), QStringLiteral("\r\n"));
    text.replace(QChar(0x240D), u'\r');
    text.replace(QChar(0x240A), u'\n');
    return text;
}

void LogFile::Copy()
{
    // The control that has (or last had) the focus in this window.
    if (focusWidget() != Text1)
        return;
    // The copied text also becomes the search string, so Search Down and Up can use it next.
    const QString text = Text1Selection();
    state_.SearchString = text;
    QApplication::clipboard()->setText(text);
}

// --- the options dialog's result ---

void LogFile::ApplyLinesPerScreen()
{
    if (!state_.doc.HasFile())
        return;
    // The lines per screen may have changed: so have the possible top lines.
    OpenDocument& doc = state_.doc;
    const int lines = state_.settings.LinesPerScreen;
    // The blocker stops the range and value changes from emitting signals; TopLine is recomputed
    // from the bar's value and the screen is drawn once by DispR.
    const QSignalBlocker blocker(VScroll1);
    VScroll1->setRange(1, ScrollMaximum(doc.LineCount, lines));
    VScroll1->setPageStep(std::max(1, ScrollLargeChange(doc.LineCount, lines)));
    doc.TopLine = ScrollValueToTopLine(VScroll1->value(), doc.LineCount, lines);
    DispR();
}

void LogFile::ApplyOptions()
{
    // The font is measured before the heights are laid out, the lines per screen are applied after
    // the heights, and the widths are laid out last.
    ApplySettingsToControls();
    MeasureFont();
    LayOutHeights();
    ApplyLinesPerScreen();
    if (Text1->isEnabled())
        Text1->setFocus(Qt::OtherFocusReason);
    LayOutWidths();
}

}  // namespace kolbran
