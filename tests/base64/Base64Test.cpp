/*
 * Tests the Base64 encoder and decoder through in-memory buffers and temporary files. Encoding
 * passes a QBuffer through EncodeBase64Stream and checks the CR LF lines it writes. Decoding
 * writes text to a file and reads it back through DecodeBase64Stream. BusyFlag is set before every
 * stream call, because a progress callback that clears it stops the work, as the cancel test
 * shows. Cases that compare against the coreutils base64 program skip themselves when that program
 * is not found.
 */
#include "base64/Base64.h"
#include "common/ScriptedPrompter.h"
#include "core/AppState.h"
#include "core/CodePage.h"
#include "core/TextForm.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kolbran;

namespace {

// A fixed seed makes each case's bytes repeatable, so a failing size can be rerun exactly;
// bounded(256) yields every byte value from 0 to 255.
QByteArray RandomBytes(qsizetype size, quint32 seed)
{
    QRandomGenerator gen(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char(gen.bounded(256));
    return bytes;
}

// Encodes the whole array with no progress callback. In the cancel test the returned value equals
// the number of 57-byte blocks written, 32 there.
QByteArray Encode(AppState& state, const QByteArray& data, qint64* lastBlock = nullptr)
{
    QBuffer source;
    source.setData(data);
    source.open(QIODevice::ReadOnly);
    QBuffer output;
    output.open(QIODevice::WriteOnly);
    // Set on every call because an earlier callback may have cleared it.
    state.BusyFlag = true;
    const qint64 last = EncodeBase64Stream(state, source, data.size(), output, {});
    if (lastBlock)
        *lastBlock = last;
    return output.data();
}

// Runs both the string decoder and the Latin-1 byte decoder on one line, flags any difference, and
// returns the string form's bytes.
QByteArray DecodeText(QStringView text)
{
    QByteArray out;
    DecodeBase64Line(text, out);
    QByteArray ascii;
    DecodeBase64AsciiLine(text.toLatin1(), ascii);
    EXPECT_EQ(out, ascii) << "the byte and the text forms agree";
    return out;
}

class Base64Test : public ::testing::Test {
protected:
    // QTemporaryDir fills in the XXXXXX and removes the folder when the fixture is destroyed.
    QTemporaryDir dir{QDir::tempPath() + QStringLiteral("/kolbran_base64_XXXXXX")};  // no "." in the folder
    test::ScriptedPrompter prompter;
    // Members are built in declaration order, so prompter already exists when state takes it.
    AppState state{prompter};

    // WriteOnly truncates, so reusing a name replaces the earlier contents.
    QString Write(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    // Goes through a file because DecodeBase64Stream reads from a path; each call rewrites in.b64.
    QByteArray DecodeFile(const QByteArray& text)
    {
        const QString path = Write(QStringLiteral("in.b64"), text);
        QBuffer output;
        output.open(QIODevice::WriteOnly);
        state.BusyFlag = true;
        EXPECT_TRUE(DecodeBase64Stream(state, path, output, {}));
        return output.data();
    }
};

// 57 bytes make 19 groups, which is 76 characters. One extra byte, as in 58, becomes a padded
// 4-character line, and any input shorter than a group still gives 4 characters.
TEST_F(Base64Test, EncodesLinesOf57Bytes)
{
    const QByteArray line76(76, 'x');
    const struct {
        QByteArray input;
        QList<int> lineLengths;
    } cases[] = {
        {"a", {4}},
        {"abc", {4}},
        {RandomBytes(57, 1), {76}},
        {RandomBytes(58, 2), {76, 4}},
        {RandomBytes(114, 3), {76, 76}},
        {RandomBytes(115, 4), {76, 76, 4}},
    };
    for (const auto& c : cases) {
        const QByteArray text = Encode(state, c.input);
        ASSERT_TRUE(text.endsWith("\r\n"));
        // Splitting on LF leaves an empty piece after the final CR LF. Every other piece keeps its
        // CR, so its size minus 1 is the line length.
        QList<QByteArray> lines = text.split('\n');
        ASSERT_TRUE(lines.last().isEmpty());
        lines.removeLast();
        QList<int> lengths;
        for (const QByteArray& l : lines) {
            EXPECT_TRUE(l.endsWith('\r'));
            lengths.append(int(l.size()) - 1);
        }
        EXPECT_EQ(lengths, c.lineLengths) << c.input.size();
    }
    EXPECT_EQ(Encode(state, "abc"), "YWJj\r\n");
    EXPECT_EQ(Encode(state, "a"), "YQ==\r\n");
    EXPECT_EQ(Encode(state, "ab"), "YWI=\r\n");
    // 58 leaves one byte after the full line, so two pad characters follow.
    EXPECT_TRUE(Encode(state, RandomBytes(58, 2)).endsWith("==\r\n"));
}

TEST_F(Base64Test, EncodingEqualsCoreutilsWithCrLf)
{
    const QString base64 = QStandardPaths::findExecutable(QStringLiteral("base64"));
    if (base64.isEmpty())
        GTEST_SKIP() << "coreutils base64 not installed";
    quint32 seed = 10;
    // The seed is pre-incremented, so the sizes get distinct data starting from seed 11. The sizes
    // sit just around group and 57-byte line boundaries, plus large inputs.
    for (qsizetype size : {1, 2, 3, 56, 57, 58, 113, 114, 115, 1000, 4095, 65'536, 1'048'573, 2'100'000}) {
        const QByteArray data = RandomBytes(size, ++seed);
        const QString path = Write(QStringLiteral("r.bin"), data);
        QProcess p;
        p.start(base64, {QStringLiteral("-w"), QStringLiteral("76"), path});
        ASSERT_TRUE(p.waitForFinished(60'000));
        QByteArray expected = p.readAllStandardOutput();
        // coreutils ends lines with LF only, so its output is converted before comparing.
        expected.replace("\n", "\r\n");
        EXPECT_EQ(Encode(state, data), expected) << size;
    }
}

// A trailing group with missing characters counts them as 0. For example, "ZG" gives 25, 6, 0, 0,
// which is bits 011001 000110 000000 000000, so the bytes are 0x64 0x60 0x00. In "YW-j" the '-'
// counts as 0: 24, 22, 0, 35 gives 0x61 0x60 0x23.
TEST_F(Base64Test, DecodesLinesByTheirRules)
{
    const struct {
        const char* line;
        QByteArray bytes;
    } cases[] = {
        {"YWJj\r\n", "abc"},
        {"YWJj ZGVm\r\n", "abc"},           // a space ends the line
        {"YQ==\r\n", "a"},
        {"YWI=\r\n", "ab"},
        {"YQ==YWJj\r\n", "a"},              // padding ends the line after its group
        {" YWJj\r\n", ""},                  // a line starting with a space
        {"YWJjZG\r\n", QByteArray("abc") + char(0x64) + char(0x60) + char(0x00)},
        {"YW-j\r\n", QByteArray("a") + char(0x60) + char(0x23)},  // outside the table: 0
        {"YWJj", "abc"},                    // no line end at the end of the file
        {"YQ", QByteArray("a") + char(0) + char(0)},  // missing characters: 0
        {"\r\n", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DecodeText(QString::fromLatin1(c.line)), c.bytes) << c.line;
    // A double-byte character is one character of a group.
    QByteArray out;
    // The wide character is compared against 'A', so it decodes as the value 0.
    DecodeBase64Line(QStringLiteral(u"あWJj\r\n"), out);
    EXPECT_EQ(out, DecodeText(QStringLiteral("AWJj\r\n")));
}

TEST_F(Base64Test, DecodesFilesLineByLine)
{
    // Each line decodes on its own: padding in the first line does not stop the second, and a line
    // starting with a space yields nothing while the next line still decodes.
    EXPECT_EQ(DecodeFile("YQ==\r\nYWJj\r\n"), "aabc");
    EXPECT_EQ(DecodeFile(" YWJj\r\nZGVm\r\n"), "def");
    const QByteArray data = RandomBytes(100'000, 5);
    // A full round trip across many 76-character lines.
    EXPECT_EQ(DecodeFile(Encode(state, data)), data);
    // Shift_JIS text: a double-byte character takes one place in its group.
    EXPECT_EQ(DecodeFile(ToSjis(QStringLiteral(u"YWJj\r\nあWJj\r\n"))), QByteArray("abc") + DecodeText(u"AWJj"));
    // UTF-16: the byte-order mark is not part of the first line.
    EXPECT_EQ(DecodeFile(QByteArray("\xFF\xFE", 2) + ToUtf16Le(u"YWJj\r\nZGVm\r\n")), "abcdef");
}

TEST_F(Base64Test, LfAndCrLinesDecodeToTheBytesExactly)
{
    // base64 -w76 and Unix mail write LF lines; a CR-only copy and a UTF-8 BOM head too.
    const QByteArray data = RandomBytes(151'344, 28);
    const QByteArray crlf = Encode(state, data);
    QByteArray lf = crlf;
    lf.replace("\r\n", "\n");
    QByteArray cr = crlf;
    cr.replace("\r\n", "\r");
    EXPECT_EQ(DecodeFile(lf), data);
    EXPECT_EQ(DecodeFile(cr), data);
    EXPECT_EQ(DecodeFile("\xEF\xBB\xBF" + lf), data);
    EXPECT_EQ(DecodeFile(crlf), data);
    // Literal mode keeps the CR LF reader: the LF file is read in 4,096-byte pieces.
    SetDetectsTextForm(state.settings, false);
    EXPECT_NE(DecodeFile(lf), data);
    EXPECT_EQ(DecodeFile(crlf), data);
}

// Decodes coreutils' LF-wrapped encoding of a real binary and compares it with that file's bytes.
TEST_F(Base64Test, CoreutilsLfOutputOfAProgramDecodesToIt)
{
    const QString base64 = QStandardPaths::findExecutable(QStringLiteral("base64"));
    const QString ls = QStandardPaths::findExecutable(QStringLiteral("ls"));
    if (base64.isEmpty() || ls.isEmpty())
        GTEST_SKIP() << "coreutils not installed";
    QProcess p;
    p.start(base64, {QStringLiteral("-w76"), ls});
    ASSERT_TRUE(p.waitForFinished(60'000));
    QFile program(ls);
    ASSERT_TRUE(program.open(QIODevice::ReadOnly));
    EXPECT_EQ(DecodeFile(p.readAllStandardOutput()), program.readAll());
}

TEST_F(Base64Test, CancelStopsAfterTheCurrentBlockOrLine)
{
    // Clearing BusyFlag at the first progress point stops the encoder after block 32.
    const QByteArray data = RandomBytes(57 * 100, 6);
    QBuffer source;
    source.setData(data);
    source.open(QIODevice::ReadOnly);
    QBuffer output;
    output.open(QIODevice::WriteOnly);
    state.BusyFlag = true;
    QList<qint64> positions;
    const qint64 last = EncodeBase64Stream(state, source, data.size(), output, [&](qint64 pos, qint64 total) {
        positions.append(pos);
        EXPECT_EQ(total, 100);
        state.BusyFlag = false;
    });
    EXPECT_EQ(last, 32);
    // The callback runs once, reporting position 33, and then encoding stops.
    EXPECT_EQ(positions, QList<qint64>{33});
    // Encode sets BusyFlag again, so this reference encoding runs to completion.
    EXPECT_EQ(output.data(), Encode(state, data.left(57 * 32)));

    QByteArray text;
    // Each line is 6 bytes in the file and 3 decoded, so the file is 600 bytes.
    for (int i = 0; i < 100; ++i)
        text += "YWJj\r\n";
    const QString path = Write(QStringLiteral("c.b64"), text);
    QBuffer decoded;
    decoded.open(QIODevice::WriteOnly);
    // Reset because the encoder's callback cleared it.
    state.BusyFlag = true;
    EXPECT_FALSE(DecodeBase64Stream(state, path, decoded, [&](qint64 pos, qint64 size) {
        // The first progress point comes after 32 lines, at byte 192; cancelling there makes the
        // call return false with 96 bytes written.
        EXPECT_EQ(pos, 32 * 6);
        EXPECT_EQ(size, 600);
        state.BusyFlag = false;
    }));
    EXPECT_EQ(decoded.data().size(), 32 * 3);
}

TEST_F(Base64Test, DefaultNames)
{
    // "a.tar.gz" becomes "a.b64", so without the flag the cut starts at the first dot; with the
    // flag true, ".b64" is appended to the full name.
    EXPECT_EQ(DefaultEncodeName(QStringLiteral("/d/a.tar.gz"), false), QStringLiteral("/d/a.b64"));
    EXPECT_EQ(DefaultEncodeName(QStringLiteral("/d/noext"), false), QStringLiteral("/d/noext.b64"));
    EXPECT_EQ(DefaultEncodeName(QStringLiteral("/d/a.tar.gz"), true), QStringLiteral("/d/a.tar.gz.b64"));
    // Decoding replaces ".b64" with ".XXX" and appends ".XXX" when there is no extension.
    EXPECT_EQ(DefaultDecodeName(QStringLiteral("/d/a.b64")), QStringLiteral("/d/a.XXX"));
    EXPECT_EQ(DefaultDecodeName(QStringLiteral("/d/noext")), QStringLiteral("/d/noext.XXX"));
}

}  // namespace
