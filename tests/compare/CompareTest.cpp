#include "compare/Compare.h"
#include "core/CodePage.h"
#include "core/DisplayWidth.h"
#include "core/TextForm.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

// Failures show the text, not its code units.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

using namespace kolbran;

namespace {

const QString CRLF = QStringLiteral("\r\n");

QString Sep(const QString& label, int w = 72)
{
    return QStringLiteral("    +") + QString(w - 11, u'-') + label + u'+';
}
const QString kAdd = QStringLiteral("- Add -----");
const QString kDel = QStringLiteral("- Del -----");
const QString kBefore = QStringLiteral("- Before --");
const QString kAfter = QStringLiteral("- After ---");
const QString kPlain = QStringLiteral("-----------");
QString Blank(int w = 72) { return QString(w + 6, u' '); }
QString Num(int n, int digits = 4) { return QString::number(n).rightJustified(digits, u'0'); }
// One row of an ASCII text that fits the width.
QString Row(int n, const QString& text, int w = 72) { return Num(n) + u'|' + text.leftJustified(w) + u'|'; }
// A context line: its number and the line as stored.
QString Ctx(int n, const QString& text) { return Num(n) + u' ' + text; }
QString Summary(int changed, int added, int deleted)
{
    return CRLF + QStringLiteral(u"変更 : ") + Num(changed) + CRLF + QStringLiteral(u"追加 : ") + Num(added) +
           CRLF + QStringLiteral(u"削除 : ") + Num(deleted) + CRLF;
}
// "L01".."L20" as stored lines.
QByteArray Lines(int count, int changedAt = 0, int missing = 0, int insertAfter = 0)
{
    QByteArray b;
    for (int n = 1; n <= count; ++n) {
        if (n != missing)
            b += n == changedAt ? QByteArray("X\r\n") : QByteArray("L") + QByteArray::number(n).rightJustified(2, '0') + "\r\n";
        if (n == insertAfter)
            b += "NEW\r\n";
    }
    return b;
}
QString L(int n) { return QStringLiteral("L") + Num(n, 2); }
QString CtxRange(int from, int to)
{
    QString s;
    for (int n = from; n <= to; ++n)
        s += Ctx(n, L(n) + CRLF);
    return s;
}

class CompareTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString Write(const QString& name, const QByteArray& bytes)
    {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    }
    CompareResult Run(const QByteArray& oldBytes, const QByteArray& newBytes, CompareOptions o = {},
                      const CompareHooks& hooks = {})
    {
        return CompareFiles(Write(QStringLiteral("old.txt"), oldBytes), Write(QStringLiteral("new.txt"), newBytes), o,
                            hooks);
    }
};

TEST_F(CompareTest, SameFilesListNothing)
{
    for (const QByteArray& bytes : {Lines(20), QByteArray(), QByteArray("last line without end")}) {
        const CompareResult r = Run(bytes, bytes);
        EXPECT_TRUE(r.Same());
        EXPECT_EQ(r.listing, QString());
        EXPECT_FALSE(r.cut);
    }
}

TEST_F(CompareTest, BlocksAsListed)
{
    const struct {
        const char* name;
        QByteArray oldBytes, newBytes;
        QString listing;
        int changed, added, deleted;
    } cases[] = {
        {"empty against two lines", "", "a\r\nb\r\n",
         Blank() + u' ' + Sep(kAdd) + CRLF + QString(79, u' ') + Row(1, "a") + CRLF + QString(79, u' ') + Row(2, "b") +
             CRLF + Blank() + u' ' + Sep(kPlain) + CRLF + CRLF,
         0, 2, 0},
        {"two lines against empty", "a\r\nb\r\n", "",
         Sep(kDel) + CRLF + Row(1, "a") + CRLF + Row(2, "b") + CRLF + Sep(kPlain) + CRLF + CRLF, 0, 0, 2},
        {"one line inserted after line 10", Lines(20), Lines(20, 0, 0, 10),
         CtxRange(6, 10) + Blank() + u' ' + Sep(kAdd) + CRLF + QString(79, u' ') + Row(11, "NEW") + CRLF + Blank() +
             u' ' + Sep(kPlain) + CRLF + CtxRange(11, 15) + CRLF,
         0, 1, 0},
        {"line 10 changed", Lines(20), Lines(20, 10),
         CtxRange(5, 9) + Sep(kBefore) + u' ' + Sep(kAfter) + CRLF + Row(10, "L10") + u' ' + Row(10, "X") + CRLF +
             Sep(kPlain) + u' ' + Sep(kPlain) + CRLF + CtxRange(11, 15) + CRLF,
         1, 0, 0},
        {"line 10 deleted", Lines(20), Lines(20, 0, 10),
         CtxRange(5, 9) + Sep(kDel) + CRLF + Row(10, "L10") + CRLF + Sep(kPlain) + CRLF + CtxRange(11, 15) + CRLF, 0, 0,
         1},
        // The line that moved to the front is found behind the search position: the two
        // lines before it are deleted and added again after it.
        {"A B C becomes C A B", "A\r\nB\r\nC\r\n", "C\r\nA\r\nB\r\n",
         Sep(kDel) + CRLF + Row(1, "A") + CRLF + Row(2, "B") + CRLF + Sep(kPlain) + CRLF + Ctx(3, "C\r\n") + Blank() +
             u' ' + Sep(kAdd) + CRLF + QString(79, u' ') + Row(2, "A") + CRLF + QString(79, u' ') + Row(3, "B") + CRLF +
             Blank() + u' ' + Sep(kPlain) + CRLF + CRLF,
         0, 2, 2},
        // An empty line is never looked for behind the search position.
        {"X and an empty line swapped", "X\r\n\r\n", "\r\nX\r\n",
         Blank() + u' ' + Sep(kAdd) + CRLF + QString(79, u' ') + Row(1, "") + CRLF + Blank() + u' ' + Sep(kPlain) +
             CRLF + Ctx(1, "X\r\n") + Sep(kDel) + CRLF + Row(2, "") + CRLF + Sep(kPlain) + CRLF + CRLF,
         0, 1, 1},
        // Side by side: the shorter side shows its separator once, then the blank column.
        {"a row cut in three", "a\r\n", QByteArray(200, 'x') + "\r\n",
         Sep(kBefore) + u' ' + Sep(kAfter) + CRLF + Row(1, "a") + u' ' + "0001|" + QString(72, u'x') + "|" + CRLF +
             Sep(kPlain) + u' ' + "    |" + QString(72, u'x') + "|" + CRLF + Blank() + u' ' + "    |" +
             QString(56, u'x') + QString(16, u' ') + "|" + CRLF + Blank() + u' ' + Sep(kPlain) + CRLF + CRLF,
         1, 0, 0},
        // A double-byte character across column 72 moves to the next row.
        {"a double-byte character at the edge", QByteArray(71, 'x') + "\x82\xA0y\r\n", "",
         Sep(kDel) + CRLF + "0001|" + QString(71, u'x') + " |" + CRLF + "    |" + QStringLiteral(u"あy") +
             QString(69, u' ') + "|" + CRLF + Sep(kPlain) + CRLF + CRLF,
         0, 0, 1},
        {"a tab in a row", "a\tb\r\n", "", Sep(kDel) + CRLF + Row(1, "a    b") + CRLF + Sep(kPlain) + CRLF + CRLF, 0, 0,
         1},
        // A context line keeps its tab; one without a line end gets one.
        {"context as stored", "a\tb\r\nc", "a\tb\r\nd\r\ne",
         Ctx(1, "a\tb\r\n") + Sep(kBefore) + u' ' + Sep(kAfter) + CRLF + Row(2, "c") + u' ' + Row(2, "d") + CRLF +
             Sep(kPlain) + u' ' + Row(3, "e") + CRLF + Blank() + u' ' + Sep(kPlain) + CRLF + CRLF,
         2, 0, 0},
        // A context line without a line end gets one before the next list line.
        {"context without a line end", "a\r\nb", "NEW\r\na\r\nb",
         Blank() + u' ' + Sep(kAdd) + CRLF + QString(79, u' ') + Row(1, "NEW") + CRLF + Blank() + u' ' +
             Sep(kPlain) + CRLF + Ctx(1, "a\r\n") + Ctx(2, "b\r\n") + CRLF,
         0, 1, 0},
        {"a last line without its end", "a", "a\r\n",
         Sep(kBefore) + u' ' + Sep(kAfter) + CRLF + Row(1, "a") + u' ' + Row(1, "a") + CRLF + Sep(kPlain) + u' ' +
             Sep(kPlain) + CRLF + CRLF,
         1, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CompareResult r = Run(c.oldBytes, c.newBytes);
        EXPECT_EQ(r.listing, c.listing + Summary(c.changed, c.added, c.deleted));
        EXPECT_EQ(r.changed, c.changed);
        EXPECT_EQ(r.added, c.added);
        EXPECT_EQ(r.deleted, c.deleted);
    }
}

TEST_F(CompareTest, ContextBetweenBlocks)
{
    // Lines 10 and 32 changed: 21 unchanged lines between them show as C, an empty line, C.
    QByteArray newBytes = Lines(60, 10);
    newBytes.replace("L32\r\n", "Y\r\n");
    QString listing = Run(Lines(60), newBytes).listing;
    EXPECT_NE(listing.indexOf(Sep(kPlain) + u' ' + Sep(kPlain) + CRLF + CtxRange(11, 15) + CRLF + CtxRange(27, 31) +
                              Sep(kBefore)),
              -1)
        << listing.toStdString();

    // Lines 10 and 21 changed: the 2·C lines between them show whole.
    newBytes = Lines(60, 10);
    newBytes.replace("L21\r\n", "Y\r\n");
    listing = Run(Lines(60), newBytes).listing;
    EXPECT_NE(listing.indexOf(Sep(kPlain) + CRLF + CtxRange(11, 20) + Sep(kBefore)), -1) << listing.toStdString();

    // The boxes' "30" and "50" become 42 and 20: the first block shows all 9 lines before it.
    const CompareNumbers n = ReadCompareNumbers(u"30", u"50");
    EXPECT_EQ(n.width, 42);
    EXPECT_EQ(n.context, 20);
    EXPECT_TRUE(n.widthRewritten && n.contextRewritten);
    CompareOptions o;
    o.width = n.width;
    o.context = n.context;
    listing = Run(Lines(60), newBytes, o).listing;
    EXPECT_TRUE(listing.startsWith(CtxRange(1, 9) + Sep(kBefore, 42) + u' ' + Sep(kAfter, 42) + CRLF +
                                   Num(10) + "|L10" + QString(39, u' ') + u'|'))
        << listing.toStdString();
}

TEST_F(CompareTest, MinimalListing)
{
    CompareOptions minimal;
    minimal.minimal = true;
    // The same listing form: C moved to the front is one added and one deleted line.
    CompareResult r = Run("A\r\nB\r\nC\r\n", "C\r\nA\r\nB\r\n", minimal);
    EXPECT_EQ(r.listing, Blank() + u' ' + Sep(kAdd) + CRLF + QString(79, u' ') + Row(1, "C") +
                             CRLF + Blank() + u' ' + Sep(kPlain) + CRLF + Ctx(1, "A\r\n") +
                             Ctx(2, "B\r\n") + Sep(kDel) + CRLF + Row(3, "C") + CRLF + Sep(kPlain) +
                             CRLF + CRLF + Summary(0, 1, 1));
    EXPECT_TRUE(Run(Lines(20), Lines(20), minimal).Same());

    // Lines out of a small set, many of them blank: every 20th line of 2,000 changed. The
    // greedy pairing drifts and lists far more; the minimal one lists each changed line once
    // on each side.
    QByteArray oldBytes, newBytes;
    QRandomGenerator gen(7);
    for (int n = 1; n <= 2000; ++n) {
        const int k = int(gen.bounded(12));
        const QByteArray line = k < 3 ? QByteArray("\r\n") : "r" + QByteArray::number(k) + "\r\n";
        oldBytes += line;
        newBytes += n % 20 == 0 ? "x" + QByteArray::number(n) + "\r\n" : line;
    }
    // Every line listed as added or deleted has one numbered row.
    auto listed = [](const QString& listing) {
        static const QRegularExpression numbered(QStringLiteral("(^ *|[|+] )\\d{4}\\|"),
                                                 QRegularExpression::MultilineOption);
        return listing.count(numbered);
    };
    EXPECT_EQ(listed(Run(oldBytes, newBytes, minimal).listing), 200);
    EXPECT_GT(listed(Run(oldBytes, newBytes).listing), 400);
}

TEST_F(CompareTest, NumberBoxes)
{
    const struct {
        const char16_t *width, *context;
        int w, c;
        bool valid, wRewritten, cRewritten;
    } cases[] = {
        {u"72", u"5", 72, 5, true, false, false},     {u"121", u"4", 120, 5, true, true, true},
        {u" 100 ", u"20", 100, 20, true, false, false}, {u"80.5", u"7", 80, 7, true, false, false},
        {u"abc", u"7", 72, 5, false, true, true},      {u"90", u"", 72, 5, false, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.width).toStdString());
        const CompareNumbers n = ReadCompareNumbers(QStringView(c.width), QStringView(c.context));
        EXPECT_EQ(n.width, c.w);
        EXPECT_EQ(n.context, c.c);
        EXPECT_EQ(n.valid, c.valid);
        EXPECT_EQ(n.widthRewritten, c.wRewritten);
        EXPECT_EQ(n.contextRewritten, c.cRewritten);
    }
}

TEST_F(CompareTest, FiveDigitLineNumbers)
{
    QByteArray oldBytes, newBytes;
    for (int n = 1; n <= 10'012; ++n) {
        const QByteArray line = "line " + QByteArray::number(n) + "\r\n";
        oldBytes += line;
        if (n != 10'010)
            newBytes += line;
    }
    const CompareResult r = Run(oldBytes, newBytes);
    EXPECT_EQ(r.deleted, 1);
    EXPECT_EQ(r.listing,
              QStringLiteral("10005 line 10005\r\n10006 line 10006\r\n10007 line 10007\r\n10008 line 10008\r\n"
                             "10009 line 10009\r\n") +
                  u' ' + Sep(kDel) + CRLF + "10010|line 10010" + QString(62, u' ') + "|" + CRLF + Sep(kPlain) + CRLF +
                  "10011 line 10011\r\n10012 line 10012\r\n" + CRLF + Summary(0, 0, 1));
}

TEST_F(CompareTest, LineTables)
{
    QByteArray utf16("\xFF\xFE", 2);
    utf16 += ToUtf16Le(QStringLiteral(u"ab\r\nc"));
    const struct {
        const char* name;
        QByteArray bytes;
        std::vector<FileOffset> starts;
        bool utf16;
    } cases[] = {
        {"CR LF ends a line, a lone CR does not", "a\rb\r\nc\r\n\r\nd", {0, 5, 8, 10, 11}, false},
        {"4,096 bytes without an end are one line", QByteArray(5000, 'x'), {0, 4096, 5000}, false},
        {"a CR LF cut by the piece's end is left for the next line", QByteArray(4095, 'x') + "\r\nz",
         {0, 4095, 4097, 4098}, false},
        {"UTF-16 starts after its mark", utf16, {2, 10, 12}, true},
        {"only the mark", QByteArray("\xFF\xFE", 2), {2}, true},
        {"empty", "", {0}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<CompareLineTable> t = BuildCompareTable(Write("t.txt", c.bytes), CompareKeyMode::Bytes);
        ASSERT_TRUE(t.has_value());
        EXPECT_EQ(t->starts, c.starts);
        EXPECT_EQ(t->utf16, c.utf16);
        EXPECT_FALSE(t->cut);
    }

    // In a detected form, lines end as the form says, and a piece is cut on a character.
    QByteArray longUtf8;
    for (int k = 0; k < 1400; ++k)
        longUtf8 += "\xE3\x81\x82";  // あ, 3 bytes
    const struct {
        const char* name;
        QByteArray bytes;
        std::vector<FileOffset> starts;
    } forms[] = {
        {"UTF-8 LF (a CR inside a line)", "\xE3\x81\x82\nb\rx\n\nc", {0, 4, 8, 9, 10}},
        {"UTF-8 after its mark, CR LF", "\xEF\xBB\xBF\xE3\x81\x82\r\nb", {3, 8, 9}},
        {"CR", "a\rb\rc\xE3\x81\x82", {0, 2, 4, 8}},
        {"a UTF-8 piece ends before the character the 4,096th byte cuts", longUtf8 + "\n", {0, 4095, 4201}},
    };
    for (const auto& c : forms) {
        SCOPED_TRACE(c.name);
        const QString path = Write("f.txt", c.bytes);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const std::optional<CompareLineTable> t =
            BuildCompareTable(path, CompareKeyMode::Bytes, {}, ReadTextForm(file, true));
        ASSERT_TRUE(t.has_value());
        EXPECT_EQ(t->starts, c.starts);
    }
}

TEST_F(CompareTest, PairingDiagnostic)
{
    CompareOptions o;
    o.diagnostics = true;
    QStringList shown;
    CompareHooks hooks;
    hooks.diagnostic = [&shown](const QString& text) { shown.append(text); };
    Run("A\r\nB\r\nC\r\n", "C\r\nA\r\nB\r\n", o, hooks);
    Run("A\r\nB\r\n", "A\r\nB\r\n", o, hooks);  // consecutive everywhere: nothing
    EXPECT_EQ(shown, QStringList{QStringLiteral(" 3 0 0")});
}

TEST_F(CompareTest, KindsAndBytes)
{
    const QString text = QStringLiteral(u"日本語のテキスト\r\n二行目\r\nｶﾀｶﾅ");
    QByteArray utf16("\xFF\xFE", 2);
    utf16 += ToUtf16Le(text);
    // A Shift_JIS file and its UTF-16 copy are the same; so are two UTF-16 copies.
    EXPECT_TRUE(Run(ToSjis(text), utf16).Same());
    EXPECT_TRUE(Run(utf16, utf16).Same());
    // Different invalid bytes are different lines, though both decode to U+FFFD.
    EXPECT_EQ(FromSjis("\xA0\r\n"), FromSjis("\xFD\r\n"));
    EXPECT_EQ(Run("ok\r\n\xA0\r\n", "ok\r\n\xFD\r\n").changed, 1);
    // A line end is part of the line.
    EXPECT_FALSE(Run("a", "a\r\n").Same());
    // A UTF-16 row is shown as its text.
    QByteArray oldUtf16("\xFF\xFE", 2);
    oldUtf16 += ToUtf16Le(QStringLiteral(u"あ\r\n"));
    CompareResult r = Run(oldUtf16, QByteArray("\xFF\xFE", 2));
    EXPECT_EQ(r.listing, Sep(kDel) + CRLF + "0001|" + QStringLiteral(u"あ") + QString(70, u' ') + "|" + CRLF +
                             Sep(kPlain) + CRLF + CRLF + Summary(0, 0, 1));
    // A row is never cut inside a surrogate pair (one character, shown as one byte "?").
    const QString emoji = QStringLiteral(u"\U0001F600");
    oldUtf16 = QByteArray("\xFF\xFE", 2) + ToUtf16Le(QString(71, u'x') + emoji + QStringLiteral("yyyyy\r\n"));
    r = Run(oldUtf16, QByteArray("\xFF\xFE", 2));
    EXPECT_EQ(r.listing, Sep(kDel) + CRLF + "0001|" + QString(71, u'x') + emoji + "|" + CRLF + "    |yyyyy" +
                             QString(67, u' ') + "|" + CRLF + Sep(kPlain) + CRLF + CRLF + Summary(0, 0, 1));
}

// With detection each file is read in its text form: the same text in other forms is the
// same file; lines are told apart by their text, and a missing last line end still counts.
TEST_F(CompareTest, TextForms)
{
    const QString text = QStringLiteral(u"日本語のテキスト\nｶﾀｶﾅ and ASCII\n\n二行目\n最後");
    auto crlf = [](QString t) { return t.replace(u'\n', QStringLiteral("\r\n")); };
    const QByteArray sjis = ToSjis(crlf(text));
    QByteArray utf16("\xFF\xFE", 2);
    utf16 += ToUtf16Le(crlf(text));
    const QByteArray eucLf = "\xC6\xFC\xCB\xDC\xB8\xEC\n\xA4\xA2\n";  // 日本語, あ
    const struct {
        const char* name;
        QByteArray oldBytes, newBytes;
        bool same;
    } cases[] = {
        {"UTF-8 LF, Shift_JIS CR LF", text.toUtf8(), sjis, true},
        {"UTF-8 with its mark and CR LF, Shift_JIS CR LF", "\xEF\xBB\xBF" + crlf(text).toUtf8(), sjis, true},
        {"UTF-8 CR, UTF-8 LF", QString(text).replace(u'\n', u'\r').toUtf8(), text.toUtf8(), true},
        {"UTF-16, UTF-8 LF", utf16, text.toUtf8(), true},
        {"EUC-JP LF, Shift_JIS CR LF", eucLf, ToSjis(QStringLiteral(u"日本語\r\nあ\r\n")), true},
        {"a last line with and without its end", text.toUtf8() + "\n", sjis, false},
        {"one character changed", text.toUtf8(), ToSjis(crlf(text).replace(u'二', u'三')), false},
    };
    CompareOptions o;
    o.detect = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Run(c.oldBytes, c.newBytes, o).Same(), c.same);
        // Literal mode reads each as Shift_JIS (or UTF-16) with CR LF: none of them are equal.
        EXPECT_FALSE(Run(c.oldBytes, c.newBytes).Same());
    }

    // The listing shows decoded text with CR LF line ends, whatever the file's own.
    const CompareResult r = Run(text.toUtf8(), ToSjis(crlf(text).replace(u'二', u'三')), o);
    EXPECT_EQ(r.changed, 1);
    EXPECT_EQ(r.listing, Ctx(1, QStringLiteral(u"日本語のテキスト\r\n")) + Ctx(2, QStringLiteral("\uFF76\uFF80\uFF76\uFF85 and ASCII\r\n")) +
                             Ctx(3, CRLF) + Sep(kBefore) + u' ' + Sep(kAfter) + CRLF +
                             "0004|" + QStringLiteral(u"二行目") + QString(66, u' ') + "| 0004|" + QStringLiteral(u"三行目") +
                             QString(66, u' ') + "|" + CRLF + Sep(kPlain) + u' ' + Sep(kPlain) + CRLF + Ctx(5, QStringLiteral(u"最後\r\n")) +
                             CRLF + Summary(1, 0, 0));

    // Two files of one form are compared byte for byte: invalid UTF-8 bytes that both
    // decode to U+FFFD are different lines.
    EXPECT_EQ(Run("ok\n\xE3\x81\x82\n\xFF\n", "ok\n\xE3\x81\x82\n\xFE\n", o).changed, 1);
}

// Rows with detection are cut and padded by display columns: a character outside Shift_JIS
// is as wide as it shows (한, 😀 two columns; é one; a combining mark none, kept with its
// letter), never split.
TEST_F(CompareTest, DisplayColumnRows)
{
    const QString x71(71, u'x');
    const struct {
        const char* name;
        QString line;
        QStringList rows;  // the rows' texts between "|" and "|"
    } cases[] = {
        {"Hangul, two columns each", QStringLiteral(u"한국어"), {QStringLiteral(u"한국어") + QString(66, u' ')}},
        {"an emoji, two columns", QStringLiteral(u"a\U0001F600b"), {QStringLiteral(u"a\U0001F600b") + QString(68, u' ')}},
        {"é outside Shift_JIS, one column", QStringLiteral(u"caf\u00E9"), {QStringLiteral(u"caf\u00E9") + QString(68, u' ')}},
        {"a combining mark, none", QStringLiteral(u"cafe\u0301"), {QStringLiteral(u"cafe\u0301") + QString(68, u' ')}},
        {"a wide character across the edge moves on", x71 + QStringLiteral(u"한y"),
         {x71 + u' ', QStringLiteral(u"한y") + QString(69, u' ')}},
        {"an emoji across the edge moves on whole", x71 + QStringLiteral(u"\U0001F600"),
         {x71 + u' ', QStringLiteral(u"\U0001F600") + QString(70, u' ')}},
        {"a mark stays with its letter at the edge", x71 + QStringLiteral(u"e\u0301z"),
         {x71 + QStringLiteral(u"e\u0301"), QStringLiteral("z") + QString(71, u' ')}},
        {"Shift_JIS characters as before", QString(70, u'x') + QStringLiteral(u"αあ"),
         {QString(70, u'x') + QStringLiteral(u"α"), QStringLiteral(u"あ") + QString(70, u' ')}},
    };
    CompareOptions o;
    o.detect = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CompareResult r = Run((c.line + u'\n').toUtf8(), "", o);
        QString expected = Sep(kDel) + CRLF;
        for (int k = 0; k < c.rows.size(); ++k)
            expected += (k == 0 ? QStringLiteral("0001|") : QStringLiteral("    |")) + c.rows[k] + "|" + CRLF;
        EXPECT_EQ(r.listing, expected + Sep(kPlain) + CRLF + CRLF + Summary(0, 0, 1));
    }
}

// The listing as a file holds it: each character through the code-page converter; with
// `columns`, one that becomes "?" but shows two columns wide followed by a blank.
QByteArray ListingBytes(const QString& text, bool columns = false)
{
    QByteArray out;
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype units =
            text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate() ? 2
                                                                                             : 1;
        const QStringView c = QStringView(text).mid(i, units);
        const QByteArray bytes = ToSjis(c);
        out += bytes;
        if (columns && bytes == "?" && c != u"?" && TextColumns(c) == 2)
            out += ' ';
        i += units;
    }
    return out;
}

// The Shift_JIS listing copies the bytes of lines that pass unchanged and cuts their rows on
// bytes: it must be the text listing's bytes, for lines at the cut width with a double-byte
// character on the edge, tabs, half-width katakana, characters Shift_JIS writes otherwise
// or lacks, broken sequences, pieces of long lines, in both kinds of file and every line end.
TEST_F(CompareTest, ShiftJisListingIsTheTextListing)
{
    const QByteArray a70(70, 'a'), a71(71, 'a');
    const QByteArray kanji = ToSjis(u"漢字");
    QByteArray longSjis;
    while (longSjis.size() < 5000)
        longSjis += ToSjis(u"長い行ｶﾅ ");
    const QList<QByteArray> sjisLines = {
        a71 + kanji,
        a70 + kanji,
        a71 + "bc",
        a70 + "bc",
        QByteArray(72, 'x'),
        QByteArray(73, 'x'),
        "",
        "ab\tc\t" + kanji.repeated(40),
        QByteArray(69, 'x') + "\t" + kanji,
        "\t\t\t",
        QByteArray("\xB1\xB2\xDF").repeated(30),
        QByteArray("\xED\x40") + 'a',  // NEC's twin of FA 5C
        "abc\x81",
        "\x81\x20x",
        "\x80\xA0\xFD\xFE\xFF",
        "\x1A\x1C\x7F",
        longSjis,
        "a\rb",
        "\x81\x60\xF0\x40",
        kanji.repeated(75),
        a71 + "\xED\x40",
    };
    const QString long8 = QStringLiteral(u"長い行ｶﾅ ").repeated(400);
    auto U8 = [](const char16_t* text) { return QString::fromUtf16(text).toUtf8(); };
    const QList<QByteArray> utf8Lines = {
        a71 + U8(u"漢"),
        a70 + U8(u"漢字"),
        U8(u"漢字").repeated(40),
        U8(u"한국어").repeated(30),
        U8(u"😀").repeated(10),
        a71 + U8(u"😀"),
        "e\xCC\x81",
        U8(u"〜¢ｶﾀｶﾅ"),
        "a\rb",
        "x\ty\t" + U8(u"字").repeated(50),
        long8.toUtf8(),
        "",
        a71 + "\xC3\xA9z",
    };
    // Broken sequences after the first 64 KiB, which decide that the file is UTF-8.
    QList<QByteArray> brokenUtf8(800, U8(u"字の行 with ASCII ｶﾅ ").repeated(4));
    brokenUtf8 += {"\xC0\x80", "\xE0\x8E\x91",          "\xC1\x81", "\x80x", "\xED\xA0\x80",
                   "\xE6\xBC", a71 + "\xE6\xBC\xA2\xFF"};
    // Old: the lines; new: every third changed, every fifth gone, a line after every seventh.
    auto files = [](const QList<QByteArray>& lines, const QByteArray& end, bool lastEnded) {
        QByteArray oldBytes, newBytes;
        for (qsizetype k = 0; k < lines.size(); ++k) {
            const bool last = k + 1 == lines.size();
            const QByteArray e = last && !lastEnded ? QByteArray() : end;
            oldBytes += lines[k] + e;
            if (k % 5 != 4)
                newBytes += (k % 3 == 1 ? "Z" + lines[k] : lines[k]) + e;
            if (k % 7 == 6)
                newBytes += "added " + lines[k] + end;
        }
        return std::pair{oldBytes, newBytes};
    };
    const struct {
        const char* name;
        const QList<QByteArray>& lines;
    } kinds[] = {{"Shift_JIS", sjisLines}, {"UTF-8", utf8Lines}, {"broken UTF-8", brokenUtf8}};
    for (const auto& kind : kinds)
        for (const QByteArray& end : {QByteArray("\r\n"), QByteArray("\n"), QByteArray("\r")})
            for (const bool detect : {false, true})
                for (const int width : {72, 43}) {
                    SCOPED_TRACE(std::string(kind.name) + " end " + end.toHex().toStdString() +
                                 (detect ? " detected" : " literal") + " width " +
                                 std::to_string(width));
                    const auto [oldBytes, newBytes] = files(kind.lines, end, width == 72);
                    CompareOptions o;
                    o.detect = detect;
                    o.width = width;
                    o.tabWidth = width == 72 ? 4 : 0;
                    const CompareResult text = Run(oldBytes, newBytes, o);
                    QByteArray bytes;
                    CompareHooks hooks;
                    hooks.appendSjis = [&bytes](QByteArrayView b) { bytes += b; };
                    const CompareResult sjis = Run(oldBytes, newBytes, o, hooks);
                    EXPECT_GT(text.changed + text.added + text.deleted, 0);
                    EXPECT_EQ(sjis.listing, QString());
                    EXPECT_EQ(bytes, ListingBytes(text.listing, detect));
                }

    // Five-digit line numbers.
    QByteArray many, changed;
    for (int n = 1; n <= 10010; ++n) {
        const QByteArray line = ToSjis(u"行") + QByteArray::number(n) + "\r\n";
        many += line;
        changed += n % 4000 == 0 || n > 10000 ? "Z" + line : line;
    }
    const CompareResult text = Run(many, changed);
    QByteArray bytes;
    CompareHooks hooks;
    hooks.appendSjis = [&bytes](QByteArrayView b) { bytes += b; };
    Run(many, changed, {}, hooks);
    EXPECT_EQ(text.changed, 12);
    EXPECT_EQ(bytes, ListingBytes(text.listing));
}

// Every row of a listing measured in display columns is as many bytes wide in the file as the
// window shows it columns wide: a character Shift_JIS lacks is saved as "?" and, when it
// shows two columns wide, a blank. With detection off (a UTF-16 file) rows are measured in
// Shift_JIS bytes and the "?" alone keeps them in line.
TEST_F(CompareTest, SavedRowsLineUp)
{
    const QString a70(70, u'a');
    const QString oldText = QStringLiteral(u"한국어 text\n") + a70 +
                            QStringLiteral(u"한z\n😀 and 漢字\n") +
                            QStringLiteral(u"한").repeated(50) + QStringLiteral("\nsame\n");
    const QString newText =
        QStringLiteral(u"한국어 text!\n") + a70 + QStringLiteral(u"😀z\n😀 and 漢字!\n") +
        QStringLiteral(u"글").repeated(50) + QStringLiteral(u"\nsame\nadded 한글\n");
    // UTF-8 with LF read in its form; UTF-16 with CR LF read as ever.
    auto utf16 = [](QString text) {
        return QByteArray("\xFF\xFE") + ToUtf16Le(text.replace(u'\n', QStringLiteral("\r\n")));
    };
    for (const bool detect : {true, false}) {
        SCOPED_TRACE(detect ? "detected" : "literal");
        const QByteArray oldBytes = detect ? oldText.toUtf8() : utf16(oldText);
        const QByteArray newBytes = detect ? newText.toUtf8() : utf16(newText);
        CompareOptions o;
        o.detect = detect;
        QByteArray bytes;
        CompareHooks hooks;
        hooks.appendSjis = [&bytes](QByteArrayView b) { bytes += b; };
        const CompareResult r = Run(oldBytes, newBytes, o, hooks);
        ASSERT_GT(r.changed, 0);
        EXPECT_TRUE(bytes.contains('?'));
        // A row alone (deleted), two side by side (changed), or one after the blank of the
        // old side (added): 78 or 157 bytes.
        static const QRegularExpression row(QStringLiteral("^ *(\\d{4}| {4})\\|"));
        int rows = 0;
        for (const QByteArray& line : bytes.split('\n')) {
            const QByteArray text = line.chopped(line.endsWith('\r') ? 1 : 0);
            if (!row.match(QString::fromLatin1(text)).hasMatch())
                continue;
            ++rows;
            EXPECT_TRUE(text.size() == 78 || text.size() == 157) << text.toStdString();
        }
        EXPECT_EQ(rows, detect ? 7 : 5);  // in Shift_JIS bytes the two long lines fit one row
    }
}

TEST_F(CompareTest, LineLimit)
{
    QByteArray lines;
    for (int n = 0; n < kCompareLineLimit; ++n)
        lines += "x\r\n";
    CompareResult r = Run(lines, lines);
    EXPECT_TRUE(r.Same());
    EXPECT_FALSE(r.cut);
    EXPECT_EQ(r.oldCount, kCompareLineLimit);
    // Beyond the limit the files differ, but only the first 300,000 lines take part.
    r = Run(lines + "old tail\r\n", lines + "new tail\r\n");
    EXPECT_TRUE(r.cut);
    EXPECT_TRUE(r.Same());
    EXPECT_EQ(r.listing, QString());
    EXPECT_EQ(CompareLimitText(), QStringLiteral(u"300,001行以上のテキストファイルは正しく処理されません。"));
}

TEST_F(CompareTest, CancelAndFailure)
{
    // Cancelled while matching: no list at all.
    CompareHooks hooks;
    hooks.step = [](ComparePhase phase, qint64 done, qint64) { return !(phase == ComparePhase::Matching && done == 5); };
    CompareResult r = Run(Lines(20), Lines(20, 0, 0, 10), {}, hooks);
    EXPECT_TRUE(r.cancelled);
    EXPECT_EQ(r.listing, QString());

    // Cancelled while listing: the list so far, no summary.
    hooks.step = [](ComparePhase phase, qint64 done, qint64) { return !(phase == ComparePhase::Listing && done == 12); };
    r = Run(Lines(20), Lines(20, 0, 0, 10), {}, hooks);
    EXPECT_TRUE(r.cancelled);
    EXPECT_FALSE(r.Same());
    EXPECT_EQ(r.listing, CtxRange(6, 10) + Blank() + u' ' + Sep(kAdd) + CRLF + QString(79, u' ') + Row(11, "NEW") +
                             CRLF + Blank() + u' ' + Sep(kPlain) + CRLF);

    // One block of every line is handed on in pieces and can be cancelled inside.
    QByteArray oldBytes, newBytes;
    for (int n = 1; n <= 3000; ++n) {
        oldBytes += "old " + QByteArray::number(n) + "\r\n";
        newBytes += "new " + QByteArray::number(n) + "\r\n";
    }
    int pieces = 0;
    hooks.append = [&pieces](const QString&) { ++pieces; };
    int atEnd = 0;  // the step of the last new line, then the steps inside the final block
    hooks.step = [&atEnd](ComparePhase phase, qint64 done, qint64 total) {
        return !(phase == ComparePhase::Listing && done == total && ++atEnd == 2);
    };
    r = Run(oldBytes, newBytes, {}, hooks);
    EXPECT_TRUE(r.cancelled);
    EXPECT_EQ(pieces, 1);  // the first 1,024 rows
    hooks.step = {};
    pieces = 0;
    r = Run(oldBytes, newBytes, {}, hooks);
    EXPECT_EQ(r.changed, 3000);
    EXPECT_GT(pieces, 2);

    // A file that cannot be read is a failure of the reading phase.
    r = CompareFiles(dir.filePath("none.txt"), Write("new.txt", "a\r\n"), {});
    ASSERT_TRUE(r.failure.has_value());
    EXPECT_EQ(r.failure->phase, ComparePhase::Reading);
    EXPECT_EQ(r.failure->error.Number(), Err::FileNotFound);
    EXPECT_FALSE(CompareSourceExists(dir.path()));
}

// The pairing as the steps read, with the whole match table scanned and cleared.
std::vector<LineNumber> PlainPairing(const std::vector<QByteArray>& oldLines, const std::vector<QByteArray>& newLines)
{
    const LineNumber nOld = LineNumber(oldLines.size()), nNew = LineNumber(newLines.size());
    std::vector<LineNumber> match(size_t(nNew) + 1, 0);
    auto clearAfter = [&](LineNumber j) {
        for (LineNumber k = j + 1; k <= nNew; ++k)
            match[size_t(k)] = 0;
    };
    LineNumber p = 1, w0 = 1;
    for (LineNumber i = 1; i <= nOld; ++i) {
        const QByteArray& text = oldLines[size_t(i - 1)];
        bool paired = false;
        for (LineNumber j = p; j <= nNew; ++j) {
            if (match[size_t(j)] == 0 && newLines[size_t(j - 1)].size() == text.size() &&
                newLines[size_t(j - 1)] == text) {
                match[size_t(j)] = i;
                if (match[size_t(j - 1)] != 0)
                    p = j + 1;
                else
                    p = p + 1;
                clearAfter(j);
                paired = true;
                break;
            }
        }
        if (!paired && FromSjis(text).size() > 2) {
            if (p - w0 > 240)
                w0 = p - 240;
            for (LineNumber j = w0; j <= p - 1; ++j) {
                if (newLines[size_t(j - 1)] == text) {
                    if (match[size_t(j)] != 0)
                        break;
                    match[size_t(j)] = i;
                    p = j + 1;
                    clearAfter(j);
                    break;
                }
            }
        }
    }
    return match;
}

TEST(PairLinesTest, EqualsThePlainStepsOnRandomInputs)
{
    const std::vector<QByteArray> vocabulary = {"\r\n", "a\r\n", "bb\r\n", "\r\n", "c", "dd\r\n", "eee\r\n", "f\r\n"};
    QRandomGenerator gen(15);
    for (int round = 0; round < 3000; ++round) {
        // 3–6 distinct lines, empty ones among them; a few long rounds reach past the
        // 240-line look-back window.
        const int distinct = 3 + int(gen.bounded(4));
        const int maxLength = round % 100 == 0 ? 700 : 14;
        auto make = [&] {
            std::vector<QByteArray> lines(gen.bounded(maxLength + 1));
            for (QByteArray& l : lines)
                l = vocabulary[gen.bounded(distinct)];
            return lines;
        };
        const std::vector<QByteArray> oldLines = make(), newLines = make();
        std::vector<bool> searchBack;
        // Weak keys make unequal lines share a key, so that only the bytes decide.
        std::vector<uint64_t> oldKeys, newKeys, oldWeak, newWeak;
        for (const QByteArray& l : oldLines) {
            oldKeys.push_back(qHash(l));
            oldWeak.push_back(uint64_t(l.size() % 2));
            searchBack.push_back(FromSjis(l).size() > 2);
        }
        for (const QByteArray& l : newLines) {
            newKeys.push_back(qHash(l));
            newWeak.push_back(uint64_t(l.size() % 2));
        }
        auto equal = [&](LineNumber i, LineNumber j) { return oldLines[size_t(i - 1)] == newLines[size_t(j - 1)]; };
        const std::vector<LineNumber> expected = PlainPairing(oldLines, newLines);
        ASSERT_EQ(PairLines(oldKeys, newKeys, searchBack, equal), expected) << "round " << round;
        ASSERT_EQ(PairLines(oldWeak, newWeak, searchBack, equal), expected) << "round " << round;
    }
}

// The length of a longest common subsequence, by the plain table.
size_t CommonLength(const std::vector<QByteArray>& a, const std::vector<QByteArray>& b)
{
    std::vector<size_t> row(b.size() + 1, 0), next(b.size() + 1, 0);
    for (size_t i = a.size(); i-- > 0;) {
        for (size_t j = b.size(); j-- > 0;)
            next[j] = a[i] == b[j] ? row[j + 1] + 1 : std::max(row[j], next[j + 1]);
        std::swap(row, next);
    }
    return row[0];
}

TEST(PairLinesTest, MinimalPairsALongestCommonSubsequence)
{
    const std::vector<QByteArray> vocabulary = {"\r\n",   "a\r\n",   "bb\r\n", "c",
                                                "dd\r\n", "eee\r\n", "f\r\n"};
    QRandomGenerator gen(29);
    for (int round = 0; round < 2000; ++round) {
        const int distinct = 2 + int(gen.bounded(6));
        const int maxLength = round % 100 == 0 ? 400 : 30;
        auto make = [&] {
            std::vector<QByteArray> lines(gen.bounded(maxLength + 1));
            for (QByteArray& l : lines)
                l = vocabulary[gen.bounded(distinct)];
            return lines;
        };
        const std::vector<QByteArray> oldLines = make();
        // Half the rounds: the new file is the old one with a few edits.
        std::vector<QByteArray> newLines = round % 2 ? oldLines : make();
        if (round % 2)
            for (int e = int(gen.bounded(5)); e > 0 && !newLines.empty(); --e) {
                const size_t at = gen.bounded(int(newLines.size()));
                if (gen.bounded(2))
                    newLines.erase(newLines.begin() + qsizetype(at));
                else
                    newLines.insert(newLines.begin() + qsizetype(at),
                                    vocabulary[gen.bounded(distinct)]);
            }
        // Weak keys make unequal lines share a key: the pairs must still be equal lines and
        // as many as the strong keys give.
        std::vector<uint64_t> oldKeys, newKeys, oldWeak, newWeak;
        for (const QByteArray& l : oldLines) {
            oldKeys.push_back(qHash(l));
            oldWeak.push_back(uint64_t(l.size() % 2));
        }
        for (const QByteArray& l : newLines) {
            newKeys.push_back(qHash(l));
            newWeak.push_back(uint64_t(l.size() % 2));
        }
        auto equal = [&](LineNumber i, LineNumber j) {
            return oldLines[size_t(i - 1)] == newLines[size_t(j - 1)];
        };
        const size_t expected = CommonLength(oldLines, newLines);
        for (const bool weak : {false, true}) {
            const std::vector<LineNumber> match = weak ? PairLinesMinimal(oldWeak, newWeak, equal)
                                                       : PairLinesMinimal(oldKeys, newKeys, equal);
            ASSERT_EQ(match.size(), newLines.size() + 1) << "round " << round;
            size_t pairs = 0;
            LineNumber last = 0;
            for (LineNumber j = 1; j <= LineNumber(newLines.size()); ++j) {
                const LineNumber i = match[size_t(j)];
                if (i == 0)
                    continue;
                ASSERT_GT(i, last) << "round " << round << ", new line " << j;
                ASSERT_TRUE(equal(i, j)) << "round " << round << ", new line " << j;
                last = i;
                ++pairs;
            }
            ASSERT_EQ(pairs, expected) << "round " << round << (weak ? ", weak keys" : "");
        }
    }
}

// A search that goes past its cost limit cuts the files where it got furthest and goes on:
// the pairing is still a common subsequence of equal lines in order, the closer to the
// longest the higher the limit; below the limit it is the longest.
TEST(PairLinesTest, MinimalCutsAnExpensiveSearch)
{
    QRandomGenerator gen(41);
    std::map<int64_t, size_t> pairsAll, longestAll;
    for (int round = 0; round < 60; ++round) {
        const int distinct = 2 + int(gen.bounded(30));
        auto make = [&] {
            std::vector<QByteArray> lines(200 + gen.bounded(400));
            for (QByteArray& l : lines)
                l = QByteArray::number(gen.bounded(distinct));
            return lines;
        };
        const std::vector<QByteArray> oldLines = make();
        std::vector<QByteArray> newLines = make();
        if (round % 3 == 0) {  // long runs in common between the differences
            newLines = oldLines;
            for (size_t k = 0; k < newLines.size(); k += 1 + gen.bounded(20))
                newLines[k] = "x";
        }
        std::vector<uint64_t> oldKeys, newKeys;
        for (const QByteArray& l : oldLines)
            oldKeys.push_back(qHash(l));
        for (const QByteArray& l : newLines)
            newKeys.push_back(qHash(l));
        auto equal = [&](LineNumber i, LineNumber j) {
            return oldLines[size_t(i - 1)] == newLines[size_t(j - 1)];
        };
        const size_t longest = CommonLength(oldLines, newLines);
        for (const int64_t limit : {1, 5, 40, 100000}) {
            const std::vector<LineNumber> match =
                PairLinesMinimal(oldKeys, newKeys, equal, {}, limit);
            ASSERT_EQ(match.size(), newLines.size() + 1);
            size_t pairs = 0;
            LineNumber last = 0;
            for (LineNumber j = 1; j <= LineNumber(newLines.size()); ++j) {
                const LineNumber i = match[size_t(j)];
                if (i == 0)
                    continue;
                ASSERT_GT(i, last) << "round " << round << ", limit " << limit;
                ASSERT_TRUE(equal(i, j)) << "round " << round << ", limit " << limit;
                last = i;
                ++pairs;
            }
            if (limit == 100000) {
                EXPECT_EQ(pairs, longest) << "round " << round;
            } else {
                pairsAll[limit] += pairs;
                longestAll[limit] += longest;
            }
        }
    }
    // The pairs kept against the most there are (measured: 55 %, 82 % and 93 %; on 60,000
    // lines against 60,000 cut every 4,096 edits, 99.6 %).
    EXPECT_GE(double(pairsAll[1]), 0.5 * double(longestAll[1]));
    EXPECT_GE(double(pairsAll[5]), 0.75 * double(longestAll[5]));
    EXPECT_GE(double(pairsAll[40]), 0.9 * double(longestAll[40]));
}

TEST(PairLinesTest, MinimalStops)
{
    std::vector<uint64_t> oldKeys, newKeys;
    for (uint64_t n = 0; n < 2000; ++n) {
        oldKeys.push_back(n % 7);
        newKeys.push_back(n / 2 % 7);
    }
    int calls = 0;
    const auto match = PairLinesMinimal(
        oldKeys, newKeys, [](LineNumber, LineNumber) { return true; },
        [&calls](qint64, qint64) { return ++calls < 3; });
    EXPECT_TRUE(match.empty());
    EXPECT_EQ(calls, 3);
}

TEST(PairLinesTest, Breaks)
{
    EXPECT_EQ(PairingBreaks({0, 1, 2, 3}), QString());
    EXPECT_EQ(PairingBreaks({0, 1, 0, 2, 3}), QStringLiteral(" 0 2 3"));
    std::vector<LineNumber> many(1000, 0);
    EXPECT_EQ(PairingBreaks(many).size(), 402 * 2);
}

}  // namespace
