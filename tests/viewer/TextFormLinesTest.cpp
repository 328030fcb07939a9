// The line index and ReadLine on documents of other text forms: LF and CR line ends, UTF-8
// (with and without its mark) cut on sequence boundaries at chunk edges, EUC-JP and
// ISO-2022-JP lines longer than a chunk read whole, and literal mode giving the old lines.
#include "LoaderFixture.h"

#include "core/TextForm.h"
#include "viewer/LineRange.h"

using namespace kolbran;
using kolbran::test::LoaderFixture;

namespace {

QByteArray Utf8(const QString& text)
{
    return text.toUtf8();
}

struct LinesCase {
    const char* name;
    QByteArray bytes;
    std::vector<FileOffset> entries;  // 1..LineCount + 1
};

void PrintTo(const LinesCase& c, std::ostream* os)
{
    *os << c.name;
}

class FormLines : public LoaderFixture, public ::testing::WithParamInterface<LinesCase> {};

TEST_P(FormLines, Entries)
{
    EXPECT_EQ(Index(GetParam().bytes), GetParam().entries);
}

// 1,365 characters of あ (3 bytes each) fill 4,095 bytes: the chunk ends one byte into the
// 1,366th, which starts the next piece.
const QByteArray kLongUtf8 = Utf8(QString(1400, QChar(0x3042))) + "\n";

INSTANTIATE_TEST_SUITE_P(
    Forms, FormLines,
    ::testing::Values(
        LinesCase{"Lf", "ab\ncd\nef", {1, 4, 7, 9}}, LinesCase{"LfFinal", "ab\ncd\n", {1, 4, 7}},
        LinesCase{"Cr", "ab\rcd\r", {1, 4, 7}}, LinesCase{"LfKeepsLoneCr", "a\rb\nc\n", {1, 5, 7}},
        // The sample holds a CR LF: a later LF is data, as it always was.
        LinesCase{"CrLfSampleDecides", "a\r\nb\nc\r\n", {1, 4, 9}},
        LinesCase{"EmptyLfLines", "\n\n\n", {1, 2, 3, 4}},
        LinesCase{"Utf8Bom",
                  QByteArray("\xEF\xBB\xBF") + Utf8(QStringLiteral(u"日本\n語\n")),
                  {4, 11, 15}},
        LinesCase{"Utf8BomOnly", QByteArray("\xEF\xBB\xBF"), {4, 4}},
        LinesCase{"Utf8CutOnSequence", kLongUtf8, {1, 4096, 4202}},
        // A full chunk of plain LF text: the line end in its last byte still ends the line.
        LinesCase{"LfInLastByte", QByteArray(4095, 'x') + "\nnext\n", {1, 4097, 4102}},
        LinesCase{"LfLongLine", QByteArray(5000, 'x') + "\n", {1, 4097, 5002}}));

TEST_F(LoaderFixture, Utf8PiecesReadWithoutDamage)
{
    Index(kLongUtf8 + Utf8(QStringLiteral(u"二行目\n")));
    ASSERT_EQ(state.doc.LineCount, 3);
    ReadLine(state, 1);
    EXPECT_EQ(state.doc.LineBuffer, QString(1365, QChar(0x3042)));
    ReadLine(state, 2);
    EXPECT_EQ(state.doc.LineBuffer, QString(35, QChar(0x3042)) + u'\n');
    EXPECT_EQ(state.doc.LineLength, 36);
    ReadLine(state, 3);
    EXPECT_EQ(state.doc.LineBuffer, QStringLiteral(u"二行目\n"));
}

TEST_F(LoaderFixture, InvalidUtf8AfterTheSampleShowsReplacementCharacters)
{
    QByteArray bytes =
        Utf8(QStringLiteral(u"あ\n")).repeated(20000);  // 80,000 bytes: past the sample
    bytes += "\x93\xFA\x96\x7B\n";                      // Shift_JIS 日本
    Index(bytes);
    EXPECT_TRUE(state.doc.Form.IsUtf8());
    ASSERT_EQ(state.doc.LineCount, 20001);
    ReadLine(state, 20001);
    EXPECT_EQ(state.doc.LineBuffer, QStringLiteral(u"\uFFFD\uFFFD\uFFFD{\n"));
}

// EUC-JP lines longer than a chunk: cut between characters, each piece read whole.
TEST_F(LoaderFixture, LongEucJpLineIsCutBetweenCharacters)
{
    const QByteArray hiragana("\xA4\xA2");                         // あ
    const QByteArray line = "x" + hiragana.repeated(2100) + "\n";  // 4,201 + 1 bytes
    Index(line);
    EXPECT_EQ(state.doc.DisplayCode, 1);
    EXPECT_EQ(Entries(), (std::vector<FileOffset>{1, 4096, 4203}));
    ReadLine(state, 1);
    EXPECT_EQ(state.doc.LineBuffer, u'x' + QString(2047, QChar(0x3042)));
    ReadLine(state, 2);
    EXPECT_EQ(state.doc.LineBuffer, QString(53, QChar(0x3042)) + u'\n');
}

// ISO-2022-JP: the second piece starts in the two-byte state the escape of the first set.
TEST_F(LoaderFixture, LongIso2022JpLineCarriesItsShiftState)
{
    const QByteArray line =
        QByteArray("\x1B$B") + QByteArray("\x30\x21").repeated(2100) + "\x1B(B\n";
    Index(line);
    EXPECT_EQ(state.doc.DisplayCode, 2);
    ASSERT_EQ(state.doc.LineCount, 2);
    EXPECT_EQ(GetLineStart(state, 2), 4096);  // 3 + 2,046 pairs: the 2,047th pair would cross
    ReadLine(state, 2);
    EXPECT_EQ(state.doc.LineBuffer, QString(54, QChar(0x4E9C)) + u'\n');
}

// The line copy of a cut ISO-2022-JP line: each later piece starts in the state the piece
// before left, whether the copy starts at the line's first piece or at a later one.
TEST_F(LoaderFixture, LineCopyCarriesTheIso2022JpShiftStateIntoLaterPieces)
{
    const QByteArray line = QByteArray("\x1B$B") + QByteArray("\x30\x21").repeated(2100) +
                            "\x1B(Bx\n" + QByteArray("\x1B$B\x30\x21\x1B(B\n");
    Index(line);
    ASSERT_EQ(state.doc.DisplayCode, 2);
    ASSERT_EQ(state.doc.LineCount, 3);
    const QString first(2046, QChar(0x4E9C)), second = QString(54, QChar(0x4E9C)) + QStringLiteral("x\n");
    const QString third = QStringLiteral(u"\u4E9C\n");
    const struct {
        LineNumber from, to;
        QString text;
    } cases[] = {
        {1, 3, first + second + third}, {2, 3, second + third}, {2, 2, second}, {3, 3, third}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << ".." << c.to);
        EXPECT_EQ(CollectLineText(state, c.from, c.to).text, c.text);
    }
    EXPECT_EQ(DocumentLineText(state, 2), second);
}

// Detection off: the chunk rules as they always were.
TEST_F(LoaderFixture, LiteralModeIndexesAnLfFileInChunks)
{
    SetDetectsTextForm(state.settings, false);
    EXPECT_EQ(Index(QByteArray(5000, 'x').replace(100, 1, "\n")),
              (std::vector<FileOffset>{1, 4097, 5001}));
    EXPECT_TRUE(state.doc.Form.IsLiteral());
    EXPECT_EQ(state.doc.DisplayCode, 0);
    Index(Utf8(QStringLiteral(u"日本\n")));
    ReadLine(state, 1);
    EXPECT_NE(state.doc.LineBuffer, QStringLiteral(u"日本\n"));
}

// The chunk rules restated byte by byte for one form: the starts of every line.
std::vector<FileOffset> ReferenceStarts(const TextForm& form, const QByteArray& bytes)
{
    std::vector<FileOffset> starts{1};
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.constData());
    int64_t s = 0;
    while (s < bytes.size()) {
        const ChunkEnd end =
            ChunkLineEnd(form, p + s, std::min<int64_t>(kFormChunkSize, bytes.size() - s));
        s += end.length - (end.splitBack ? 1 : 0);
        starts.push_back(s + 1);
    }
    return starts;
}

// A file of LF lines larger than two blocks of the fast search, with line ends on and
// around the blocks' edges and lines longer than a chunk: the fast search finds what the
// chunk rules say.
TEST_F(LoaderFixture, LargeLfFileIndexesAsTheChunkRulesSay)
{
    constexpr qsizetype kBlock = 4 * 1024 * 1024;
    QByteArray bytes;
    bytes.reserve(2 * kBlock + 200'000);
    for (unsigned k = 0; bytes.size() < 2 * kBlock + 100'000; ++k) {
        const qsizetype length = k % 97 == 0 ? 4095 + k % 3000 : k % 130;
        bytes += QByteArray(length, char('a' + k % 26)) + '\n';
    }
    for (qsizetype at : {kBlock - 1, kBlock, kBlock + 1, 2 * kBlock})
        bytes[at] = '\n';
    TextForm form;
    form.lineEnd = LineEnd::Lf;
    const std::vector<FileOffset> expected = ReferenceStarts(form, bytes);
    ASSERT_GT(expected.size(), 10'000u);
    EXPECT_EQ(Index(bytes), expected);
    EXPECT_EQ(state.doc.Form.lineEnd, LineEnd::Lf);
}

// The same for a UTF-8 file with CR line ends, where long lines are cut on sequences.
TEST_F(LoaderFixture, LargeUtf8CrFileIndexesAsTheChunkRulesSay)
{
    QByteArray bytes;
    for (unsigned k = 0; bytes.size() < 3'000'000; ++k) {
        const qsizetype length = k % 53 == 0 ? 1500 + k % 900 : k % 40;
        bytes += QString(length, QChar(0x3041 + k % 80)).toUtf8() + '\r';
    }
    TextForm form;
    form.encoding = TextEncoding::Utf8;
    form.lineEnd = LineEnd::Cr;
    EXPECT_EQ(Index(bytes), ReferenceStarts(form, bytes));
    EXPECT_TRUE(state.doc.Form.IsUtf8());
}

}  // namespace
