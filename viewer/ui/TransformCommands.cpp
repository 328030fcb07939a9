/*
 * Runs the main window's file-rewriting commands. RunTransformCommand checks the document and
 * options, asks for confirmation, locks the document and rewrites it. Progress goes to a CancelF
 * wait window, and afterwards the file is reopened at the old scroll position. During the rewrite,
 * MainWindowRunGuard disables the menu bar, its menus and Toolbar1. It also refuses drags on the
 * window and its text viewport, and turns a close of the window into a cancel request plus a
 * delayed close. TextsFor supplies each kind's question, title and status, and ByteLevel marks the
 * kinds that touch line ends or byte counts.
 */
#include "viewer/ui/TransformCommands.h"

#include "core/AppState.h"
#include "core/EventLoop.h"
#include "core/FileFacade.h"
#include "core/Guards.h"
#include "core/JapaneseCodes.h"
#include "core/Numbers.h"
#include "core/ui/CancelF.h"
#include "viewer/LineLoader.h"
#include "viewer/ReopenAfterRewrite.h"
#include "viewer/ui/LogFile.h"

#include <QAbstractScrollArea>
#include <QCloseEvent>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTimer>
#include <QToolBar>

namespace kolbran {

MainWindowRunGuard::MainWindowRunGuard(AppState& state, LogFile* window) : state_(state), window_(window)
{
    if (!window)
        return;
    QList<QWidget*> targets{window->menuBar()};
    for (QMenu* menu : window->menuBar()->findChildren<QMenu*>())
        targets.append(menu);  // the Help menu also pops up over the free area
    if (auto* toolbar = window->findChild<QToolBar*>(QStringLiteral("Toolbar1")))
        targets.append(toolbar);
    // Only widgets enabled now are disabled and remembered, so the destructor re-enables exactly
    // these and leaves ones disabled elsewhere alone.
    for (QWidget* w : targets)
        if (w->isEnabled()) {
            w->setEnabled(false);
            disabled_.append(w);
        }
    // The window needs the filter for Close and drags; the Text1 viewport, where drops land, needs
    // it for drags.
    QList<QObject*> watch{window};
    if (auto* text = window->findChild<QPlainTextEdit*>(QStringLiteral("Text1")))
        watch.append(text->viewport());
    for (QObject* o : watch) {
        o->installEventFilter(this);
        watched_.append(o);
    }
}

MainWindowRunGuard::~MainWindowRunGuard()
{
    for (const QPointer<QObject>& o : watched_)
        if (o)
            o->removeEventFilter(this);
    for (const QPointer<QWidget>& w : disabled_)
        if (w)
            w->setEnabled(true);
    // The blocked close is replayed on a later event-loop turn, after the filters are removed, so
    // it is not caught again. The lambda also checks that the window still exists.
    if (closeRequested_ && window_)
        QTimer::singleShot(0, window_.data(), [w = window_] {
            if (w)
                w->close();
        });
}

bool MainWindowRunGuard::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        // Drags are refused on every watched object, so nothing can be dropped onto the document
        // during the run.
        event->ignore();
        return true;
    case QEvent::Close:
        // A Close seen on the viewport falls through to normal handling; only the window's own
        // close is held back.
        if (watched == window_.data()) {
            // The run stops at its next step; the window closes after it.
            closeRequested_ = true;
            state_.CancelRequested = true;
            event->ignore();
            return true;
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

namespace {

struct CommandTexts {
    QString question;
    QString title;
    // Only DeleteLines replaces this default status.
    QString status = QStringLiteral(u"変換中です。");
};

// Each question joins its parts with the configured LineBreak. A kind missing from the switch
// yields three empty strings.
CommandTexts TextsFor(const AppState& state, TransformKind kind, int wrapWidth)
{
    const QString& br = state.settings.LineBreak;
    const QString name = state.doc.DocumentName;
    const QString head = QStringLiteral(u"「") + name;
    switch (kind) {
    case TransformKind::DeleteLines:
        return {head + QStringLiteral(u"」を変換します！") + br + QStringLiteral(u"(削除行実行)"),
                QStringLiteral(u"削除行実行"), QStringLiteral(u"処理中です。")};
    case TransformKind::RightTrim:
        return {head + QStringLiteral(u"」を変換します！") + br + QStringLiteral(u"全ての行の右側の半角スペースを削除します。"),
                QStringLiteral(u"右側の空白削除")};
    case TransformKind::WordWrap:
        return {head + QStringLiteral(u"」の１行を") + StrNumber(wrapWidth) + QStringLiteral(u"ﾊﾞｲﾄで") + br +
                    QStringLiteral(u"自動改行しファイルを更新します！") + br + br + QStringLiteral(u"(ﾊﾞｲﾄ数は「属性」で変更できます)"),
                QStringLiteral(u"ﾜｰﾄﾞﾗｯﾌﾟ機能")};
    case TransformKind::ToCrLf:
        return {head + QStringLiteral(u"」の1ﾊﾞｲﾄ改行文字を") + br + QStringLiteral(u"2ﾊﾞｲﾄ改行文字に変換します！"),
                QStringLiteral(u"2ﾊﾞｲﾄ改行へ…")};
    case TransformKind::ToLf:
        return {head + QStringLiteral(u"」の2ﾊﾞｲﾄ改行文字を") + br + QStringLiteral(u"1ﾊﾞｲﾄ改行文字に変換します！"),
                QStringLiteral(u"1ﾊﾞｲﾄ改行へ…")};
    case TransformKind::RemoveLineEnds:
        return {head + QStringLiteral(u"」の") + br + QStringLiteral(u"改行文字を消します！"), QStringLiteral(u"改行削除")};
    case TransformKind::SaveCode: {
        const QString code = state.doc.Form.IsUtf8() ? QStringLiteral("UTF-8")
                                                     : DisplayCodeName(state.doc.DisplayCode);
        return {head + QStringLiteral(u"」を｢") + code + QStringLiteral(u"｣で変換します！"),
                QStringLiteral(u"変換処理")};
    }
    }
    return {};
}

// These kinds are refused for UTF-16 documents and reset the display code to Standard before
// running.
bool ByteLevel(TransformKind kind)
{
    return kind == TransformKind::WordWrap || kind == TransformKind::ToCrLf || kind == TransformKind::ToLf ||
           kind == TransformKind::RemoveLineEnds;
}

void ReopenShared(AppState& state)
{
    OpenDocument& doc = state.doc;
    // The handle is dropped first. With an empty name the document is left with no file at all.
    doc.File.reset();
    if (!doc.DocumentName.isEmpty())
        doc.File = OpenFile(doc.DocumentName, QIODevice::ReadOnly, FileShare::Shared);
}

}  // namespace

void ReopenAtSameScroll(AppState& state, LogFile* window, const QString& name, int scrollValue)
{
    // CloseDocument comes first so that PrOpen opens the rewritten file anew; ReopenAfterRewrite
    // lives only around that call.
    window->CloseDocument();
    {
        ReopenAfterRewrite reopen(state);
        PrOpen(state, *window, name);
    }
    // Scroll, display and timer are restored only when the reopen produced a file.
    if (state.doc.HasFile()) {
        window->SetScrollValue(scrollValue);  // the bar limits it to the new maximum
        window->DispR();
        window->SetTimer1Enabled(true);
    }
}

void RunTransformCommand(AppState& state, LogFile* window, TransformKind kind)
{
    OpenDocument& doc = state.doc;
    // Every return before the question leaves the file untouched.
    if (!window || !doc.HasFile())
        return;
    if (RefuseProtected(state, true) != 0)
        return;
    TransformOptions options;
    try {
        options = DocumentTransformOptions(state, kind);
    } catch (const RuntimeError& e) {
        ReportError(state, e, 1);
        return;
    }
    if (doc.IsUtf16 && ByteLevel(kind))
        return;  // these work on single-byte line ends only
    if (kind == TransformKind::DeleteLines && options.rules.isEmpty())
        return;
    // For example, a width of 80 on a 60-byte file returns here.
    if (kind == TransformKind::WordWrap && options.wrapWidth >= doc.FileLength)
        return;  // nothing to cut: no question either
    // A UTF-8 document is written in Shift_JIS.
    if (kind == TransformKind::SaveCode && doc.DisplayCode == DisplayCode::Standard &&
        !doc.Form.IsUtf8()) {
        state.prompter.Message(QStringLiteral(u"標準値のままでは変換処理できません。"), MsgIcon::Warning,
                               MsgButtons::Ok, QStringLiteral(u"変換処理"));
        return;
    }
    const CommandTexts texts = TextsFor(state, kind, options.wrapWidth);
    if (state.prompter.Message(texts.question, MsgIcon::Question, MsgButtons::OkCancel, texts.title) != MsgAnswer::Ok)
        return;
    if (ByteLevel(kind)) {
        doc.DisplayCode = DisplayCode::Standard;
        // Item 0 is ticked to match the Standard display code set just above.
        window->CheckDisplayCodeItem(0);
    }

    int64_t lost = 0;
    // lost stays 0 except when saving a UTF-8 document, so the final message can only follow that
    // kind.
    if (kind == TransformKind::SaveCode && doc.Form.IsUtf8())
        options.lostCharacters = &lost;
    const QString name = doc.DocumentName;
    // Name, scroll and timer state are taken before the run so they are still available for the
    // reopen after it.
    const int scrollValue = window->ScrollValue();
    const bool timerWas = window->Timer1Enabled();
    bool replaced = false;
    {
        // The guard's block ends before any reopen, so the menus are enabled again and any held
        // close is queued first.
        MainWindowRunGuard guard(state, window);
        window->SetTimer1Enabled(false);
        window->SetBusyCursor(true);
        window->SetStatusPanel(1, texts.status);
        state.BusyFlag = true;
        CancelF wait(state, window);
        wait.Open();
        YieldToEventLoopNow();  // the wait window is drawn before the work starts
        const bool debug = IsDebugFlag(state.settings, 1) == 1;
        bool locked = false;
        try {
            LockDocument(state);
            locked = true;
        } catch (const RuntimeError& e) {
            wait.Finish();
            window->SetBusyCursor(false);
            ReportError(state, e, 0);
            // A lock failure leads to a reopen only if the document has been left with no file.
            replaced = !doc.HasFile();  // reindex only when even the shared handle is gone
        }
        if (locked) {
            try {
                QFile* handle = doc.File.get();
                // handle and generation identify the open document. If either changes while events
                // are processed, step returns false and the rewrite stops.
                const quint64 generation = doc.OpenGeneration;
                const auto step = [&](int64_t done, int64_t total) {
                    wait.SetProgress(done, total);
                    if (debug)
                        wait.SetStatusText(FormatPercent(total > 0 ? double(done) / double(total) : 1.0));
                    YieldToEventLoop();
                    // Stopped by the wait window, by a cleared BusyFlag, or by the document's
                    // handle going away (closed from elsewhere).
                    return state.BusyFlag && !state.CancelRequested && doc.File.get() == handle &&
                           doc.OpenGeneration == generation;
                };
                replaced = RewriteDocument(state, options, step);
                // The shared reopen happens only if the same document is still open under a name;
                // a handle changed elsewhere is left alone.
                if (!replaced && doc.File.get() == handle && doc.OpenGeneration == generation &&
                    !doc.DocumentName.isEmpty()) {
                    // The document is as it was: unlock it and show it again.
                    ReopenShared(state);
                    window->DispR();
                }
            } catch (const RuntimeError& e) {
                wait.Finish();
                window->SetBusyCursor(false);
                ReportError(state, e, 0);
                replaced = true;  // show whatever the document's name holds now
            }
        }
        wait.Finish();
        window->SetBusyCursor(false);
        // Panel 1 goes back to the document's code name, and BusyFlag is cleared before the
        // guard's destructor runs.
        window->SetStatusPanel(1, DocumentCodeName(doc));
        state.BusyFlag = false;
    }
    // The reopen uses the name taken before the run. Otherwise the timer comes back only if it was
    // on and a file is still open.
    if (replaced && !name.isEmpty())
        ReopenAtSameScroll(state, window, name, scrollValue);
    else
        window->SetTimer1Enabled(timerWas && doc.HasFile());
    // The count is reported only after a rewrite, with the file name shown without its folder.
    if (replaced && lost > 0)
        state.prompter.Message(LostCharactersText(QFileInfo(name).fileName(), lost),
                               MsgIcon::Information);
}

}  // namespace kolbran
