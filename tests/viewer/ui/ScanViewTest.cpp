// The main window while its scan of a document goes on (no line limit): the lines indexed so
// far are shown, scrolled (scroll bar, keys, wheel, 行へ移動, Ctrl+Home / Ctrl+End) and
// searched; the scroll range grows with the count; closing the window or the document, or
// dropping another file, stops the scan. The test acts from the window's scan-step hook, in
// the middle of the scan, and checks the text shown.
#include "common/ScriptedPrompter.h"
#include "core/AppState.h"
#include "core/LongRun.h"
#include "core/Numbers.h"
#include "core/ui/WindowRegistry.h"
#include "viewer/ScreenText.h"
#include "viewer/Search.h"
#include "viewer/Viewport.h"
#include "viewer/ui/LogFile.h"
#include "viewer/ui/SearchWindows.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QUrl>
#include <QWheelEvent>

#include <memory>

using namespace kolbran;
using kolbran::test::ScriptedPrompter;

namespace {

// Twenty thousand lines are enough that the scan is still going when each hook's threshold (5000
// or 1000 indexed lines) is reached; the tests check counts below kLines to prove they acted
// mid-scan.
constexpr int kLines = 20000;

// The number is zero-padded to six digits, so Row(42) is "row 000042"; row 4000 carries "needle",
// which is indexed by the 5000-line threshold, while row 19990 carries "late", which lies past it.
QByteArray Row(int n)
{
    QByteArray row = "row " + QByteArray::number(n).rightJustified(6, '0');
    if (n == 4000)
        row += " needle";
    if (n == 19990)
        row += " late";
    return row;
}

// Members are built in declaration order and destroyed in reverse: dir outlives state, and state
// outlives window, which is declared last and so destroyed first.
struct Viewer {
    QTemporaryDir dir;
    ScriptedPrompter prompter;
    AppState state{prompter};
    std::unique_ptr<LogFile> window;
    QString path;

    Viewer()
    {
        // The settings folder is created before the window is built, so anything the window reads
        // or writes under it stays inside the temporary directory.
        state.SettingsFolder = dir.filePath(QStringLiteral("settings"));
        QDir().mkpath(state.SettingsFolder);
        RegisterSearchWindows(state);
        // The big file is written before the window exists, and the window gets an empty path, so
        // no document opens until a test calls OpenPath.
        path = Write(QStringLiteral("big.log"), kLines);
        window = std::make_unique<LogFile>(state, QString());
        window->show();
    }
    ~Viewer()
    {
        // The window is closed explicitly before the unique_ptr deletes it.
        if (window)
            window->close();
        // This moves the current directory out of dir, which is destroyed after this body runs and
        // takes its files with it.
        QDir::setCurrent(QDir::tempPath());
    }
    QString Write(const QString& name, int lines)
    {
        QByteArray bytes;
        // Writes rows 1..lines, each ending in LF, so Write(name, 300) gives a 300-line file.
        for (int n = 1; n <= lines; ++n)
            bytes += Row(n) + '\n';
        const QString file = dir.filePath(name);
        QFile f(file);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return file;
    }
    QPlainTextEdit* Text1() const
    {
        return window->findChild<QPlainTextEdit*>(QStringLiteral("Text1"));
    }
    QScrollBar* VScroll1() const
    {
        return window->findChild<QScrollBar*>(QStringLiteral("VScroll1"));
    }
    // Empty parts are skipped, so the trailing newline adds no row.
    QStringList Rows() const { return Text1()->toPlainText().split(u'\n', Qt::SkipEmptyParts); }
    QString FirstRow() const { return Rows().value(0); }
    // With no rows the index is -1, and value() then gives an empty string rather than failing.
    QString LastRow() const { return Rows().value(Rows().size() - 1); }
    // This is the text of the block that holds the caret, which is what the go-to and search
    // commands move.
    QString CaretRow() const { return Text1()->textCursor().block().text(); }
    // TopLine counts from 1: after Ctrl+Home the first row shown is row 1.
    int64_t Top() const { return state.doc.TopLine; }
    int Lines() const { return state.settings.LinesPerScreen; }
    // Formats a line number the way Row does, so expected texts can be computed from counts
    // recorded during the scan.
    static QString RowText(int64_t n) { return QString::fromLatin1(Row(int(n))); }
};

}  // namespace

class ScanViewTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Everything is recorded in one hook call in the middle of the scan; the checks run after
    // OpenPath returns.
    void showsScrollsAndSearchesWhileTheScanGoesOn()
    {
        Viewer v;
        LogFile& w = *v.window;
        // Seen holds what the hook observes, so the assertions can compare it once the scan has
        // finished.
        struct Seen {
            int64_t count = 0;
            bool running = false, scrollOn = false, scrollShown = false, loading = false;
            bool openButtonOff = false, optionsOff = false, goToOn = false, downOn = false;
            int maximum = 0;
            QString afterValue, endFirst, endLast, homeFirst, wheelFirst;
            int64_t endTop = 0, wheelTop = 0;
            QString goToPrompt, goToCaret, beyondCaret, foundCaret, foundSelection;
            QStringList notFound;
            bool numbersKept = false;
            int64_t leftAt = 0;
        } seen;
        // steps counts every hook call, including those that return early; requiring more than 10
        // shows the scan went on stepping after the hook acted.
        int steps = 0;
        w.ScanStepHook = [&] {
            ++steps;
            // The hook acts once, at the first step with at least 5000 indexed lines; after that
            // seen.count is nonzero and later calls return at once.
            if (seen.count > 0 || v.state.doc.LineCount < 5000)
                return;
            const int64_t count = v.state.doc.LineCount;
            seen.count = count;
            seen.running = RunGoing(v.state);
            seen.scrollOn = v.VScroll1()->isEnabled();
            seen.scrollShown = !v.VScroll1()->isHidden();
            seen.maximum = v.VScroll1()->maximum();
            seen.loading =
                w.StatusPanel(1).startsWith(QStringLiteral(u"ファイルを読み込み中です。"));
            seen.openButtonOff = !w.ToolButton(QStringLiteral("File_Open"))->isEnabled();
            seen.optionsOff = !w.MenuItem(QStringLiteral("Menu_Disp"))->isEnabled();
            seen.goToOn = w.MenuItem(QStringLiteral("Menu_Edit_Goto"))->isEnabled() &&
                          w.MenuItem(QStringLiteral("Menu_Edit"))->isEnabled();
            seen.downOn = w.ToolButton(QStringLiteral("Down"))->isEnabled();

            // The scroll bar.
            v.VScroll1()->setValue(100);
            seen.afterValue = v.FirstRow();
            // Ctrl+End: the last screen of what is indexed; Ctrl+Home: the first.
            QTest::keyClick(v.Text1(), Qt::Key_End, Qt::ControlModifier);
            seen.endTop = v.Top();
            seen.endFirst = v.FirstRow();
            seen.endLast = v.LastRow();
            QTest::keyClick(v.Text1(), Qt::Key_Home, Qt::ControlModifier);
            seen.homeFirst = v.FirstRow();
            // The wheel over the text.
            QWheelEvent wheel(QPointF(5, 5), v.Text1()->viewport()->mapToGlobal(QPointF(5, 5)),
                              QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QApplication::sendEvent(v.Text1()->viewport(), &wheel);
            seen.wheelTop = v.Top();
            seen.wheelFirst = v.FirstRow();
            // 行へ移動 within the indexed part, and beyond it.
            v.prompter.inputs.enqueue(QStringLiteral("2500"));
            w.RunCommand(QStringLiteral("Menu_Edit_Goto"));
            seen.goToPrompt = v.prompter.prompts.value(0).text;
            seen.goToCaret = v.CaretRow();
            // A number beyond the indexed count puts the caret on the last indexed row rather than
            // failing.
            v.prompter.inputs.enqueue(QStringLiteral("99999999"));
            w.RunCommand(QStringLiteral("Menu_Edit_Goto"));
            seen.beyondCaret = v.CaretRow();
            // 下へ over the indexed part: found there; a text only past it is not found yet.
            v.prompter.inputs.enqueue(QStringLiteral("1"));
            w.RunCommand(QStringLiteral("Menu_Edit_Goto"));
            v.state.SearchString = QStringLiteral("needle");
            w.RunCommand(QStringLiteral("Down"));
            seen.foundCaret = v.CaretRow();
            seen.foundSelection = v.Text1()->textCursor().selectedText();
            // "late" is only in row 19990, which is not indexed yet, so Down reports it as not
            // found.
            v.state.SearchString = QStringLiteral("late");
            w.RunCommand(QStringLiteral("Down"));
            seen.notFound = v.prompter.Messages();
            // A command that changes more than the view waits for the scan's end.
            const bool numbers = v.state.settings.LineNumbersVisible;
            w.RunCommand(QStringLiteral("Menu_Disp_Ari"));
            seen.numbersKept = v.state.settings.LineNumbersVisible == numbers;
            // Where the user leaves the view.
            v.prompter.inputs.enqueue(QStringLiteral("3000"));
            w.RunCommand(QStringLiteral("Menu_Edit_Goto"));
            seen.leftAt = v.Top();
        };
        // OpenPath returns only once the scan is over, with the hook called between its steps.
        QVERIFY(w.OpenPath(v.path));

        // A count below kLines proves the hook acted before the scan reached the end.
        QVERIFY(seen.count >= 5000 && seen.count < kLines);
        QVERIFY(seen.running);
        QVERIFY(seen.scrollOn);
        QVERIFY(seen.scrollShown);
        QVERIFY(seen.loading);
        QVERIFY(seen.openButtonOff);
        QVERIFY(seen.optionsOff);
        QVERIFY(seen.goToOn);
        QVERIFY(seen.downOn);
        const int lines = v.Lines();
        // The range ends where the last screen starts, the same value Ctrl+End gives as the top.
        QCOMPARE(seen.maximum, int(seen.count - lines + 1));
        QCOMPARE(seen.afterValue, Viewer::RowText(100));
        QCOMPARE(seen.endTop, seen.count - lines + 1);
        QCOMPARE(seen.endFirst, Viewer::RowText(seen.count - lines + 1));
        QCOMPARE(seen.endLast, Viewer::RowText(seen.count));
        QCOMPARE(seen.homeFirst, Viewer::RowText(1));
        QVERIFY(seen.wheelTop > 1);
        QCOMPARE(seen.wheelFirst, Viewer::RowText(seen.wheelTop));
        QCOMPARE(seen.goToPrompt, QStringLiteral(u"移動する行番号を入力してください。（1～%1）")
                                      .arg(FormatCount(seen.count)));
        QCOMPARE(seen.goToCaret, Viewer::RowText(2500));
        QCOMPARE(seen.beyondCaret, Viewer::RowText(seen.count));
        QCOMPARE(seen.foundCaret, Viewer::RowText(4000));
        QCOMPARE(seen.foundSelection, QStringLiteral("needle"));
        QCOMPARE(seen.notFound, QStringList{NotFoundMessage(QStringLiteral("late"))});
        QVERIFY(seen.numbersKept);
        QVERIFY(steps > 10);

        // The scan went on to the end: the whole count, the range for it, the view where the
        // user left it, the commands back.
        QCOMPARE(int64_t(v.state.doc.LineCount), int64_t(kLines));
        QCOMPARE(v.Top(), seen.leftAt);
        QCOMPARE(v.CaretRow(), Viewer::RowText(3000));
        // The range has grown with the count to kLines - lines + 1 while the value stayed where
        // the user left it.
        QCOMPARE(v.VScroll1()->maximum(), kLines - lines + 1);
        QCOMPARE(v.VScroll1()->value(), int(seen.leftAt));
        QCOMPARE(w.StatusPanel(4), QStringLiteral(u"行数:") + FormatCount(kLines));
        QVERIFY(!w.StatusPanel(1).startsWith(QStringLiteral(u"ファイルを読み込み中です。")));
        QVERIFY(w.ToolButton(QStringLiteral("File_Open"))->isEnabled());
        QVERIFY(w.MenuItem(QStringLiteral("Menu_Disp"))->isEnabled());
        QVERIFY(!RunGoing(v.state));
        // Now the whole file is searched.
        w.RunCommand(QStringLiteral("Down"));
        QCOMPARE(v.CaretRow(), Viewer::RowText(19990));
    }

    // Past a million lines one scroll position spans more lines than a screen: a line found
    // while the scan goes on is shown all the same, at the searches' row.
    void foundLineShownWhereAPositionSpansMoreThanAScreen()
    {
        Viewer v;
        LogFile& w = *v.window;
        // The hook waits for 1,100,000 lines: the needle at 1,050,000 is indexed by then, but the
        // scan has not yet reached 1,200,000.
        constexpr int total = 1200000, needle = 1050000;
        QByteArray bytes;
        // About 12 bytes per line; "row 1200000\n" is the longest line at 12.
        bytes.reserve(total * 12);
        for (int n = 1; n <= total; ++n)
            bytes += "row " + QByteArray::number(n) + (n == needle ? " needle\n" : "\n");
        // Truncate replaces the 20000-line file the Viewer constructor wrote at the same path.
        QFile f(v.path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        f.close();
        // With the found line put on screen row 5, the top must be 1050000 - 5 + 1 = 1049996.
        v.state.settings.SearchResultRow = 5;
        QString found;
        int64_t count = 0, top = 0;
        w.ScanStepHook = [&] {
            if (count > 0 || v.state.doc.LineCount < 1100000)
                return;
            count = v.state.doc.LineCount;
            v.state.SearchString = QStringLiteral("needle");
            w.RunCommand(QStringLiteral("Down"));
            found = v.CaretRow();
            top = v.Top();
        };
        w.OpenPath(v.path);
        QVERIFY(count > 0 && count < total);
        // This checks the premise itself: the top lines possible for this count, divided by the
        // scroll limit, exceed one screen's lines.
        QVERIFY(PossibleTopLines(count, v.Lines()) / kScrollLimit > v.Lines());
        QCOMPARE(found, QStringLiteral("row 1050000 needle"));
        QCOMPARE(top, int64_t(needle - 5 + 1));
    }

    // A close while a run of its own goes on (a search the user started) is not lost when that
    // run gives the scan back its flag: the scan stops at its next step and the window closes.
    void closingStopsTheScan()
    {
        Viewer v;
        LogFile& w = *v.window;
        bool unloaded = false;
        // unloaded turns true only when the window emits Unloaded, which marks the close actually
        // being carried out.
        connect(&w, &LogFile::Unloaded, [&] { unloaded = true; });
        int64_t closedAt = 0;
        w.ScanStepHook = [&] {
            if (closedAt > 0 || v.state.doc.LineCount < 1000)
                return;
            closedAt = v.state.doc.LineCount;
            // search lives until the lambda returns, so close() is called while this run is going
            // and the run ends after it.
            LongRun search(v.state);
            w.close();
        };
        w.OpenPath(v.path);
        QVERIFY(closedAt > 0);
        // Fewer than kLines lines means the scan stopped at the step after the close.
        QVERIFY(v.state.doc.LineCount < kLines);
        // When OpenPath returns the close has not happened yet; it is still waiting in the event
        // queue.
        QVERIFY(!unloaded);
        QCoreApplication::processEvents();  // the close put off until the scan had stopped
        QVERIFY(unloaded);
        QVERIFY(!w.isVisible());
    }

    void closingTheDocumentOrDroppingAnotherStopsTheScan()
    {
        Viewer v;
        LogFile& w = *v.window;
        // A small second file, fully loaded, shows that a drop mid-scan replaces the scanned
        // document completely.
        const QString other = v.Write(QStringLiteral("other.log"), 300);
        // action chooses what the hook does, and acted makes it act only once per OpenPath; both
        // are reset before the second run.
        QString action = QStringLiteral("close");
        bool acted = false;
        w.ScanStepHook = [&] {
            if (acted || v.state.doc.LineCount < 1000)
                return;
            acted = true;
            if (action == QLatin1String("close")) {
                w.RunCommand(QStringLiteral("File_Close"));
                return;
            }
            // The drag-enter and drop events are sent to the text viewport in the order a real
            // drag produces them.
            QMimeData mime;
            mime.setUrls({QUrl::fromLocalFile(other)});
            QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton,
                                  Qt::NoModifier);
            QApplication::sendEvent(v.Text1()->viewport(), &enter);
            QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(v.Text1()->viewport(), &drop);
        };
        w.OpenPath(v.path);
        QVERIFY(acted);
        QVERIFY(v.state.doc.LineCount < kLines);
        // The close, like the drop in the second run, takes effect only once events are processed
        // after the scan stopped.
        QCoreApplication::processEvents();
        QVERIFY(!v.state.doc.HasFile());
        // With no document open, the title is the application name alone.
        QCOMPARE(w.windowTitle(), QStringLiteral("Kolbran"));

        action = QStringLiteral("drop");
        acted = false;
        // Opening the big file again starts a new scan for the drop case.
        w.OpenPath(v.path);
        QVERIFY(acted);
        QVERIFY(v.state.doc.LineCount < kLines);
        QCoreApplication::processEvents();
        QVERIFY(v.state.doc.HasFile());
        QVERIFY(v.state.doc.DocumentName.endsWith(QStringLiteral("other.log")));
        // All 300 lines of the dropped file are counted, and its first row is shown.
        QCOMPARE(int64_t(v.state.doc.LineCount), int64_t(300));
        QCOMPARE(v.FirstRow(), Viewer::RowText(1));
    }
};

QTEST_MAIN(ScanViewTest)
#include "ScanViewTest.moc"
