// The command-line layer of kolbran-tool: what a declaration takes from the arguments, in the
// forms users write them.
#include "core/ToolArguments.h"

#include <gtest/gtest.h>

using namespace kolbran;

namespace {

// Three positionals, the last of them NAME marked Any, and three options (header with a value N,
// rule with a value KEY=COUNT and a true flag, case with none), joined by + to OutputOptions().
// The cases below read "o" from OutputOptions. They expect every --rule to be kept, while a
// repeated --header keeps only its last value.
const ToolSyntax kSyntax{
    {{"TEXT", ""}, {"FILE", ""}, {"NAME", "", ToolArgument::Any}},
    ToolOptions{{{"header"}, "N", ""}, {{"rule"}, "KEY=COUNT", "", true}, {{"case"}, {}, ""}} +
        OutputOptions()};

// What one parse yields, held as plain lists and strings so that each case compares with
// EXPECT_EQ.
struct Taken {
    QStringList positionals;
    QStringList order;
    QString header;
    QStringList rules;
    QString output;
};

// Parses args against kSyntax. An option that was not given must read as an empty QString, which
// is why the cases write {} for it.
Taken Take(const QStringList& args)
{
    const ToolArguments a(kSyntax, args);
    return {a.Positionals(), a.Order(), a.Value("header"), a.Values("rule"), a.Value("o")};
}

TEST(ToolArguments, TakesTheFormsUsersWrite)
{
    const struct {
        const char* what;
        QStringList args;
        QStringList positionals;
        QString header;
        QStringList rules;
        QString output;
    } cases[] = {
        {"options among the arguments",
         {"--case", "t", "-o", "out", "f", "n1"},
         {"t", "f", "n1"},
         {},
         {},
         "out"},
        {"a negative number as a value", {"t", "f", "--header", "-3"}, {"t", "f"}, "-3", {}, {}},
        {"a value that looks like an option",
         {"t", "f", "--header", "--case"},
         {"t", "f"},
         "--case",
         {},
         {}},
        {"the = form", {"t", "f", "--header=-7", "--rule=a=b=2"}, {"t", "f"}, "-7", {"a=b=2"}, {}},
        {"the last of a repeated value; every repeated rule",
         {"t", "f", "--header", "1", "--header", "2", "--rule", "x=1", "--rule", "y=2"},
         {"t", "f"},
         "2",
         {"x=1", "y=2"},
         {}},
        {"-- ends the options", {"--", "-x", "--case", "-o"}, {"-x", "--case", "-o"}, {}, {}, {}},
        {"a lone dash is an argument", {"-", "f"}, {"-", "f"}, {}, {}, {}},
        {"an empty argument is one", {"", "f"}, {"", "f"}, {}, {}, {}},
        {"a short option's value attached", {"t", "f", "-oout"}, {"t", "f"}, {}, {}, "out"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Taken t = Take(c.args);
        EXPECT_EQ(t.positionals, c.positionals);
        EXPECT_EQ(t.header, c.header);
        EXPECT_EQ(t.rules, c.rules);
        EXPECT_EQ(t.output, c.output);
    }
    // Order lists option names once per occurrence, in the order given; the positionals t and f
    // between them leave no entry.
    EXPECT_EQ(Take({"--rule", "a=1", "--case", "t", "--rule", "b=1", "f"}).order,
              (QStringList{"rule", "case", "rule"}));
}

TEST(ToolArguments, HelpWinsOverAnError)
{
    // An unknown option before -h still ends in a help request rather than an error.
    EXPECT_TRUE(ToolArguments(kSyntax, {"--bogus", "-h"}).HelpRequested());
    EXPECT_TRUE(ToolArguments(kSyntax, {"--help"}).HelpRequested());
    // After -- it is an argument like any other.
    EXPECT_FALSE(ToolArguments(kSyntax, {"--", "--help", "f"}).HelpRequested());
}

TEST(ToolArguments, NumbersAreWholeAndInRange)
{
    // Puts the value after --header and reads it as a whole number in -7..7, with 0 as the
    // default.
    const auto number = [](const QString& value) {
        const ToolArguments a(kSyntax, {"t", "f", "--header", value});
        return a.Number("header", -7, 7, 0);
    };
    EXPECT_EQ(number("-7"), -7);
    EXPECT_EQ(number("+7"), 7);
    // Each must throw ToolUsageError rather than be clamped or trimmed: one past each bound, a
    // decimal, a space on either side, hex, empty, and a value beyond 64-bit range.
    for (const char* bad : {"8", "-8", "1.0", " 1", "1 ", "0x1", "", "99999999999999999999"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(number(bad), ToolUsageError);
    }
    const ToolArguments none(kSyntax, {"t", "f"});
    EXPECT_EQ(none.Number("header", 1, 2, 42), 42);  // not given: the default, unchecked
}

}  // namespace
