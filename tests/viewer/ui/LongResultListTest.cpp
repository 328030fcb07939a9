// The result list of a search that finds more lines than the old table held, in the real
// main window: the count, the rows read as they come on screen, the jump and the save.
#include "common/ScriptedPrompter.h"
#include "core/AppState.h"
#include "core/LineIndex.h"
#include "core/ui/WindowRegistry.h"
#include "viewer/ResultList.h"
#include "viewer/ui/KenIchi.h"
#include "viewer/ui/LogFile.h"
#include "viewer/ui/SearchWindows.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>

#include <cstdio>
#include <memory>

using namespace kolbran;
using kolbran::test::ScriptedPrompter;

namespace {

// 250,000 UTF-8 LF lines; every line but each fifth holds "ERROR": 200,000 found lines.
constexpr int kLines = 250'000;
constexpr int64_t kFound = 200'000;

QByteArray LineBytes(int n)
{
    return QByteArray("L") + QByteArray::number(n).rightJustified(7, '0') +
           (n % 5 != 0 ? " ERROR x\n" : " ok\n");
}

// The line of entry i (0-based): four of every five lines are found.
int LineOfEntry(int64_t i)
{
    return int(i + i / 4 + 1);
}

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
    LogFile& Open(const QByteArray& bytes)
    {
        const QString path = dir.filePath(QStringLiteral("log.txt"));
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        file.close();
        window = std::make_unique<LogFile>(state, path);
        window->show();
        return *window;
    }
    QPointer<KenIchi> List(const QString& text)
    {
        state.SearchString = text;
        OpenResultList(state, window.get());
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->objectName() == QLatin1String("KenIchi"))
                return qobject_cast<KenIchi*>(widget);
        return nullptr;
    }
    QPlainTextEdit* Text1() const
    {
        return window->findChild<QPlainTextEdit*>(QStringLiteral("Text1"));
    }
    // Line n is on the main window's screen (the scroll bar's steps may put it a few rows
    // below the row asked for).
    bool Shows(int n) const
    {
        const int64_t top = state.doc.TopLine;
        return top <= n && n < top + state.settings.LinesPerScreen &&
               Text1()->toPlainText().contains(QString::fromLatin1(LineBytes(n)).chopped(1));
    }
};

}  // namespace

class LongResultListTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void listsEveryFoundLineAndReadsTheRowsOnScreen()
    {
        Viewer v;
        QByteArray bytes;
        bytes.reserve(kLines * 17);
        QByteArray expectedSave;
        for (int n = 1; n <= kLines; ++n) {
            bytes += LineBytes(n);
            if (n % 5 != 0)
                expectedSave += LineBytes(n);
        }
        v.Open(bytes);
        QCOMPARE(v.state.doc.LineCount, LineNumber(kLines));
        QPointer<KenIchi> list = v.List(QStringLiteral("ERROR"));
        QVERIFY(list);

        // No limit and no message: every found line, and only a screen of rows in List1.
        QCOMPARE(list->Label4->text(),
                 QStringLiteral(u"「ERROR」の検索結果は 200,000行発見しました。"));
        QVERIFY(v.prompter.Messages().isEmpty());
        QCOMPARE(list->Results().Count(), kFound);
        QVERIFY(!list->Results().KeepsTexts());
        const int rows = list->List1->count();
        QVERIFY(rows > 2 && rows < 100);
        QCOMPARE(list->List1->item(0)->text(), QStringLiteral("L0000001 ERROR x\n"));
        QCOMPARE(list->VScroll1->maximum(), int(kFound - rows));

        // The scroll bar moves over the whole list; the rows are read from the document.
        list->VScroll1->setValue(150'000);
        QCOMPARE(list->TopEntry(), int64_t(150'000));
        QCOMPARE(list->List1->item(0)->text(),
                 QString::fromLatin1(LineBytes(LineOfEntry(150'000))));
        QCOMPARE(list->List1->item(rows - 1)->text(),
                 QString::fromLatin1(LineBytes(LineOfEntry(150'000 + rows - 1))));

        // A click names the line; 表示 shows it in the main window.
        const QRect first = list->List1->visualItemRect(list->List1->item(0));
        QTest::mouseClick(list->List1->viewport(), Qt::LeftButton, {}, first.center());
        QCOMPARE(list->SelectedEntry(), int64_t(150'000));
        QCOMPARE(list->Label2->text(), QStringLiteral("187,501"));
        QTest::mouseClick(list->Command2, Qt::LeftButton);
        QVERIFY(v.Shows(187'501));
        QCOMPARE(v.Text1()->textCursor().selectedText(), QStringLiteral("ERROR"));

        // The keys go past the rows on screen: End to the last entry, Up one above it.
        list->List1->setFocus();
        QTest::keyClick(list->List1, Qt::Key_End);
        QCOMPARE(list->SelectedEntry(), kFound - 1);
        QCOMPARE(list->TopEntry(), kFound - rows);
        QCOMPARE(list->List1->currentItem()->text(), QString::fromLatin1(LineBytes(kLines - 1)));
        QTest::keyClick(list->List1, Qt::Key_Home);
        QTest::keyClick(list->List1, Qt::Key_Up);
        QCOMPARE(list->SelectedEntry(), int64_t(0));
        QTest::keyClick(list->List1, Qt::Key_PageDown);
        QTest::keyClick(list->List1, Qt::Key_PageDown);
        QCOMPARE(list->SelectedEntry(), int64_t(2 * (rows - 1)));
        QCOMPARE(list->List1->currentItem()->text(),
                 QString::fromLatin1(LineBytes(LineOfEntry(2 * (rows - 1)))));
        // A double-click on the picked row shows it (its first click picks it again).
        const QPoint picked = list->List1->visualItemRect(list->List1->currentItem()).center();
        QTest::mouseClick(list->List1->viewport(), Qt::LeftButton, {}, picked);
        QTest::mouseDClick(list->List1->viewport(), Qt::LeftButton, {}, picked);
        QCOMPARE(list->Label2->text(), QString::number(LineOfEntry(2 * (rows - 1))));
        QVERIFY(v.Shows(LineOfEntry(2 * (rows - 1))));

        // Saved as it always was: every found line one after the other, written in chunks.
        const QString path = v.dir.filePath(QStringLiteral("found.txt"));
        v.prompter.fileNames.enqueue(path);
        QTest::mouseClick(list->Command4, Qt::LeftButton);
        QFile saved(path);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.size(), expectedSave.size());
        QVERIFY(saved.readAll() == expectedSave);
        QVERIFY(v.prompter.Messages().isEmpty());
        list->close();
    }

    void aJumpShowsTheLineWhereAScrollPositionSpansMoreThanAScreen()
    {
        // 1,200,000 lines: one scroll position spans about 37 lines.
        Viewer v;
        QByteArray bytes;
        bytes.reserve(1'200'000 * 9);
        char line[16];
        for (int n = 1; n <= 1'200'000; ++n)
            bytes.append(line,
                         std::snprintf(line, sizeof line, n % 97 == 0 ? "E%07d\n" : "L%07d\n", n));
        v.Open(bytes);
        QPointer<KenIchi> list = v.List(QStringLiteral("E"));
        QVERIFY(list);
        QCOMPARE(list->Results().Count(), int64_t(1'200'000 / 97));
        for (int64_t i = 0; i < list->Results().Count(); i += 331) {
            const LineNumber found = list->Results().Line(i);
            list->ShowResult(i);
            const int64_t top = v.state.doc.TopLine;
            QVERIFY2(top <= found && found < top + v.state.settings.LinesPerScreen,
                     qPrintable(QString::number(found)));
            QVERIFY(v.Text1()->toPlainText().contains(
                QStringLiteral("E%1").arg(found, 7, 10, QLatin1Char('0'))));
            QCOMPARE(v.Text1()->textCursor().selectedText(), QStringLiteral("E"));
        }
        list->close();
    }

    void literalModeKeepsTheTableLimit()
    {
        Viewer v;
        QByteArray bytes;
        for (int n = 1; n <= 70'000; ++n)
            bytes += "ab\r\n";
        v.Open(bytes);
        SetNoLineLimit(v.state.settings, false);  // after the window read the settings
        QPointer<KenIchi> list = v.List(QStringLiteral("b"));
        QVERIFY(list);
        QCOMPARE(v.prompter.Messages(), QStringList{QStringLiteral(u" 65532行以上は扱えません。")});
        QCOMPARE(list->Results().Count(), int64_t(65'532));
        QVERIFY(list->Results().KeepsTexts());
        QCOMPARE(list->Label4->text(), QStringLiteral(u"「b」の検索結果は 65,532行発見しました。"));
        list->VScroll1->setValue(list->VScroll1->maximum());
        QCOMPARE(list->List1->item(list->List1->count() - 1)->text(), QStringLiteral("ab"));
        QCOMPARE(list->TopEntry() + list->List1->count(), int64_t(65'532));
        list->close();
    }
};

QTEST_MAIN(LongResultListTest)
#include "LongResultListTest.moc"
