/*
 * Qt Test suite for the CSV table window, run against a document opened through the viewer. Each
 * test writes bytes to data.csv in a temporary folder, opens them with PrOpen so that state.doc
 * holds the file, then builds a CSV window and starts the table pass with Open or Combo1_Click.
 * The window's BeforeLine hook is called with a line number while the pass runs. Tests use it to
 * cancel, close the window, reset or reopen the document, or throw bad_alloc at a chosen point.
 * init makes the temporary folder current, so CSV_TEMP.TXT lands there, and cleanup restores the
 * starting folder.
 */
#include "common/ScriptedPrompter.h"
#include "core/AppState.h"
#include "core/CodePage.h"
#include "core/Numbers.h"
#include "core/ui/CancelF.h"
#include "generators/CsvTableText.h"
#include "generators/ui/CSV.h"
#include "generators/ui/CsvTableBox.h"
#include "generators/ui/GeneratorsWindows.h"
#include "viewer/LineLoader.h"
#include "viewer/ViewerHost.h"
#include "viewer/ui/LogFile.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QtTest>

#include <new>

#include <time.h>

using namespace kolbran;

namespace {

// The processor time of this thread: what the window's own work costs, whatever else runs on
// the machine.
qint64 ThreadMs()
{
    // Thread CPU time leaves out time spent waiting for other processes, so the responsiveness
    // limit does not depend on machine load.
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    // Nanoseconds are cut down to whole milliseconds: 2 s and 5,999,999 ns gives 2005.
    return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// An event that posts itself again each time it is served, so that it is always waiting:
// the longest time between two serves is the longest the window went without looking at its
// events.
class Ping final : public QObject {
public:
    // last is -1 until Start sets it, so Start must come before the first serve or the first gap
    // is measured from -1.
    qint64 last = -1;
    qint64 longest = 0;
    int serves = 0;
    void Start()
    {
        last = ThreadMs();
        QCoreApplication::postEvent(this, new QEvent(QEvent::User));
    }
    // Counts the gap after the final serve as well, so a pass that never goes back to the event
    // loop after its last serve is still measured.
    void Stop() { longest = std::max(longest, ThreadMs() - last); }

protected:
    bool event(QEvent* e) override
    {
        // Events other than the ping go to the base class unchanged.
        if (e->type() != QEvent::User)
            return QObject::event(e);
        const qint64 now = ThreadMs();
        longest = std::max(longest, now - last);
        last = now;
        ++serves;
        // Posting a new event before returning keeps exactly one ping queued at all times.
        QCoreApplication::postEvent(this, new QEvent(QEvent::User));
        return true;
    }
};

}  // namespace

// Test functions are the private slots; init and cleanup run around each one to move into the
// temporary folder and back.
class CSVTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    // Read when the object is built, before any init changes the current folder, so cleanup has
    // the folder to go back to.
    QString home_ = QDir::currentPath();

    // Truncates data.csv on each call, so a second Open in the same test replaces the text the
    // document had before.
    void Open(AppState& state, const QByteArray& bytes)
    {
        const QString path = dir_.filePath(QStringLiteral("data.csv"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        f.close();
        ViewerHost host;
        PrOpen(state, host, path);
        QVERIFY(state.doc.HasFile());
    }
    // Rows are numbered from 1 and end in CR LF: Lines(2) is "r1,x\r\nr2,x\r\n".
    static QByteArray Lines(int count)
    {
        QByteArray b;
        for (int k = 1; k <= count; ++k)
            b += "r" + QByteArray::number(k) + ",x\r\n";
        return b;
    }
    // True while any top-level CancelF is visible. Tests call it after a pass to check that no
    // wait window is left open.
    static bool WaitWindowShown()
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<CancelF*>(w) && w->isVisible())
                return true;
        return false;
    }
    // Delivers pending deferred deletes, so a window that close() scheduled for deletion is freed
    // and its QPointer turns null.
    static void Flush() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

private Q_SLOTS:
    void init() { QDir::setCurrent(dir_.path()); }
    void cleanup() { QDir::setCurrent(home_); }

    // Under the comma delimiter, "日本\tabc" is one field: 日本 takes 4 columns, the tab 1 and abc 3,
    // giving the 8-wide first column.
    void TableOfTheDocumentAndDelimiters()
    {
        test::ScriptedPrompter prompter;
        AppState state(prompter);
        Open(state, ToSjis(QStringLiteral(u"a,bb\r\nccc,d,e\r\n日本\tabc\r\n")));
        // Set to a value the pass has no reason to produce, so the check after Open shows it was
        // left as it was.
        state.doc.TopLine = 7;
        QPointer<CSV> w = new CSV(state);
        w->Open();
        QCOMPARE(w->Text1->toPlainText(), QStringLiteral(u"│a       │bb│ │\n│ccc     │d │e│\n│日本\tabc│  │ │\n"));
        QCOMPARE(w->Label2[2]->text(), QStringLiteral("3"));
        QCOMPARE(w->Label2[3]->text(), QStringLiteral("3"));
        QCOMPARE(w->Label2[1]->text(), QStringLiteral(u"項目数"));
        QVERIFY(!w->Command3->isEnabled());
        QVERIFY(!WaitWindowShown());
        QCOMPARE(state.doc.TopLine, 7);  // the main window's top line is left alone

        // Index 2 splits on tabs, and Combo1_Click stores the choice in state.CsvDelimiterIndex,
        // which the next window starts from.
        w->Combo1->setCurrentIndex(2);
        w->Combo1_Click(2);
        QCOMPARE(w->Text1->toPlainText(), QStringLiteral(u"│a,bb   │   │\n│ccc,d,e│   │\n│日本   │abc│\n"));
        QCOMPARE(state.CsvDelimiterIndex, 2);
        w->Combo2_Click(4);
        QCOMPARE(w->Text1->font().pointSizeF(), 15.0);
        w->Command1_Click();
        QCOMPARE(QGuiApplication::clipboard()->text(), w->Text1->toPlainText());
        w->close();
        Flush();
        QVERIFY(w.isNull());

        // A new window starts with the remembered delimiter.
        CSV again(state);
        again.Open();
        QCOMPARE(again.Combo1->currentIndex(), 2);
    }

    // The table box reads its lines from a file as they are needed; what it shows and gives
    // back is what a text box gives back for the same text.
    void TableBoxGivesBackWhatATextBoxWould()
    {
        // QPlainTextEdit's plain text turns a no-break space into an ordinary space, so each Line
        // is compared after the same mapping.
        const QString nbsp(QChar(QChar::Nbsp));
        const QString cases[] = {
            QString(),
            QStringLiteral(u"│a│b│\r\n│c│d│\r\n"),
            QStringLiteral("lone\rcr\r\nlone\nlf\r\n"),
            QStringLiteral("cr cr lf\r\r\nthree\r\r\r\n"),
            QStringLiteral(u"tab\tand") + nbsp + QStringLiteral(u"nbsp\r\n") + QChar(0x2028) +
                QStringLiteral("x") + QChar(0x2029) + QStringLiteral("y\r\n"),
            QStringLiteral(u"no end 日本"),
        };
        for (const QString& raw : cases) {
            CsvTableText table;
            // In two appends, as the table pass hands rows over.
            const qsizetype half = raw.lastIndexOf(QStringLiteral("\r\n"), raw.size() - 3);
            table.Append(QStringView(raw).left(half < 0 ? 0 : half + 2));
            table.Append(QStringView(raw).mid(half < 0 ? 0 : half + 2));
            QPlainTextEdit box;
            // Only CR LF pairs become LF. Lone CR, lone LF, U+2028 and U+2029 pass through, so the
            // box itself decides where they break lines.
            box.setPlainText(QString(raw).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
            const QString expected = box.toPlainText();
            QCOMPARE(table.PlainText(), expected);
            const QStringList lines = expected.split(u'\n');
            QCOMPARE(table.LineCount(), qint64(lines.size()));
            for (qsizetype k = 0; k < lines.size(); ++k)
                QCOMPARE(table.Line(k).replace(nbsp, QStringLiteral(" ")), lines[k]);
            QString pieces;
            table.ForEachPiece([&](const QString& piece) { pieces += piece; });
            // ForEachPiece hands back the appended text as it was given, with CR LF intact.
            QCOMPARE(pieces, raw);
            // Cuts the table to its first 5 characters of raw text, then compares it with a box
            // given the same prefix.
            table.KeepLeft(5);
            QCOMPARE(table.PlainText(), QPlainTextEdit(raw.left(5).replace(QStringLiteral("\r\n"),
                                                                           QStringLiteral("\n")))
                                            .toPlainText());
        }
    }

    // A table of a million rows is shown as it is built: the window serves its events all
    // through the fill and the box holds every row.
    void AMillionLinesStayResponsive()
    {
        test::ScriptedPrompter prompter;
        AppState state(prompter);
        constexpr int kLines = 1000000;
        QByteArray bytes;
        // 20 bytes a row covers the longest row, "r1000000,x,996\r\n", which is 16.
        bytes.reserve(20 * kLines);
        for (int k = 1; k <= kLines; ++k)
            bytes += "r" + QByteArray::number(k) + ",x," + QByteArray::number(k % 997) + "\r\n";
        Open(state, bytes);
        QCOMPARE(state.doc.LineCount, kLines);
        // Frees the file's copy of the text before the window reads the document.
        bytes.clear();

        CSV w(state);
        Ping ping;
        qint64 shownDuringFill = 0;
        w.BeforeLine = [&](qint64 n) {
            if (n == 1 && ping.serves == 0)
                ping.Start();
            if (n == kLines / 2)
                shownDuringFill = w.Text1->verticalScrollBar()->maximum();
        };
        w.Open();
        ping.Stop();
        QVERIFY(ping.serves > 2);
        // The limit is 200 ms of this thread's CPU time between two serves of the ping.
        QVERIFY2(
            ping.longest < 200,
            qPrintable(QStringLiteral("longest %1 ms without serving events").arg(ping.longest)));
        QVERIFY(shownDuringFill > 0);  // rows were on view before the table was complete
        QCOMPARE(w.Label2[3]->text(), FormatCount(kLines));
        CsvTableBox& box = *w.Text1;
        box.verticalScrollBar()->setValue(box.verticalScrollBar()->maximum());
        // Each row is one line of the box, so a full box scrolls over nearly a million lines.
        QVERIFY(box.verticalScrollBar()->maximum() > kLines - 100);
    }

    void CancelThenACleanRun()
    {
        test::ScriptedPrompter prompter;
        AppState state(prompter);
        Open(state, Lines(50));
        CSV w(state);
        int calls = 0;
        // The hook runs once per line before the table pass and again during it, so with 50 lines
        // call 60 falls on row 10 of the table pass.
        w.BeforeLine = [&](qint64) {
            if (++calls == 60)
                state.CancelRequested = true;  // "取　消" in the table pass
        };
        w.Open();
        QVERIFY(w.Text1->toPlainText().count(u'\n') <= 11);
        QVERIFY(!WaitWindowShown());
        w.BeforeLine = nullptr;
        // CancelRequested is still set from the cancelled pass; this new run must finish all 50
        // rows anyway.
        w.Combo1_Click(0);  // the old flag does not stop the new run
        QCOMPARE(w.Text1->toPlainText().count(u'\n'), 50);
    }

    void DelimiterChoiceAndCloseDuringARun()
    {
        test::ScriptedPrompter prompter;
        AppState state(prompter);
        Open(state, Lines(30));
        QPointer<CSV> w = new CSV(state);
        bool disabled = false;
        w->BeforeLine = [&](qint64 n) {
            if (n == 5 && !disabled) {
                disabled = !w->Combo1->isEnabled();
                w->Combo1_Click(2);  // refused: no second run
            }
        };
        w->Open();
        QVERIFY(disabled);
        QCOMPARE(w->Text1->toPlainText().count(u'\n'), 30);
        QCOMPARE(state.CsvDelimiterIndex, 0);

        // Closing from inside the pass must not free the window while its run is still on the
        // stack; only the Flush that follows frees it.
        w->BeforeLine = [&](qint64 n) {
            if (n == 10)
                w->close();
        };
        w->Combo1_Click(1);
        QVERIFY(!w.isNull());  // not freed while its run was on the stack
        Flush();
        QVERIFY(w.isNull());
    }

    void DocumentClosedDuringARun()
    {
        test::ScriptedPrompter prompter;
        AppState state(prompter);
        Open(state, Lines(40));
        CSV w(state);
        w.BeforeLine = [&](qint64 n) {
            if (n == 3)
                ResetDocumentState(state);
        };
        w.Open();
        QVERIFY(!w.Running());
        QVERIFY(w.Text1->toPlainText().isEmpty());
        QVERIFY(!WaitWindowShown());

        // The document rewritten and opened again in the middle of the table pass.
        Open(state, Lines(40));
        int calls = 0;
        // Call 45 on 40 lines is row 5 of the table pass. Reopening the file there stops the pass
        // with 5 rows in the box.
        w.BeforeLine = [&](qint64) {
            if (++calls == 45) {
                ViewerHost host;
                PrOpen(state, host, dir_.filePath(QStringLiteral("data.csv")));
            }
        };
        w.Combo1_Click(0);
        QCOMPARE(w.Text1->toPlainText().count(u'\n'), 5);
    }

    void FromTheMainWindowAndClosedWithTheDocument()
    {
        test::ScriptedPrompter prompter;
        AppState state(prompter);
        // A settings folder inside the temporary folder keeps this test from touching any other
        // settings.
        state.SettingsFolder = dir_.filePath(QStringLiteral("settings"));
        QDir().mkpath(state.SettingsFolder);
        RegisterGeneratorsWindows(state);
        const QString path = dir_.filePath(QStringLiteral("main.csv"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("a,b\r\nc,d\r\n");
        f.close();
        LogFile window(state, path);
        QVERIFY(state.doc.HasFile());
        // Answers the confirmation prompt the menu command shows before the pass.
        prompter.answers.enqueue(MsgAnswer::Ok);
        QVERIFY(window.RunCommand(QStringLiteral("Menu_Kaku_Csv")));
        QCOMPARE(prompter.prompts.last().text, QStringLiteral(u"CSV解析を実行します。"));
        // The menu opens the CSV window as a top-level window, so the test finds it by type.
        QPointer<CSV> csv;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* c = qobject_cast<CSV*>(w))
                csv = c;
        QVERIFY(csv);
        QCOMPARE(csv->Text1->toPlainText(), QStringLiteral(u"│a│b│\n│c│d│\n"));
        // Closing the document also closes the CSV window; Flush then frees it.
        window.CloseDocument();
        Flush();
        QVERIFY(csv.isNull());
        window.close();
    }

    void OutOfMemoryKeepsTheRowsInATempFile()
    {
        test::ScriptedPrompter prompter;
        AppState state(prompter);
        Open(state, Lines(30));
        CSV w(state);
        int calls = 0;
        w.BeforeLine = [&](qint64) {
            // With 30 lines, call 55 is row 25 of the table pass. The bad_alloc thrown there
            // leaves 20 rows in the box, reports 24 rows, and writes those 24 rows in Shift_JIS to
            // CSV_TEMP.TXT.
            if (++calls == 30 + 25)
                throw std::bad_alloc();
        };
        w.Open();
        QCOMPARE(w.Text1->toPlainText().count(u'\n'), 20);
        QCOMPARE(prompter.prompts.last().text,
                 QStringLiteral(u"処理領域不足のため、 24行までしか処理されませんでした。"));
        QFile temp(dir_.filePath(QStringLiteral("CSV_TEMP.TXT")));
        QVERIFY(temp.open(QIODevice::ReadOnly));
        const QByteArray bytes = temp.readAll();
        QCOMPARE(bytes.count("\r\n"), 24);
        QVERIFY(bytes.startsWith(ToSjis(QStringLiteral(u"│r1 │x│\r\n"))));
        temp.close();
        QVERIFY(temp.remove());

        // A temp file that cannot be written is reported.
        QVERIFY(QDir(dir_.path()).mkdir(QStringLiteral("CSV_TEMP.TXT")));
        calls = 0;
        const qsizetype before = prompter.prompts.size();
        w.Combo1_Click(0);
        QCOMPARE(prompter.prompts.size(), before + 2);
        QVERIFY(prompter.prompts[before].icon == MsgIcon::Critical || prompter.prompts[before].icon == MsgIcon::Warning ||
                prompter.prompts[before].icon == MsgIcon::None);
        QVERIFY(QDir(dir_.path()).rmdir(QStringLiteral("CSV_TEMP.TXT")));
    }
};

QTEST_MAIN(CSVTest)
#include "CSVTest.moc"
