// The simple editor and its search/replace dialog, driven through their controls, on a
// test AppState; and the editor opened from the main window.
#include "editor/ui/KanEdit.h"
#include "common/RecordingViewerHost.h"
#include "common/ScriptedPrompter.h"
#include "core/AppState.h"
#include "core/Guards.h"
#include "core/TextForm.h"
#include "core/ui/WindowRegistry.h"
#include "editor/ui/ChiKanF.h"
#include "viewer/LineLoader.h"
#include "viewer/ui/LogFile.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <QToolBar>

#include <functional>
#include <memory>

using namespace kolbran;
using kolbran::test::RecordingViewerHost;
using kolbran::test::ScriptedPrompter;

namespace {

// Each line reads "line N" with CR LF, numbered from 1, so a test can tell by text which document
// line a row shows.
QByteArray NumberedLines(int count)
{
    QByteArray bytes;
    for (int i = 1; i <= count; ++i)
        bytes += "line " + QByteArray::number(i) + "\r\n";
    return bytes;
}

QString U(const char16_t* s) { return QString::fromUtf16(s); }

// A document opened in a temporary folder with a scripted prompter; state is built from prompter,
// so prompter must stay declared before it.
struct Bench {
    QTemporaryDir dir;
    ScriptedPrompter prompter;
    AppState state{prompter};
    RecordingViewerHost host;
    QString path;

    // The editor loads 120 lines before and 240 after the top line; the top line is set after the
    // document is opened, then the document is locked.
    explicit Bench(const QByteArray& bytes, int64_t top = 1)
    {
        state.SettingsFolder = dir.path();
        state.settings.LinesPerScreen = 32;
        state.settings.EditorLinesBefore = 120;
        state.settings.EditorLinesAfter = 240;
        state.settings.NoBackup = true;
        path = dir.filePath(QStringLiteral("doc.txt"));
        // Writes the file before PrOpen, which reads it.
        Write(bytes);
        PrOpen(state, host, path);
        state.doc.TopLine = top;
        LockDocument(state);
    }
    void Write(const QByteArray& bytes) const
    {
        QFile f(path);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(bytes);
    }
    // Reads the file back as raw bytes, to compare with what a save wrote.
    QByteArray Doc() const
    {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }
    // The caller owns the editor; it is shown at once, as the tests drive visible controls.
    std::unique_ptr<KanEdit> Open()
    {
        auto editor = std::make_unique<KanEdit>(state, host, nullptr, 400);
        editor->show();
        return editor;
    }
};

// Runs `act` on the modal dialog of type T once it is shown.
template <typename T>
void WhenShown(std::function<void(T&)> act)
{
    // The single shot runs once the event loop turns, which is inside the modal dialog's loop
    // entered by the trigger call that follows WhenShown; it acts on the first visible top-level
    // widget of type T.
    QTimer::singleShot(0, [act] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<T*>(w); dialog && dialog->isVisible()) {
                act(*dialog);
                return;
            }
        // Reached only when no visible dialog of type T exists, which fails the test.
        QFAIL("dialog not shown");
    });
}

// Each row of the edit box is one block, so row n is block n.
QString BoxRow(const KanEdit& editor, int row)
{
    return editor.Text1->document()->findBlockByNumber(row).text();
}

}  // namespace

class KanEditTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void opensAroundTheMainViewsTopLine()
    {
        Bench b(NumberedLines(1000), 500);
        auto editor = b.Open();
        QCOMPARE(editor->windowTitle(), U(u"簡易エディタ <380～740行の編集>"));
        const QTextCursor caret = editor->Text1->textCursor();
        QCOMPARE(caret.block().text(), QStringLiteral("line 500"));
        QCOMPARE(caret.positionInBlock(), 0);
        QCOMPARE(editor->Text1->verticalScrollBar()->value(), caret.blockNumber());  // on top
        QVERIFY(!editor->TextModified(editor->Text1));
        QVERIFY(b.prompter.Messages().isEmpty());
    }

    void saveWritesTheEditAndReloads()
    {
        Bench b("one\r\ntwo\nkept\r\nthree\r\n");
        auto editor = b.Open();
        QCOMPARE(BoxRow(*editor, 1), U(u"two\u240Akept"));  // a lone LF shown as data
        QTextCursor c(editor->Text1->document()->findBlockByNumber(2));
        c.movePosition(QTextCursor::EndOfBlock);
        editor->Text1->setTextCursor(c);
        // Japanese typed through the input method, then a new line.
        QInputMethodEvent preedit(U(u"にほんご"), {});
        QApplication::sendEvent(editor->Text1, &preedit);
        QInputMethodEvent commit;
        commit.setCommitString(U(u"日本語"));
        QApplication::sendEvent(editor->Text1, &commit);
        QTest::keyClick(editor->Text1, Qt::Key_Return);
        QTest::keyClicks(editor->Text1, QStringLiteral("new"));
        QVERIFY(editor->TextModified(editor->Text1));

        // The Yes answers the confirmation that is the only message of the save.
        b.prompter.answers.enqueue(MsgAnswer::Yes);
        editor->Item(QStringLiteral("M_Line_S"))->trigger();
        QCOMPARE(b.prompter.Messages(), QStringList{U(u"ファイルを更新します！")});
        // The lone LF is written back as it was, the committed text goes in the file's encoding,
        // and the new line gets CR LF like the others.
        QCOMPARE(b.Doc(), QByteArray("one\r\ntwo\nkept\r\nthree\x93\xfa\x96\x7b\x8c\xea\r\nnew\r\n"));
        QVERIFY(!editor->TextModified(editor->Text1));
        // The document is read again after the save: four lines.
        QCOMPARE(b.state.doc.LineCount, 4);
        QVERIFY(b.state.doc.HasFile());
    }

    void aFailedSaveKeepsTheEditorAndItsText()
    {
        Bench b("abc\r\n");
        auto editor = b.Open();
        QTest::keyClicks(editor->Text1, QStringLiteral("x"));
        // Another program changes the file after the editor loaded it.
        b.Write("changed by another program\r\n");
        b.prompter.answers.enqueue(MsgAnswer::Yes);
        editor->Item(QStringLiteral("M_Line_Save"))->trigger();
        const QString changed =
            QStringLiteral(u"「") + b.path +
            QStringLiteral(u"」は他のプログラムで変更されています。保存できません。"
                           u"ファイルを読み込み直して表示します。");
        // First the save confirmation, then the refusal.
        QCOMPARE(b.prompter.Messages().size(), 2);  // the question, then why the save was refused
        QCOMPARE(b.prompter.Messages()[1], changed);
        QVERIFY(editor->isVisible());
        QVERIFY(editor->TextModified(editor->Text1));
        QCOMPARE(editor->ModelText(), QStringLiteral("xabc\r\n"));
        // The file keeps what the other program wrote.
        QCOMPARE(b.Doc(), QByteArray("changed by another program\r\n"));
        // The view shows the file as it now is, not through the old index.
        QCOMPARE(b.state.doc.FileLength, qint64(28));
        QCOMPARE(b.state.doc.LineCount, 1);
        QVERIFY(b.state.doc.HasFile());
        // The editor's lines belong to the old file: a second save is refused too.
        b.prompter.answers.enqueue(MsgAnswer::Yes);
        editor->Item(QStringLiteral("M_Line_S"))->trigger();
        QCOMPARE(b.prompter.Messages().last(), changed);
        QCOMPARE(b.Doc(), QByteArray("changed by another program\r\n"));

        // A character Shift_JIS lacks: refused, named.
        b.Write("abc\r\n");
        // A new bench, so the refusal comes from the character and not from the changed file.
        Bench fresh("abc\r\n");
        auto second = fresh.Open();
        second->Text1->textCursor().insertText(U(u"€"));
        fresh.prompter.answers.enqueue(MsgAnswer::Yes);
        second->Item(QStringLiteral("M_Line_S"))->trigger();
        QVERIFY(fresh.prompter.Messages().last().startsWith(U(u"「€」（1行目）")));
        QCOMPARE(fresh.Doc(), QByteArray("abc\r\n"));
        QVERIFY(second->TextModified(second->Text1));
    }

    void closingAsksAndYesThenCancelKeepsTheEditorOpen()
    {
        struct Case {
            QList<MsgAnswer> answers;
            bool open;
            QByteArray file;
        };
        // Answers to the close question and then to the save confirmation: Cancel keeps the
        // editor; Yes then Cancel keeps it unsaved; No closes without saving; Yes then Yes saves
        // "zabc"; Yes then No closes without saving.
        const QList<Case> cases{
            {{MsgAnswer::Cancel}, true, "abc\r\n"},
            {{MsgAnswer::Yes, MsgAnswer::Cancel}, true, "abc\r\n"},
            {{MsgAnswer::No}, false, "abc\r\n"},
            {{MsgAnswer::Yes, MsgAnswer::Yes}, false, "zabc\r\n"},
            {{MsgAnswer::Yes, MsgAnswer::No}, false, "abc\r\n"},
        };
        for (const Case& c : cases) {
            Bench b("abc\r\n");
            auto editor = b.Open();
            QTest::keyClicks(editor->Text1, QStringLiteral("z"));
            for (MsgAnswer a : c.answers)
                b.prompter.answers.enqueue(a);
            editor->close();
            // The first message is always the close question, as each case types "z" first.
            QCOMPARE(b.prompter.Messages().first(),
                     U(u"内容が変更されています。") + QStringLiteral("\r\n") + U(u"変更を保存しますか？"));
            QVERIFY2(editor->isVisible() == c.open, qPrintable(QString::number(c.answers.size())));
            QCOMPARE(b.Doc(), c.file);
        }
    }

    void errorStateShowsOnlyItsCloseButton()
    {
        Bench b("abc\r\n");
        // Without the open file the editor's range cannot be read.
        b.state.doc.File.reset();  // the range cannot be read
        auto editor = b.Open();
        QVERIFY(editor->InErrorState());
        // The error state counts as already asked, so closing asks nothing.
        QVERIFY(editor->ClosePromptDone());
        QVERIFY(editor->Command1->isVisible());
        QVERIFY(!editor->Toolbar1->isVisible());
        QVERIFY(editor->Text1->toPlainText().startsWith(U(u"領域不足のため操作できません。")));
        // The close button shuts the editor with no answer queued.
        QTest::mouseClick(editor->Command1, Qt::LeftButton);
        QVERIFY(!editor->isVisible());
    }

    void palettesFontsAndFindNext()
    {
        Bench b("ab ab ab\r\n");
        auto editor = b.Open();
        // Button3 before any palette is chosen changes nothing.
        editor->Button(QStringLiteral("Button3"))->trigger();  // no palette chosen: nothing
        QVERIFY(!editor->TextModified(editor->Text1));
        // Sen1 picks a palette; Button3 and the two menu items each insert one character at the
        // caret, so the text gains three.
        editor->Button(QStringLiteral("Sen1"))->trigger();
        editor->Button(QStringLiteral("Button3"))->trigger();
        editor->Item(QStringLiteral("M_KK_2"))->trigger();
        editor->Item(QStringLiteral("M_KK_4"))->trigger();
        QCOMPARE(editor->ModelText(), U(u"┌│┐ab ab ab\r\n"));
        b.prompter.answers.enqueue(MsgAnswer::Yes);
        // The palette characters are saved in the document's encoding.
        editor->Item(QStringLiteral("M_Line_S"))->trigger();
        QCOMPARE(b.Doc().left(6), QByteArray("\x84\xa1\x84\xa0\x84\xa2"));

        // activated is emitted by hand because setCurrentIndex alone does not emit it.
        editor->Combo1->setCurrentIndex(2);
        Q_EMIT editor->Combo1->activated(2);
        QCOMPARE(editor->Text1->font().family(), U(u"標準明朝"));
        QCOMPARE(editor->Combo2->count(), 6);
        // The sixth entry of six, index 3, is 12 points.
        Q_EMIT editor->Combo2->activated(3);
        QCOMPARE(editor->Text1->font().pointSizeF(), 12.0);

        // F3 after a copy finds the copied text after the selection, without wrapping.
        editor->SelectModel(3, 2);
        editor->Text1->setFocus();
        editor->Item(QStringLiteral("M_E_C"))->trigger();
        QCOMPARE(b.state.SearchString, QStringLiteral("ab"));
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("ab"));
        // With the default compare mode, "AB" matches "ab".
        b.state.SearchString = QStringLiteral("AB");  // text comparison ignores case
        editor->M_E_SeaDown_Click();
        // The next match after the selection at 3 is the one at 6.
        QCOMPARE(editor->ModelSelStart(), 6);
        editor->M_E_SeaDown_Click();
        editor->M_E_SeaDown_Click();
        // No further match, and the search does not wrap back to 0.
        QCOMPARE(editor->ModelSelStart(), 9);
        // Mode 0 compares exactly, so "AB" is not found in the lowercase text.
        b.state.SearchCompareMode = 0;
        editor->SelectModel(0, 0);
        editor->M_E_SeaDown_Click();
        QCOMPARE(editor->ModelSelStart(), 0);  // binary comparison: nothing found
        QCOMPARE(editor->ModelSelLength(), 0);
    }

    void f6MovesTwentyLinesInAMillionLines()
    {
        Bench b(QByteArray("x\r\n").repeated(1'000'000), 900'000);
        auto editor = b.Open();
        // The editor's anchor is the main view's top line.
        QCOMPARE(editor->Range().AnchorLine, 900'000);
        // M_E_Ido_2 moves the anchor 20 lines down: 900,020 minus 120 and plus 240 gives the range
        // 899900..900260 in the title, and the main view follows.
        editor->Item(QStringLiteral("M_E_Ido_2"))->trigger();
        QCOMPARE(editor->Range().AnchorLine, 900'020);
        QCOMPARE(b.state.doc.TopLine, 900'020);
        QCOMPARE(editor->windowTitle(), U(u"簡易エディタ <899900～900260行の編集>"));
        // M_E_Ido_1 moves 20 lines back.
        editor->Item(QStringLiteral("M_E_Ido_1"))->trigger();
        QCOMPARE(b.state.doc.TopLine, 900'000);
    }

    void replaceNextAllAndWholeFile()
    {
        Bench b("ab ab\r\nAB\r\n");
        auto editor = b.Open();
        b.state.SearchString = QStringLiteral("before");
        // Mode 3 opens the dialog as the replace dialog.
        ChiKanF dialog(*editor, 3);
        dialog.show();
        QCOMPARE(dialog.windowTitle(), U(u"置換"));
        dialog.Text1->setText(QStringLiteral("ab"));
        dialog.Text2->setText(QStringLiteral("abab"));
        QTest::mouseClick(dialog.Command1, Qt::LeftButton);
        QTest::mouseClick(dialog.Command1, Qt::LeftButton);
        QCOMPARE(editor->ModelText(), QStringLiteral("abab abab\r\nAB\r\n"));
        QTest::mouseClick(dialog.Command1, Qt::LeftButton);  // the case box is on: AB matches
        QCOMPARE(editor->ModelText(), QStringLiteral("abab abab\r\nabab\r\n"));
        // No match is left: the fourth click only reports it.
        QTest::mouseClick(dialog.Command1, Qt::LeftButton);
        QCOMPARE(b.prompter.Messages().last(), U(u"「ab」は見つかりません。"));

        // Replace all from the start: a → aa ends.
        editor->Text1->setPlainText(QStringLiteral("a a\n"));
        dialog.Text1->setText(QStringLiteral("a"));
        // setText does not emit textEdited, so it is emitted by hand for the dialog to see a new
        // search text.
        Q_EMIT dialog.Text1->textEdited(dialog.Text1->text());
        dialog.Text2->setText(QStringLiteral("aa"));
        // Replace all runs from the start of the box; the box's line end is given back as CR LF in
        // the model text.
        QTest::mouseClick(dialog.Command3, Qt::LeftButton);
        QCOMPARE(editor->ModelText(), QStringLiteral("aa aa\r\n"));
        QCOMPARE(dialog.SearchPosition(), 1);

        // The whole file compares exactly; the editor's changes are dropped on No.
        dialog.Text1->setText(QStringLiteral("ab"));
        dialog.Text2->setText(QStringLiteral("x"));
        // No answers whether to save the editor's changes; they are dropped and the box reloads
        // from the file.
        b.prompter.answers.enqueue(MsgAnswer::No);
        QTest::mouseClick(dialog.Command4, Qt::LeftButton);
        QCOMPARE(b.prompter.Messages().last(), U(u"置換処理は完了しました。"));
        QCOMPARE(b.Doc(), QByteArray("x x\r\nAB\r\n"));
        QCOMPARE(editor->ModelText(), QStringLiteral("x x\r\nAB\r\n"));
        QVERIFY(!editor->TextModified(editor->Text1));
        // The button's caption is back to its idle text after the run.
        QCOMPARE(dialog.Command4->text(), U(u"ﾌｧｲﾙ全体の置換"));

        dialog.close();
        QCOMPARE(b.state.SearchString, QStringLiteral("before"));  // restored at close
    }

    void searchModeFindsWithTheCaseBox()
    {
        Bench b("abc ABC\r\n");
        auto editor = b.Open();
        // Mode 2 opens the dialog for search only, with no whole-file button.
        ChiKanF dialog(*editor, 2);
        dialog.show();
        QCOMPARE(dialog.windowTitle(), U(u"検索"));
        QVERIFY(!dialog.Command4->isVisible());
        // The case box starts on; clicking turns it off and the shared compare mode becomes exact.
        dialog.Check1->click();  // off: exact
        QCOMPARE(b.state.SearchCompareMode, 0);
        dialog.Text3->setText(QStringLiteral("ABC"));
        QTest::mouseClick(dialog.Command6, Qt::LeftButton);
        // Exact "ABC" is found at 4, not at the lowercase "abc" at 0.
        QCOMPARE(editor->ModelSelStart(), 4);
        QCOMPARE(b.state.SearchString, QStringLiteral("ABC"));
    }

    void aUtf8LfDocumentIsEditedInItsCharactersAndLineEnds()
    {
        // A UTF-8 document with LF endings.
        Bench b(QStringLiteral(u"一行目\n二行目\n").toUtf8());
        auto editor = b.Open();
        QCOMPARE(BoxRow(*editor, 0), U(u"一行目"));  // a row per line, no control picture
        QCOMPARE(BoxRow(*editor, 1), U(u"二行目"));
        QTextCursor c(editor->Text1->document()->findBlockByNumber(1));
        c.movePosition(QTextCursor::EndOfBlock);
        editor->Text1->setTextCursor(c);
        editor->Text1->textCursor().insertText(U(u"新"));
        QTest::keyClick(editor->Text1, Qt::Key_Return);
        editor->Text1->textCursor().insertText(U(u"追加"));
        b.prompter.answers.enqueue(MsgAnswer::Yes);
        editor->Item(QStringLiteral("M_Line_S"))->trigger();
        QCOMPARE(b.prompter.Messages(), QStringList{U(u"ファイルを更新します！")});
        // The edit is saved in UTF-8 with LF line ends, like the rest of the file.
        QCOMPARE(b.Doc(), QStringLiteral(u"一行目\n二行目新\n追加\n").toUtf8());
        QCOMPARE(b.state.doc.LineCount, 3);
    }

    void theMainWindowOpensTheEditorOnAnEucJpDocumentShownInItsCode()
    {
        QTemporaryDir dir;
        ScriptedPrompter prompter;
        AppState state(prompter);
        state.SettingsFolder = dir.path();
        state.settings.NoBackup = true;
        // Registers the editor windows, so the main window's Kan button opens KanEdit.
        RegisterEditorWindows(state);
        const QString path = dir.filePath(QStringLiteral("doc.txt"));
        TextForm euc;
        euc.encoding = TextEncoding::EucJp;
        {
            QFile f(path);
            f.open(QIODevice::WriteOnly);
            for (int i = 0; i < 20; ++i)
                f.write(EncodeText(euc, U(u"にほんごのぶんしょうです。ひらがなとカタカナ\r\n")));
        }
        LogFile window(state, path);
        window.show();
        // The main view shows the document in display code 1.
        QCOMPARE(state.doc.DisplayCode, 1);
        // The editor shows the EUC-JP text decoded; M_End closes it without changes.
        WhenShown<KanEdit>([&](KanEdit& editor) {
            QCOMPARE(BoxRow(editor, 0), U(u"にほんごのぶんしょうです。ひらがなとカタカナ"));
            editor.Item(QStringLiteral("M_End"))->trigger();
        });
        window.ToolButton(QStringLiteral("Kan"))->trigger();
        QVERIFY(prompter.Messages().isEmpty());  // no refusal for the display code
    }

    void theMainWindowOpensTheEditorAndShowsTheSavedEdit()
    {
        QTemporaryDir dir;
        ScriptedPrompter prompter;
        AppState state(prompter);
        state.SettingsFolder = dir.path();
        state.settings.NoBackup = true;
        state.settings.EditorLinesBefore = 120;
        state.settings.EditorLinesAfter = 240;
        RegisterEditorWindows(state);
        const QString path = dir.filePath(QStringLiteral("doc.txt"));
        {
            QFile f(path);
            f.open(QIODevice::WriteOnly);
            f.write(NumberedLines(300));
        }
        LogFile window(state, path);
        window.show();
        QVERIFY(window.MenuItem(QStringLiteral("Menu_Edit_Edit"))->isEnabled());
        QVERIFY(window.ToolButton(QStringLiteral("Kan"))->isEnabled());
        auto* scroll = window.findChild<QScrollBar*>(QStringLiteral("VScroll1"));
        // The scroll bar sets the main view's top line, which becomes the editor's anchor.
        scroll->setValue(100);
        QCOMPARE(state.doc.TopLine, 100);

        // The Yes answers the save confirmation.
        prompter.answers.enqueue(MsgAnswer::Yes);
        WhenShown<KanEdit>([&](KanEdit& editor) {
            QCOMPARE(editor.Text1->textCursor().block().text(), QStringLiteral("line 100"));
            editor.Text1->textCursor().insertText(QStringLiteral("edited "));
            editor.Item(QStringLiteral("M_Line_S"))->trigger();
            // The reload after the save keeps the top line.
            QCOMPARE(state.doc.TopLine, 100);
            editor.Item(QStringLiteral("M_End"))->trigger();
        });
        window.ToolButton(QStringLiteral("Kan"))->trigger();
        auto* text = window.findChild<QPlainTextEdit*>(QStringLiteral("Text1"));
        // After the editor closes, the main view shows the saved edit at its top.
        QVERIFY(text->toPlainText().startsWith(QStringLiteral("edited line 100")));
        QCOMPARE(state.doc.TopLine, 100);
        QVERIFY(state.doc.HasFile());
    }

    // The pictures of the manual: KOLBRAN_SCREENSHOTS names the folder, KOLBRAN_SAMPLE the
    // text shown (at line 100, after a palette insert).
    void screenshots()
    {
        const QString folder = qEnvironmentVariable("KOLBRAN_SCREENSHOTS");
        const QString sample = qEnvironmentVariable("KOLBRAN_SAMPLE");
        // The test runs only when both environment variables are set.
        if (folder.isEmpty() || sample.isEmpty())
            QSKIP("KOLBRAN_SCREENSHOTS and KOLBRAN_SAMPLE are not set");
        QTemporaryDir dir;
        ScriptedPrompter prompter;
        AppState state(prompter);
        state.SettingsFolder = dir.path();
        state.settings.EditorLinesBefore = 120;
        state.settings.EditorLinesAfter = 240;
        RegisterEditorWindows(state);
        const QString path = dir.filePath(QStringLiteral("sample.txt"));
        QFile::copy(sample, path);
        LogFile window(state, path);
        window.resize(900, 640);
        window.show();
        window.findChild<QScrollBar*>(QStringLiteral("VScroll1"))->setValue(100);
        WhenShown<KanEdit>([&](KanEdit& editor) {
            editor.resize(900, 560);
            // Sen1 picks a palette; the three buttons then insert their characters.
            editor.Button(QStringLiteral("Sen1"))->trigger();
            for (const char* key : {"Button3", "Button1", "Button4"})
                editor.Button(QString::fromLatin1(key))->trigger();
            // Lets the widgets paint before grab takes the picture.
            QApplication::processEvents();
            editor.grab().save(folder + QStringLiteral("/editor.png"));
            ChiKanF replace(editor, 3);
            replace.Text1->setText(U(u"日本"));
            replace.Text2->setText(U(u"にほん"));
            replace.show();
            QApplication::processEvents();
            replace.grab().save(folder + QStringLiteral("/editor-replace.png"));
            replace.close();
            ChiKanF search(editor, 2);
            search.show();
            QApplication::processEvents();
            search.close();
            // The palette inserts changed the text, so closing asks; No closes without saving.
            prompter.answers.enqueue(MsgAnswer::No);
            editor.Item(QStringLiteral("M_End"))->trigger();
        });
        window.ToolButton(QStringLiteral("Kan"))->trigger();
    }

    void aNewFileOpensTheEditorOnItsEmptyDocument()
    {
        QTemporaryDir dir;
        ScriptedPrompter prompter;
        AppState state(prompter);
        state.SettingsFolder = dir.path();
        state.settings.NoBackup = true;
        RegisterEditorWindows(state);
        const QString path = dir.filePath(QStringLiteral("new.txt"));
        // The file dialog's new-file mode makes the empty file and opens it.
        state.WindowCommands[QStringLiteral("Menu_File_New")] = [&](QWidget*) {
            QFile f(path);
            f.open(QIODevice::WriteOnly | QIODevice::NewOnly);
            f.close();
            state.OpenInViewer(path);
        };
        LogFile window(state, QString());
        window.show();
        prompter.answers.enqueue(MsgAnswer::Yes);
        WhenShown<KanEdit>([&](KanEdit& editor) {
            // An empty document gives the range 1..0.
            QCOMPARE(editor.windowTitle(), U(u"簡易エディタ <1～0行の編集>"));
            QTest::keyClicks(editor.Text1, QStringLiteral("hello"));
            // M_Line_Save writes "hello" without a line end; the Yes queued before answers its
            // confirmation.
            editor.Item(QStringLiteral("M_Line_Save"))->trigger();
        });
        window.MenuItem(QStringLiteral("Menu_File_New"))->trigger();
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("hello"));
        // The saved text is one line without a terminator.
        QCOMPARE(state.doc.LineCount, 1);
    }
};

// QTEST_MAIN builds the QApplication the widgets and the clipboard need.
QTEST_MAIN(KanEditTest)
#include "KanEditTest.moc"
