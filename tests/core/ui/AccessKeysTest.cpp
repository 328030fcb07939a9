// Access keys over the menus of the main window and the album: Alt and a menu's letter
// opens it (before any control's letter), a letter in an open menu reaches its item, a
// letter several items share moves from one to the next, disabled items are passed over.
#include "core/ui/AccessKeys.h"
#include "common/ScriptedPrompter.h"
#include "core/AppState.h"
#include "generators/ui/ALBUM.h"
#include "viewer/ui/LogFile.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace kolbran;
using kolbran::test::ScriptedPrompter;

namespace {

// The key of the &-marked letter in the action's text, so "&File" gives Key_F; 0 when there is
// none, and callers use that to skip the action.
int Letter(const QAction* action)
{
    const QKeySequence s = QKeySequence::mnemonic(action->text());
    return s.isEmpty() ? 0 : s[0].key();
}

// findChildren also returns bars of child windows, so the bar whose window() is `window` itself is
// chosen; nullptr when it has none.
QMenuBar* BarOf(QWidget* window)
{
    for (QMenuBar* bar : window->findChildren<QMenuBar*>())
        if (bar->window() == window)
            return bar;
    return nullptr;
}

// Items that end the window: their letters are checked by hand, not pressed.
bool EndsTheWindow(const QAction* a)
{
    // Matched by object name, so a renamed item would be pressed and could close the window in the
    // middle of a walk.
    return a->objectName() == QLatin1String("Menu_File_Quit") ||
           a->objectName() == QLatin1String("M_File_Close");
}

// Closing a submenu can leave its parent as the active popup, so the loop runs until no popup is
// left.
void CloseMenus()
{
    while (QWidget* popup = QApplication::activePopupWidget())
        popup->close();
}

}  // namespace

// All slots share one application, with AccessKeys installed once in initTestCase; cleanup closes
// stray menus and restores the folder the album test changes.
class AccessKeysTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    // Taken when the test object is built, before any slot changes the current folder.
    QString home_ = QDir::currentPath();

    // prompter is declared before state, which is built from it, and window is declared last, so
    // it is destroyed before state and prompter.
    struct Viewer {
        ScriptedPrompter prompter;
        AppState state{prompter};
        // The names of the window commands triggered, in order.
        QStringList launched;
        std::unique_ptr<LogFile> window;
    };

    std::unique_ptr<Viewer> StartViewer()
    {
        auto v = std::make_unique<Viewer>();
        // A settings folder inside the temporary folder, so nothing is written outside it.
        v->state.SettingsFolder = dir_.filePath(QStringLiteral("settings"));
        QDir().mkpath(v->state.SettingsFolder);
        // Every tool only records that it was asked for.
        for (const char* item :
             {"Menu_File_New",     "Menu_File_Save",    "Menu_File_Print",    "Menu_Edit_Line",
              "Menu_Edit_Edit",    "Menu_Sea_Sea",      "Menu_Sea_Down",      "Menu_Sea_Up",
              "Menu_Sea_Dump",     "Menu_Disp_Hyoji",   "Menu_Trans_Nif",     "Menu_Trans_Eye",
              "Menu_Trans_MltEye", "Menu_Trans_MltNip", "Menu_Trans_MltChi",  "Menu_Trans_Nippon",
              "Menu_Trans_Mm",     "Menu_Trans_By",     "Menu_Trans_Bb",      "Menu_Trans_B1",
              "Menu_Trans_B2",     "Menu_Trans_Byg",    "Menu_Kaku_Hx",       "Menu_Trans_Kak",
              "Menu_Kaku_Bit",     "Menu_Kaku_Csv",     "Menu_Kaku_CalF",     "Menu_Kaku_Album",
              "Menu_Kaku_Photo",   "Menu_H_M",          "Menu_H_V",           "Menu_Kaku_MltScan",
              "Menu_Kaku_MltPRT",  "Menu_Kaku_Comp",    "Menu_Kaku_Bunketsu", "Menu_Kaku_Decode",
              "Menu_Kaku_ByFuku",  "Menu_File_Open"}) {
            const QString name = QString::fromLatin1(item);
            // Captures the Viewer's address; the unique_ptr keeps that object in place when it is
            // returned, so the pointer stays valid while the Viewer lives.
            v->state.WindowCommands[name] = [raw = v.get(), name](QWidget*) {
                raw->launched << name;
            };
        }
        // A real two-line CRLF file is opened, so items that depend on a document are in their
        // with-document state; SharedLetterSkipsTheDisabledItem relies on Menu_Kaku_Comp being
        // disabled then.
        const QString path = dir_.filePath(QStringLiteral("doc.txt"));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write("one\r\ntwo\r\n");
        f.close();
        v->window = std::make_unique<LogFile>(v->state, path);
        v->window->activateWindow();
        return v;
    }

    // Opens `menu` of `window` with Alt and its letter; true when it opened.
    static bool OpenWithAlt(QWidget* window, QAction* menu)
    {
        CloseMenus();
        // The key goes to the focused widget, as a real press would, and falls back to the window
        // when nothing has focus.
        QWidget* target = window->focusWidget() ? window->focusWidget() : window;
        QTest::keyClick(target, Qt::Key(Letter(menu)), Qt::AltModifier);
        // Counts as opened only when the bar marks this menu active and its popup is visible.
        return BarOf(window)->activeAction() == menu && menu->menu()->isVisible();
    }

    // Every letter of every menu of `window`'s menu bar.
    static void WalkMenus(QWidget* window)
    {
        QMenuBar* bar = BarOf(window);
        QVERIFY(bar);
        for (QAction* top : bar->actions()) {
            // Top items with no menu, hidden or disabled, or without a letter, are not walked.
            if (!top->menu() || !top->isVisible() || !top->isEnabled() || !Letter(top))
                continue;
            QVERIFY2(OpenWithAlt(window, top), qPrintable(top->text()));
            QMenu* menu = top->menu();
            QList<int> letters;
            // The distinct letters of the visible items, in menu order. Disabled items count too,
            // so a letter held only by disabled items is still pressed.
            for (QAction* a : menu->actions())
                if (!a->isSeparator() && a->isVisible() && Letter(a) &&
                    !letters.contains(Letter(a)))
                    letters << Letter(a);
            for (int letter : letters) {
                // Reopened for each letter, because choosing an item closes the menu.
                if (!OpenWithAlt(window, top))
                    QFAIL(qPrintable(top->text()));
                QList<QAction*> enabled;
                bool ends = false;
                for (QAction* a : menu->actions())
                    if (!a->isSeparator() && a->isVisible() && Letter(a) == letter) {
                        ends = ends || EndsTheWindow(a);
                        if (a->isEnabled())
                            enabled << a;
                    }
                const QString row =
                    top->text() + QStringLiteral(" / ") + QKeySequence(letter).toString();
                // A letter shared with Quit or Close is not pressed at all, even for its other
                // items.
                if (ends)
                    continue;
                QSignalSpy chosen(menu, &QMenu::triggered);
                QTest::keyClick(menu, Qt::Key(letter));
                // With no enabled holder, nothing fires and the menu stays open. With one, its
                // submenu opens or it triggers exactly once. With several, each press cycles the
                // highlight.
                if (enabled.isEmpty()) {
                    QVERIFY2(chosen.isEmpty() && menu->isVisible(), qPrintable(row));
                } else if (enabled.size() == 1) {
                    if (QMenu* sub = enabled.first()->menu())
                        QVERIFY2(sub->isVisible(), qPrintable(row));
                    else
                        QVERIFY2(chosen.size() == 1 &&
                                     chosen.first().first().value<QAction*>() == enabled.first(),
                                 qPrintable(row));
                } else {
                    // Each press moves to the next item with the letter, round to the first.
                    QVERIFY2(chosen.isEmpty(), qPrintable(row));
                    // Runs size+1 times, so the last check sees the first item again after
                    // wrapping: with two holders it checks item 0, item 1, then item 0.
                    for (qsizetype i = 0; i <= enabled.size(); ++i) {
                        QVERIFY2(menu->activeAction() == enabled[i % enabled.size()],
                                 qPrintable(row));
                        QTest::keyClick(menu, Qt::Key(letter));
                    }
                    QVERIFY2(chosen.isEmpty(), qPrintable(row));
                }
            }
            CloseMenus();
        }
    }

private Q_SLOTS:
    // Installed on qApp, so it acts on every window that the slots create.
    void initTestCase() { AccessKeys::Install(*qApp); }
    void cleanup()
    {
        CloseMenus();
        // Restores the folder that AlbumMenuBarWinsOverItsCheckBox made current.
        QDir::setCurrent(home_);
    }

    void MainWindowMenusReachTheirItems()
    {
        auto v = StartViewer();
        v->window->show();
        WalkMenus(v->window.get());
    }

    void SharedLetterSkipsTheDisabledItem()
    {
        // 拡張機能 › M: "Bit&Map" and "ﾌｧｲﾙ ｺﾝﾍﾟｱ(&M)"; with a document open the compare is
        // disabled, so M starts the picture view at once.
        auto v = StartViewer();
        v->window->show();
        // Opens 拡張機能 with Alt, then presses M inside it; only Menu_Kaku_Bit may have been
        // launched.
        QAction* kaku = v->window->MenuItem(QStringLiteral("Menu_Kaku"));
        QVERIFY(kaku);
        QVERIFY(!v->window->MenuItem(QStringLiteral("Menu_Kaku_Comp"))->isEnabled());
        QVERIFY(v->window->MenuItem(QStringLiteral("Menu_Kaku_Bit"))->isEnabled());
        QVERIFY(OpenWithAlt(v->window.get(), kaku));
        QTest::keyClick(kaku->menu(), Qt::Key_M);
        QCOMPARE(v->launched, QStringList{QStringLiteral("Menu_Kaku_Bit")});
    }

    void AlbumMenuBarWinsOverItsCheckBox()
    {
        QTemporaryDir folder;
        // The album runs with a fresh temporary folder as the current folder; cleanup restores it.
        QDir::setCurrent(folder.path());
        ScriptedPrompter prompter;
        AppState state(prompter);
        ALBUM album(state);
        album.show();
        album.activateWindow();
        album.Text1->setFocus();
        // Compared after Alt opens the menu, to show the press went to the menu bar and left
        // Check1 as it was.
        const bool checked = album.Check1->isChecked();
        QMenuBar* bar = BarOf(&album);
        // The first action of the album's bar is taken as the ﾌｧｲﾙ menu.
        QAction* file = bar->actions().first();
        QVERIFY(OpenWithAlt(&album, file));
        QCOMPARE(album.Check1->isChecked(), checked);
        // ﾌｧｲﾙ › A: 名前を付けて保存 asks for a name.
        QTest::keyClick(file->menu(), Qt::Key_A);
        // Exactly one prompt, of kind "save", shows the item was chosen.
        QCOMPARE(prompter.prompts.size(), 1);
        QCOMPARE(prompter.prompts.first().kind, QStringLiteral("save"));
        // A letter no menu holds still reaches its control.
        CloseMenus();
        // The album is made active again after the menus close, so the next Alt press is handled
        // within it.
        QApplication::setActiveWindow(&album);
        album.Text4->setFocus();
        QCOMPARE(QApplication::focusWidget(), album.Text4);
        // Alt+O from Text4 is expected to move focus to Text1.
        QTest::keyClick(album.Text4, Qt::Key_O, Qt::AltModifier);
        QCOMPARE(QApplication::focusWidget(), album.Text1);
        // Ends with the full walk over every menu of the album.
        WalkMenus(&album);
    }
};

QTEST_MAIN(AccessKeysTest)
#include "AccessKeysTest.moc"
