/*
 * Runs the print command of the command-line tool on text files in a temporary folder and checks
 * the PDF it writes using the external pdfinfo and pdftotext programs. Each test compares exit
 * statuses: 0 for success, 1 for a failed or refused file operation, and 2 for a rejected option
 * value. A QGuiApplication with font substitutions is created once, before any test needs fonts.
 */
#include "common/ToolTestFixture.h"
#include "core/Fonts.h"

#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>

using namespace kolbran;

namespace {

// QGuiApplication keeps references to argc and argv, so both are static and outlive it. The
// function-local static builds the application, and installs the font substitutions, only once per
// process, however many tests call this.
void EnsureApplication()
{
    static int argc = 1;
    static char name[] = "test_printing_PrintToolTest";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* app = [] {
        auto* a = new QGuiApplication(argc, argv);
        InstallFontSubstitutions();
        return a;
    }();
    Q_UNUSED(app);
}

// Output goes to standard output ("-"), and -layout keeps the column positions on each row. If the
// program is missing or runs past the 60 s wait, the result is whatever it wrote, possibly
// nothing.
QString PdfText(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Reads the page count from pdfinfo's "Pages:" line; -1 means no such line was found, which fails
// any page-count expectation.
int Pages(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {pdf});
    p.waitForFinished(60000);
    const auto m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(QString::fromUtf8(p.readAllStandardOutput()));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

class PrintToolTest : public test::ToolFolderTest {
protected:
    PrintToolTest() : ToolFolderTest(RegisterPrintingToolCommands, QStringLiteral("kolbran_print")) {}
    void SetUp() override
    {
        ToolFolderTest::SetUp();
        // The base setup runs first, and the application then exists before any test body draws
        // text.
        EnsureApplication();
    }
};

TEST_F(PrintToolTest, PrintsTheDefaultPdfWithHeader)
{
    Write(QStringLiteral("a.txt"), QByteArray("first\r\nsecond\r\n"));
    // Without -o, the PDF takes the input's name with a .pdf suffix in the same folder.
    // --start-page 3 makes the single page's header read page 3, and line numbers are padded to
    // four digits.
    ASSERT_EQ(Run(QStringLiteral("print"), {Path(QStringLiteral("a.txt")), QStringLiteral("--date"),
                                            QStringLiteral("2006-04-01"), QStringLiteral("--start-page"),
                                            QStringLiteral("3"), QStringLiteral("--line-numbers"), QStringLiteral("--header"),
                                            QStringLiteral("7")}),
              0);
    const QString pdf = Path(QStringLiteral("a.pdf"));
    EXPECT_EQ(Pages(pdf), 1);
    const QString text = PdfText(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral(u"a.txt 2006-04-01 : 3ﾍﾟｰｼﾞ"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("0001:first")));
    EXPECT_TRUE(text.contains(QStringLiteral("0002:second")));
}

// A UTF-8 file with LF (or CR) lines prints its text, a number on every line and no line
// end shown as a control character.
TEST_F(PrintToolTest, Utf8LinesPrintWithTheirNumbers)
{
    // Three copies of the same text differ only in line ends: LF, lone CR, and CR LF behind a
    // UTF-8 byte order mark. All three must print the same four numbered rows, with the empty
    // third line printed as "0003:".
    const QString text = QStringLiteral(u"一行目のテキスト\n二行目 한국어\n\nfourth\n");
    Write(QStringLiteral("lf.txt"), text.toUtf8());
    Write(QStringLiteral("cr.txt"), QString(text).replace(u'\n', u'\r').toUtf8());
    Write(QStringLiteral("bom.txt"), "\xEF\xBB\xBF" + QString(text).replace(u'\n', QStringLiteral("\r\n")).toUtf8());
    for (const char* name : {"lf", "cr", "bom"}) {
        SCOPED_TRACE(name);
        const QString pdf = Path(QString::fromLatin1(name) + QStringLiteral(".pdf"));
        ASSERT_EQ(Run(QStringLiteral("print"), {Path(QString::fromLatin1(name) + QStringLiteral(".txt")),
                                                QStringLiteral("--line-numbers"), QStringLiteral("--header"),
                                                QStringLiteral("-1")}),
                  0);
        // Blank rows and page-break leftovers are removed, so only printed rows are compared.
        QStringList lines = PdfText(pdf).split(u'\n');
        for (QString& line : lines)
            line = line.trimmed();
        lines.removeAll(QString());
        lines.removeAll(QStringLiteral("\f"));
        EXPECT_EQ(lines, (QStringList{QStringLiteral(u"0001:一行目のテキスト"), QStringLiteral(u"0002:二行目 한국어"),
                                      QStringLiteral(u"0003:"), QStringLiteral(u"0004:fourth")}))
            << lines.join(u'|').toStdString();
    }
}

TEST_F(PrintToolTest, RangeColumnsAndOverwrite)
{
    QByteArray lines;
    for (int i = 1; i <= 30; ++i)
        lines += "line" + QByteArray::number(i) + "\r\n";
    Write(QStringLiteral("b.txt"), lines);
    const QString out = Path(QStringLiteral("out.pdf"));
    ASSERT_EQ(Run(QStringLiteral("print"), {Path(QStringLiteral("b.txt")), QStringLiteral("-o"), out,
                                            QStringLiteral("--from"), QStringLiteral("5"), QStringLiteral("--to"),
                                            QStringLiteral("99"), QStringLiteral("--header"), QStringLiteral("-1"),
                                            QStringLiteral("--columns"), QStringLiteral("2")}),
              0);
    const QString text = PdfText(out);
    EXPECT_FALSE(text.contains(QStringLiteral("line4 ")));
    EXPECT_TRUE(text.contains(QStringLiteral("line5")));
    EXPECT_TRUE(text.contains(QStringLiteral("line30")));
    EXPECT_FALSE(text.contains(QStringLiteral(u"ﾍﾟｰｼﾞ")));
    // An existing output is kept without --force.
    const QByteArray before = Read(QStringLiteral("out.pdf"));
    // The same output path without --force exits with 1 and leaves the earlier file untouched.
    // With --force the file is replaced, and --one-page yields a single page.
    EXPECT_EQ(Run(QStringLiteral("print"), {Path(QStringLiteral("b.txt")), QStringLiteral("-o"), out}), 1);
    EXPECT_EQ(Read(QStringLiteral("out.pdf")), before);
    EXPECT_EQ(Run(QStringLiteral("print"), {Path(QStringLiteral("b.txt")), QStringLiteral("-o"), out,
                                            QStringLiteral("--force"), QStringLiteral("--one-page")}),
              0);
    EXPECT_EQ(Pages(out), 1);
}

TEST_F(PrintToolTest, BadValuesAreUsageErrorsAndFailuresLeaveNoFile)
{
    Write(QStringLiteral("c.txt"), QByteArray("x\r\n"));
    const QString file = Path(QStringLiteral("c.txt"));
    // Each of these values is rejected with status 2: a zero or non-numeric size, header 0, three
    // columns, an oversized margin, a reversed line range, an unknown paper, an impossible month,
    // and code 4.
    const QList<QStringList> bad{{QStringLiteral("--size"), QStringLiteral("0")},
                                 {QStringLiteral("--size"), QStringLiteral("abc")},
                                 {QStringLiteral("--header"), QStringLiteral("0")},
                                 {QStringLiteral("--columns"), QStringLiteral("3")},
                                 {QStringLiteral("--margin"), QStringLiteral("100")},
                                 {QStringLiteral("--from"), QStringLiteral("3"), QStringLiteral("--to"), QStringLiteral("2")},
                                 {QStringLiteral("--paper"), QStringLiteral("A9")},
                                 {QStringLiteral("--date"), QStringLiteral("2006-13-01")},
                                 {QStringLiteral("--code"), QStringLiteral("4")}};
    for (const QStringList& args : bad)
        EXPECT_EQ(Run(QStringLiteral("print"), QStringList{file} + args), 2) << args.join(u' ').toStdString();
    // A missing input and an output inside a nonexistent folder both fail with status 1, and no
    // rejected or failed run leaves a PDF behind.
    EXPECT_EQ(Run(QStringLiteral("print"), {Path(QStringLiteral("missing.txt"))}), 1);
    EXPECT_EQ(Run(QStringLiteral("print"), {file, QStringLiteral("-o"), Path(QStringLiteral("no/such/x.pdf"))}), 1);
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("*.pdf")}, QDir::Files).size(), 0);
}

}  // namespace
