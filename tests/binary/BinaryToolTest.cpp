/*
 * Checks the command-line commands bin, ext, dump and restore that RegisterBinaryToolCommands adds
 * to a ToolRegistry. Tool passes its first argument as the command name and the rest as that
 * command's arguments. Results are read from the default output names beside the source: base name
 * plus .B, .K, .DMP or .XXX. The exit codes expected are 0 for success, 1 for a refused run and 2
 * for bad usage.
 */
#include "common/ToolTestFixture.h"
#include "core/CodePage.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

using namespace kolbran;

namespace {

// Each Tool registers the commands once, in its constructor.
struct Tool {
    ToolRegistry registry;
    Tool() { RegisterBinaryToolCommands(registry); }
    int Run(const QStringList& args)
    {
        // args[0] is the command name and must exist; the rest go to the command.
        return test::RunToolCommand(registry, args[0], args.mid(1));
    }
};

QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    // A missing file reads as an empty array, so a comparison fails instead of the helper
    // aborting.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // A fatal assertion in a void helper returns only from the helper, so the calling test goes
    // on.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

}  // namespace

TEST(BinaryTool, WritesAndRestoresUnderDefaultNames)
{
    QTemporaryDir dir;
    Tool tool;
    const QString source = dir.filePath(QStringLiteral("data.bin"));
    QByteArray data = QByteArray(200, 'A') + QByteArray("\x00\x01\x02\xFF", 4);
    WriteFile(source, data);

    EXPECT_EQ(tool.Run({QStringLiteral("bin"), source}), 0);
    // 'A' is 0x41, so the B file starts with its hex digits twice.
    EXPECT_EQ(ReadFile(dir.filePath(QStringLiteral("data.B"))).left(4), QByteArray("4141"));
    EXPECT_EQ(tool.Run({QStringLiteral("ext"), source, QStringLiteral("--width"), QStringLiteral("120")}), 0);
    // These are the exact K bytes for 200 equal bytes followed by four different ones at width
    // 120.
    EXPECT_EQ(ReadFile(dir.filePath(QStringLiteral("data.K"))), QByteArray("41-`41-`41-H000102FF"));
    EXPECT_EQ(tool.Run({QStringLiteral("dump"), source, QStringLiteral("--bytes-per-line"), QStringLiteral("32")}), 0);
    // A dump line starts with the 8-digit offset, a space and the first four-byte group.
    EXPECT_TRUE(ReadFile(dir.filePath(QStringLiteral("data.DMP"))).startsWith("00000000 41414141"));
    // --chars utf8: the UTF-8 column.
    const QString text = dir.filePath(QStringLiteral("text.txt"));
    // Two three-byte UTF-8 characters and a LF, seven bytes in all.
    WriteFile(text, "\xE6\x97\xA5\xE6\x9C\xAC\n");  // 日本
    EXPECT_EQ(tool.Run({QStringLiteral("dump"), text, QStringLiteral("--chars"), QStringLiteral("utf8")}), 0);
    // The hex part is 24 characters, so 22 spaces pad the character column out to column 46. Each
    // wide character is its glyph plus one dot, three places for its three bytes, and the LF is a
    // dot.
    EXPECT_EQ(ReadFile(dir.filePath(QStringLiteral("text.DMP"))),
              "00000000 E697A5E6 9CAC0A" + QByteArray(46 - 24, ' ') + ToSjis(QStringLiteral(u"日.本..")));

    // The restore's default name is data.XXX; a second run asks to overwrite and refuses.
    EXPECT_EQ(tool.Run({QStringLiteral("restore"), dir.filePath(QStringLiteral("data.K")), QStringLiteral("--extended")}), 0);
    EXPECT_EQ(ReadFile(dir.filePath(QStringLiteral("data.XXX"))), data);
    // data.XXX now exists, and without --force the overwrite is refused with exit code 1.
    EXPECT_EQ(tool.Run({QStringLiteral("restore"), dir.filePath(QStringLiteral("data.B"))}), 1);
    EXPECT_EQ(tool.Run({QStringLiteral("restore"), dir.filePath(QStringLiteral("data.B")), QStringLiteral("--force")}), 0);
    EXPECT_EQ(ReadFile(dir.filePath(QStringLiteral("data.XXX"))), data);
}

TEST(BinaryTool, RefusalsAndUsage)
{
    QTemporaryDir dir;
    Tool tool;
    const QString source = dir.filePath(QStringLiteral("x.bin"));
    WriteFile(source, "abc");
    const QString empty = dir.filePath(QStringLiteral("e.bin"));
    WriteFile(empty, {});
    // A missing source and an empty source are both refusals (1), not usage errors.
    EXPECT_EQ(tool.Run({QStringLiteral("bin"), dir.filePath(QStringLiteral("none"))}), 1);
    EXPECT_EQ(tool.Run({QStringLiteral("bin"), empty}), 1);
    // An output path equal to the source is refused even with --force, and the source keeps its
    // bytes.
    EXPECT_EQ(tool.Run({QStringLiteral("bin"), source, QStringLiteral("-o"), source, QStringLiteral("--force")}), 1);
    EXPECT_EQ(ReadFile(source), QByteArray("abc"));
    // Width 105 is a usage error; 100, 120 and 130 are the widths used elsewhere.
    EXPECT_EQ(tool.Run({QStringLiteral("ext"), source, QStringLiteral("--width"), QStringLiteral("105")}), 2);
    EXPECT_EQ(tool.Run({QStringLiteral("dump"), source, QStringLiteral("--chars"), QStringLiteral("latin")}), 2);
    // restore with no file is a usage error.
    EXPECT_EQ(tool.Run({QStringLiteral("restore")}), 2);

    // A K file whose line starts with a marker.
    const QString bad = dir.filePath(QStringLiteral("bad.K"));
    WriteFile(bad, "-441");
    // A K file whose line begins with the marker is refused with exit code 1.
    EXPECT_EQ(tool.Run({QStringLiteral("restore"), bad, QStringLiteral("--extended")}), 1);
}
