// kolbran-tool find: the result list's entries and heading on standard output.
#include "core/AppState.h"
#include "core/CodePage.h"
#include "core/Prompter.h"
#include "core/ToolRegistry.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kolbran;

namespace {

class SearchToolTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    ToolRegistry registry;
    std::string out;

    void SetUp() override { RegisterSearchToolCommands(registry); }
    QString Write(const QByteArray& bytes)
    {
        const QString path = dir.filePath(QStringLiteral("doc.txt"));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return path;
    }
    int Run(const QStringList& args)
    {
        NonInteractivePrompter prompter;
        AppState state(prompter);
        state.SettingsFolder = dir.path();
        ToolContext context{state, prompter, args};
        testing::internal::CaptureStdout();
        const int status = registry.Find(QStringLiteral("find"))->run(context);
        out = testing::internal::GetCapturedStdout();
        return status;
    }
};

TEST_F(SearchToolTest, PrintsEachFoundLineAndTheHeading)
{
    const QString path = Write(ToSjis(QStringLiteral(u"abc abc\r\n日本\r\nxABCx\r\nlast abc")));
    EXPECT_EQ(Run({QStringLiteral("abc"), path}), 0);
    EXPECT_EQ(QString::fromStdString(out),
              QStringLiteral(u"1\tabc abc\n3\txABCx\n4\tlast abc\n「abc」の検索結果は 3行発見しました。\n"));
    EXPECT_EQ(Run({QStringLiteral("ABC"), path, QStringLiteral("--case")}), 0);
    EXPECT_EQ(QString::fromStdString(out), QStringLiteral(u"3\txABCx\n「ABC」の検索結果は 1行発見しました。\n"));
}

TEST_F(SearchToolTest, SearchesTheConvertedText)
{
    // "検索" in EUC-JP.
    const QString path = Write(QByteArray("x\r\n\xB8\xA1\xBA\xF7\r\n"));
    EXPECT_EQ(Run({QStringLiteral(u"検索"), path, QStringLiteral("--code"), QStringLiteral("1")}), 0);
    EXPECT_EQ(QString::fromStdString(out), QStringLiteral(u"2\t検索\n「検索」の検索結果は 1行発見しました。\n"));
}

// The entries of UTF-8 files with LF or CR line ends: each line once, without its line end,
// whether the file is answered in one pass or opened (a line longer than a chunk).
TEST_F(SearchToolTest, LeavesOutTheLineEndsOfEveryForm)
{
    const QByteArray longLine = QByteArray(5000, 'x');
    struct Case {
        const char* name;
        QByteArray bytes;
        const char16_t* expected;
    };
    const Case cases[] = {
        {"UTF-8 LF", QStringLiteral(u"検索 a\nx\n検索 b\n").toUtf8(),
         u"1\t検索 a\n3\t検索 b\n「検索」の検索結果は 2行発見しました。\n"},
        {"UTF-8 CR", QStringLiteral(u"検索 a\rx\r検索 b").toUtf8(),
         u"1\t検索 a\n3\t検索 b\n「検索」の検索結果は 2行発見しました。\n"},
        // A CR LF in the sample makes CR LF the line end: the LF before it is data.
        {"UTF-8 CR LF with a lone LF", QStringLiteral(u"x\n検索\r\n").toUtf8(),
         u"1\tx\n検索\n「検索」の検索結果は 1行発見しました。\n"},
        // Past the sample: an overlong form, an encoded surrogate and a cut sequence.
        {"UTF-8 LF, bytes of no character",
         QStringLiteral(u"検索 a\n").toUtf8() + QByteArray("x\n").repeated(40000) +
             "\xC0\xAF\xE6\xA4\x9C\xE7\xB4\xA2\xED\xA0\x80\n\xE6\xA4\x9C\xE7\xB4\xA2\xE3\x81\n",
         u"1\t検索 a\n40002\t\uFFFD\uFFFD検索\uFFFD\uFFFD\uFFFD\n40003\t検索\uFFFD\uFFFD\n"
         u"「検索」の検索結果は 3行発見しました。\n"},
        {"UTF-8 LF, opened", QStringLiteral(u"検索\n").toUtf8() + longLine + "\n",
         u"1\t検索\n「検索」の検索結果は 1行発見しました。\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = Write(c.bytes);
        EXPECT_EQ(Run({QStringLiteral(u"検索"), path, QStringLiteral("--case")}), 0);
        EXPECT_EQ(QString::fromStdString(out), QString::fromUtf16(c.expected));
    }
}

TEST_F(SearchToolTest, RefusesBadArgumentsAndMissingFiles)
{
    const QString path = Write("a\r\n");
    EXPECT_EQ(Run({QStringLiteral("a")}), 2);
    EXPECT_EQ(Run({QStringLiteral("a"), path, QStringLiteral("--code"), QStringLiteral("4")}), 2);
    EXPECT_EQ(Run({QStringLiteral("a"), path, QStringLiteral("--bogus")}), 2);
    EXPECT_EQ(Run({QStringLiteral("a"), dir.filePath(QStringLiteral("missing.txt"))}), 1);
}

}  // namespace
