// The main window on a growing log: follow mode with a writer process that appends, rotates,
// truncates and deletes the file; and a document far past the old line limit.
#include "common/ScriptedPrompter.h"
#include "core/AppState.h"
#include "core/LineIndex.h"
#include "core/TextForm.h"
#include "viewer/ui/LogFile.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProcess>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace kolbran;
using kolbran::test::ScriptedPrompter;

namespace {

struct Viewer {
    QTemporaryDir dir;
    ScriptedPrompter prompter;
    AppState state{prompter};
    std::unique_ptr<LogFile> window;
    QString path;

    Viewer()
    {
        state.SettingsFolder = dir.filePath(QStringLiteral("settings"));
        QDir().mkpath(state.SettingsFolder);
        path = dir.filePath(QStringLiteral("app.log"));
    }
    ~Viewer()
    {
        if (window)
            window->close();
        QDir::setCurrent(QDir::tempPath());
    }
    LogFile& Open(const QByteArray& bytes, bool lineNumbers = false)
    {
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        file.close();
        window = std::make_unique<LogFile>(state, QString());
        window->show();
        state.settings.LineNumbersVisible = lineNumbers;
        state.OpenInViewer(path);
        return *window;
    }
    // The writer: another process, as a program writing its log would be.
    void Shell(const QString& script)
    {
        QProcess sh;
        sh.setWorkingDirectory(dir.path());
        sh.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script});
        QVERIFY(sh.waitForFinished());
        QCOMPARE(sh.exitCode(), 0);
    }
    QPlainTextEdit* Text1() const
    {
        return window->findChild<QPlainTextEdit*>(QStringLiteral("Text1"));
    }
    // The screen's text without the line end the last line may show.
    QString Screen() const
    {
        QString text = Text1()->toPlainText();
        while (text.endsWith(u'\n'))
            text.chop(1);
        return text;
    }
    QString LastRow() const { return Screen().split(u'\n').last(); }
    QString Panel(int n) const { return window->StatusPanel(n); }
    QAction* Item(const QString& name) const { return window->MenuItem(name); }
};

QByteArray Lines(int from, int to)
{
    QByteArray bytes;
    for (int n = from; n <= to; ++n)
        bytes += "line " + QByteArray::number(n) + "\r\n";
    return bytes;
}

}  // namespace

class FollowModeTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void FollowsAppendsRotationTruncationAndDeletion()
    {
        Viewer v;
        LogFile& w = v.Open(Lines(1, 100));
        QAction* follow = v.Item(QStringLiteral("Menu_Disp_Follow"));
        QVERIFY(follow && follow->isEnabled() && !follow->isChecked());
        QCOMPARE(follow->text(), QStringLiteral(u"末尾を追跡(&F)"));
        w.RunCommand(QStringLiteral("Menu_Disp_Follow"));
        QVERIFY(follow->isChecked() && w.Following());

        // The last screen is shown: the view moves with the new lines, a line without its end
        // shows as it stands and is completed when its end comes.
        auto* scroll = w.findChild<QScrollBar*>(QStringLiteral("VScroll1"));
        QVERIFY(scroll);
        scroll->setValue(scroll->maximum());
        QTRY_COMPARE(v.LastRow(), QStringLiteral("line 100"));
        v.Shell(QStringLiteral("printf 'line 101\\r\\nline 1' >> app.log"));
        QTRY_COMPARE(v.Panel(4), QStringLiteral(u"行数:102"));
        QTRY_COMPARE(v.LastRow(), QStringLiteral("line 1"));
        v.Shell(QStringLiteral("printf '02\\r' >> app.log"));
        QTRY_COMPARE(v.LastRow(), QStringLiteral("line 102"));
        v.Shell(QStringLiteral("printf '\\nline 103\\r\\n' >> app.log"));
        QTRY_COMPARE(v.Panel(4), QStringLiteral(u"行数:103"));
        QTRY_VERIFY(v.Screen().endsWith(QStringLiteral("line 102\nline 103")));

        // Scrolled up, the screen stays where the user put it while the count grows.
        scroll->setValue(1);
        QTRY_VERIFY(v.Screen().startsWith(QStringLiteral("line 1\n")));
        v.Shell(QStringLiteral("printf 'line 104\\r\\n' >> app.log"));
        QTRY_COMPARE(v.Panel(4), QStringLiteral(u"行数:104"));
        QVERIFY(v.Screen().startsWith(QStringLiteral("line 1\n")));
        scroll->setValue(scroll->maximum());

        // Rotated: a new file under the name.
        v.Shell(QStringLiteral("mv app.log app.log.1 && printf 'new 1\\r\\nnew 2\\r\\n' > app.log"));
        QTRY_COMPARE(v.Panel(1), QStringLiteral(u"ファイルが置き換えられました。"));
        QTRY_COMPARE(v.Panel(4), QStringLiteral(u"行数:2"));
        QVERIFY(v.Screen().startsWith(QStringLiteral("new 1\nnew 2")));
        QVERIFY(w.Following() && follow->isChecked());

        // Truncated, then written again.
        v.Shell(QStringLiteral(": > app.log"));
        QTRY_COMPARE(v.Panel(1), QStringLiteral(u"ファイルが短くなりました。"));
        v.Shell(QStringLiteral("printf 'after\\r\\n' >> app.log"));
        QTRY_COMPARE(v.Panel(4), QStringLiteral(u"行数:1"));
        QTRY_COMPARE(v.Screen(), QStringLiteral("after"));

        // Deleted: said, the screen kept; made again: read anew.
        v.Shell(QStringLiteral("rm app.log"));
        QTRY_COMPARE(v.Panel(1), QStringLiteral(u"ファイルが削除されました。"));
        QCOMPARE(v.Screen(), QStringLiteral("after"));
        v.Shell(QStringLiteral("printf 'again\\r\\n' > app.log"));
        QTRY_COMPARE(v.Panel(1), QStringLiteral(u"ファイルが作り直されました。"));
        QTRY_COMPARE(v.Screen(), QStringLiteral("again"));

        // Off: nothing more is read.
        w.RunCommand(QStringLiteral("Menu_Disp_Follow"));
        QVERIFY(!follow->isChecked() && !w.Following());
        QCOMPARE(follow->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F));
    }

    void ClosingTheDocumentEndsFollowing()
    {
        Viewer v;
        LogFile& w = v.Open(Lines(1, 3));
        w.RunCommand(QStringLiteral("Menu_Disp_Follow"));
        QVERIFY(w.Following());
        w.RunCommand(QStringLiteral("Menu_File_Close"));
        QVERIFY(!w.Following());
        QVERIFY(!v.Item(QStringLiteral("Menu_Disp_Follow"))->isChecked());
        QVERIFY(!v.Item(QStringLiteral("Menu_Disp_Follow"))->isEnabled());
    }

    void LineTwoMillionShowsItsText()
    {
        // 2,000,100 lines: past the old limit of 1,000,000, with no warning.
        Viewer v;
        QByteArray bytes;
        bytes.reserve(2'000'100 * 10);
        char line[16];
        for (int n = 1; n <= 2'000'100; ++n) {
            const int length = std::snprintf(line, sizeof line, "L%07d\n", n);
            bytes.append(line, length);
        }
        LogFile& w = v.Open(bytes, true);
        QVERIFY(v.prompter.Messages().isEmpty());
        QCOMPARE(v.state.doc.LineCount, LineNumber(2'000'100));
        QCOMPARE(v.Panel(4), QStringLiteral(u"行数:2,000,100"));
        v.state.doc.TopLine = 2'000'000;
        w.ScrollToTopLine();
        QVERIFY2(v.Screen().startsWith(QStringLiteral("L2000000\nL2000001\n")), qPrintable(v.Screen().left(40)));
        auto* list = w.findChild<QListWidget*>(QStringLiteral("List1"));
        QVERIFY(list && list->count() > 0);
        QCOMPARE(list->item(0)->text(), QStringLiteral("2000000:"));
    }
};

QTEST_MAIN(FollowModeTest)
#include "FollowModeTest.moc"
