/*
 * Drives the compare window through its named child controls, with a scripted prompter that
 * records every message and file box, then checks the listing, the messages and the state of the
 * controls. Each test builds an AppState around the prompter and a COMP window on it, fills the
 * old and new name boxes, clicks the run button, and reads the result through Listing, the result
 * box or files saved into a temporary folder. File boxes take the names queued in
 * prompter.fileNames, and message boxes take the answers queued in prompter.answers, in the order
 * the window asks. ListingView is also exercised on its own for appending, display text and
 * Shift_JIS output.
 */
#include "common/ScriptedPrompter.h"
#include "compare/ui/COMP.h"
#include "compare/ui/ListingView.h"
#include "core/AppState.h"
#include "core/CodePage.h"
#include "core/Settings.h"
#include "core/TextForm.h"

#include <QBuffer>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>
#include <memory>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace kolbran;

class COMPTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir{QDir::tempPath() + QStringLiteral("/kolbran_compare_XXXXXX")};
    QString Path(const QString& name) const { return dir.filePath(name); }
    QString Write(const QString& name, const QByteArray& bytes)
    {
        QFile f(Path(name));
        if (!f.open(QIODevice::WriteOnly))
            qFatal("cannot write %s", qPrintable(name));
        f.write(bytes);
        return Path(name);
    }
    // A file that cannot be opened reads as "<missing>", which tests compare against to prove that
    // no file was written.
    QByteArray Read(const QString& name)
    {
        QFile f(Path(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    static QByteArray Numbered(int count, int changeEvery = 0)
    {
        QByteArray b;
        for (int n = 1; n <= count; ++n)
            b += (changeEvery && n % changeEvery == 0 ? "changed " : "line ") + QByteArray::number(n) + "\r\n";
        return b;
    }

    // Looks a child up by object name and stops the whole run when it is absent, so a renamed
    // control fails loudly rather than through a null pointer.
    template <typename T>
    static T* Find(QWidget& w, const char* name)
    {
        T* child = w.findChild<T*>(QString::fromLatin1(name));
        if (!child)
            qFatal("no control %s", name);
        return child;
    }
    static void Click(QWidget& w, const char* name) { QTest::mouseClick(Find<QPushButton>(w, name), Qt::LeftButton); }
    static void SetNames(QWidget& w, const QString& oldPath, const QString& newPath)
    {
        Find<QLineEdit>(w, "Text1")->setText(oldPath);
        Find<QLineEdit>(w, "Text2")->setText(newPath);
    }
    // Presses "ｷｬﾝｾﾙ" (or closes the window) once the bar of `paletteIndex` passes `at`.
    void CancelAt(COMP& w, int paletteIndex, int at, bool close, QString* runningText)
    {
        auto* bar = Find<QProgressBar>(w, "Picture1");
        // The flag is shared through the lambda's copy so the handler acts on the first qualifying
        // value only; later valueChanged signals in the same run return at once.
        auto done = std::make_shared<bool>(false);
        connect(bar, &QProgressBar::valueChanged, &w, [&w, bar, paletteIndex, at, close, runningText, done](int v) {
            // The phase is told apart by the bar's style sheet colour: the handler waits until the
            // bar shows the colour of paletteIndex and its value has reached at.
            if (*done || v < at || !bar->styleSheet().contains(PaletteColor(paletteIndex).name()))
                return;
            *done = true;
            *runningText = Find<QPushButton>(w, "Command4")->text();
            // While a run is going, the second button and the old name box must be disabled and
            // the percentage label shown; this is checked before cancelling.
            QVERIFY(!Find<QPushButton>(w, "Command2")->isEnabled());
            QVERIFY(!Find<QLineEdit>(w, "Text1")->isEnabled());
            QVERIFY(Find<QLabel>(w, "Shinchoku")->isVisibleTo(&w));
            QVERIFY(Find<QLabel>(w, "Shinchoku")->text().endsWith(QStringLiteral(" %")));
            // Closing goes through the window's own close handling, which must stop the run before
            // the window hides.
            if (close)
                w.close();
            else
                Click(w, "Command4");
        });
    }

private Q_SLOTS:
    void OpensWithItsDefaultsAndRefusesMissingNames()
    {
        test::ScriptedPrompter prompter;
        AppState state(prompter);
        COMP w(state);
        QCOMPARE(w.windowTitle(), QStringLiteral(u"ﾌｧｲﾙ ｺﾝﾍﾟｱ"));
        QCOMPARE(Find<QLineEdit>(w, "Text4")->text(), QStringLiteral("5"));
        QCOMPARE(Find<QLineEdit>(w, "Text5")->text(), QStringLiteral("72"));
        QCOMPARE(Find<QPushButton>(w, "Command4")->text(), QStringLiteral(u"実　行"));

        Find<QLineEdit>(w, "Text4")->setText(QStringLiteral("many"));
        // Each click stops at the first problem. Empty names give only the old name's message, a
        // missing new name gives the new name's message, and names of absent files give the
        // not-found message for the old file alone.
        Click(w, "Command4");
        SetNames(w, Path("a.txt"), {});
        Click(w, "Command4");
        SetNames(w, Path("a.txt"), Path("b.txt"));
        Click(w, "Command4");
        QCOMPARE(prompter.Messages(),
                 (QStringList{QStringLiteral(u"旧ファイルが指定されていません。"),
                              QStringLiteral(u"新ファイルが指定されていません。"),
                              QStringLiteral(u"「") + Path("a.txt") + QStringLiteral(u"」ﾌｧｲﾙはありません。")}));
        QCOMPARE(prompter.prompts.last().icon, MsgIcon::Warning);
        // A box without a number puts both back to their defaults.
        QCOMPARE(Find<QLineEdit>(w, "Text4")->text(), QStringLiteral("5"));

        // The file boxes: titles, filter, the chosen name.
        prompter.fileNames.enqueue(Path("chosen.txt"));
        // The queued name answers the old file box. The new file box then finds the queue empty
        // and counts as cancelled. Prompts 0 to 2 are the three messages, so these two boxes are
        // prompts 3 and 4.
        Click(w, "Command1");
        Click(w, "Command3");  // cancelled: the box keeps its name
        QCOMPARE(prompter.prompts[3].request.title, QStringLiteral(u"旧ファイル名"));
        QCOMPARE(prompter.prompts[4].request.title, QStringLiteral(u"新ファイル名"));
        QCOMPARE(prompter.prompts[4].request.filter, QStringLiteral(u"ﾃｷｽﾄﾌｧｲﾙ(*.txt)|*.txt|全てのﾌｧｲﾙ(*.*)|*.*"));
        QCOMPARE(Find<QLineEdit>(w, "Text1")->text(), Path("chosen.txt"));
        QCOMPARE(Find<QLineEdit>(w, "Text2")->text(), Path("b.txt"));
    }

    void RunsListsAndSaves()
    {
        test::ScriptedPrompter prompter;
        AppState state(prompter);
        COMP w(state);
        SetNames(w, Write("old.txt", Numbered(30)), Write("new.txt", Numbered(30, 10)));
        Find<QLineEdit>(w, "Text5")->setText(QStringLiteral("500"));
        Click(w, "Command4");
        // The run clamps the width box, so 500 comes back as 120.
        QCOMPARE(Find<QLineEdit>(w, "Text5")->text(), QStringLiteral("120"));
        QVERIFY(prompter.Messages().isEmpty());
        const QString listing = w.Listing();
        QVERIFY(listing.startsWith(QStringLiteral("0005 line 5\r\n")));
        QVERIFY(listing.endsWith(QStringLiteral(u"変更 : 0003\r\n追加 : 0000\r\n削除 : 0000\r\n")));
        auto* box = Find<ListingView>(w, "Text3");
        // The result box shows the listing with LF line ends, while Listing keeps CR LF.
        QCOMPARE(box->toPlainText(), QString(listing).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
        QCOMPARE(box->TopLine(), 0);
        QVERIFY(!Find<QProgressBar>(w, "Picture1")->isVisible());
        QCOMPARE(Find<QPushButton>(w, "Command4")->text(), QStringLiteral(u"実　行"));
        QVERIFY(!state.BusyFlag);

        prompter.fileNames.enqueue(Path("list.txt"));
        Click(w, "Command5");
        QCOMPARE(prompter.prompts.last().request.title, QStringLiteral(u"名前を付けて保存"));
        QCOMPARE(prompter.prompts.last().request.initialName, QStringLiteral("*.txt"));
        // Saving writes the listing converted to Shift_JIS, byte for byte.
        QCOMPARE(Read("list.txt"), ToSjis(listing));

        // Saving over it asks first; No keeps the old file, Yes replaces it.
        Write("list.txt", "old");
        prompter.fileNames.enqueue(Path("list.txt"));
        prompter.answers.enqueue(MsgAnswer::No);
        Click(w, "Command5");
        QCOMPARE(prompter.prompts.last().kind, QStringLiteral("message"));
        QCOMPARE(prompter.prompts.last().buttons, MsgButtons::YesNo);
        QCOMPARE(Read("list.txt"), QByteArray("old"));
        prompter.fileNames.enqueue(Path("list.txt"));
        prompter.answers.enqueue(MsgAnswer::Yes);
        Click(w, "Command5");
        QCOMPARE(Read("list.txt"), ToSjis(listing));

        // A FIFO is written into, as cat writes it (its reader gets the listing) and stays a
        // FIFO; a socket is refused and kept.
        const QString fifo = Path("fifo");
        QVERIFY(mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
        // A read-only open of a FIFO blocks until a writer appears, hence O_NONBLOCK. Holding the
        // read end open also gives the window's write-open of the FIFO a reader to find.
        const int reader = ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK);
        QVERIFY(reader >= 0);
        const int messages = int(prompter.Messages().size());
        prompter.fileNames.enqueue(fifo);
        Click(w, "Command5");
        // The buffer is one byte longer than the listing, so reading more than the listing would
        // show up as a size mismatch.
        QByteArray got(int(ToSjis(listing).size()) + 1, '\0');
        QCOMPARE(::read(reader, got.data(), size_t(got.size())), ssize_t(ToSjis(listing).size()));
        got.chop(1);
        QCOMPARE(got, ToSjis(listing));
        ::close(reader);
        QVERIFY(QFileInfo(fifo).exists() && !QFileInfo(fifo).isFile());
        // An unchanged message count shows that saving into the FIFO raised no warning.
        QCOMPARE(int(prompter.Messages().size()), messages);
        const QString socketPath = Path("sock");
        const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray native = QFile::encodeName(socketPath);
        // The path must fit in sun_path with room to spare, since the zeroed address supplies the
        // terminating NUL.
        QVERIFY(size_t(native.size()) < sizeof address.sun_path);
        memcpy(address.sun_path, native.constData(), size_t(native.size()));
        // bind creates a socket file at the path, which the save must then refuse without
        // replacing.
        QVERIFY(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0);
        prompter.fileNames.enqueue(socketPath);
        Click(w, "Command5");
        QVERIFY(prompter.Messages().last().contains(QStringLiteral(u"通常のﾌｧｲﾙではない")));
        struct stat st {};
        // lstat confirms that the name still leads to the socket afterwards.
        QVERIFY(::lstat(native.constData(), &st) == 0 && S_ISSOCK(st.st_mode));
        ::close(sock);

        // The same files: an empty box and the message.
        SetNames(w, Path("old.txt"), Path("old.txt"));
        // Naming one file twice brings the equal-files message and empties the result box left by
        // the earlier runs.
        Click(w, "Command4");
        QCOMPARE(prompter.Messages().last(), QStringLiteral(u"このファイルは同じです。"));
        QCOMPARE(box->toPlainText(), QString());
    }

    void CancelWhileRunning()
    {
        test::ScriptedPrompter prompter;
        AppState state(prompter);
        COMP w(state);
        // Three thousand lines with every seventh one changed make a run long enough for the bar
        // to pass 300 and 500 before it ends.
        SetNames(w, Write("old.txt", Numbered(3000)), Write("new.txt", Numbered(3000, 7)));
        QString runningText;

        // During matching: no list at all.
        CancelAt(w, 9, 300, false, &runningText);
        Click(w, "Command4");
        // runningText holds the run button's caption at the moment of cancelling, showing that the
        // button turns into the cancel button while running.
        QCOMPARE(runningText, QStringLiteral(u"ｷｬﾝｾﾙ"));
        QCOMPARE(w.Listing(), QString());
        QCOMPARE(Find<ListingView>(w, "Text3")->toPlainText(), QString());
        QVERIFY(prompter.Messages().isEmpty());
        QCOMPARE(Find<QPushButton>(w, "Command4")->text(), QStringLiteral(u"実　行"));
        QVERIFY(Find<QPushButton>(w, "Command2")->isEnabled());
        QVERIFY(!state.BusyFlag);
        // Dropping the handler keeps it from firing again in the next run, since CancelAt connects
        // a fresh one each time.
        disconnect(Find<QProgressBar>(w, "Picture1"), nullptr, &w, nullptr);

        // During listing: the list so far stays, without the summary.
        CancelAt(w, 1, 500, false, &runningText);
        Click(w, "Command4");
        const QString partial = Find<ListingView>(w, "Text3")->toPlainText();
        QVERIFY(partial.contains(QStringLiteral("0007|line 7")));
        QVERIFY(!partial.contains(QStringLiteral("3000|")));
        QVERIFY(!partial.contains(QStringLiteral(u"変更 : ")));
        QVERIFY(prompter.Messages().isEmpty());
        disconnect(Find<QProgressBar>(w, "Picture1"), nullptr, &w, nullptr);

        // Closing the window mid-run stops the run, then closes.
        w.show();
        CancelAt(w, 9, 300, true, &runningText);
        Click(w, "Command4");
        QVERIFY(!w.isVisible());
        QVERIFY(!w.Running());
        QVERIFY(!state.BusyFlag);
    }

    void MinimalBoxPairsTheFewestLines()
    {
        test::ScriptedPrompter prompter;
        AppState state(prompter);
        COMP w(state);
        auto* box = Find<QCheckBox>(w, "Check1");
        QCOMPARE(box->text(), QStringLiteral(u"最小差分で比較する(&D)"));
        QVERIFY(!box->isChecked());
        // C moved to the front: two lines deleted and added again first come, first served;
        // one each with the box checked.
        SetNames(w, Write("abc.txt", "A\r\nB\r\nC\r\n"), Write("cab.txt", "C\r\nA\r\nB\r\n"));
        Click(w, "Command4");
        QVERIFY(w.Listing().endsWith(QStringLiteral(u"追加 : 0002\r\n削除 : 0002\r\n")));
        // Checking the box changes the pairing on the next run of the same two files, with no
        // other setting touched.
        box->setChecked(true);
        Click(w, "Command4");
        QVERIFY(w.Listing().endsWith(QStringLiteral(u"追加 : 0001\r\n削除 : 0001\r\n")));
    }

    // The result box keeps the text once and hands it back whole, across appends that cut
    // a line (or its CR LF) anywhere; saving writes it in Shift_JIS in parts.
    void ListingViewKeepsTheText()
    {
        ListingView view;
        view.resize(300, 100);
        QString text;
        // Slices of 997 characters do not line up with the line lengths, so the appends end
        // mid-line and between CR and LF.
        for (int n = 0; n < 40'000; ++n)
            text += QStringLiteral(u"%1 行 row\r\n").arg(n);
        for (qsizetype from = 0; from < text.size(); from += 997)
            view.Append(QStringView(text).mid(from, 997));
        // Text returns exactly what was appended, CR LF included, while toPlainText shows LF only.
        QCOMPARE(view.Text(), text);
        QCOMPARE(view.toPlainText(), QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        QVERIFY(view.WriteSjis(out));
        QCOMPARE(out.data(), ToSjis(text));
        // Rows measured in display columns: a character Shift_JIS lacks that shows two
        // columns wide is "?" and a blank.
        ListingView wide;
        wide.Append(QStringLiteral(u"0001|한 \U0001F600 漢 e\u0301|\r\n"));
        QBuffer columns;
        columns.open(QIODevice::WriteOnly);
        // With true, each row is written by display columns. 한 and the emoji each become "?" and a
        // blank to fill their two columns, 漢 keeps its bytes, and the combining accent after e
        // becomes a lone "?". Without true, each character Shift_JIS lacks is a single "?", and
        // the emoji's surrogate pair counts as one character.
        QVERIFY(wide.WriteSjis(columns, true));
        QCOMPARE(columns.data(), "0001|?  ?  " + ToSjis(u"漢") + " e?|\r\n");
        QBuffer bytes;
        bytes.open(QIODevice::WriteOnly);
        QVERIFY(wide.WriteSjis(bytes));
        QCOMPARE(bytes.data(), "0001|? ? " + ToSjis(u"漢") + " e?|\r\n");
        view.ScrollToStart();
        QCOMPARE(view.TopLine(), 0);
        // Clear empties both the kept text and the display.
        view.Clear();
        QVERIFY(view.IsEmpty());
        QCOMPARE(view.toPlainText(), QString());
    }

    // A UTF-8 LF file and its Shift_JIS CR LF copy are the same text; with detection off
    // (both taken as Shift_JIS with CR LF) they differ everywhere.
    void Utf8LfEqualsItsShiftJisCopy()
    {
        const QString text = QStringLiteral(u"日本語のテキスト\nｶﾀｶﾅ and ASCII\n\n最後の行");
        const QString utf8 = Write("utf8.txt", text.toUtf8());
        const QString sjis = Write("sjis.txt", ToSjis(QString(text).replace(u'\n', QStringLiteral("\r\n"))));
        // Each pass builds a fresh AppState, so the detection setting of one pass does not carry
        // into the next.
        for (const bool detect : {true, false}) {
            test::ScriptedPrompter prompter;
            AppState state(prompter);
            // Detection is set before the window is built on the state.
            SetDetectsTextForm(state.settings, detect);
            COMP w(state);
            SetNames(w, utf8, sjis);
            Click(w, "Command4");
            if (detect) {
                // With detection on, the UTF-8 LF file decodes to the same lines as the Shift_JIS
                // CR LF file, so the run reports equal files and lists nothing.
                QCOMPARE(prompter.Messages(), QStringList{QStringLiteral(u"このファイルは同じです。")});
                QCOMPARE(w.Listing(), QString());
            } else {
                QVERIFY(prompter.Messages().isEmpty());
                QVERIFY(w.Listing().endsWith(QStringLiteral(u"削除 : 0000\r\n")));
            }
        }
    }

    // The saved listing is what kolbran-tool compare -o writes: with detection, a character
    // Shift_JIS lacks that shows two columns wide is saved as "?" and a blank, so that the
    // file's rows line up as the window's do.
    void SavedRowsLineUp()
    {
        // UTF-8 with LF, read in its form; UTF-16 with CR LF, read as ever (rows in Shift_JIS
        // bytes).
        auto utf16 = [](const char16_t* text) {
            // Prefixes the little-endian byte order mark and ends the text with CR LF.
            return QByteArray("\xFF\xFE") +
                   ToUtf16Le(QString::fromUtf16(text) + QStringLiteral("\r\n"));
        };
        for (const bool detect : {true, false}) {
            test::ScriptedPrompter prompter;
            AppState state(prompter);
            SetDetectsTextForm(state.settings, detect);
            COMP w(state);
            SetNames(
                w,
                Write("hangul.txt",
                      detect ? QStringLiteral(u"한국어\n").toUtf8() : utf16(u"한국어")),
                Write("hangeul.txt", detect ? QStringLiteral(u"한글\n").toUtf8() : utf16(u"한글")));
            Click(w, "Command4");
            prompter.fileNames.enqueue(Path("hangul_list.txt"));
            prompter.answers.enqueue(MsgAnswer::Yes);  // the second time: replace the first
            Click(w, "Command5");
            const QByteArray saved = Read("hangul_list.txt");
            // Each side is a 72-column field, matching the default width. With detection, three
            // two-column characters written as "? " fill 6 columns plus 66 blanks, and two fill 4
            // plus 68. Without detection, each character is one "?" byte, so the fields are 3 plus
            // 69 and 2 plus 70.
            const QByteArray left = detect ? "0001|? ? ? " + QByteArray(66, ' ') + "|"
                                           : "0001|???" + QByteArray(69, ' ') + "|";
            const QByteArray right = detect ? "0001|? ? " + QByteArray(68, ' ') + "|"
                                            : "0001|??" + QByteArray(70, ' ') + "|";
            QVERIFY2(saved.contains(left + ' ' + right + "\r\n"), saved.constData());
        }
    }

    void LimitMessageInsteadOfSame()
    {
        test::ScriptedPrompter prompter;
        AppState state(prompter);
        COMP w(state);
        QByteArray lines;
        for (int n = 0; n < 300'000; ++n)
            lines += "x\r\n";
        SetNames(w, Write("big1.txt", lines + "one\r\n"), Write("big2.txt", lines + "two\r\n"));
        Click(w, "Command4");
        // The run answers with the line-limit message alone, under its own title and with an OK
        // button, instead of the equal-files message, and lists nothing.
        QCOMPARE(prompter.Messages(),
                 QStringList{QStringLiteral(u"300,001行以上のテキストファイルは正しく処理されません。")});
        QCOMPARE(prompter.prompts.last().title, QStringLiteral(u"コンペア処理において"));
        QCOMPARE(prompter.prompts.last().buttons, MsgButtons::Ok);
        QCOMPARE(w.Listing(), QString());
    }
};

// QTEST_MAIN builds a main that runs each private slot as a test. The moc include is needed
// because this source file declares a Q_OBJECT class.
QTEST_MAIN(COMPTest)
#include "COMPTest.moc"
