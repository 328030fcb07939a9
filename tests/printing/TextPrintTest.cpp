/*
 * Tests the text-to-PDF printer: page layout, headers, margins, columns, the new-page key,
 * wrapping of long lines, the line-fitting search, line text formatting, cancellation, and the
 * option and font-name helpers. Most tests print through a PdfJob into a temporary folder and read
 * the result back with the external pdfinfo, pdftotext and pdffonts programs, so layout is checked
 * on the written page. Layout computes a TextPrintLayout for given options from a throwaway PDF
 * device, so expected row counts and column offsets come from it rather than from fixed numbers.
 */
#include "printing/TextPrint.h"
#include "core/Fonts.h"
#include "core/PaintJob.h"
#include "core/RuntimeError.h"
#include "core/ViewerSettings.h"
#include "printing/PrintAttributes.h"

#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kolbran;

namespace {

// The static argc and argv outlive the application that references them, and the
// lambda-initialised static creates it and the font substitutions once per process.
void EnsureApplication()
{
    static int argc = 1;
    static char name[] = "test_printing_TextPrintTest";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* app = [] {
        auto* a = new QGuiApplication(argc, argv);
        InstallFontSubstitutions();
        return a;
    }();
    Q_UNUSED(app);
}

// Returns the program's standard output as UTF-8; a missing program or one running past 60 s gives
// whatever it wrote, possibly nothing.
QString RunProgram(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Returns -1 when pdfinfo prints no "Pages:" line, so any page-count expectation fails.
int PageCount(const QString& pdf)
{
    const QString info = RunProgram(QStringLiteral("pdfinfo"), {pdf});
    const auto m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// The pages' text lines (pdftotext -layout), trailing blanks cut.
QList<QStringList> PageLines(const QString& pdf)
{
    const QString text = RunProgram(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    QList<QStringList> pages;
    // Pages are separated by form feeds. Trailing blank rows of each page are dropped, and empty
    // pages at the end are dropped too, such as the empty piece after the last form feed.
    for (const QString& page : text.split(u'\f')) {
        QStringList lines = page.split(u'\n');
        while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
            lines.removeLast();
        pages.append(lines);
    }
    while (!pages.isEmpty() && pages.last().isEmpty())
        pages.removeLast();
    return pages;
}

// The left edges (points) of the words on page 1 whose text is `word`.
QList<double> WordLefts(const QString& pdf, const QString& word)
{
    // With -bbox, each word of page 1 (-f 1 -l 1) is written as an element carrying its box in
    // points. The regex takes xMin and the word text, and every exact match adds a left edge.
    const QString html = RunProgram(QStringLiteral("pdftotext"),
                             {QStringLiteral("-bbox"), QStringLiteral("-f"), QStringLiteral("1"),
                              QStringLiteral("-l"), QStringLiteral("1"), pdf, QStringLiteral("-")});
    QList<double> lefts;
    const QRegularExpression re(QStringLiteral("<word xMin=\"([0-9.]+)\"[^>]*>([^<]*)</word>"));
    for (auto it = re.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        if (m.captured(2) == word)
            lefts.append(m.captured(1).toDouble());
    }
    return lefts;
}

class TextPrintTest : public ::testing::Test {
protected:
    void SetUp() override { EnsureApplication(); }

    // Only the header text is set; every other option keeps its default.
    TextPrintOptions Options() const
    {
        TextPrintOptions o;
        o.HeaderText = QStringLiteral("a.txt 2006-04-01");
        return o;
    }
    // The job is never committed, so its destructor drops the file; only the device's measurements
    // are used.
    TextPrintLayout Layout(const TextPrintOptions& o)
    {
        QTemporaryDir dir;
        PdfJob job(dir.filePath(QStringLiteral("m.pdf")), PrinterChoice{});
        return ComputeTextPrintLayout(job.Device(), o);
    }
    // Prints `lines` (without line ends; CR LF is added) and returns the PDF's path.
    QString Print(const QStringList& lines, const TextPrintOptions& o, TextPrintResult* result = nullptr)
    {
        // The counter gives each printed PDF its own name in the fixture's folder.
        const QString path = dir_.filePath(QStringLiteral("out%1.pdf").arg(++count_));
        PdfJob job(path, PrinterChoice{});
        // Lines are fetched by 1-based number from 1 to lines.size(), so n-1 indexes the list, and
        // CR LF is appended to each.
        const TextPrintResult r = PrintText(job, o, 1, lines.size(), [&](int64_t n) {
            return lines[int(n - 1)] + QStringLiteral("\r\n");
        });
        // Committing is what keeps the file; without it the job removes the PDF.
        job.Commit();
        if (result)
            *result = r;
        return path;
    }
    // Rows "L1" to "Lcount" make each printed row's position easy to check.
    static QStringList Numbered(int count)
    {
        QStringList lines;
        for (int i = 1; i <= count; ++i)
            lines.append(QStringLiteral("L%1").arg(i));
        return lines;
    }

    QTemporaryDir dir_;
    int count_ = 0;
};

TEST_F(TextPrintTest, FullPagesMakeExactlyThatManySheets)
{
    const TextPrintOptions o = Options();
    // More than 10 rows per page, so the first and last rows are clearly apart from the header.
    const int l = Layout(o).LinesPerPage;
    ASSERT_GT(l, 10);
    for (int k : {1, 2, 3}) {
        TextPrintResult r;
        // Exactly k pages' worth of rows gives k sheets and k PDF pages, with no empty page after
        // them.
        const QString pdf = Print(Numbered(k * l), o, &r);
        EXPECT_EQ(PageCount(pdf), k) << k;
        EXPECT_EQ(r.Sheets, k);
        const auto pages = PageLines(pdf);
        ASSERT_EQ(pages.size(), k);
        // A header line, then L rows.
        EXPECT_EQ(pages[0].size(), l + 1);
        EXPECT_EQ(pages[0][1].trimmed(), QStringLiteral("L1"));
        EXPECT_EQ(pages[k - 1].last().trimmed(), QStringLiteral("L%1").arg(k * l));
    }
}

TEST_F(TextPrintTest, HeaderCarriesPathDateAndPage)
{
    TextPrintOptions o = Options();
    // With StartPage 3, the only page is labelled page 3 after the header text and a colon.
    o.StartPage = 3;
    const auto pages = PageLines(Print({QStringLiteral("x")}, o));
    ASSERT_EQ(pages.size(), 1);
    EXPECT_EQ(pages[0][0].trimmed(), QStringLiteral(u"a.txt 2006-04-01 : 3ﾍﾟｰｼﾞ"));

    // Without page numbering no header row is printed, so the page holds one more row: L+1 lines
    // spill one line onto a second page, and the default layout has one row less.
    o.PageNumbering = false;
    const TextPrintLayout l = Layout(o);
    const auto plain = PageLines(Print(Numbered(l.LinesPerPage + 1), o));
    ASSERT_EQ(plain.size(), 2);
    EXPECT_EQ(plain[0].size(), l.LinesPerPage);
    EXPECT_EQ(plain[0][0].trimmed(), QStringLiteral("L1"));
    EXPECT_EQ(Layout(Options()).LinesPerPage, l.LinesPerPage - 1);
}

TEST_F(TextPrintTest, TooWideHeaderShowsThePathsEnd)
{
    TextPrintOptions o = Options();
    // 300 x's make the header wider than the page. It is cut at the start and an ellipsis shown,
    // so the file name, the date and the page label stay visible.
    o.HeaderText = QString(300, u'x') + QStringLiteral("end.txt 2006-04-01");
    const QString header = PageLines(Print({QStringLiteral("x")}, o))[0][0].trimmed();
    EXPECT_TRUE(header.startsWith(u"…")) << header.toStdString();
    EXPECT_TRUE(header.endsWith(QStringLiteral(u"end.txt 2006-04-01 : 1ﾍﾟｰｼﾞ")));
}

TEST_F(TextPrintTest, MarginsAreMeasuredFromThePrintableEdge)
{
    for (int mm : {0, 10, 99}) {
        TextPrintOptions o = Options();
        o.LeftMarginMm = mm;
        const auto lefts = WordLefts(Print({QStringLiteral("MARK")}, o), QStringLiteral("MARK"));
        ASSERT_EQ(lefts.size(), 1) << mm;
        // The expected left edge in points: the margin goes through whole twips and back to
        // millimetres, 5 is added, and millimetres become points at 72 per 25.4. For 10 mm:
        // 10*567/10=567, 567/56.7=10, 10+5=15 mm, about 42.5 pt. For 99 mm: 5613 twips, about 104
        // mm, about 294.8 pt.
        const double expected = (5 + int(mm * 567 / 10) / 56.7) * 72 / 25.4;
        EXPECT_NEAR(lefts[0], expected, 1.0) << mm;
    }
}

TEST_F(TextPrintTest, TwoColumnsShareASheetAndCountSheets)
{
    TextPrintOptions o = Options();
    o.OneColumn = false;
    o.LeftMarginMm = 50;  // ignored with two columns
    const TextPrintLayout l = Layout(o);
    // 2L+1 lines fill both columns of the first sheet and leave one line for a second sheet. Line
    // L+1, the first of the right column, is renamed so its position can be measured.
    QStringList lines = Numbered(2 * l.LinesPerPage + 1);
    lines[l.LinesPerPage] = QStringLiteral("RIGHT");
    const QString pdf = Print(lines, o);
    EXPECT_EQ(PageCount(pdf), 2);
    const auto lefts = WordLefts(pdf, QStringLiteral("RIGHT"));
    ASSERT_EQ(lefts.size(), 1);
    // Its left edge is the right column offset, turned from twips into millimetres, plus 5 mm,
    // expressed in points.
    EXPECT_NEAR(lefts[0], (5 + l.RightColumnOffset / 56.7) * 72 / 25.4, 1.0);
    const auto pages = PageLines(pdf);
    EXPECT_TRUE(pages[1][0].trimmed().endsWith(QStringLiteral(u": 2ﾍﾟｰｼﾞ")));
    // The right column's first row is the header's row: blank on its side.
    EXPECT_TRUE(pages[0][1].contains(QStringLiteral("RIGHT")));
    // The right column ends inside the printable width, and the left margin option is ignored,
    // leaving 0.
    EXPECT_LE(l.RightColumnOffset + l.RightColumnWidth, l.PrintableWidth);
    EXPECT_EQ(l.LeftMargin, 0);
}

TEST_F(TextPrintTest, NewPageKey)
{
    const QStringList lines{QStringLiteral("a"), QStringLiteral("<NP>"), QStringLiteral("b"),
                            QStringLiteral("<NP>x"), QStringLiteral("c"), QStringLiteral("<NP>")};
    struct Case {
        bool key;
        bool numbers;
        bool oneColumn;
        int pages;
    } cases[] = {{true, false, true, 3}, {false, false, true, 1}, {true, true, true, 1}, {true, false, false, 3}};
    for (const Case& c : cases) {
        TextPrintOptions o = Options();
        o.NewPageKey = c.key;
        o.LineNumbers = c.numbers;
        o.OneColumn = c.oneColumn;
        TextPrintResult r;
        const QString pdf = Print(lines, o, &r);
        // The last "<NP>" begins no empty sheet.
        EXPECT_EQ(PageCount(pdf), c.pages) << c.key << c.numbers << c.oneColumn;
        if (c.key && !c.numbers) {
            const auto pages = PageLines(pdf);
            // The "<NP>" lines themselves are not printed: under the header, the second page
            // starts with "b" and the third page starts with "c".
            EXPECT_EQ(pages[1][1].trimmed(), QStringLiteral("b"));
            // Each new sheet goes on in the left column, under its header.
            EXPECT_TRUE(pages[2][0].contains(QStringLiteral(u": 3ﾍﾟｰｼﾞ")));
            EXPECT_EQ(pages[2][1].trimmed(), QStringLiteral("c"));
        }
    }
}

TEST_F(TextPrintTest, LongLinesContinueWithoutANumber)
{
    TextPrintOptions o = Options();
    o.LineNumbers = true;
    const TextPrintLayout l = Layout(o);
    QTemporaryDir d;
    PdfJob probe(d.filePath(QStringLiteral("p.pdf")), PrinterChoice{});
    const QFontMetricsF fm(PrintFont(o), &probe.Device());
    const QString prefix = QStringLiteral("0001:");
    int fit = 0;
    // fit ends as the largest count of characters that fit after the "0001:" prefix in the column
    // width. The advance is turned from device units into twips through DotsPerTwipX.
    while (fm.horizontalAdvance(prefix + QString(fit + 1, u'あ')) / l.DotsPerTwipX <= l.ColumnWidth)
        ++fit;
    // One character more than fits forces exactly one continuation row holding the last character
    // and no number. The page then has the header, two rows for this line, and "0002:next".
    const QString line = QString(fit + 1, u'あ');
    const auto pages = PageLines(Print({line, QStringLiteral("next")}, o));
    ASSERT_EQ(pages[0].size(), 4);
    EXPECT_EQ(pages[0][1].trimmed(), prefix + QString(fit, u'あ'));
    EXPECT_EQ(pages[0][2].trimmed(), QStringLiteral(u"あ"));
    EXPECT_EQ(pages[0][3].trimmed(), QStringLiteral("0002:next"));
}

TEST_F(TextPrintTest, PiecesOfAtMostFiveHundredCharacters)
{
    // Zero-width characters never fill the width: the piece length alone cuts them.
    const QString text(1200, QChar(0x200B));
    const auto zero = [](const QString&) { return 0.0; };
    // The 500 limit alone cuts zero-width text: 1200 characters become pieces of 500, 500 and 200,
    // hence three printed rows.
    EXPECT_EQ(FitPrefix(text, 500, 1000, zero), 500);
    EXPECT_EQ(FitPrefix(text.mid(1000), 500, 1000, zero), 200);
    TextPrintResult r;
    Print({text}, Options(), &r);
    EXPECT_EQ(r.PrintedRows, 3);
}

TEST_F(TextPrintTest, AHintFindsTheSameEndWithFewMeasurements)
{
    // Widths of mixed characters (a pair counts as one wide character); for every width and
    // every hint the end is the one found without a hint, and a good hint measures little.
    const QString text = QString::fromUcs4(U"ab𠮷cdあいう𠮷efghijklmnopqrstuvwxyz").repeated(40);
    int measured = 0;
    // Counts every measurement. A surrogate pair is 20 wide through its high half, a character
    // from U+3000 up is 20, and any other character is 11.
    const auto widthOf = [&](const QString& s) {
        ++measured;
        double w = 0;
        for (QChar c : s)
            w += c.isLowSurrogate() ? 0 : c.unicode() >= 0x3000 || c.isHighSurrogate() ? 20 : 11;
        return w;
    };
    for (double width : {5.0, 11.0, 40.0, 333.0, 2000.0, 5499.0, 20000.0}) {
        const qsizetype plain = FitPrefix(text, 500, width, widthOf);
        // Hints before, at and past the true end, up to beyond the 500 limit, must all find the
        // end found without a hint; a hint equal to the true end costs at most three measurements.
        for (qsizetype hint : {1, 2, 3, 17, 100, 499, 500, 900}) {
            measured = 0;
            EXPECT_EQ(FitPrefix(text, 500, width, widthOf, hint), plain) << width << " " << hint;
            if (hint == plain) {
                EXPECT_LE(measured, 3) << width;
            }
        }
    }
}

TEST_F(TextPrintTest, ACharacterWiderThanTheColumnStillMovesOn)
{
    const auto wide = [](const QString& s) { return 100.0 * s.size(); };
    // At width 50 even a single 100-wide character does not fit, yet one is returned so printing
    // moves on. A surrogate pair is taken whole as 2, and at 350 two pairs measure 400, so still
    // only one pair fits.
    EXPECT_EQ(FitPrefix(QStringLiteral("abc"), 500, 50, wide), 1);
    const QString pairs = QString::fromUcs4(U"\U00020BB7\U00020BB7");
    EXPECT_EQ(FitPrefix(pairs, 500, 50, wide), 2);
    EXPECT_EQ(FitPrefix(pairs, 500, 350, wide), 2);  // never half a pair

    TextPrintOptions o = Options();
    // Font size 400 leaves LinesPerPage clamped at 1, so the two lines need at least two sheets,
    // and the PDF's page count must equal the reported sheets.
    o.FontSize = 400;  // lines per page would be 0 or less: one line still fits a page
    TextPrintResult r;
    const QString pdf = Print({QStringLiteral("ab"), QStringLiteral("c")}, o, &r);
    EXPECT_EQ(Layout(o).LinesPerPage, 1);
    EXPECT_GE(r.Sheets, 2);
    EXPECT_EQ(PageCount(pdf), r.Sheets);
}

TEST(PrintLineText, NumbersControlsAndTabs)
{
    // Every case uses line number 12. CR LF is dropped, but a lone LF shows as ^J, other controls
    // and DEL as caret letters, and NUL as ^@. Tabs stop every 4 columns. Digits 2 to 5 set the
    // padding, while 7 and 0 fall back to 4 digits.
    struct Case {
        QString line;
        bool numbers;
        int digits;
        QString expected;
    } cases[] = {
        {QStringLiteral("ab\r\n"), false, 4, QStringLiteral("ab")},
        {QStringLiteral("ab\n"), false, 4, QStringLiteral("ab^J")},
        {QStringLiteral("a\rb\x01\x1f\x7f"), false, 4, QStringLiteral("a^Mb^A^_^?")},
        {QString(QChar(0)), false, 4, QStringLiteral("^@")},
        {QStringLiteral("a\tb\t\tc"), false, 4, QStringLiteral("a   b       c")},
        {QStringLiteral("x\r\n"), true, 2, QStringLiteral("12:x")},
        {QStringLiteral("x\r\n"), true, 3, QStringLiteral("012:x")},
        {QStringLiteral("x\r\n"), true, 4, QStringLiteral("0012:x")},
        {QStringLiteral("x\r\n"), true, 5, QStringLiteral("00012:x")},
        {QStringLiteral("x\r\n"), true, 7, QStringLiteral("0012:x")},
        {QStringLiteral("\r\n"), true, 0, QStringLiteral("0012:")},
    };
    for (const Case& c : cases) {
        TextPrintOptions o;
        o.LineNumbers = c.numbers;
        o.LineNumberDigits = c.digits;
        EXPECT_EQ(PrintLineText(c.line, 12, o), c.expected) << c.expected.toStdString();
    }
}

TEST_F(TextPrintTest, CancelAndFailureLeaveNoFile)
{
    const QString path = dir_.filePath(QStringLiteral("cancel.pdf"));
    {
        PdfJob job(path, PrinterChoice{});
        const TextPrintResult r = PrintText(
            job, Options(), 1, 100, [](int64_t) { return QStringLiteral("x\r\n"); },
            [](int64_t n) { return n < 5; });
        EXPECT_TRUE(r.Cancelled);
        EXPECT_EQ(r.LastLine, 5);
        job.Discard();
    }
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files).size(), 0);
    {
        PdfJob job(path, PrinterChoice{});
        PrintText(job, Options(), 1, 3, [](int64_t) { return QStringLiteral("x\r\n"); });
        // Neither committed nor discarded: the destructor drops it.
    }
    EXPECT_FALSE(QFile::exists(path));
    // Creating a job in a nonexistent folder throws RuntimeError from the constructor.
    EXPECT_THROW(PdfJob(dir_.filePath(QStringLiteral("missing/folder.pdf")), PrinterChoice{}), RuntimeError);
}

TEST_F(TextPrintTest, PdfEmbedsTheFonts)
{
    const QString pdf = Print({QStringLiteral(u"日本語ABC")}, Options());
    // Besides the expected family being listed, every font row after pdffonts' two heading lines
    // must contain a " yes " field.
    const QString fonts = RunProgram(QStringLiteral("pdffonts"), {pdf});
    EXPECT_TRUE(fonts.contains(QStringLiteral("IPAMincho"))) << fonts.toStdString();
    for (const QString& line : fonts.split(u'\n').mid(2)) {
        if (!line.trimmed().isEmpty()) {
            EXPECT_TRUE(line.contains(QStringLiteral(" yes "))) << line.toStdString();
        }
    }
}

TEST(PrintAttributes, HeaderModeAndSettings)
{
    // The four values agree with a sign taken from the first flag and a magnitude of 1, plus 2 for
    // the second flag and 4 for the third: 1+2+4=7, -(1+2)=-3, -1, and 1+4=5.
    EXPECT_EQ(EncodeHeaderMode(true, true, true), 7);
    EXPECT_EQ(EncodeHeaderMode(false, true, false), -3);
    EXPECT_EQ(EncodeHeaderMode(false, false, false), -1);
    EXPECT_EQ(EncodeHeaderMode(true, false, true), 5);
    // Only positive numbers are accepted, decimals included.
    EXPECT_FALSE(PrintSizeValue(QStringLiteral("abc")));
    EXPECT_FALSE(PrintSizeValue(QStringLiteral("0")));
    EXPECT_FALSE(PrintSizeValue(QStringLiteral("-3")));
    EXPECT_DOUBLE_EQ(*PrintSizeValue(QStringLiteral("10.5")), 10.5);
    PrintAttributes a;
    a.HeaderFileName = false;
    // Without the file name flag, the header keeps only a leading space and the date.
    EXPECT_EQ(PrintHeaderText(a, QStringLiteral("a.txt"), QDate(2006, 4, 1)), QStringLiteral(" 2006-04-01"));
}

// A damaged or unknown printer font name reads as the default font, never as garbage that
// would then be stored again as "??????".
TEST(PrintAttributes, DamagedFontNameFallsBackToTheDefault)
{
    EnsureApplication();
    const QString fallback = QStringLiteral(u"ＭＳ 明朝");
    // Empty text, replacement characters, question marks, an embedded control character and an
    // unknown family all read as the fallback. A known name is kept, with its surrounding spaces
    // trimmed.
    const std::pair<QString, QString> cases[] = {
        {QString(), fallback},
        {QStringLiteral(u"\uFFFD\uFFFD\uFFFD\uFFFD"), fallback},
        {QStringLiteral("??????"), fallback},
        {QStringLiteral(u"ＭＳ") + QChar(1) + QStringLiteral(u"明朝"), fallback},
        {QStringLiteral(u"どこにもない書体"), fallback},
        {QStringLiteral(u" ＭＳ ゴシック "), QStringLiteral(u"ＭＳ ゴシック")},
        {QStringLiteral(u"標準明朝"), QStringLiteral(u"標準明朝")},
    };
    for (const auto& [stored, used] : cases) {
        EXPECT_EQ(UsablePrintFontName(stored), used) << stored.toStdString();
        ViewerSettings s;
        s.PrintFontName = stored;
        // Reading a stored setting through ReadPrintAttributes gives the same name as
        // UsablePrintFontName.
        EXPECT_EQ(ReadPrintAttributes(s).FontName, used) << stored.toStdString();
    }
    // Any installed Japanese family the list offers is kept.
    for (const QString& name : PrintFontNames())
        EXPECT_EQ(UsablePrintFontName(name), name) << name.toStdString();
}

}  // namespace
