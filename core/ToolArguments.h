#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <initializer_list>
#include <limits>

namespace kolbran {

// The arguments of a kolbran-tool subcommand, declared once: they are parsed by the
// declaration (QCommandLineParser underneath), and the subcommand's --help and usage line
// are written from it. Every usage error has one wording, whichever subcommand gives it.

// One option. A one-letter name is written -x, a longer one --name; a value goes after a
// blank or "=" (--code 1, --code=1, -o OUT).
struct ToolOption {
    QStringList names = {};
    QString valueName = {};  // empty for a flag; else the value as the help shows it ("N", "16|32")
    QString help = {};
    bool repeated = false;   // given again, every value counts (--rule KEY=COUNT …)
    bool needsText = false;  // an empty value is a missing one
    bool hidden = false;     // accepted but not listed: it does nothing for this subcommand
};
using ToolOptions = QList<ToolOption>;

// One argument that is not an option, in its place among the others.
struct ToolArgument {
    enum Count { One, Optional, Any };
    QString name = {};  // "FILE"
    QString help = {};
    Count count = One;  // Optional: [NAME]; Any: [NAME…], the last argument only
};

struct ToolSyntax {
    QList<ToolArgument> arguments = {};
    ToolOptions options = {};
    // The usage line after the subcommand's name when the options combine in a way the
    // lists do not show ("(--text-file T | --delete)"); made from the lists when empty.
    QString usage = {};
};

// The option accepted as it is but left out of the help.
inline ToolOption Hidden(ToolOption option)
{
    option.hidden = true;
    return option;
}
// No upper bound for ToolArguments::Number.
inline constexpr qint64 kNoMaximum = std::numeric_limits<qint64>::max();

// The options every subcommand that writes a file takes: -o OUT and --force.
const ToolOptions& OutputOptions();
// --force alone, for the subcommands that write where no option names.
const ToolOption& ForceOption();
// --code 0|1|2|3|9, the display code the text is read in; see ToolArguments::DisplayCode.
const ToolOption& DisplayCodeOption();

// A usage error found while taking the arguments; the subcommand ends with exit status 2.
class ToolUsageError {
public:
    explicit ToolUsageError(QString problem) : problem_(std::move(problem)) {}
    const QString& Problem() const { return problem_; }

private:
    QString problem_;
};
inline constexpr int kToolUsageStatus = 2;

// What the command line gave, by the declaration. The readers of values throw
// ToolUsageError with the common wording when a value is not one the option takes.
class ToolArguments {
public:
    // Throws ToolUsageError on an unknown option, a missing value, a value given to a flag,
    // a missing or an extra argument; with -h or --help anywhere it only records that.
    ToolArguments(const ToolSyntax& syntax, const QStringList& args);

    bool HelpRequested() const { return help_; }

    // Options are named by their first name ("o", "force", "bytes-per-line").
    bool IsSet(const QString& option) const;
    // The last value given, or `fallback` when none was.
    QString Value(const QString& option, const QString& fallback = {}) const;
    // Every value given, in order.
    QStringList Values(const QString& option) const;
    // The options given, in order, by their first names (a repeated one each time).
    const QStringList& Order() const { return order_; }

    const QStringList& Positionals() const { return positionals_; }
    // The i-th argument, empty when it was not given (an optional one).
    QString Positional(qsizetype i) const { return positionals_.value(i); }
    // The arguments from the i-th on (the Any argument).
    QStringList PositionalsFrom(qsizetype i) const { return positionals_.mid(i); }

    // A whole number from `min` to `max`, or `fallback` when the option was not given.
    qint64 Number(const QString& option, qint64 min, qint64 max, qint64 fallback) const;
    // One of `allowed`, or `fallback` when the option was not given.
    qint64 NumberOf(const QString& option, std::initializer_list<qint64> allowed,
                    qint64 fallback) const;
    // A number with or without decimals from `min` to `max`, or `fallback`.
    double Decimal(const QString& option, double min, double max, double fallback) const;
    // The index of the value among `words`, or `fallback` when the option was not given.
    int Word(const QString& option, const QStringList& words, int fallback,
             Qt::CaseSensitivity cs = Qt::CaseSensitive) const;
    // The i-th argument as a whole number from `min` to `max`.
    qint64 PositionalNumber(qsizetype i, qint64 min, qint64 max) const;
    // --code: the display code, 0 when not given.
    int DisplayCode() const;

    // The common wording of a value the option or argument (its name as written: "--lines",
    // "FIRST") does not take; `expected` says what it takes.
    [[noreturn]] static void Invalid(const QString& what, const QString& value,
                                     const QString& expected);
    // `option`'s last value is not one it takes.
    [[noreturn]] void InvalidValue(const QString& option, const QString& expected) const;
    // "-o" or "--name".
    static QString Written(const QString& name);

private:
    const ToolOption* Find(const QString& option) const;

    const ToolSyntax& syntax_;
    bool help_ = false;
    QStringList positionals_;
    QStringList order_;
    QHash<QString, QStringList> values_;
};

// "dump FILE [--bytes-per-line 16|32] … [-o OUT] [--force]".
QString ToolUsageLine(const QString& name, const ToolSyntax& syntax);
// The help of `kolbran-tool NAME --help`: the usage line, the summary, the arguments and
// the options with their help.
QString ToolHelpText(const QString& name, const QString& summary, const ToolSyntax& syntax);
// "kolbran-tool NAME: PROBLEM" and the usage line, as standard error shows them.
QString ToolUsageErrorText(const QString& name, const QString& problem, const ToolSyntax& syntax);

}  // namespace kolbran
