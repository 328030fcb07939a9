// 行へ移動 (Ctrl+G) and Ctrl+Home / Ctrl+End in the main window: the typed line shown at the
// searches' row with the caret on it, exactly also where one scroll position spans many
// lines; numbers beyond the count, below 1, with separators; a text that is no number.
#include "viewer/GoToLine.h"
#include "common/ScriptedPrompter.h"
#include "core/AppState.h"
#include "core/ui/WindowRegistry.h"
#include "viewer/ui/LogFile.h"
#include "viewer/ui/SearchWindows.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>

#include <limits>
#include <memory>

using namespace kolbran;
using kolbran::test::ScriptedPrompter;

namespace {

struct Viewer {
    QTemporaryDir dir;
    ScriptedPrompter prompter;
    AppState state{prompter};
    std::unique_ptr<LogFile> window;

    Viewer()
    {
        state.SettingsFolder = dir.filePath(QStringLiteral("settings"));
        QDir().mkpath(state.SettingsFolder);
        RegisterSearchWindows(state);
    }
    ~Viewer()
    {
        if (window)
            window->close();
        QDir::setCurrent(QDir::tempPath());
    }
    LogFile& Open(int lines)
    {
        QByteArray bytes;
        for (int n = 1; n <= lines; ++n)
            bytes += "line " + QByteArray::number(n) + "\r\n";
        const QString path = dir.filePath(QStringLiteral("doc.txt"));
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        file.close();
        window = std::make_unique<LogFile>(state, path);
        window->show();
        return *window;
    }
    QPlainTextEdit* Text1() const
    {
        return window->findChild<QPlainTextEdit*>(QStringLiteral("Text1"));
    }
    QString CaretLineText() const { return Text1()->textCursor().block().text(); }
    int64_t Top() const { return int64_t(state.doc.TopLine); }
    int64_t LastTop() const
    {
        return int64_t(state.doc.LineCount) - state.settings.LinesPerScreen + 1;
    }
};

}  // namespace

class GoToLineTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void typedNumbersText()
    {
        const struct {
            const char* text;
            std::optional<int64_t> line;
        } cases[] = {
            {"150", 150},
            {" 1,234,567 ", 1234567},
            {"0", 0},
            {"007", 7},
            {"99999999999999999999999", std::numeric_limits<int64_t>::max()},
            {"", std::nullopt},
            {"-5", std::nullopt},
            {"12a", std::nullopt},
            {"1.5", std::nullopt},
        };
        for (const auto& c : cases)
            QCOMPARE(ParseLineNumberText(QString::fromLatin1(c.text)), c.line);
    }

    void goesToTheTypedLine()
    {
        Viewer v;
        LogFile& w = v.Open(200);
        v.state.settings.SearchResultRow = 5;
        const struct {
            std::optional<QString> typed;
            int64_t top;            // -1: the last screen
            const char* caretLine;  // nullptr: the caret stays where it was
        } steps[] = {
            {QStringLiteral("150"), 146, "line 150"},
            {QStringLiteral("3"), 1, "line 3"},         // near the top: the first screen
            {QStringLiteral("1,000"), -1, "line 200"},  // beyond the count: the last line
            {QStringLiteral("0"), 1, "line 1"},
            {std::nullopt, 1, "line 1"},          // cancelled
            {QStringLiteral("  "), 1, "line 1"},  // nothing typed
        };
        for (const auto& s : steps) {
            v.prompter.inputs.enqueue(s.typed);
            w.RunCommand(QStringLiteral("Menu_Edit_Goto"));
            QCOMPARE(v.Top(), s.top < 0 ? v.LastTop() : s.top);
            QCOMPARE(v.CaretLineText(), QString::fromLatin1(s.caretLine));
            QCOMPARE(w.StatusPanel(2),
                     QStringLiteral(u"行:") + QString::fromLatin1(s.caretLine).mid(5));
        }
        const auto& ask = v.prompter.prompts.first();
        QCOMPARE(ask.kind, QStringLiteral("input"));
        QCOMPARE(ask.title, QStringLiteral(u"行へ移動"));
        QCOMPARE(ask.text, QStringLiteral(u"移動する行番号を入力してください。（1～200）"));
        QVERIFY(v.prompter.Messages().isEmpty());

        // A text that is no number is said; nothing moves.
        v.prompter.inputs.enqueue(QStringLiteral("abc"));
        w.RunCommand(QStringLiteral("Menu_Edit_Goto"));
        QCOMPARE(v.prompter.Messages(),
                 QStringList{QStringLiteral(u"行番号は数字で入力してください。")});
        QCOMPARE(v.Top(), int64_t(1));
    }

    // 40,000 lines: one scroll position spans more than one line, yet the line asked for is
    // placed exactly and the scroll bar follows without moving the screen.
    void exactOnALongDocumentAndByCtrlG()
    {
        Viewer v;
        LogFile& w = v.Open(40000);
        v.state.settings.SearchResultRow = 1;
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        v.Text1()->setFocus();
        v.prompter.inputs.enqueue(QStringLiteral("39001"));
        QTest::keyClick(v.Text1(), Qt::Key_G, Qt::ControlModifier);
        QCOMPARE(v.prompter.prompts.size(), 1);
        QCOMPARE(v.Top(), int64_t(39001));
        QCOMPARE(v.CaretLineText(), QStringLiteral("line 39001"));
        QCOMPARE(v.Text1()->document()->firstBlock().text(), QStringLiteral("line 39001"));
        // A cancel leaves the view.
        v.prompter.inputs.enqueue(std::nullopt);
        QTest::keyClick(v.Text1(), Qt::Key_G, Qt::ControlModifier);
        QCOMPARE(v.Top(), int64_t(39001));
    }

    void ctrlHomeAndCtrlEndGoToTheFirstAndLastScreen()
    {
        for (int lines : {200, 40000}) {
            Viewer v;
            LogFile& w = v.Open(lines);
            w.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&w));
            v.Text1()->setFocus();
            QTest::keyClick(v.Text1(), Qt::Key_End, Qt::ControlModifier);
            QCOMPARE(v.Top(), v.LastTop());
            // The last screen keeps the file's final line end.
            QVERIFY(v.Text1()->toPlainText().endsWith(QStringLiteral("line %1\n").arg(lines)));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Home, Qt::ControlModifier);
            QCOMPARE(v.Top(), int64_t(1));
            QCOMPARE(v.Text1()->document()->firstBlock().text(), QStringLiteral("line 1"));
        }
    }
};

QTEST_MAIN(GoToLineTest)
#include "GoToLineTest.moc"
