/*
 * Drives the multi-file conversion dialog through its widgets in a fresh temporary folder for each
 * test, using a scripted prompter that queues answers to message boxes and records every message
 * shown. Each test writes files, selects all of them in the dialog's file set, picks a conversion
 * kind by combo index and clicks the run button. It then checks the prompter's messages and the
 * bytes left on disk. MltTranMemory outlives a dialog, so a second dialog built on the same memory
 * shows what a finished run stored. The last slot saves screenshots of this dialog and of the
 * line-deletion dialog, and only when an environment variable names a folder.
 */
#include "common/ScriptedPrompter.h"
#include "core/AppState.h"
#include "core/CodePage.h"
#include "core/ui/FileList.h"
#include "multifile/ui/FileSetControls.h"
#include "multifile/ui/MltDLine.h"
#include "multifile/ui/MltTran.h"
#include "core/Settings.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace kolbran;

class MltTranTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;
    // Creates or truncates the file inside the test folder and returns its full path. qFatal stops
    // the whole test binary when the file cannot be opened, because every later byte comparison
    // would be meaningless.
    QString Write(const QString& name, const QByteArray& bytes)
    {
        QFile f(dir->filePath(name));
        if (!f.open(QIODevice::WriteOnly))
            qFatal("cannot write %s", qPrintable(name));
        f.write(bytes);
        return f.fileName();
    }
    // An absent or unreadable file yields the marker text, so a comparison against expected bytes
    // fails visibly instead of matching an empty file.
    QByteArray Read(const QString& name)
    {
        QFile f(dir->filePath(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    // Hidden files are listed too, so a dot-named file and any stray backup or temporary file left
    // by a run show up in the comparison.
    QStringList Files() const { return QDir(dir->path()).entryList(QDir::Files | QDir::Hidden); }

private Q_SLOTS:
    // Each test gets a new temporary folder and makes it the current directory; replacing dir
    // deletes the previous test's folder.
    void init()
    {
        dir = std::make_unique<QTemporaryDir>();
        QDir::setCurrent(dir->path());
    }
    // Moves the current directory out of the test folder, so the next init can delete that folder
    // while the process no longer stands in it.
    void cleanup() { QDir::setCurrent(QDir::tempPath()); }

    void QuestionCancelSkipsAFileAndChoicesAreRemembered()
    {
        // All three files hold the same bytes, so the outcome per file shows only which prompt
        // answers let the conversion happen.
        for (const char* name : {"a.txt", "b.txt", "c.txt"})
            Write(QString::fromLatin1(name), "\xB0\xA1\r\n");
        test::ScriptedPrompter prompter;
        AppState state(prompter);
        state.settings.NoBackup = true;
        MltTranMemory memory;
        {
            MltTran w(state, memory);
            QCOMPARE(w.windowTitle(), QStringLiteral(u"複数ファイル変換"));
            QCOMPARE(w.Check1->text(), QStringLiteral(u"１ﾌｧｲﾙづつ確認する(&C)"));
            QCOMPARE(w.Label4->text(), QStringLiteral(u"変換ﾀｲﾌﾟ(&H)"));
            QCOMPARE(w.Label5->text(), QStringLiteral(u"変換ｷｰﾜｰﾄﾞ(&K)"));
            QCOMPARE(w.Command1->text(), QStringLiteral(u"実行"));
            QCOMPARE(w.Command2->text(), QStringLiteral(u"閉じる(&X)"));
            QCOMPARE(w.Label3->text(), QStringLiteral("0 / 0"));
            QCOMPARE(w.Combo2->count(), 12);
            QCOMPARE(w.Combo2->itemText(9), QStringLiteral(u"1ﾊﾞｲﾄ改行へ"));
            QCOMPARE(w.Combo2->itemText(10), QStringLiteral(u"Shift_JIS → UTF-8"));
            QCOMPARE(w.Combo2->itemText(11), QStringLiteral(u"UTF-8 → Shift_JIS"));
            // The count label already shows the three files written into the current directory as
            // soon as the dialog is built.
            QCOMPARE(w.Sets->CountLabel->text(), QStringLiteral(u"対象ﾌｧｲﾙ数: 3"));

            w.Sets->File1->selectAll();
            w.Combo2->setCurrentIndex(2);
            w.Text1->setText(QStringLiteral(u"亜"));
            w.Check1->setChecked(true);
            // With Check1 set, the dialog asks before each file: Ok converts a.txt, Cancel skips
            // only b.txt while the run goes on, and Ok converts c.txt.
            for (MsgAnswer a : {MsgAnswer::Ok, MsgAnswer::Cancel, MsgAnswer::Ok})
                prompter.answers.enqueue(a);
            QTest::mouseClick(w.Command1, Qt::LeftButton);

            QCOMPARE(prompter.Messages(), (QStringList{QStringLiteral(u"「a.txt」を｢日本語１｣で変換します！"),
                                                       QStringLiteral(u"「b.txt」を｢日本語１｣で変換します！"),
                                                       QStringLiteral(u"「c.txt」を｢日本語１｣で変換します！")}));
            QCOMPARE(prompter.prompts[0].buttons, MsgButtons::OkCancel);
            // a.txt and c.txt are rewritten, while b.txt keeps its original bytes because its
            // prompt was cancelled.
            QCOMPARE(Read("a.txt"), QByteArray("\x88\x9F\r\n"));
            QCOMPARE(Read("b.txt"), QByteArray("\xB0\xA1\r\n"));
            QCOMPARE(Read("c.txt"), QByteArray("\x88\x9F\r\n"));
            QCOMPARE(w.Label3->text(), QStringLiteral(" 3 / 3"));
            QVERIFY(w.Command1->isEnabled());
            QVERIFY(!state.BusyFlag);
        }
        // The first dialog was destroyed at the closing brace; a new one on the same memory comes
        // back with the last run's kind index and keyword.
        MltTran again(state, memory);
        QCOMPARE(again.Combo2->currentIndex(), 2);
        QCOMPARE(again.Text1->text(), QStringLiteral(u"亜"));
    }

    void EachFileReportedAndTheRunGoesOn()
    {
        // The dot-named file is hidden; the run refuses it with a message and leaves its bytes as
        // they were.
        Write(".h.txt", "x\n");
        Write("a.txt", "x\n");
        Write("b.txt", "x\n");
        Write("c.txt", "\xFF\xFE\x0A\x4E");  // 上: its 0A byte is no line end
        Write("d.txt", "y\n");
        test::ScriptedPrompter prompter;
        AppState state(prompter);
        state.settings.NoBackup = true;
        MltTranMemory memory;
        MltTran w(state, memory);
        w.Sets->File1->selectAll();
        // Kind 8 turns the LF line ends of the plain files into CR LF, as the checks on a.txt and
        // d.txt show.
        w.Combo2->setCurrentIndex(8);
        QFile::remove(dir->filePath("b.txt"));  // gone before its turn
        QTest::mouseClick(w.Command1, Qt::LeftButton);

        // Three refused files give three messages in file order, and the run still converts d.txt
        // after them.
        const QStringList messages = prompter.Messages();
        QCOMPARE(messages.size(), 3);
        QCOMPARE(messages[0], QStringLiteral(u"「.h.txt」\r\n「隠しファイル」を更新することはできません。"));
        // The message for b.txt, removed after the list was filled, is checked only for containing
        // the number 53, not for its full wording.
        QVERIFY2(messages[1].contains(QStringLiteral("53")), qPrintable(messages[1]));
        QCOMPARE(messages[2], QStringLiteral(u"「c.txt」はUnicodeファイルのため変換しませんでした。"));
        QCOMPARE(Read(".h.txt"), QByteArray("x\n"));
        QCOMPARE(Read("a.txt"), QByteArray("x\r\n"));
        QCOMPARE(Read("c.txt"), QByteArray("\xFF\xFE\x0A\x4E"));
        QCOMPARE(Read("d.txt"), QByteArray("y\r\n"));
        // No backup or temporary file remains because NoBackup is set, and b.txt stays gone.
        QCOMPARE(Files(), (QStringList{".h.txt", "a.txt", "c.txt", "d.txt"}));
    }

    void NotTextAndLossyFilesAreTold()
    {
        // A program is kept as it was, a "?" written for a character is counted: each says so.
        const QByteArray program("\x7F" "ELF\0\x01", 6);
        Write("a.txt", program);
        Write("b.txt", QByteArray("\xFF\xFE\xE9\x00", 4));
        test::ScriptedPrompter prompter;
        AppState state(prompter);
        state.settings.NoBackup = true;
        MltTranMemory memory;
        MltTran w(state, memory);
        w.Sets->File1->selectAll();
        // Both files run once with kind 0 and once with kind 1; across the two runs exactly two
        // messages appear.
        for (int kind : {0, 1}) {
            w.Combo2->setCurrentIndex(kind);
            QTest::mouseClick(w.Command1, Qt::LeftButton);
        }
        const QStringList messages = prompter.Messages();
        QCOMPARE(messages.size(), 2);
        QCOMPARE(messages[0], QStringLiteral(u"「a.txt」はNUL文字を含むため変換しませんでした。"));
        QCOMPARE(messages[1], QStringLiteral(u"「b.txt」の Shift_JIS にない文字 1 個を「?」にしました。"));
        // The file containing a NUL byte stays byte for byte as written. b.txt is replaced by a
        // single "?" for its one character the target cannot hold.
        QCOMPARE(Read("a.txt"), program);
        QCOMPARE(Read("b.txt"), QByteArray("?"));
    }

    void ClosingMidRunCancelsAndKeepsTheFile()
    {
        // 400000 lines of 8 bytes, about 3.2 MB, make the first file long enough for the progress
        // bar to report a value before it is done.
        const QByteArray big = QByteArray("line  \r\n").repeated(400000);
        Write("a.txt", big);
        Write("b.txt", "b  \r\n");
        test::ScriptedPrompter prompter;
        AppState state(prompter);
        MltTranMemory memory;
        MltTran w(state, memory);
        w.show();
        w.Sets->File1->selectAll();
        w.Combo2->setCurrentIndex(6);
        bool closed = false;
        QString shown;
        // On the first positive progress value, the slot records the counter, checks that only the
        // close button stays enabled, and closes the dialog from inside the run.
        connect(w.Picture1, &QProgressBar::valueChanged, &w, [&](int v) {
            if (closed || v <= 0)
                return;
            closed = true;
            shown = w.Label3->text();
            QVERIFY(!w.Command1->isEnabled());
            QVERIFY(!w.Combo2->isEnabled());
            QVERIFY(w.Command2->isEnabled());  // closing is the cancel
            w.close();
        });
        QTest::mouseClick(w.Command1, Qt::LeftButton);
        QVERIFY(closed);
        QCOMPARE(shown, QStringLiteral(" 1 / 2"));
        QVERIFY(!w.isVisible());
        // NoBackup is not set here, yet neither file changes and no backup or partial file is
        // left, so a cancelled file is kept whole.
        QCOMPARE(Read("a.txt"), big);
        QCOMPARE(Read("b.txt"), QByteArray("b  \r\n"));
        QCOMPARE(Files(), (QStringList{"a.txt", "b.txt"}));
        QVERIFY(!state.BusyFlag);
        // Cancelling still clears the busy flag and brings the count of running runs back to zero.
        QCOMPARE(state.RunsGoing, 0);
        QCOMPARE(memory.kind, 0);  // a cancelled run is not remembered
    }
    // KOLBRAN_SCREENSHOTS=folder: both dialogs during the last file of a 500-file run.
    void Screenshots()
    {
        const QString folder = qEnvironmentVariable("KOLBRAN_SCREENSHOTS");
        if (folder.isEmpty())
            QSKIP("KOLBRAN_SCREENSHOTS is not set");
        // Writes 499 small files named memo001.txt to memo499.txt with three-digit zero padding,
        // then one large memo500.txt, so the last file runs long enough to be caught mid-progress.
        for (int n = 1; n < 500; ++n)
            Write(QStringLiteral("memo%1.txt").arg(n, 3, 10, QLatin1Char('0')), "\xB0\xA1\xA4\xA2 \r\n");
        Write("memo500.txt", QByteArray("\xB0\xA1\xA4\xA2 \r\n").repeated(200000));
        test::ScriptedPrompter prompter;
        AppState state(prompter);
        state.settings.NoBackup = true;
        // Keeps the settings file, with its single delete rule, inside the temporary folder.
        state.settings.SettingsPath = dir->filePath("KOLBRAN.DAT");
        WriteDeleteRules(state.settings.SettingsPath, {{QStringLiteral("//"), 3}});
        state.settings.DeleteRuleCount = 1;
        // Serves both dialogs through their common MultiRunDialog base. It grabs the window once,
        // when progress reaches 400 or more while the label names memo500.txt.
        const auto shoot = [&](MultiRunDialog& w, const QString& file) {
            w.show();
            w.Sets->File1->selectAll();
            bool taken = false;
            connect(w.Picture1, &QProgressBar::valueChanged, &w, [&](int v) {
                if (taken || v < 400 || w.Label1->text() != QLatin1String("memo500.txt"))
                    return;
                taken = true;
                // Pending events, paints included, are processed first, so the saved image shows
                // the current label and progress.
                QApplication::processEvents();
                w.grab().save(folder + u'/' + file);
            });
            QTest::mouseClick(w.Command1, Qt::LeftButton);
            QVERIFY(taken);
        };
        MltTranMemory memory;
        MltTran tran(state, memory);
        tran.Combo2->setCurrentIndex(2);
        shoot(tran, QStringLiteral("multifile-mlttran.png"));
        MltDLineMemory lines;
        MltDLine del(state, lines);
        shoot(del, QStringLiteral("multifile-mltdline.png"));
    }
};

// Generates main, which creates the QApplication the widgets need and runs each private slot
// between init and cleanup.
QTEST_MAIN(MltTranTest)
#include "MltTranTest.moc"
