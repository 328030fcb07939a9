/*
 * Runs a modal editor over a range of lines of the open document. The range is taken around the
 * main view's top line and shown in a plain text box where it can be edited, searched, copied and
 * pasted, then spliced back into the file. The constructor builds the controls, then Form_Load
 * fills the font lists, loads the text through DispText, places the window and restores the font.
 * Every save goes through WriteBack, then Reopen re-indexes and relocks the document and
 * SetVScroll moves the main view to the anchor line. A load failure puts the dialog into an error
 * state, and a file changed by another program sets stale_, after which saves are refused.
 */
#include "editor/ui/KanEdit.h"

#include "core/ui/ScreenFit.h"

#include "core/AppState.h"
#include "core/Guards.h"
#include "core/RuntimeError.h"
#include "core/FileFacade.h"
#include "core/Twips.h"
#include "editor/ui/ChiKanF.h"
#include "viewer/LineLoader.h"
#include "viewer/ScreenText.h"
#include "viewer/SpliceLines.h"
#include "viewer/ViewerHost.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QToolBar>
#include <QVBoxLayout>

#include <new>

namespace kolbran {

KanEdit::KanEdit(AppState& state, ViewerHost& host, QWidget* mainWindow, int heightBasis)
    : QDialog(mainWindow), state_(state), host_(host)
{
    setObjectName(QStringLiteral("KanEdit"));
    setWindowTitle(QStringLiteral(u"簡易エディタ"));
    setModal(true);
    // Must run before Form_Load, which uses Text1, the combo boxes, Toolbar1 and Command1.
    BuildControls();
    Form_Load(mainWindow, heightBasis);
}

void KanEdit::BuildControls()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    MenuBar = new QMenuBar(this);
    layout->setMenuBar(MenuBar);
    BuildMenus();
    Toolbar1 = new QToolBar(this);
    Toolbar1->setObjectName(QStringLiteral("Toolbar1"));
    BuildToolbar();
    Combo1 = new QComboBox(this);
    Combo1->setObjectName(QStringLiteral("Combo1"));
    Combo2 = new QComboBox(this);
    Combo2->setObjectName(QStringLiteral("Combo2"));
    Toolbar1->addSeparator();
    Toolbar1->addWidget(Combo1);
    Toolbar1->addWidget(Combo2);
    layout->addWidget(Toolbar1);

    Text1 = new QPlainTextEdit(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    // Without wrapping each block is one row, so the block number ScrollToAnchor sets is also a
    // scroll-bar value.
    Text1->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Tab types a tab character into the text instead of moving focus.
    Text1->setTabChangesFocus(false);
    layout->addWidget(Text1, 1);

    Command1 = new QPushButton(QStringLiteral(u"閉じる"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    // Shown only by SetErrorState, where it becomes the way out of the window.
    Command1->setVisible(false);
    // Goes through close(), so closeEvent runs; in the error state closePromptDone_ is already set
    // and no save question appears.
    connect(Command1, &QPushButton::clicked, this, &QWidget::close);
    layout->addWidget(Command1, 0, Qt::AlignCenter);
}

void KanEdit::SetBusy(bool busy)
{
    // Override cursors stack in Qt, so each SetBusy(true) needs its own SetBusy(false); the check
    // makes an unmatched false do nothing.
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else if (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
}

namespace {

QFont MainTextFont(QWidget* mainWindow)
{
    // Finds the main window's child named "Text1"; with no main window or no such child the result
    // is a default QFont.
    const auto* text =
        mainWindow ? mainWindow->findChild<QPlainTextEdit*>(QStringLiteral("Text1")) : nullptr;
    return text ? text->font() : QFont();
}

}  // namespace

void KanEdit::Form_Load(QWidget* mainWindow, int heightBasis)
{
    FillFontLists();
    SetBusy(true);
    DispText();
    SetBusy(false);
    if (state_.settings.DebugFlags != 0)
        state_.prompter.Message(QStringLiteral("CellP = ") + QString::number(range_.CaretOffset),
                                MsgIcon::Information);
    // After a failed load the window keeps its default size and fonts and shows the error text.
    if (errorState_)
        return;
    try {
        if (mainWindow) {
            const QRect main = mainWindow->geometry();
            // Offset 300 twips right and down from the main window, with the same width and a
            // height of heightBasis plus 350 twips.
            setGeometry(main.left() + TwipsToPixels(300), main.top() + TwipsToPixels(300),
                        main.width(), heightBasis + TwipsToPixels(350));
        } else {
            resize(800, heightBasis + TwipsToPixels(350));
        }
        KeepInsideScreen(this);
        QFont font = MainTextFont(mainWindow);
        // The main view's font is set first, so the size search below compares against the main
        // view's size.
        Text1->setFont(font);
        ScrollToAnchor();
        // The stored font entry, and the size entry the box's size realises (else the first).
        Combo1->setCurrentIndex(std::clamp<int>(state_.settings.EditorFontIndex, 0, 3));
        // setCurrentIndex does not emit activated, so the family is applied by calling the handler
        // directly.
        Combo1_Click(Combo1->currentIndex());
        const double dpi = logicalDpiY();
        int sizeIndex = 0;
        // Sizes are compared as realised at this window's dpi; the last matching entry wins, and
        // entry 0 is used when none matches.
        for (int i = 0; i < int(kEditorFontSizes.size()); ++i)
            if (std::abs(RealisedFontSize(kEditorFontSizes[size_t(i)], dpi) -
                         RealisedFontSize(font.pointSizeF(), dpi)) < 1e-6)
                sizeIndex = i;
        Combo2->setCurrentIndex(sizeIndex);
        // Applies the listed point size, replacing the main view's size with the list entry's
        // size.
        Combo2_Click(sizeIndex);
    } catch (const RuntimeError& e) {
        // Any RuntimeError while placing the window or setting fonts also ends in the error state.
        ReportError(state_, e, 1);
        SetErrorState(true);
    }
}

void KanEdit::FillFontLists()
{
    // No signals are sent while the lists are cleared and refilled.
    const QSignalBlocker b1(Combo1), b2(Combo2);
    Combo1->clear();
    // Four family entries, indexes 0 to 3, which is the range Form_Load clamps the stored index
    // to.
    for (int i = 0; i < 4; ++i)
        Combo1->addItem(EditorFontLabel(i));
    Combo2->clear();
    const double dpi = logicalDpiY();
    for (double size : kEditorFontSizes)
        Combo2->addItem(FontSizeText(RealisedFontSize(size, dpi)));
    // UniqueConnection keeps a second call of FillFontLists from connecting the handlers twice.
    connect(Combo1, &QComboBox::activated, this, &KanEdit::Combo1_Click, Qt::UniqueConnection);
    connect(Combo2, &QComboBox::activated, this, &KanEdit::Combo2_Click, Qt::UniqueConnection);
    // The window is at least as wide as its toolbar, so that the font and size lists are
    // in view rather than behind the toolbar's "»".
    Toolbar1->updateGeometry();
    // Capped at the available screen area so the minimum width never exceeds the screen.
    setMinimumWidth(std::min(Toolbar1->sizeHint().width(), AvailableArea(this).width()));
}

void KanEdit::Combo1_Click(int index)
{
    QFont font = Text1->font();
    font.setFamily(EditorFontName(index));
    Text1->setFont(font);
}

void KanEdit::Combo2_Click(int index)
{
    // Ignores an index outside the size list, such as -1 from an empty box.
    if (index < 0 || index >= int(kEditorFontSizes.size()))
        return;
    QFont font = Text1->font();
    font.setPointSizeF(kEditorFontSizes[size_t(index)]);
    Text1->setFont(font);
}

void KanEdit::DispText()
{
    OpenDocument& doc = state_.doc;
    if (doc.TopLine < 1)
        doc.TopLine = 1;
    try {
        // range_ holds the first and last line, the text, the caret offset and the anchor line,
        // with the configured number of lines before and after.
        range_ = LoadEditRange(state_, doc.TopLine, state_.settings.EditorLinesBefore,
                               state_.settings.EditorLinesAfter);
        setWindowTitle(EditorCaption(range_.FirstLine, range_.LastLine));
        Text1->setPlainText(BoxTextFromModel(range_.Text));
        // Loading is not an edit: TextModified stays false until the user types.
        Text1->document()->setModified(false);
    } catch (const RuntimeError& e) {
        ReportError(state_, e, 1);
        SetErrorState(true);
    } catch (const std::bad_alloc&) {
        ReportError(state_, Err::OutOfMemory, 1);
        SetErrorState(true);
    }
}

void KanEdit::SetErrorState(bool messageShown)
{
    (void)messageShown;
    errorState_ = true;
    // Setting this flag means closing asks no save question about the placeholder message.
    closePromptDone_ = true;
    Text1->setPlainText(QStringLiteral(u"領域不足のため操作できません。") + u'\n' +
                        QStringLiteral(u"編集対象行を狭くして再実行してください。"));
    Text1->document()->setModified(false);
    Command1->setVisible(true);
    Toolbar1->setVisible(false);
    // Only the menus collected in hideInError_ lose their menu actions.
    for (QMenu* menu : hideInError_)
        menu->menuAction()->setVisible(false);
}

void KanEdit::ScrollToAnchor()
{
    // The caret offset is capped at kEditorMaxChars before the model offset is turned into a box
    // offset.
    const int box = BoxOffsetFromModel(range_.Text, std::min(range_.CaretOffset, kEditorMaxChars));
    QTextCursor cursor = Text1->textCursor();
    // characterCount counts the final paragraph separator, so count minus one is the last valid
    // position.
    cursor.setPosition(std::min(box, Text1->document()->characterCount() - 1));
    Text1->setTextCursor(cursor);
    // The caret's row on top: a row of the box is a line of the file, but a cut line or a
    // lone line break makes counting lines unreliable, so the caret's own row is used.
    Text1->verticalScrollBar()->setValue(cursor.block().blockNumber());
}

bool KanEdit::TextModified(const QPlainTextEdit* box) const
{
    // A null box counts as unmodified.
    return box && box->document()->isModified();
}

QString KanEdit::ModelText() const
{
    // toRawText keeps characters that toPlainText would replace, such as paragraph separators,
    // leaving their handling to ModelTextFromBox.
    return ModelTextFromBox(Text1->document()->toRawText());
}

int KanEdit::ModelSelStart() const
{
    const QString raw = Text1->document()->toRawText();
    const int start = Text1->textCursor().selectionStart();
    // The model start is the converted length of the box text before the selection start. For
    // example, with lines "ab" and "cd", a selection at box offset 3 has the prefix "ab" plus a
    // separator, so the start is 4 if the separator becomes CR LF.
    return int(ModelTextFromBox(QStringView(raw).first(std::min<qsizetype>(start, raw.size()))).size());
}

int KanEdit::ModelSelLength() const
{
    // selectedText marks line breaks with paragraph separators, so it is converted like the whole
    // text.
    return int(ModelTextFromBox(Text1->textCursor().selectedText()).size());
}

void KanEdit::SelectModel(int start, int length)
{
    const QString model = ModelText();
    // Both ends are converted against the current text of the box.
    const int from = BoxOffsetFromModel(model, start);
    const int to = BoxOffsetFromModel(model, start + length);
    QTextCursor cursor = Text1->textCursor();
    cursor.setPosition(from);
    // KeepAnchor selects from `from` to `to` and leaves the caret at the end, where the next
    // downward search starts.
    cursor.setPosition(to, QTextCursor::KeepAnchor);
    Text1->setTextCursor(cursor);
}

void KanEdit::SetVScroll()
{
    OpenDocument& doc = state_.doc;
    // Falls back to 32 lines when the setting is zero or negative.
    const int lines = state_.settings.LinesPerScreen > 0 ? state_.settings.LinesPerScreen : 32;
    // At least 1, so the clamp range stays valid for an empty document.
    const int64_t possible = std::max<int64_t>(1, PossibleTopLines(doc.LineCount, lines));
    doc.TopLine = std::clamp<int64_t>(range_.AnchorLine, 1, possible);
    host_.ScrollToTopLine();
}

bool KanEdit::WriteBack()
{
    try {
        // A file already found stale, or changed since it was opened, is never written.
        if (stale_ || DocumentChangedElsewhere(state_)) {
            RefuseChangedFile();
            return false;
        }
        // Replaces lines FirstLine to LastLine with the box text, encoded in the document's text
        // form.
        SpliceLines(state_, range_.FirstLine, range_.LastLine,
                    FileTextFromModel(ModelText(), state_.doc.Form));
        return true;
    } catch (const RuntimeError& e) {
        ReportError(state_, e, 0);
    } catch (const std::bad_alloc&) {
        ReportError(state_, Err::OutOfMemory, 0);
    }
    // The document as it was, open for reading again; the edits stay in the box.
    if (!state_.doc.HasFile())
        Reopen(0);
    return false;
}

void KanEdit::RefuseChangedFile()
{
    const QString name = state_.doc.DocumentName;
    state_.prompter.Message(
        QStringLiteral(u"「") + name +
            QStringLiteral(u"」は他のプログラムで変更されています。保存できません。"
                           u"ファイルを読み込み直して表示します。"),
        MsgIcon::Warning);
    // A second refusal only repeats the message.
    if (stale_)
        return;
    // The lines of this editor belong to the old file: writing them over the new one would
    // put them at the wrong place, so the editor keeps its text (to be copied) but no longer
    // saves, and the main view shows the file as it now stands.
    stale_ = true;
    // The old handle is dropped before PrOpen2 opens the file again by name.
    state_.doc.File.reset();
    PrOpen2(state_, host_, name, 0);
    // If reopening failed there is no document to scroll or lock.
    if (!state_.doc.HasFile())
        return;
    state_.doc.TopLine =
        std::clamp<int64_t>(state_.doc.TopLine, 1, std::max<int64_t>(1, state_.doc.LineCount));
    host_.ScrollToTopLine();
    // With 0 this only locks the document again.
    Reopen(0);
}

void KanEdit::Reopen(LineNumber fromLine)
{
    // The name is read before PrOpen2 can replace the document state.
    const QString name = state_.doc.DocumentName;
    if (fromLine > 0)
        PrOpen2(state_, host_, name, fromLine);
    if (!state_.doc.HasFile())
        return;
    try {
        // LockDocument reports a lock held elsewhere with a RuntimeError.
        LockDocument(state_);
    } catch (const RuntimeError&) {
        // Another program holds it now: reading goes on through a shared handle.
        state_.doc.File = OpenFile(name, int(QIODevice::ReadOnly), FileShare::Shared);
    }
}

bool KanEdit::M_Line_S_Click()
{
    // Any answer but Yes saves nothing and still returns true, since nothing failed.
    if (state_.prompter.Message(QStringLiteral(u"ファイルを更新します！"), MsgIcon::Question,
                                MsgButtons::YesNo) != MsgAnswer::Yes)
        return true;
    SetBusy(true);
    const bool ok = WriteBack();
    if (ok) {
        Reopen(range_.FirstLine);
        SetVScroll();
    }
    // The cursor is restored before the early return, so a failed save does not leave it busy.
    SetBusy(false);
    if (!ok)
        return false;
    // SetVScroll has moved TopLine to the anchor, so the text is reloaded around the anchor from
    // the updated file.
    DispText();
    if (!errorState_)
        ScrollToAnchor();
    return true;
}

bool KanEdit::M_Line_Save_Click()
{
    if (!SaveForClose())
        return false;
    // Tells closeEvent that this close has already been asked about.
    closing_ = true;
    close();
    return true;
}

bool KanEdit::SaveForClose()
{
    const MsgAnswer answer =
        state_.prompter.Message(QStringLiteral(u"ファイルを更新して簡易ｴﾃﾞｨﾀを終了します！"),
                                MsgIcon::Question, MsgButtons::YesNoCancel);
    // Cancel, or any answer other than Yes or No, keeps the editor open.
    if (answer != MsgAnswer::Yes && answer != MsgAnswer::No)
        return false;
    if (answer == MsgAnswer::Yes) {
        SetBusy(true);
        const bool ok = WriteBack();
        if (ok) {
            Reopen(range_.FirstLine);
            SetVScroll();
        }
        SetBusy(false);
        if (!ok)
            return false;  // the editor stays open with its text
    }
    // Set for No as well, so closeEvent does not ask again.
    closePromptDone_ = true;
    // Search windows are closed only when the setting says a list is open and a closer is set.
    if (state_.settings.SearchListOpen && state_.CloseSearchWindows)
        state_.CloseSearchWindows();
    return true;
}

MsgAnswer KanEdit::AskSaveChanges()
{
    return state_.prompter.Message(QStringLiteral(u"内容が変更されています。") + state_.settings.LineBreak +
                                       QStringLiteral(u"変更を保存しますか？"),
                                   MsgIcon::Warning, MsgButtons::YesNoCancel);
}

void KanEdit::reject()
{
    // QDialog::reject would end the dialog without a close event, so Esc is routed through
    // closeEvent and its save question.
    close();  // Esc closes as the close box does
}

void KanEdit::closeEvent(QCloseEvent* event)
{
    // A save-and-close already asked its question, so the prompt is skipped.
    if (!closing_) {
        replaceMode_ = 0;
        if (!closePromptDone_ && TextModified(Text1)) {
            const MsgAnswer answer = AskSaveChanges();
            // Yes: save-and-close asks its own question; its Cancel keeps the editor open.
            if (answer == MsgAnswer::Yes ? !SaveForClose() : answer != MsgAnswer::No) {
                // The window stays open after Cancel, or after Yes when SaveForClose returns
                // false; No falls through and closes without saving.
                event->ignore();
                return;
            }
        }
    }
    // The font entry is stored on every close, even in the error state; an empty box's -1 is
    // stored as 0.
    state_.settings.EditorFontIndex = int16_t(std::max(0, Combo1->currentIndex()));
    closing_ = true;
    event->accept();
    // Ends the modal loop of exec.
    QDialog::done(QDialog::Accepted);
}

void KanEdit::M_E_Ido_Click(int index)
{
    OpenDocument& doc = state_.doc;
    if (TextModified(Text1)) {
        const MsgAnswer answer = AskSaveChanges();
        if (answer == MsgAnswer::Cancel)
            return;
        if (answer == MsgAnswer::Yes) {
            SetBusy(true);
            const bool ok = WriteBack();
            // There is no SetVScroll here: it runs below, after the anchor has moved.
            if (ok)
                Reopen(range_.FirstLine);
            SetBusy(false);
            if (!ok)
                return;  // nothing moves: the edits stay
        }
    }
    const int lines = state_.settings.LinesPerScreen > 0 ? state_.settings.LinesPerScreen : 32;
    const int64_t possible = std::max<int64_t>(1, PossibleTopLines(doc.LineCount, lines));
    int64_t anchor = range_.AnchorLine + (index == 1 ? -20 : 20);
    // For example, anchor 15 moved back gives -5, which is clamped to 1; anchor 90 moved forward
    // with 100 possible top lines gives 110, which is clamped to 100.
    anchor = std::clamp<int64_t>(anchor, 1, possible);
    range_.AnchorLine = LineNumber(anchor);
    SetVScroll();
    // Loads the range around the new TopLine, which SetVScroll has just set.
    DispText();
    if (!errorState_)
        ScrollToAnchor();
}

void KanEdit::M_E_SeaDown_Click()
{
    const QString& needle = state_.SearchString;
    if (needle.isEmpty())
        return;
    const QString model = ModelText();
    // The search starts at the end of the current selection, so repeated calls step through the
    // matches.
    const qsizetype at = FindInText(model, needle, state_.SearchCompareMode,
                                    ModelSelStart() + ModelSelLength());
    // When nothing is found, the selection stays as it is.
    if (at < 0)
        return;
    SelectModel(int(at), int(needle.size()));
}

void KanEdit::M_Line_Max_Click()
{
    QAction* item = items_.value(QStringLiteral("M_Line_Max"));
    // The menu item's caption shows the action the next click will take.
    if (isMaximized()) {
        showNormal();
        item->setText(QStringLiteral(u"最大表示(&M)"));
    } else {
        showMaximized();
        item->setText(QStringLiteral(u"表示を元に戻す(&M)"));
    }
}

void KanEdit::M_Edit_Opening()
{
    // Cut and copy are enabled only with a selection, and paste only when the clipboard holds
    // text.
    const bool selection = Text1->textCursor().hasSelection();
    items_.value(QStringLiteral("M_E_X"))->setEnabled(selection);
    items_.value(QStringLiteral("M_E_C"))->setEnabled(selection);
    items_.value(QStringLiteral("M_E_V"))->setEnabled(!QApplication::clipboard()->text().isEmpty());
}

void KanEdit::M_E_C_Click()
{
    // Copy acts only when Text1 has the focus by any of the three checks.
    if (focusWidget() != Text1 && !Text1->hasFocus() && QApplication::focusWidget() != Text1)
        return;
    const QString text = ModelTextFromBox(Text1->textCursor().selectedText());
    // The copied text also becomes the search string, so a downward search finds its next
    // occurrence.
    state_.SearchString = text;
    QApplication::clipboard()->setText(text);
}

void KanEdit::M_E_V_Click()
{
    try {
        InsertText(QApplication::clipboard()->text());
    } catch (const RuntimeError& e) {
        ReportError(state_, e, 1);
    }
}

void KanEdit::InsertText(const QString& text)
{
    // A line break of the inserted text (LF or CR LF) becomes a line of the box.
    QString model = text;
    model.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // For example, "a\nb\r\nc" becomes "a\nb\nc" and then "a\r\nb\r\nc"; the first step keeps CR
    // LF from doubling its CR.
    model.replace(u'\n', QStringLiteral("\r\n"));
    // The cursor is a copy, but inserting through it edits the document at the caret and replaces
    // any selection.
    Text1->textCursor().insertText(BoxTextFromModel(model));
}

void KanEdit::OpenChiKanF(int mode)
{
    // The mode is stored before the dialog runs; closeEvent resets it to 0.
    replaceMode_ = mode;
    ChiKanF dialog(*this, mode);
    dialog.exec();
    // Focus goes back to the text once the dialog closes.
    Text1->setFocus();
}

}  // namespace kolbran
