/*
 * Drives the drawing window Byouga over a fresh AppState, a scripted prompter and a recording host
 * in place of the main window. Each test writes a .byg script to a temporary folder and opens it
 * as the document with PrOpen. It then builds Byouga over it and waits for its Loaded signal,
 * because the script runs once the window is shown. The prompter's queues supply the answers, file
 * names and inputs the boxes ask for, and its whileShown hook lets a test act while a box waits.
 * init rebuilds the state, host and folder before each test, and cleanup resets the document and
 * drops the host.
 */
#include "common/RecordingViewerHost.h"
#include "common/ScriptedPrompter.h"
#include "core/AppState.h"
#include "core/ui/WindowRegistry.h"
#include "drawing/DrawingSurface.h"
#include "drawing/ui/Byouga.h"
#include "viewer/LineLoader.h"
#include "viewer/ui/LogFile.h"

#include <QApplication>
#include <QDir>

#include <QAction>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace kolbran;

namespace {

// The main window as the drawing window sees it.
class Host final : public QWidget, public test::RecordingViewerHost {
public:
    // One entry per SetDocumentCommandsEnabled call, in order; a normal load is expected to leave
    // {false, true}, commands off while it runs and back on after.
    QList<bool> documentCommands;
    void SetDocumentCommandsEnabled(bool enabled) override { documentCommands.append(enabled); }
};

}  // namespace

// Counts the events of one type a watched object gets.
class EventCounter final : public QObject {
public:
    // The count is held by reference, so the int must outlive the filter.
    EventCounter(QEvent::Type type, int& count) : type_(type), count_(count) {}
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == type_)
            ++count_;
        // Returning false lets every event through, so counting never changes what the widget
        // receives.
        return false;
    }

private:
    QEvent::Type type_;
    int& count_;
};

class ByougaTest : public QObject {
    Q_OBJECT

    test::ScriptedPrompter prompter;
    // Held by unique_ptr so init can rebuild them per test; boxesInALoopCanBeEnded calls init and
    // cleanup once per case.
    std::unique_ptr<AppState> state;
    std::unique_ptr<Host> host;
    std::unique_ptr<QTemporaryDir> dir;

    QString Path(const QString& name) const { return dir->filePath(name); }
    // Opens the drawing as the main window's document and the window over it, loaded.
    std::unique_ptr<Byouga> Open(const QStringList& lines)
    {
        // Writes the lines joined by CRLF, with a trailing CRLF, as UTF-8, and opens them as the
        // document. Returns nullptr when the file cannot be written or when Loaded does not arrive
        // within 60 s; the tests catch that with QVERIFY(w).
        QFile f(Path(QStringLiteral("d.byg")));
        if (!f.open(QIODevice::WriteOnly))
            return nullptr;
        f.write((lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8());
        f.close();
        PrOpen(*state, *host, Path(QStringLiteral("d.byg")));
        // Cleared so PanelTexts holds only what the drawing window writes.
        host->panelLog.clear();
        auto w = std::make_unique<Byouga>(*state, host.get());
        w->resize(640, 480);
        // The spy exists before show, so a Loaded emitted during or right after show is not
        // missed.
        QSignalSpy loaded(w.get(), &Byouga::Loaded);
        w->show();
        if (!loaded.wait(60000))
            return nullptr;
        return w;
    }

private Q_SLOTS:
    void init()
    {
        // prompter is a member that outlives each test, unlike state, so its queues and records
        // are emptied here.
        prompter.prompts.clear();
        prompter.answers.clear();
        prompter.inputs.clear();
        prompter.fileNames.clear();
        state = std::make_unique<AppState>(prompter);
        host = std::make_unique<Host>();
        dir = std::make_unique<QTemporaryDir>();
    }
    void cleanup()
    {
        // Resets the document kept in the state, then destroys the host window; init builds both
        // anew.
        ResetDocumentState(*state);
        host.reset();
    }

    void loadsAndReportsProgressOnTheMainWindow()
    {
        // The test expects the pixel at (2,3) to be red once alpha is masked off.
        auto w = Open({QStringLiteral("ScaleMode,3"), QStringLiteral("Pset,2,3,12")});
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), QStringLiteral(u"描画"));
        QVERIFY(w->Picture1->isVisible());
        QVERIFY(!w->Label1->isVisible());
        QCOMPARE(w->Surface()->Image().pixel(2, 3) & 0xFFFFFF, 0xFF0000u);
        // Panel 1 first shows 描画処理中, passes through the ＼(^_^)／ text, and ends empty.
        QCOMPARE(host->PanelTexts(1).value(0), QStringLiteral(u"描画処理中"));
        QVERIFY(host->PanelTexts(1).contains(QStringLiteral(u"描画処理中 ＼(^_^)／")));
        QCOMPARE(host->PanelTexts(1).last(), QString());
        QCOMPARE(host->documentCommands, (QList<bool>{false, true}));
        QVERIFY(!w->M_G_Matrix->isVisible());
        QVERIFY(!w->M_G_Matrix_Step->isVisible());
        QVERIFY(!w->Menu_H_M2->isVisible());
    }

    void failureNamesItsLine()
    {
        QStringList lines;
        for (int i = 0; i < 11; ++i)
            lines << QStringLiteral("# comment");
        lines << QStringLiteral("Pset,1E+39,0,0");
        auto w = Open(lines);
        QVERIFY(w);
        // On failure the picture and scroll bar are hidden and Label1 is shown. Print stays
        // enabled, and the document commands end switched back on.
        QVERIFY(!w->Picture1->isVisible());
        QVERIFY(!w->VScroll1->isVisible());
        QVERIFY(w->Label1->isVisible());
        QVERIFY(w->Label1->text().endsWith(QStringLiteral(u"( 12行目 )")));
        QVERIFY(w->M_G_Print_2->isEnabled());
        QCOMPARE(host->documentCommands.last(), true);
    }

    void tallDrawingScrollsToItsBottom()
    {
        // The picture keeps the full 1024×3000 size, too big for a 640×480 window, so both scroll
        // bars appear.
        auto w = Open({QStringLiteral("ImgSize,1024,3000"), QStringLiteral("ScaleMode,3"),
                       QStringLiteral("Pset,5,2999,12")});
        QVERIFY(w);
        QCOMPARE(w->Picture1->size(), QSize(1024, 3000));
        QVERIFY(w->VScroll1->isVisible());
        QVERIFY(w->HScroll1->isVisible());
        // Thirty down steps are expected to reach the end of the picture.
        for (int i = 0; i < 30; ++i)
            w->M_F_Down_Click();
        const int hb = w->HScroll1->height();
        // The picture's last row sits on the scroll bar: all 45000 twips are reachable.
        QCOMPARE(w->Picture1->geometry().bottom(), w->Area->height() - hb - 1);
        w->M_F_Up_Click();
        // One step up leaves the maximum, and Moto returns the picture to the origin.
        QVERIFY(w->VScroll1->value() < w->VScroll1->maximum());
        w->M_F_Moto_Click();
        QCOMPARE(w->Picture1->pos(), QPoint(0, 0));
    }

    void smallDrawingSitsAtTheCornerWithoutScrollBars()
    {
        // A 100×100 drawing fits, so both bars stay hidden and the picture sits at (0,0).
        auto w = Open({QStringLiteral("ImgSize,100,100")});
        QVERIFY(w);
        QVERIFY(!w->VScroll1->isVisible());
        QVERIFY(!w->HScroll1->isVisible());
        QCOMPARE(w->Picture1->pos(), QPoint(0, 0));
    }

    void saveRefusesTheDocumentAndAsksBeforeOverwriting()
    {
        auto w = Open({QStringLiteral("ScaleMode,3"), QStringLiteral("Pset,1,1,12")});
        QVERIFY(w);
        // old.bmp holds "keep", so answering No can be shown to leave it untouched.
        const QByteArray before = QByteArray("keep");
        {
            QFile f(Path("old.bmp"));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(before);
        }
        // Saving over the document itself is refused with a message. The save box offered
        // XXXXXX.BMP with filter index 2.
        prompter.fileNames.enqueue(Path("d.byg"));
        w->M_F_save_Click();
        QCOMPARE(prompter.Messages().value(0), QStringLiteral(u"元ファイルと同名のファイル名は使用できません。"));
        QCOMPARE(prompter.prompts.value(0).request.initialName, QStringLiteral("XXXXXX.BMP"));
        QCOMPARE(prompter.prompts.value(0).request.filterIndex, 2);
        prompter.prompts.clear();
        // An existing name with the answer No gives the 「name」 already-exists message and leaves
        // the file as it was.
        prompter.fileNames.enqueue(Path("old.bmp"));
        prompter.answers.enqueue(MsgAnswer::No);
        w->M_F_save_Click();
        QVERIFY(prompter.Messages().value(0).startsWith(QStringLiteral(u"「")));
        QVERIFY(prompter.Messages().value(0).contains(QStringLiteral(u"」ﾌｧｲﾙは既に存在します。")));
        QFile old(Path("old.bmp"));
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), before);
        old.close();
        // With Yes the file is overwritten by a BMP the size of the surface, with (1,1) red.
        prompter.fileNames.enqueue(Path("old.bmp"));
        prompter.answers.enqueue(MsgAnswer::Yes);
        w->M_F_save_Click();
        const QImage saved(Path("old.bmp"), "BMP");
        QCOMPARE(saved.size(), w->Surface()->Image().size());
        QCOMPARE(saved.pixel(1, 1) & 0xFFFFFF, 0xFF0000u);
        // Cancel does nothing.
        prompter.prompts.clear();
        // No file name is queued for this save, and it must show no message at all.
        w->M_F_save_Click();
        QVERIFY(prompter.Messages().isEmpty());
    }

    void printCancelAndDirectPrintToPdf()
    {
        prompter.inputs.enqueue(QStringLiteral("1"));
        auto w = Open({QStringLiteral("Set,Input,$01,x"), QStringLiteral("ScaleMode,6"),
                       QStringLiteral("Line,0,0,10,10,0,BF"), QStringLiteral("Pset,$01,0,0")});
        QVERIFY(w);
        prompter.prompts.clear();
        // Cancel at the confirmation box: exactly one prompt, the direct-print text, and nothing
        // more.
        prompter.answers.enqueue(MsgAnswer::Cancel);
        w->M_G_Print_Click(2);
        QCOMPARE(prompter.prompts.size(), 1);
        QCOMPARE(prompter.prompts[0].text, QStringLiteral(u"直接 印刷します！"));
        // The print run asks its Input box again; this answer fails at line 4, after the box.
        prompter.prompts.clear();
        prompter.answers.enqueue(MsgAnswer::Ok);
        prompter.fileNames.enqueue(Path("out.pdf"));
        prompter.inputs.enqueue(QStringLiteral("1E+39"));
        // Recorded first, so the print is shown to leave BusyFlag as it found it.
        const bool busy = state->BusyFlag;
        w->M_G_Print_Click(2);
        QFile pdf(Path("out.pdf"));
        QVERIFY(pdf.open(QIODevice::ReadOnly));
        QVERIFY(pdf.read(5) == "%PDF-");
        const QStringList messages = prompter.Messages();
        QVERIFY(messages.last().endsWith(QStringLiteral(u"( 4行目 )")));
        QCOMPARE(state->BusyFlag, busy);  // as the print found it
        // The screen print goes the same way.
        prompter.prompts.clear();
        prompter.answers.enqueue(MsgAnswer::Ok);
        prompter.fileNames.enqueue(Path("screen.pdf"));
        // Mode 1 is the screen print: same flow, its own confirmation text, and its own PDF.
        w->M_G_Print_Click(1);
        QCOMPARE(prompter.prompts.value(0).text, QStringLiteral(u"画面 印刷します！"));
        QVERIFY(QFile::exists(Path("screen.pdf")));
    }

    void matrixModeMenusAndStep()
    {
        // The empty first argument leaves the interval at 200. Matrix mode hides the print items,
        // the file menu and Menu_H_M1, and shows Menu_H_M2.
        auto w = Open({QStringLiteral("Matrix,,10,45,2")});
        QVERIFY(w);
        QVERIFY(w->MatrixMode());
        QVERIFY(!w->M_G_Print_1->isVisible());
        QVERIFY(!w->M_G_Print_2->isVisible());
        QVERIFY(!w->M_File->menuAction()->isVisible());
        QVERIFY(!w->Menu_H_M1->isVisible());
        QVERIFY(w->Menu_H_M2->isVisible());
        QCOMPARE(w->Animation().Interval(), 200);
        // An entry of 5 leaves the interval at 200, while 50 is taken; both boxes carry the title
        // MATRIX.
        prompter.inputs.enqueue(QStringLiteral("5"));
        w->M_G_Matrix_Step_Click();
        QCOMPARE(prompter.prompts.last().title, QStringLiteral("MATRIX"));
        QCOMPARE(w->Animation().Interval(), 200);
        prompter.inputs.enqueue(QStringLiteral("50"));
        w->M_G_Matrix_Step_Click();
        QCOMPARE(w->Animation().Interval(), 50);
        // Each click toggles Timer1: the first starts it at the 50 ms interval, and the second
        // stops it.
        w->M_G_Matrix_Click();
        QVERIFY(w->Timer1->isActive());
        QCOMPARE(w->Timer1->interval(), 50);
        // Called directly, so one tick runs without waiting for the timer.
        w->Timer1_Timer();  // one tick draws green on black
        const QImage& image = w->Surface()->Image();
        bool green = false;
        // Scans every other row for a pixel with green above 100 and no red.
        for (int y = 0; y < image.height() && !green; y += 2)
            for (int x = 0; x < image.width() && !green; ++x)
                green = qGreen(image.pixel(x, y)) > 100 && qRed(image.pixel(x, y)) == 0;
        QVERIFY(green);
        w->M_G_Matrix_Click();
        QVERIFY(!w->Timer1->isActive());
    }

    void matrixIntervalArgumentWins()
    {
        // A first argument of 30 replaces the default 200 as the interval.
        auto w = Open({QStringLiteral("Matrix,30")});
        QVERIFY(w);
        QCOMPARE(w->Animation().Interval(), 30);
    }

    void closingMidRunStopsIt()
    {
        // The loop counts $01 up to 30000 before setting $02. Closing the window during the run
        // must stop it early: $02 stays empty and $01 stays under 30000.
        QStringList lines = {QStringLiteral("#"), QStringLiteral("LABEL01"), QStringLiteral("Set,+,$01,1"),
                             QStringLiteral("IF,<,$01,30000,LABEL01"), QStringLiteral("Set,=,$02,end")};
        QFile f(Path(QStringLiteral("d.byg")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write((lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8());
        f.close();
        PrOpen(*state, *host, Path(QStringLiteral("d.byg")));
        Byouga w(*state, host.get());
        // Sees every panel text. The window is closed on the ＼(^o^)／ text, which is written while
        // the run goes on.
        host->onPanel = [&w](int, const QString& text) {
            if (text == QStringLiteral(u"描画処理中 ＼(^o^)／"))
                w.close();
        };
        QSignalSpy loaded(&w, &Byouga::Loaded);
        w.show();
        QVERIFY(loaded.wait(60000));
        // Cleared so the host keeps no callback that refers to w.
        host->onPanel = nullptr;
        QVERIFY(!w.isVisible());
        QVERIFY(!state->BusyFlag);  // the cancel request stays
        QCOMPARE(w.Interpreter().Variable(2), QString());
        QVERIFY(w.Interpreter().Variable(1).toInt() < 30000);
    }

    // A box inside a loop: a close asked for while a box waits ends the run when the box
    // returns; キャンセル in an Input box ends the run; the drawing so far is painted while the
    // box waits.
    void boxesInALoopCanBeEnded()
    {
        struct Case {
            const char* what;
            QString box;
            bool closeAtThird;  // else the third box is cancelled
        };
        // Two close cases, a MsgBox and an Input box, plus one case that cancels the Input box.
        const Case cases[] = {{"MsgBox closed", QStringLiteral("MsgBox,hi"), true},
                              {"Input closed", QStringLiteral("Set,Input,$03,x"), true},
                              {"Input cancelled", QStringLiteral("Set,Input,$03,x"), false}};
        for (const Case& c : cases) {
            // Each case gets fresh state, a fresh host and folder, and emptied prompter queues.
            init();
            // Fills a square, then loops: it adds 1 to $01 and shows the box, repeating while $01
            // < 1000, and sets $02 only after the loop.
            const QStringList lines = {QStringLiteral("ScaleMode,3"),
                                       QStringLiteral("Line,0,0,50,50,0,BF"),
                                       QStringLiteral("LABEL01"),
                                       QStringLiteral("Set,+,$01,1"),
                                       c.box,
                                       QStringLiteral("IF,<,$01,1000,LABEL01"),
                                       QStringLiteral("Set,=,$02,end")};
            QFile f(Path(QStringLiteral("d.byg")));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write((lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8());
            f.close();
            PrOpen(*state, *host, Path(QStringLiteral("d.byg")));
            {
                Byouga w(*state, host.get());
                w.resize(640, 480);
                int paints = 0;
                int paintsWhileShown = 0;
                EventCounter counter(QEvent::Paint, paints);
                w.Picture1->installEventFilter(&counter);
                // One input per box; in the cancel case the third is std::nullopt, which answers
                // キャンセル.
                for (int k = 0; k < 3; ++k)
                    prompter.inputs.enqueue(k < 2 || c.closeAtThird
                                                ? std::optional<QString>(QStringLiteral("1"))
                                                : std::nullopt);
                // Counts the boxes during which Picture1 got at least one paint, and closes the
                // window at the third box in the close cases.
                prompter.whileShown = [&] {
                    const int before = paints;
                    QCoreApplication::processEvents();  // as a box's own event loop does
                    paintsWhileShown += paints > before ? 1 : 0;
                    if (prompter.prompts.size() == 3 && c.closeAtThird)
                        w.close();
                };
                QSignalSpy loaded(&w, &Byouga::Loaded);
                w.show();
                QVERIFY2(loaded.wait(60000), c.what);
                prompter.whileShown = nullptr;
                // Every case must end at the third box: three prompts, $01 at "3", and $02 empty.
                // The window is hidden only when it was closed, and a paint happened during each
                // box.
                QCOMPARE(prompter.prompts.size(), 3);
                QCOMPARE(w.Interpreter().Variable(1), QStringLiteral("3"));
                QCOMPARE(w.Interpreter().Variable(2), QString());
                QCOMPARE(w.isVisible(), !c.closeAtThird);
                QCOMPARE(paintsWhileShown, 3);
                // Closed before leaving the scope, where w is destroyed.
                w.close();
            }
            cleanup();
        }
    }

    // The main window under the drawing takes no input, yet its close box is no longer
    // swallowed by a modal window: closed while a box of the run waits, it ends the run,
    // the drawing window goes, and then the main window closes; no window stays behind.
    void closingTheMainWindowWhileABoxWaitsEndsTheRun()
    {
        // The Menu_Trans_Byg command is a no-op while LogFile opens the .byg;
        // RegisterDrawingWindows is called only afterwards, and the menu item is then triggered.
        state->SettingsFolder = Path(QStringLiteral("settings"));
        QDir().mkpath(state->SettingsFolder);
        state->WindowCommands[QStringLiteral("Menu_Trans_Byg")] = [](QWidget*) {};
        QFile f(Path(QStringLiteral("m.byg")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("ScaleMode,3\r\nLABEL01\r\nSet,+,$01,1\r\nMsgBox,hi\r\n"
                "IF,<,$01,1000,LABEL01\r\nSet,=,$02,end\r\n");
        f.close();
        LogFile main(*state, Path(QStringLiteral("m.byg")));
        main.show();
        RegisterDrawingWindows(*state);
        int mainKeys = 0;
        EventCounter keys(QEvent::KeyPress, mainKeys);
        main.installEventFilter(&keys);
        // Starts as &main, so it reads nullptr only if the third box found no active modal widget.
        QWidget* modal = &main;
        bool drawingShown = false;
        // At the third box: records the active modal widget and whether a visible Byouga exists,
        // presses Down on main (counted by the filter), then closes main.
        prompter.whileShown = [&] {
            QCoreApplication::processEvents();
            if (prompter.prompts.size() != 3)
                return;
            modal = QApplication::activeModalWidget();
            for (QWidget* w : QApplication::topLevelWidgets())
                drawingShown = drawingShown || (qobject_cast<Byouga*>(w) && w->isVisible());
            QTest::keyClick(&main, Qt::Key_Down);
            main.close();
        };
        // Triggered from the event loop, so the run and its boxes happen while
        // QTRY_VERIFY_WITH_TIMEOUT processes events.
        QTimer::singleShot(0, main.MenuItem(QStringLiteral("Menu_Trans_Byg")), &QAction::trigger);
        QTRY_VERIFY_WITH_TIMEOUT(!main.isVisible(), 60000);
        prompter.whileShown = nullptr;
        QVERIFY(drawingShown);
        QCOMPARE(modal, nullptr);  // nothing blocks the main window's close box
        QCOMPARE(mainKeys, 0);     // but its input goes nowhere
        QCOMPARE(prompter.prompts.size(), 3);
        // Every top-level window must be hidden afterwards; a visible one is named by its object
        // name.
        for (QWidget* w : QApplication::topLevelWidgets())
            QVERIFY2(!w->isVisible(), qPrintable(w->objectName()));
        QVERIFY(!state->BusyFlag);
    }

    void mainWindowLaunchesItExceptUnderTheHourglass()
    {
        state->SettingsFolder = Path(QStringLiteral("settings"));
        QDir().mkpath(state->SettingsFolder);
        int launches = 0;
        state->WindowCommands[QStringLiteral("Menu_Trans_Byg")] = [&launches](QWidget*) { ++launches; };
        QFile f(Path(QStringLiteral("m.byg")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("Pset,1,1,0\r\n");
        f.close();
        LogFile main(*state, Path(QStringLiteral("m.byg")));
        QCOMPARE(launches, 1);  // a ".byg" named on the command line is drawn at once
        QAction* item = main.MenuItem(QStringLiteral("Menu_Trans_Byg"));
        QVERIFY(item->isEnabled());
        // With the wait cursor set, the trigger launches nothing; once it is restored, the same
        // trigger launches.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        item->trigger();
        QApplication::restoreOverrideCursor();
        QCOMPARE(launches, 1);
        item->trigger();
        QCOMPARE(launches, 2);
        // The switch the drawing window uses while its load runs.
        main.SetDocumentCommandsEnabled(false);
        QVERIFY(!item->isEnabled());
        QVERIFY(!main.MenuItem(QStringLiteral("Menu_File"))->isEnabled());
        QVERIFY(!main.MenuItem(QStringLiteral("Menu_Trans"))->isEnabled());
        main.SetDocumentCommandsEnabled(true);
        QVERIFY(item->isEnabled());
        QVERIFY(main.MenuItem(QStringLiteral("Menu_Disp"))->isEnabled());
        main.close();
    }

    void helpTexts()
    {
        // A script of one comment line loads without drawing anything, leaving only the help item
        // to check.
        auto w = Open({QStringLiteral("#")});
        QVERIFY(w);
        w->Menu_H_M1->trigger();
        QCOMPARE(prompter.prompts.last().title, QStringLiteral(u"メニューの説明"));
        QVERIFY(prompter.prompts.last().text.startsWith(QStringLiteral(u"< 全面 >\r\n描画ダイアログが最大になる。")));
        QCOMPARE(prompter.prompts.last().icon, MsgIcon::Information);
    }
};

QTEST_MAIN(ByougaTest)
#include "ByougaTest.moc"
