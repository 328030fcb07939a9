// The searches through the main window: the Edit menu's items, the dialog and the list
// beside the window, and what the window's resets and minimising do to them.
#include "common/ScriptedPrompter.h"
#include "core/AppState.h"
#include "core/ui/WindowRegistry.h"
#include "viewer/ui/KenIchi.h"
#include "viewer/ui/Kensaku.h"
#include "viewer/ui/LogFile.h"
#include "viewer/ui/SearchWindows.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>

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
        // Settings go into a folder inside the temporary directory, and it is created before any
        // window can read or write it.
        state.SettingsFolder = dir.filePath(QStringLiteral("settings"));
        QDir().mkpath(state.SettingsFolder);
        // The search windows are registered on state before Open builds a window. The tests rely
        // on this when they run Menu_Sea_Sea and call the CloseSearchWindows hook.
        RegisterSearchWindows(state);
    }
    // The destructor body runs before the members are destroyed, so the window closes first. The
    // members then go in reverse order: window, state, prompter, dir. The window must therefore
    // stay declared after the AppState it was built on.
    ~Viewer()
    {
        if (window)
            window->close();
        // Opening a document can make its folder the current directory, as LogFileTest checks.
        // Moving to the system temp path takes the process out of the temporary folder before dir
        // removes it.
        QDir::setCurrent(QDir::tempPath());
    }
    LogFile& Open(const QByteArray& bytes)
    {
        // Every call writes the same doc.txt. A second Open overwrites the bytes and replaces
        // window, which destroys the earlier one.
        const QString path = dir.filePath(QStringLiteral("doc.txt"));
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        file.close();
        window = std::make_unique<LogFile>(state, path);
        window->show();
        return *window;
    }
    QPlainTextEdit* Text1() const { return window->findChild<QPlainTextEdit*>(QStringLiteral("Text1")); }
    QString Selected() const { return Text1()->textCursor().selectedText(); }
    bool ItemEnabled(const char* name) const
    {
        // The Edit menu decides its items when it opens.
        if (auto* menu = window->findChild<QMenu*>(QStringLiteral("Menu_Edit")))
            Q_EMIT menu->aboutToShow();
        return window->MenuItem(QLatin1String(name))->isEnabled();
    }
};

QByteArray Lines(int count, std::initializer_list<int> hits)
{
    QByteArray bytes;
    auto it = hits.begin();
    for (int n = 1; n <= count; ++n) {
        bytes += "line " + QByteArray::number(n);
        if (it != hits.end() && *it == n) {
            bytes += " word";
            ++it;
        }
        bytes += "\r\n";
    }
    return bytes;
}

template <typename W>
W* Shown(const char* name)
{
    // Returns the first visible top-level widget with that object name. The result is null when
    // none is shown, or when the widget found is not a W.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String(name) && w->isVisible())
            return qobject_cast<W*>(w);
    return nullptr;
}

}  // namespace

class KensakuMainWindowTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // While SearchString is empty, Down and Up are disabled and the dialog item stays enabled.
    // RunCommand skips the enabled check, so Menu_Sea_Down must do nothing and prompt nothing.
    // Setting the string is enough for the next menu opening.
    void searchItemsWaitForASearchText()
    {
        Viewer v;
        LogFile& w = v.Open(Lines(100, {3, 60}));
        QVERIFY(!v.ItemEnabled("Menu_Sea_Down"));
        QVERIFY(!v.ItemEnabled("Menu_Sea_Up"));
        QVERIFY(v.ItemEnabled("Menu_Sea_Sea"));
        w.RunCommand(QStringLiteral("Menu_Sea_Down"));  // the toolbar button: nothing happens
        QVERIFY(v.prompter.prompts.isEmpty());
        v.state.SearchString = QStringLiteral("word");
        QVERIFY(v.ItemEnabled("Menu_Sea_Down"));
        QVERIFY(v.ItemEnabled("Menu_Sea_Up"));
    }

    void menuSearchesSelectInTheTextArea()
    {
        Viewer v;
        LogFile& w = v.Open(Lines(100, {3, 60}));
        v.state.SearchString = QStringLiteral("WORD");
        w.RunCommand(QStringLiteral("Menu_Sea_Down"));
        QCOMPARE(v.Selected(), QStringLiteral("word"));
        QCOMPARE(v.Text1()->textCursor().block().text(), QStringLiteral("line 3 word"));
        QCOMPARE(v.state.doc.TopLine, int64_t(1));

        w.RunCommand(QStringLiteral("Menu_Sea_Down"));
        QCOMPARE(v.state.doc.TopLine, int64_t(60));
        QCOMPARE(v.Text1()->textCursor().block().text(), QStringLiteral("line 60 word"));
        QCOMPARE(v.Selected(), QStringLiteral("word"));

        w.RunCommand(QStringLiteral("Menu_Sea_Up"));
        QCOMPARE(v.state.doc.TopLine, int64_t(3));
        QCOMPARE(v.Text1()->textCursor().block().text(), QStringLiteral("line 3 word"));

        w.RunCommand(QStringLiteral("Menu_Sea_Up"));
        QCOMPARE(v.prompter.Messages(), QStringList{QStringLiteral(u"「WORD」は見つかりませんでした。")});
        QCOMPARE(v.state.doc.TopLine, int64_t(3));
    }

    void dialogAndListLiveBesideTheWindow()
    {
        Viewer v;
        LogFile& w = v.Open(Lines(300, {10, 250}));
        v.state.SearchString = QStringLiteral("word");
        w.RunCommand(QStringLiteral("Menu_Sea_Sea"));
        QPointer<Kensaku> dialog = Shown<Kensaku>("Kensaku");
        QVERIFY(dialog);
        QCOMPARE(dialog->Text1->text(), QStringLiteral("word"));
        QTest::mouseClick(dialog->Command4, Qt::LeftButton);
        QPointer<KenIchi> list = Shown<KenIchi>("KenIchi");
        QVERIFY(list);
        QCOMPARE(list->List1->count(), 2);
        QVERIFY(v.state.settings.SearchListOpen);

        // Showing a result moves the main window's screen.
        list->List1->setCurrentRow(1);
        QTest::mouseClick(list->Command2, Qt::LeftButton);
        QCOMPARE(v.state.doc.TopLine, int64_t(250));
        QCOMPARE(v.Selected(), QStringLiteral("word"));

        // Minimising hides the list, restoring shows it again.
        w.showMinimized();
        // QTRY_VERIFY keeps processing events until the check passes or times out, since the list
        // follows the main window's state change.
        QTRY_VERIFY(!list->isVisible());
        w.showNormal();
        QTRY_VERIFY(list->isVisible());

        // Closing the document closes the list.
        w.RunCommand(QStringLiteral("Menu_File_Close"));
        // QPointer turns null once the list object has actually been deleted.
        QTRY_VERIFY(list.isNull());
        QVERIFY(!v.state.settings.SearchListOpen);
    }

    void otherWindowsCloseTheSearchWindowsThroughTheHook()
    {
        Viewer v;
        LogFile& w = v.Open(Lines(50, {7}));
        v.state.SearchString = QStringLiteral("word");
        w.RunCommand(QStringLiteral("Menu_Sea_Sea"));
        QPointer<Kensaku> dialog = Shown<Kensaku>("Kensaku");
        // Opens the result list directly from code for window w, beside the dialog already shown.
        OpenResultList(v.state, &w);
        QPointer<KenIchi> list = Shown<KenIchi>("KenIchi");
        QVERIFY(dialog && list);
        QVERIFY(v.state.CloseSearchWindows);
        // CloseSearchWindows is the hook on state that other windows call. It must close both
        // search windows and clear SearchListOpen.
        v.state.CloseSearchWindows();
        QTRY_VERIFY(list.isNull() && dialog.isNull());
        QVERIFY(!v.state.settings.SearchListOpen);
    }

    // A search started from a window is a run: the main window's menus wait, Escape pressed
    // anywhere clears BusyFlag (the search stops at its next step), and afterwards Escape is
    // the windows' own again.
    void escapeCancelsASearchRun()
    {
        Viewer v;
        LogFile& w = v.Open(Lines(100, {3}));
        QAction* edit = w.MenuItem(QStringLiteral("Menu_Edit"));
        QVERIFY(edit->isEnabled());
        // The value before the run is kept, so the test checks that the run restores it rather
        // than forcing it to false.
        const bool before = v.state.BusyFlag;
        {
            // For the life of this scope the run keeps BusyFlag set and the Edit menu disabled.
            // Leaving the block ends the run.
            SearchRun run(v.state);
            QVERIFY(v.state.BusyFlag);
            QVERIFY(!edit->isEnabled());
            QTest::keyClick(v.Text1(), Qt::Key_Escape);
            QVERIFY(!v.state.BusyFlag);
        }
        QCOMPARE(v.state.BusyFlag, before);
        QVERIFY(edit->isEnabled());
        // Once the run is over, Escape must leave BusyFlag alone. Setting the flag by hand and
        // pressing Escape shows that the key no longer cancels.
        v.state.BusyFlag = true;
        QTest::keyClick(v.Text1(), Qt::Key_Escape);
        QVERIFY(v.state.BusyFlag);
    }
};

QTEST_MAIN(KensakuMainWindowTest)
#include "KensakuMainWindowTest.moc"
