/*
 * Checks the text-form layer with GoogleTest: DetectTextForm picks an encoding and a line end from
 * a sample, ReadTextForm does the same for a device or a named file, and a viewer setting turns
 * detection on or off. DecodeText, EncodeText and Iso2022StateAfter turn bytes into text and back.
 * ChunkLineEnd and FindLineEnd find where a line ends inside a fixed-size chunk. Most groups are
 * value-parameterized suites whose case names reach the output through PrintTo overloads. The
 * tests share no state beyond the constant samples and helpers in the anonymous namespace.
 */
#include "core/TextForm.h"
#include "core/CodePage.h"
#include "core/RuntimeError.h"
#include "core/ViewerSettings.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

#include <gtest/gtest.h>

using namespace kolbran;

namespace {

// Each int is narrowed to char, so values 0x80–0xFF land as those raw bytes, which lets a case
// spell out exact byte sequences.
QByteArray B(std::initializer_list<int> bytes)
{
    QByteArray b;
    for (int v : bytes)
        b.append(char(v));
    return b;
}

// Shift_JIS sample bytes come from ToSjis applied to the UTF-16 literal.
QByteArray Sjis(const char16_t* text)
{
    return ToSjis(QString::fromUtf16(text));
}

// Goes through QString so the UTF-16 literal reaches the test as its UTF-8 bytes.
QByteArray Utf8(const char16_t* text)
{
    return QString::fromUtf16(text).toUtf8();
}

// こんにちは in EUC-JP.
const QByteArray kEucHello = B({0xA4, 0xB3, 0xA4, 0xF3, 0xA4, 0xCB, 0xA4, 0xC1, 0xA4, 0xCF});
// 日本語 in ISO-2022-JP.
const QByteArray kJisNihongo =
    QByteArray("\x1B$B") + B({0x46, 0x7C, 0x4B, 0x5C, 0x38, 0x6C}) + QByteArray("\x1B(B");

// One detection case. The expected encoding and line end are kept as the display strings, so the
// table reads the way a failure prints.
struct DetectCase {
    const char* name;
    QByteArray sample;
    const char* encoding;  // EncodingName
    const char* lineEnd;   // LineEndName
};

// GoogleTest calls this overload to print the parameter, so a failing case shows its name instead
// of a byte dump.
void PrintTo(const DetectCase& c, std::ostream* os)
{
    *os << c.name;
}

class Detection : public ::testing::TestWithParam<DetectCase> {};

// Compares the names rather than enum values, so a case fails if either the encoding or the
// line-end verdict is off.
TEST_P(Detection, FormOfSample)
{
    const DetectCase& c = GetParam();
    const TextForm form = DetectTextForm(c.sample);
    EXPECT_EQ(EncodingName(form).toStdString(), c.encoding);
    EXPECT_EQ(LineEndName(form).toStdString(), c.lineEnd);
}

// The table shows the priority. A mark (EF BB BF or FF FE) decides by itself. With no line end,
// the verdict is "none". A CR LF anywhere beats LF, and LF beats a lone CR: MixedLfBeforeCr has a
// CR before its LF and still gives LF. Anything that fits no other encoding, binary included,
// stays Shift_JIS.
INSTANTIATE_TEST_SUITE_P(
    Samples, Detection,
    ::testing::Values(
        DetectCase{"Empty", QByteArray(), "Shift_JIS", "none"},
        DetectCase{"AsciiCrLf", "abc\r\ndef\r\n", "Shift_JIS", "CRLF"},
        DetectCase{"AsciiLf", "abc\ndef\n", "Shift_JIS", "LF"},
        DetectCase{"AsciiCr", "abc\rdef\r", "Shift_JIS", "CR"},
        DetectCase{"AsciiNoLineEnd", "abc", "Shift_JIS", "none"},
        // The sample decides: one CR LF anywhere makes CR LF, the LFs stay data.
        DetectCase{"MixedCrLfWins", "a\nb\nc\r\nd\n", "Shift_JIS", "CRLF"},
        DetectCase{"MixedLfBeforeCr", "a\rb\nc\r", "Shift_JIS", "LF"},
        DetectCase{"SjisCrLf", Sjis(u"日本語のテキスト\r\n"), "Shift_JIS", "CRLF"},
        DetectCase{"SjisLf", Sjis(u"日本語\n"), "Shift_JIS", "LF"},
        DetectCase{"SjisHalfWidthKana", Sjis(u"ｱｲｳｴｵ ｶｷｸｹｺ\r\n"), "Shift_JIS", "CRLF"},
        // Near miss: Shift_JIS pairs whose bytes are almost UTF-8 (E3 81 82 is one UTF-8
        // character, E3 81 41 is none).
        DetectCase{"SjisAlmostUtf8", B({0xE3, 0x81, 0x82, 0xE3, 0x81, 0x41, 0x0D, 0x0A}),
                   "Shift_JIS", "CRLF"},
        DetectCase{"SjisKanjiPairs", Sjis(u"漢字と仮名、カタカナ。\n"), "Shift_JIS", "LF"},
        DetectCase{"Utf8Lf", Utf8(u"こんにちは\n世界\n"), "UTF-8", "LF"},
        DetectCase{"Utf8CrLf", Utf8(u"こんにちは\r\n"), "UTF-8", "CRLF"},
        DetectCase{"Utf8Cr", Utf8(u"é\r"), "UTF-8", "CR"},
        DetectCase{"Utf8FourByte", Utf8(u"😀 smile\n"), "UTF-8", "LF"},
        DetectCase{"Utf8Bom", QByteArray("\xEF\xBB\xBF") + "abc\n", "UTF-8 (BOM)", "LF"},
        DetectCase{"Utf8BomOnly", QByteArray("\xEF\xBB\xBF"), "UTF-8 (BOM)", "none"},
        // The mark decides even when what follows is not UTF-8.
        DetectCase{"Utf8BomThenSjis", QByteArray("\xEF\xBB\xBF") + Sjis(u"日本\r\n"), "UTF-8 (BOM)",
                   "CRLF"},
        // A sequence cut by the end of the sample does not count against it.
        DetectCase{"Utf8CutAtEnd", Utf8(u"あい\n") + B({0xE3, 0x81}), "UTF-8", "LF"},
        DetectCase{"Utf8OverlongIsNot", B({'a', 0xC0, 0xAF, '\n'}), "Shift_JIS", "LF"},
        DetectCase{"Utf8SurrogateIsNot", B({0xED, 0xA0, 0x80, '\n'}), "Shift_JIS", "LF"},
        DetectCase{"Utf8AboveMaxIsNot", B({0xF4, 0x90, 0x80, 0x80, '\n'}), "Shift_JIS", "LF"},
        DetectCase{"Utf8LoneContinuationIsNot", Utf8(u"あ") + B({0x80, '\n'}), "Shift_JIS", "LF"},
        DetectCase{"Latin1IsNotUtf8", B({'c', 'a', 'f', 0xE9, '\n'}), "Shift_JIS", "LF"},
        DetectCase{"Utf16", B({0xFF, 0xFE, 'a', 0, '\r', 0, '\n', 0}), "UTF-16LE", "CRLF"},
        DetectCase{"Utf16NoLineEnd", B({0xFF, 0xFE, 'a', 0}), "UTF-16LE", "none"},
        DetectCase{"Utf16BomOnly", B({0xFF, 0xFE}), "UTF-16LE", "none"},
        DetectCase{"Iso2022Jp", kJisNihongo + "\r\n", "ISO-2022-JP", "CRLF"},
        DetectCase{"Iso2022JpLf", "abc\n" + kJisNihongo + "\n", "ISO-2022-JP", "LF"},
        DetectCase{"Iso2022JpKatakana", QByteArray("\x1B(I\x31\x32\x1B(B\n"), "ISO-2022-JP", "LF"},
        // Near misses: an escape that is not ISO-2022-JP's, and the terminal's "ESC ( B"
        // in a file with 8-bit text.
        DetectCase{"AsciiAnsiEscape", QByteArray("\x1B[31mred\x1B[0m\n"), "Shift_JIS", "LF"},
        DetectCase{"Utf8TerminalLog", Utf8(u"\x1B[1mログ\x1B(B\x1B[m\n"), "UTF-8", "LF"},
        DetectCase{"EscapeCutAtEnd", QByteArray("abc\n\x1B$"), "Shift_JIS", "LF"},
        DetectCase{"EucJp", kEucHello + "\n", "EUC-JP", "LF"},
        DetectCase{"EucJpKanji", B({0xC6, 0xFC, 0xCB, 0xDC, 0xB8, 0xEC, 0xA4, 0xCE, 0x0D, 0x0A}),
                   "EUC-JP", "CRLF"},
        // Valid EUC-JP (8E kana, 8F triple) that Shift_JIS cannot read (8E A4 pairs,
        // but 8F is no Shift_JIS lead that takes A1).
        DetectCase{"EucJpNotSjis", B({0xA4, 0xA2, 0x8E, 0xB1, 0x8F, 0xB0, 0xA1, '\n'}), "EUC-JP",
                   "LF"},
        // Near miss: EUC-JP kana that is also valid Shift_JIS (read as half-width katakana)
        // reads clearly better as EUC-JP.
        DetectCase{"EucJpAlsoSjis", kEucHello + kEucHello + "\r\n", "EUC-JP", "CRLF"},
        // Near miss: half-width katakana in even runs, valid as both; Shift_JIS reads better.
        DetectCase{"SjisKanaAlsoEuc", B({0xB1, 0xB2, 0xB3, 0xB4, 0x0D, 0x0A}), "Shift_JIS", "CRLF"},
        DetectCase{"Binary", B({0x00, 0x01, 0xFF, 0x80, 0x0A, 0x00}), "Shift_JIS", "LF"}));

// Detection reads the first 64 KiB and nothing after it.
TEST(TextFormDetection, LooksOnlyAtTheSample)
{
    // The filler is exactly one sample long, with a single LF at offset 100, so anything appended
    // lies past the sample's end.
    QByteArray ascii(int(kFormSampleSize), 'a');
    ascii[100] = '\n';
    EXPECT_EQ(LineEndName(DetectTextForm(ascii + "\r\n")).toStdString(), "LF");
    // The CR LF and the UTF-8 character sit beyond the sample, so the verdicts are LF and
    // Shift_JIS.
    EXPECT_EQ(EncodingName(DetectTextForm(ascii + Utf8(u"あ"))).toStdString(), "Shift_JIS");
    // A sequence cut by the sample's end.
    QByteArray cut = Utf8(u"あ") + QByteArray(int(kFormSampleSize) - 4, 'b') + Utf8(u"い");
    // There are 3 bytes of あ plus kFormSampleSize−4 bytes of 'b', which is one byte short of the
    // sample. Only the lead byte of い falls inside it, and that cut sequence does not count
    // against UTF-8.
    EXPECT_EQ(EncodingName(DetectTextForm(cut)).toStdString(), "UTF-8");

    QBuffer file;
    file.setData(ascii + Utf8(u"あ"));
    file.open(QIODevice::ReadOnly);
    // If detection sampled from offset 5, the sample would reach the UTF-8 bytes at the end and
    // give UTF-8. The Shift_JIS verdict shows it samples from the device's start.
    file.seek(5);
    EXPECT_EQ(EncodingName(ReadTextForm(file, true)).toStdString(), "Shift_JIS");
    // The device position is put back after sampling, so a caller's own reads continue where they
    // were.
    EXPECT_EQ(file.pos(), 5);
    QBuffer utf8;
    utf8.setData(Utf8(u"あ\n"));
    utf8.open(QIODevice::ReadOnly);
    EXPECT_TRUE(ReadTextForm(utf8, true).IsUtf8());
    // With detection off, the same UTF-8 bytes give the literal form.
    EXPECT_TRUE(ReadTextForm(utf8, false).IsLiteral());
}

// A named file: its form, or why it cannot be read; a FIFO is never opened (it would wait).
TEST(TextFormDetection, NamedFile)
{
    // The directory and the files created in it are removed when it goes out of scope.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString utf8 = dir.filePath(QStringLiteral("u.txt"));
    QFile f(utf8);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(Utf8(u"あ\n"));
    f.close();
    // The path overload follows the same rules as the device overload above.
    EXPECT_TRUE(ReadTextForm(utf8, true).IsUtf8());
    EXPECT_EQ(LineEndName(ReadTextForm(utf8, true)).toStdString(), "LF");
    EXPECT_TRUE(ReadTextForm(utf8, false).IsLiteral());

    // Returns the RuntimeError number, or 0 when nothing is thrown, so a path that opens without
    // error also fails the expectation.
    const auto error = [](const QString& path) {
        try {
            ReadTextForm(path, true);
        } catch (const RuntimeError& e) {
            return e.Number();
        }
        return 0;
    };
    EXPECT_EQ(error(dir.filePath(QStringLiteral("missing.txt"))), Err::FileNotFound);
    // A directory gets the access error, not the not-found one.
    EXPECT_EQ(error(dir.path()), Err::PathFileAccess);
#ifdef Q_OS_UNIX
    const QString fifo = dir.filePath(QStringLiteral("fifo"));
    // Creates a named pipe with owner read and write. Opening it for reading with no writer would
    // block, so the test would hang instead of failing.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_EQ(error(fifo), Err::PathFileAccess);
#endif
}

TEST(TextFormSetting, BlankMeansOnAndOnlyOffChangesTheBytes)
{
    ViewerSettings s;
    s.Reserved142 = QStringLiteral("  ");
    // Blank text counts as detection on.
    EXPECT_TRUE(DetectsTextForm(s));
    SetDetectsTextForm(s, false);
    EXPECT_FALSE(DetectsTextForm(s));
    // Turning detection off changes only the first character to '0' and keeps the rest of the
    // field.
    EXPECT_EQ(s.Reserved142, QStringLiteral("0 "));
    SetDetectsTextForm(s, true);
    // Turning it back on restores the blank field byte for byte.
    EXPECT_EQ(s.Reserved142, QStringLiteral("  "));
    s.Reserved142 = QStringLiteral("x");  // damaged: the default
    EXPECT_TRUE(DetectsTextForm(s));
}

// --- text ---

struct DecodeCase {
    // Case name, shown by PrintTo.
    const char* name;
    TextEncoding encoding;
    QByteArray bytes;
    // The expected decoded text as a UTF-16 literal.
    const char16_t* text;
};

void PrintTo(const DecodeCase& c, std::ostream* os)
{
    *os << c.name;
}

class Decoding : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(Decoding, BytesToText)
{
    const DecodeCase& c = GetParam();
    // Only the encoding is set; the line end keeps its default.
    TextForm form;
    form.encoding = c.encoding;
    EXPECT_EQ(DecodeText(form, c.bytes), QString::fromUtf16(c.text));
}

// A bad byte never takes a following ASCII byte with it. In Utf8CutSequence and EucJpBadBytes, the
// 'a' after a broken lead comes through unchanged. Iso2022Jp8Bit shows that a byte with the high
// bit set is invalid in ISO-2022-JP.
INSTANTIATE_TEST_SUITE_P(
    Encodings, Decoding,
    ::testing::Values(
        DecodeCase{"Utf8", TextEncoding::Utf8, Utf8(u"日本語 abc\n"), u"日本語 abc\n"},
        DecodeCase{"Utf8Astral", TextEncoding::Utf8, Utf8(u"😀"), u"😀"},
        // One U+FFFD per bad byte.
        DecodeCase{"Utf8CutSequence", TextEncoding::Utf8, B({0xE3, 0x81, 'a'}), u"\uFFFD\uFFFDa"},
        DecodeCase{"Utf8Overlong", TextEncoding::Utf8, B({0xC0, 0xAF}), u"\uFFFD\uFFFD"},
        DecodeCase{"Utf8Surrogate", TextEncoding::Utf8, B({0xED, 0xA0, 0x80}),
                   u"\uFFFD\uFFFD\uFFFD"},
        DecodeCase{"Utf8SjisBytes", TextEncoding::Utf8, Sjis(u"日"), u"\uFFFD\uFFFD"},
        DecodeCase{"EucJp", TextEncoding::EucJp, kEucHello + "\r\n", u"こんにちは\r\n"},
        DecodeCase{"EucJpKana", TextEncoding::EucJp, B({0x8E, 0xB1, 'x'}), u"ｱx"},
        DecodeCase{"EucJpBadBytes", TextEncoding::EucJp, B({0xA4, 'a', 0x80}), u"\uFFFDa\uFFFD"},
        DecodeCase{"Iso2022Jp", TextEncoding::Iso2022Jp, kJisNihongo + "\n", u"日本語\n"},
        DecodeCase{"Iso2022JpKatakana", TextEncoding::Iso2022Jp, QByteArray("\x1B(I\x31\x1B(Bx"),
                   u"ｱx"},
        DecodeCase{"Iso2022Jp8Bit", TextEncoding::Iso2022Jp, B({'a', 0xA4}), u"a\uFFFD"},
        DecodeCase{"ShiftJis", TextEncoding::ShiftJis, Sjis(u"日本"), u"日本"}));

// Every three bytes with a lead E0–EF: one character when they are its shortest form and
// no surrogate, else one U+FFFD per byte that starts no character.
TEST(TextFormText, EveryThreeByteUtf8Sequence)
{
    TextForm form;
    form.encoding = TextEncoding::Utf8;
    // That is 16 leads × 64 second bytes × 5 third bytes = 5,120 sequences. The values 0x7F and
    // 0xC0 sit just outside the continuation range, and 0x80 and 0xBF are its bounds.
    for (int b = 0xE0; b <= 0xEF; ++b)
        for (int c1 = 0x80; c1 <= 0xBF; ++c1)
            for (int c2 : {0x7F, 0x80, 0xA5, 0xBF, 0xC0}) {
                const QByteArray bytes = B({b, c1, c2});
                // The code point, assembled as if the bytes were valid. For example, E3 81 82
                // gives 0x3000 | 0x40 | 0x02 = U+3042.
                const char32_t u =
                    char32_t(b & 0x0F) << 12 | char32_t(c1 & 0x3F) << 6 | (c2 & 0x3F);
                // The second byte is always a continuation here. Validity needs the third byte in
                // range, u at least 0x800 (which rules out E0 80..9F as overlong), and no
                // surrogate (which rules out ED A0..BF).
                const bool valid =
                    c2 >= 0x80 && c2 <= 0xBF && u >= 0x800 && (u < 0xD800 || u > 0xDFFF);
                QString expected;
                if (valid)
                    expected = QString(QChar(char16_t(u)));
                else if (c2 < 0x80)
                    expected = QStringLiteral(u"\uFFFD\uFFFD") + QChar(char16_t(c2));
                else
                    expected = QString(3, QChar(0xFFFD));
                // ASSERT stops at the first mismatch, and the message gives the three bytes in
                // decimal.
                ASSERT_EQ(DecodeText(form, bytes), expected) << b << " " << c1 << " " << c2;
            }
}

TEST(TextFormText, EncodeGivesTheBytesBack)
{
    // Mixes kanji, kana, half-width katakana, ASCII and CR LF, so each encoding must carry every
    // kind of character back unchanged.
    const QString text = QStringLiteral(u"日本語のテキスト ｱｲｳ abc\r\n");
    for (TextEncoding e : {TextEncoding::ShiftJis, TextEncoding::Utf8, TextEncoding::Utf16Le,
                           TextEncoding::EucJp, TextEncoding::Iso2022Jp}) {
        TextForm form;
        form.encoding = e;
        EXPECT_EQ(DecodeText(form, EncodeText(form, text)), text) << int(e);
    }
    // Brace initialization sets the encoding, the first member.
    TextForm euc{TextEncoding::EucJp};
    EXPECT_EQ(EncodeText(euc, u"こんにちは"), kEucHello);
    TextForm jis{TextEncoding::Iso2022Jp};
    EXPECT_EQ(EncodeText(jis, u"日本語"), kJisNihongo);
    // A character ISO-2022-JP cannot hold is written as '?', so the round trip holds only for text
    // the encoding can carry.
    EXPECT_EQ(EncodeText(jis, u"é"), QByteArray("?"));
}

// A piece of an ISO-2022-JP line cut after the shift is read in the state before it.
TEST(TextFormText, Iso2022StateCarriesOverACut)
{
    const QByteArray line = kJisNihongo;
    // The first five bytes are the three-byte shift escape and the first two-byte character. The
    // test expects state 1 after them.
    const uint8_t state = Iso2022StateAfter(line.first(5));
    EXPECT_EQ(state, 1);
    TextForm jis{TextEncoding::Iso2022Jp};
    // The slice starts with no escape of its own. Decoded from the carried state, it reads as
    // two-byte characters, and the closing escape adds no text.
    EXPECT_EQ(DecodeText(jis, line.sliced(5), state), QStringLiteral(u"本語"));
}

// --- line ends and chunk cuts ---

struct ChunkCase {
    const char* name;
    TextEncoding encoding;
    // The line end to search for; this sets which bytes count as a terminator.
    LineEnd lineEnd;
    QByteArray chunk;
    // The expected length, compared after one byte is taken off when splitBack is set.
    int64_t length;  // where the next line starts
    // The expected number of terminator bytes: 1 for LF or CR, 2 for CR LF, 0 when the chunk ends
    // without one.
    int terminator;
};

void PrintTo(const ChunkCase& c, std::ostream* os)
{
    *os << c.name;
}

class Chunks : public ::testing::TestWithParam<ChunkCase> {};

QByteArray Full(const QByteArray& tail, char fill = 'a')
{
    // Pads to exactly kFormChunkSize bytes with the tail at the end. The 4096 expectations in the
    // cases below follow from that size.
    return QByteArray(int(kFormChunkSize) - tail.size(), fill) + tail;
}

TEST_P(Chunks, LineEndOrCut)
{
    const ChunkCase& c = GetParam();
    TextForm form{c.encoding, c.lineEnd};
    // The ISO-2022-JP state is passed by pointer and starts from 0 in each case.
    uint8_t iso = 0;
    const ChunkEnd end =
        ChunkLineEnd(form, reinterpret_cast<const uint8_t*>(c.chunk.data()), c.chunk.size(), &iso);
    EXPECT_EQ(end.length - (end.splitBack ? 1 : 0), c.length);
    EXPECT_EQ(end.terminator, c.terminator);
}

// A sequence the chunk end cuts moves to the next chunk. In Utf8CutTwoOfThree, E3 81 at the end
// leaves 4094, and Utf8CrAtEnd holds back a final CR that might pair with an LF. Continuation
// bytes with no lead (Utf8BadTailStays) are no cut sequence, so nothing moves. Under LF, a CR is
// data (LfIgnoresCr).
INSTANTIATE_TEST_SUITE_P(
    Forms, Chunks,
    ::testing::Values(
        ChunkCase{"Lf", TextEncoding::ShiftJis, LineEnd::Lf, "ab\ncd\n", 3, 1},
        ChunkCase{"LfIgnoresCr", TextEncoding::Utf8, LineEnd::Lf, "a\rb\n", 4, 1},
        ChunkCase{"Cr", TextEncoding::ShiftJis, LineEnd::Cr, "ab\rcd", 3, 1},
        ChunkCase{"CrLfUtf8", TextEncoding::Utf8, LineEnd::CrLf, "a\nb\r\nc", 5, 2},
        ChunkCase{"LfLastLine", TextEncoding::Utf8, LineEnd::Lf, "abc", 3, 0},
        ChunkCase{"LfAtChunkEnd", TextEncoding::Utf8, LineEnd::Lf, Full("\n"), 4096, 1},
        ChunkCase{"SjisLfLeadAtEnd", TextEncoding::ShiftJis, LineEnd::Lf, Full(B({0x93})), 4095, 0},
        ChunkCase{"Utf8WholeAtEnd", TextEncoding::Utf8, LineEnd::Lf, Full(Utf8(u"あ")), 4096, 0},
        ChunkCase{"Utf8CutTwoOfThree", TextEncoding::Utf8, LineEnd::Lf, Full(B({0xE3, 0x81})), 4094,
                  0},
        ChunkCase{"Utf8CutOneOfFour", TextEncoding::Utf8, LineEnd::Lf, Full(B({0xF0})), 4095, 0},
        ChunkCase{"Utf8CutThreeOfFour", TextEncoding::Utf8, LineEnd::Cr,
                  Full(B({0xF0, 0x9F, 0x98})), 4093, 0},
        ChunkCase{"Utf8BadTailStays", TextEncoding::Utf8, LineEnd::Lf, Full(B({0x80, 0x80, 0x80})),
                  4096, 0},
        ChunkCase{"Utf8CrLfCut", TextEncoding::Utf8, LineEnd::CrLf, Full(B({0xE3})), 4095, 0},
        ChunkCase{"Utf8CrAtEnd", TextEncoding::Utf8, LineEnd::CrLf, Full("\r"), 4095, 0},
        ChunkCase{"EucPairCut", TextEncoding::EucJp, LineEnd::Lf, Full(B({0xA4})), 4095, 0},
        ChunkCase{"EucPairWhole", TextEncoding::EucJp, LineEnd::Lf,
                  QByteArray(1, 'x') + QByteArray(4095, char(0xA4)), 4095, 0},
        ChunkCase{"EucTripleCut", TextEncoding::EucJp, LineEnd::Lf, Full(B({0x8F, 0xB0})), 4094, 0},
        ChunkCase{"JisEscapeCut", TextEncoding::Iso2022Jp, LineEnd::Lf, Full("\x1B$"), 4094, 0},
        ChunkCase{"JisPairCut", TextEncoding::Iso2022Jp, LineEnd::Lf,
                  QByteArray("\x1B$B") + QByteArray(4093, 0x30), 4095, 0},
        ChunkCase{"JisAsciiWhole", TextEncoding::Iso2022Jp, LineEnd::Lf, Full("x"), 4096, 0}));

// Literal forms keep the index's old rules exactly: the form's answer is the old one's.
TEST(TextFormChunks, LiteralFormsAreTheOldRules)
{
    // The samples cover CR LF, mixed ends, a Shift_JIS lead byte (one or two of them) at the
    // chunk's end, a CR at the end, and a UTF-16 CR NUL LF NUL.
    const QByteArray samples[] = {"ab\r\ncd",      "ab\ncd\rx",
                                  Full(B({0x93})), Full(B({0x93, 0x93})),
                                  Full("\r"),      QByteArray("a\r\0\n\0", 5)};
    for (const QByteArray& s : samples) {
        const auto* p = reinterpret_cast<const uint8_t*>(s.data());
        for (bool utf16 : {false, true}) {
            TextForm form;
            form.encoding = utf16 ? TextEncoding::Utf16Le : TextEncoding::ShiftJis;
            // The form overload, called without an ISO-2022-JP state pointer.
            const ChunkEnd a = ChunkLineEnd(form, p, s.size());
            // The overload taking a UTF-16 flag must agree on all three fields for each sample and
            // each encoding.
            const ChunkEnd b = ChunkLineEnd(p, s.size(), utf16);
            EXPECT_EQ(a.length, b.length);
            EXPECT_EQ(a.terminator, b.terminator);
            EXPECT_EQ(a.splitBack, b.splitBack);
        }
    }
}

TEST(TextFormChunks, FindLineEnd)
{
    // Returns the byte offset where the terminator starts, or −1 when none is found.
    const auto find = [](LineEnd e, bool utf16, QByteArrayView s) {
        TextForm form;
        form.lineEnd = e;
        if (utf16)
            form.encoding = TextEncoding::Utf16Le;
        return FindLineEnd(form, reinterpret_cast<const uint8_t*>(s.data()), s.size());
    };
    // The lone CR at offset 1 is skipped; the CR LF starts at 3.
    EXPECT_EQ(find(LineEnd::CrLf, false, "a\rb\r\n"), 3);
    // A trailing CR without its LF is not a line end.
    EXPECT_EQ(find(LineEnd::CrLf, false, "ab\r"), -1);
    EXPECT_EQ(find(LineEnd::Lf, false, "a\r\nb"), 2);
    // Under CR, the LF after the CR is not part of the terminator, so the result is the CR's
    // offset.
    EXPECT_EQ(find(LineEnd::Cr, false, "ab\r\n"), 2);
    EXPECT_EQ(find(LineEnd::Lf, false, "ab"), -1);
    // The CR NUL LF NUL units here start at offset 1, an odd offset, so no UTF-16 line end is
    // found.
    EXPECT_EQ(find(LineEnd::CrLf, true, QByteArrayView("\r\r\0\n\0", 5)), -1);  // odd offset
    // The CR unit starts at the even offset 2.
    EXPECT_EQ(find(LineEnd::CrLf, true, QByteArrayView("a\0\r\0\n\0", 6)), 2);
}

}  // namespace
