// kolbran-tool's usage errors and help: one wording whichever subcommand gives them, exit 2,
// and each subcommand's --help written from its declaration.
#include "common/ToolTestFixture.h"
#include "generators/ToolCommands.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace kolbran;

namespace {

// Fills the registry with six groups of subcommands; the help test below walks every command
// registered here, so a group added here is also checked for its help.
void RegisterSome(ToolRegistry& registry)
{
    RegisterViewerToolCommands(registry);
    RegisterTransformToolCommands(registry);
    RegisterBinaryToolCommands(registry);
    RegisterEditorToolCommands(registry);
    RegisterGeneratorsToolCommands(registry);
    RegisterMultiConvertToolCommands(registry);
}

// Gives each test its own folder (files made with Write, found with Path) and a registry filled by
// RegisterSome.
class ToolUsageTest : public test::ToolFolderTest {
protected:
    ToolUsageTest() : ToolFolderTest(RegisterSome, QStringLiteral("kolbran_toolusage")) {}

    // Runs one subcommand with standard output and standard error both captured, keeps their text
    // in out and err, and returns the exit status Run gives. Each capture is started and then
    // collected once, so the calls may follow one another in a loop.
    int Capture(const QString& name, const QStringList& args)
    {
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const int status = Run(name, args);
        out = QString::fromStdString(testing::internal::GetCapturedStdout());
        err = QString::fromStdString(testing::internal::GetCapturedStderr());
        return status;
    }

    // The text of the latest Capture only; each call overwrites both.
    QString out;
    QString err;
};

// Every case must exit with 2, write nothing to standard output, and write exactly two lines to
// standard error: "kolbran-tool NAME: PROBLEM", then the subcommand's usage line.
TEST_F(ToolUsageTest, OneWordingForEachKindOfError)
{
    Write("a.txt", "1\r\n2\r\n3\r\n");
    const QString file = Path("a.txt");
    // An empty value for -o is taken as a missing one, the same as -o given last with no value
    // after it.
    const struct {
        const char* name;
        QStringList args;
        QString problem;
    } cases[] = {
        {"dump", {file, "--bogus"}, "unknown option '--bogus'"},
        {"calendar", {"-x", "2024", "5"}, "unknown option '-x'"},
        {"view", {file, "--lines"}, "option '--lines' needs a value"},
        {"dump", {file, "-o"}, "option '-o' needs a value"},
        {"dump", {file, "-o", ""}, "option '-o' needs a value"},
        {"view", {file, "--numbers=1"}, "option '--numbers' takes no value"},
        {"view",
         {file, "--lines", "70"},
         "invalid value '70' for --lines: expected a whole number from 22 to 56"},
        {"view",
         {file, "--top", "x"},
         "invalid value 'x' for --top: expected a whole number from 1"},
        {"dump",
         {file, "--chars", "latin"},
         "invalid value 'latin' for --chars: expected sjis, utf16, ebcdik or utf8"},
        {"right-trim",
         {file, "--code", "4"},
         "invalid value '4' for --code: expected 0, 1, 2, 3 or 9"},
        {"delete-lines",
         {file, "--rule", "k=21"},
         "invalid value 'k=21' for --rule: expected KEY=COUNT with a COUNT from 1 to 20"},
        {"line-copy",
         {file, "3", "2"},
         "invalid value '2' for TO: expected a whole number from 3"},
        {"splice",
         {file, "1", "9", "--delete"},
         "invalid value '9' for LAST: expected a whole number from 0 to 3"},
        {"multi-convert",
         {"12", dir.path()},
         "invalid value '12' for KIND: expected a whole number from 0 to 11"},
        {"calendar", {"2024"}, "missing argument MONTH"},
        {"replace", {"a", "b"}, "missing argument FILE"},
        {"index", {file, "b.txt"}, "unexpected argument 'b.txt'"},
        {"calendar", {"2024", "5", "6"}, "unexpected argument '6'"},
    };
    for (const auto& c : cases) {
        // The trace names the subcommand and its arguments, so a failing case can be told from the
        // others.
        SCOPED_TRACE(c.name + (QStringLiteral(" ") + c.args.join(u' ')).toStdString());
        EXPECT_EQ(Capture(c.name, c.args), 2);
        // The usage line is built from the registered syntax, so these expectations follow the
        // declaration rather than a copied text.
        const QString usage = QStringLiteral("usage: kolbran-tool ") +
                              ToolUsageLine(c.name, registry.Find(c.name)->syntax);
        EXPECT_EQ(err.toStdString(), (QStringLiteral("kolbran-tool ") + c.name +
                                      QStringLiteral(": ") + c.problem + u'\n' + usage + u'\n')
                                         .toStdString());
        EXPECT_EQ(out.toStdString(), "");
    }
    // None of the refused runs may touch the input file.
    EXPECT_EQ(Read("a.txt"), "1\r\n2\r\n3\r\n");
}

TEST_F(ToolUsageTest, HelpIsWrittenFromTheDeclaration)
{
    // --help wins even after an unknown option: status 0, nothing on standard error, help on
    // standard output.
    EXPECT_EQ(Capture("dump", {"--bogus", "--help"}), 0);
    EXPECT_TRUE(err.isEmpty());
    EXPECT_TRUE(
        out.startsWith(QStringLiteral("usage: kolbran-tool dump FILE [--bytes-per-line 16|32] "
                                      "[--page 512|1024] [--chars sjis|utf16|ebcdik|utf8] "
                                      "[-o OUT] [--force]\nwrites the dump file")))
        << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("\nArguments:\n  FILE ")));
    // The regular expression lets the padding between an option and its description be any number
    // of spaces.
    EXPECT_TRUE(out.contains(QRegularExpression(
        QStringLiteral("\n  --bytes-per-line 16\\|32 +bytes on a line \\(default 16\\)\n"))))
        << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("\n  -h, --help ")));
    // Every subcommand has its help; an option left out of it does nothing there.
    for (const ToolCommand& c : registry.Commands()) {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(Capture(c.name, {"-h"}), 0);
        // An option's written name appears in the help exactly when the option is not hidden; e.g.
        // a hidden option must be absent.
        for (const ToolOption& o : c.syntax.options)
            EXPECT_EQ(out.contains(ToolArguments::Written(o.names.first())), !o.hidden)
                << o.names.first().toStdString();
    }
    // A value that reads "--help" is a value.
    EXPECT_EQ(Capture("calendar", {"2024", "5", "--width", "--help"}), 2);
}

}  // namespace
