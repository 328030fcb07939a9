/*
 * Parses a subcommand's command line by its ToolSyntax declaration through QCommandLineParser, and
 * turns every refusal into a ToolUsageError with one wording. The constructor does all of the
 * parsing up front. It registers the declared options and -h/--help, records the options given in
 * order, stores their values under each option's first name, and checks the count of positional
 * arguments. The typed readers (Number, NumberOf, Decimal, Word, PositionalNumber) later convert
 * the stored strings and throw through Invalid. ToolUsageLine, ToolHelpText and ToolUsageErrorText
 * render the same declaration as text, leaving hidden options out.
 */
#include "core/ToolArguments.h"

#include <QCommandLineParser>

#include <algorithm>
#include <limits>
#include <optional>

namespace kolbran {

namespace {

const QString kHelp = QStringLiteral("help");

// The parser is given the same valueName, so an option without one is a flag there too.
bool TakesValue(const ToolOption& o)
{
    return !o.valueName.isEmpty();
}

// "a, b or c".
QString Alternatives(const QStringList& items)
{
    // None gives an empty string (value(0)) and one gives itself; {"16", "32", "64"} gives "16, 32
    // or 64".
    if (items.size() <= 1)
        return items.value(0);
    return items.mid(0, items.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" or ") +
           items.last();
}

// A whole number as written on a command line: an optional sign and digits, nothing else.
std::optional<qint64> WholeNumber(const QString& text)
{
    // A blank at either end is refused before parsing, and base 10 means "0x10" fails; ok is false
    // for non-digits or a value outside qint64.
    if (text.isEmpty() || text.front().isSpace() || text.back().isSpace())
        return std::nullopt;
    bool ok = false;
    const qint64 value = text.toLongLong(&ok, 10);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

// kNoMaximum as `max` drops the upper bound from the text: a range of 1 to kNoMaximum reads "a
// whole number from 1".
QString WholeRange(qint64 min, qint64 max)
{
    if (max == std::numeric_limits<qint64>::max())
        return QStringLiteral("a whole number from %1").arg(min);
    return QStringLiteral("a whole number from %1 to %2").arg(min).arg(max);
}

// QCommandLineParser says what it refused in its own words; the problem is told again here
// in the common wording.
QString ParseProblem(const QCommandLineParser& parser, const ToolSyntax& syntax,
                     const QStringList& args)
{
    // The parser gives unknown names without dashes, so Written adds "-" or "--" by their length.
    const QStringList unknown = parser.unknownOptionNames();
    if (!unknown.isEmpty())
        return QStringLiteral("unknown option '%1'").arg(ToolArguments::Written(unknown.first()));
    const auto declared = [&syntax](const QString& name) -> const ToolOption* {
        for (const ToolOption& o : syntax.options)
            if (o.names.contains(name))
                return &o;
        return nullptr;
    };
    // A value is taken whatever it looks like, so only the last argument can miss its value.
    qsizetype end = args.indexOf(QStringLiteral("--"));
    // Only arguments before a lone "--" are looked at; every word after it is positional.
    if (end < 0)
        end = args.size();
    if (end > 0) {
        const QString& last = args[end - 1];
        const QString name = last.startsWith(QStringLiteral("--")) ? last.mid(2) : last.mid(1);
        // A last argument such as "-o" or "--code", with no "=", names an option whose value would
        // have followed it.
        if (last.startsWith(u'-') && !last.contains(u'=')) {
            if (const ToolOption* o = declared(name); o && TakesValue(*o))
                return QStringLiteral("option '%1' needs a value").arg(last);
        }
    }
    // A flag given "=" (--force=1) is found by the part before "="; an option that takes a value
    // may be written that way.
    for (qsizetype i = 0; i < end; ++i) {
        const QString& a = args[i];
        const qsizetype eq = a.indexOf(u'=');
        if (!a.startsWith(u'-') || eq < 0)
            continue;
        const QString written = a.left(eq);
        const QString name =
            written.startsWith(QStringLiteral("--")) ? written.mid(2) : written.mid(1);
        if (const ToolOption* o = declared(name); o && !TakesValue(*o))
            return QStringLiteral("option '%1' takes no value").arg(written);
    }
    // Any other refusal keeps the parser's own text.
    return parser.errorText();
}

}  // namespace

// Built on the first call and kept for the program's life. The fifth field marks -o as needsText,
// so an empty -o value is a usage error rather than an empty path.
const ToolOptions& OutputOptions()
{
    static const ToolOptions options{
        {{QStringLiteral("o")},
         QStringLiteral("OUT"),
         QStringLiteral("the output file (default: the name the window would propose)"),
         false,
         true},
        ForceOption(),
    };
    return options;
}

const ToolOption& ForceOption()
{
    static const ToolOption option{
        {QStringLiteral("force")},
        {},
        QStringLiteral("overwrite an existing output instead of refusing")};
    return option;
}

// The codes listed here must match the set DisplayCode accepts; a change to one needs the other.
const ToolOption& DisplayCodeOption()
{
    static const ToolOption option{
        {QStringLiteral("code")},
        QStringLiteral("0|1|2|3|9"),
        QStringLiteral("the display code the text is read in: 0 standard, 1 EUC-JP, "
                       "2 ISO-2022-JP, 3 EBCDIK, 9 invalid bytes corrected (default 0)")};
    return option;
}

// syntax_ keeps a reference to `syntax`, so the declaration must outlive this object: Find,
// PositionalNumber and the readers consult it later.
ToolArguments::ToolArguments(const ToolSyntax& syntax, const QStringList& args) : syntax_(syntax)
{
    QCommandLineParser parser;
    // "-abc" is read as -a -b -c, or as -a with the value "bc" when -a takes a value.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsCompactedShortOptions);
    // Options after a positional still count as options, so "FILE -o OUT" works.
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);
    for (const ToolOption& o : syntax.options) {
        const bool added = parser.addOption(QCommandLineOption(o.names, o.help, o.valueName));
        // addOption refuses a name already in use; debug builds stop here, and otherwise the later
        // option is not added.
        Q_ASSERT_X(added, "ToolArguments", "an option declared twice");
        Q_UNUSED(added);
    }
    // Help is not in syntax.options, so it never enters order_ or values_.
    parser.addOption(QCommandLineOption(QStringList{QStringLiteral("h"), kHelp}));
    // The parser takes the first argument for the program's name.
    const bool parsed = parser.parse(QStringList{QStringLiteral("kolbran-tool")} + args);
    // Help is read before the parse result is checked, so a help request is honoured even when
    // parse returned false.
    help_ = parser.isSet(kHelp);
    if (help_)
        return;
    if (!parsed)
        throw ToolUsageError(ParseProblem(parser, syntax, args));

    // optionNames gives each occurrence in command-line order, by the name as written; mapping
    // each one to its first declared name builds Order with repeats. The help name matches nothing
    // and is skipped.
    for (const QString& given : parser.optionNames()) {
        for (const ToolOption& o : syntax.options) {
            if (o.names.contains(given)) {
                order_.append(o.names.first());
                break;
            }
        }
    }
    for (const ToolOption& o : syntax.options) {
        if (!parser.isSet(o.names.first()))
            continue;
        QStringList values = parser.values(o.names.first());
        // Only needsText options treat an explicitly empty value as missing; others keep the empty
        // string.
        if (o.needsText) {
            for (const QString& v : values)
                if (v.isEmpty())
                    throw ToolUsageError(
                        QStringLiteral("option '%1' needs a value").arg(Written(o.names.first())));
        }
        values_.insert(o.names.first(), values);
    }

    positionals_ = parser.positionalArguments();
    // `required` counts One arguments. `most` grows by one per argument and becomes unbounded at
    // an Any argument, which is declared last. FILE and [OUT] give required 1 and most 2.
    qsizetype required = 0;
    qsizetype most = 0;
    for (const ToolArgument& a : syntax.arguments) {
        if (a.count == ToolArgument::One)
            ++required;
        most = a.count == ToolArgument::Any ? std::numeric_limits<qsizetype>::max() : most + 1;
    }
    // The message names the first argument not given: with FILE and OUT both One and a single
    // positional, it is OUT.
    if (positionals_.size() < required)
        throw ToolUsageError(QStringLiteral("missing argument ") +
                             syntax.arguments[positionals_.size()].name);
    // positionals_[most] is the first extra word.
    if (positionals_.size() > most)
        throw ToolUsageError(QStringLiteral("unexpected argument '%1'").arg(positionals_[most]));
}

// Debug builds stop when a reader names something other than a declared first name. Otherwise null
// comes back, and the readers go on to find no value.
const ToolOption* ToolArguments::Find(const QString& option) const
{
    for (const ToolOption& o : syntax_.options)
        if (o.names.first() == option)
            return &o;
    Q_ASSERT_X(false, "ToolArguments", "an option read that was not declared");
    return nullptr;
}

bool ToolArguments::IsSet(const QString& option) const
{
    // Called only for its check of the name.
    Find(option);
    return order_.contains(option);
}

QString ToolArguments::Value(const QString& option, const QString& fallback) const
{
    Find(option);
    const auto it = values_.constFind(option);
    // The parser stores no values for a flag, so a flag gives `fallback` here even when set; IsSet
    // tells whether it was given.
    return it == values_.constEnd() || it->isEmpty() ? fallback : it->last();
}

QStringList ToolArguments::Values(const QString& option) const
{
    Find(option);
    return values_.value(option);
}

QString ToolArguments::Written(const QString& name)
{
    // "o" gives "-o" and "code" gives "--code".
    return (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
}

void ToolArguments::Invalid(const QString& what, const QString& value, const QString& expected)
{
    // ("--lines", "x", "a whole number from 1") gives "invalid value 'x' for --lines: expected a
    // whole number from 1".
    throw ToolUsageError(
        QStringLiteral("invalid value '%1' for %2: expected %3").arg(value, what, expected));
}

void ToolArguments::InvalidValue(const QString& option, const QString& expected) const
{
    // The last value is the one the readers use, so it is the one reported.
    Invalid(Written(option), Value(option), expected);
}

qint64 ToolArguments::Number(const QString& option, qint64 min, qint64 max, qint64 fallback) const
{
    // An unset option returns `fallback` unchecked, so the fallback may lie outside [min, max];
    // only the last value given is checked.
    if (!IsSet(option))
        return fallback;
    const std::optional<qint64> n = WholeNumber(Value(option));
    if (!n || *n < min || *n > max)
        InvalidValue(option, WholeRange(min, max));
    return *n;
}

qint64 ToolArguments::NumberOf(const QString& option, std::initializer_list<qint64> allowed,
                               qint64 fallback) const
{
    if (!IsSet(option))
        return fallback;
    const std::optional<qint64> n = WholeNumber(Value(option));
    // Each allowed value's text is gathered while comparing, so the message lists them all: {0, 1,
    // 2, 3, 9} gives "0, 1, 2, 3 or 9". InvalidValue is [[noreturn]], so the function never falls
    // off its end.
    QStringList texts;
    for (const qint64 a : allowed) {
        if (n && *n == a)
            return a;
        texts.append(QString::number(a));
    }
    InvalidValue(option, Alternatives(texts));
}

double ToolArguments::Decimal(const QString& option, double min, double max, double fallback) const
{
    if (!IsSet(option))
        return fallback;
    const QString text = Value(option);
    bool ok = false;
    // A blank at either end is refused, as for whole numbers. The negated range test also refuses
    // NaN, which fails every comparison.
    const double v = text.trimmed() == text ? text.toDouble(&ok) : 0;
    if (!ok || !(v >= min && v <= max))
        InvalidValue(option, QStringLiteral("a number from %1 to %2").arg(min).arg(max));
    return v;
}

int ToolArguments::Word(const QString& option, const QStringList& words, int fallback,
                        Qt::CaseSensitivity cs) const
{
    if (!IsSet(option))
        return fallback;
    const QString v = Value(option);
    // The first word equal to the value under `cs` wins: with words {"hex", "text"}, "text" gives
    // 1.
    for (qsizetype i = 0; i < words.size(); ++i)
        if (words[i].compare(v, cs) == 0)
            return int(i);
    InvalidValue(option, Alternatives(words));
}

qint64 ToolArguments::PositionalNumber(qsizetype i, qint64 min, qint64 max) const
{
    const std::optional<qint64> n = WholeNumber(Positional(i));
    if (!n || *n < min || *n > max) {
        // Positions past the declared list, the extra words of an Any argument, are reported under
        // the last declared name. An optional argument that was not given reads as empty and is
        // refused here.
        const qsizetype declared = std::min(i, syntax_.arguments.size() - 1);
        Invalid(syntax_.arguments[declared].name, Positional(i), WholeRange(min, max));
    }
    return *n;
}

int ToolArguments::DisplayCode() const
{
    // Reads --code by its first name, accepts only the five listed codes and defaults to 0.
    return int(NumberOf(DisplayCodeOption().names.first(), {0, 1, 2, 3, 9}, 0));
}

QString ToolUsageLine(const QString& name, const ToolSyntax& syntax)
{
    if (!syntax.usage.isEmpty())
        return name + u' ' + syntax.usage;
    QString line = name;
    // Arguments appear in declared order: "FILE [OUT] [NAME...]".
    for (const ToolArgument& a : syntax.arguments) {
        switch (a.count) {
        case ToolArgument::One: line += u' ' + a.name; break;
        case ToolArgument::Optional: line += QStringLiteral(" [") + a.name + u']'; break;
        case ToolArgument::Any:
            line += QStringLiteral(" [") + a.name + QStringLiteral("...]");
            break;
        }
    }
    // Each visible option is bracketed under its first name only, with "..." after the bracket
    // when it may be repeated.
    for (const ToolOption& o : syntax.options) {
        if (o.hidden)
            continue;
        line += QStringLiteral(" [") + ToolArguments::Written(o.names.first());
        if (TakesValue(o))
            line += u' ' + o.valueName;
        line += o.repeated ? QStringLiteral("]...") : QStringLiteral("]");
    }
    return line;
}

QString ToolHelpText(const QString& name, const QString& summary, const ToolSyntax& syntax)
{
    QList<std::pair<QString, QString>> arguments;
    for (const ToolArgument& a : syntax.arguments)
        arguments.append(
            {a.count == ToolArgument::Any ? a.name + QStringLiteral("...") : a.name, a.help});
    QList<std::pair<QString, QString>> options;
    for (const ToolOption& o : syntax.options) {
        if (o.hidden)
            continue;
        QStringList written;
        for (const QString& n : o.names)
            written.append(ToolArguments::Written(n));
        QString left = written.join(QStringLiteral(", "));
        if (TakesValue(o))
            left += u' ' + o.valueName;
        options.append({left, o.repeated ? o.help + QStringLiteral(" (may be repeated)") : o.help});
    }
    // The help row is always added, so the Options section is never empty.
    options.append({QStringLiteral("-h, --help"), QStringLiteral("print this help")});

    // The help column starts after the longest name that is not too long; longer names have
    // their help on the next line.
    constexpr qsizetype kWidest = 28;
    // The column is the widest left text of at most 28 characters across both sections, so the two
    // sections align. With lefts of 10 and 30 characters the column is 10: help then starts at
    // position 14 on every row, and the 30-character left stands alone on its line.
    qsizetype column = 0;
    for (const auto* list : {&arguments, &options})
        for (const auto& [left, help] : *list)
            if (left.size() <= kWidest)
                column = std::max(column, left.size());
    const auto section = [column](const QString& heading,
                                  const QList<std::pair<QString, QString>>& rows) {
        QString text = u'\n' + heading + QStringLiteral(":\n");
        for (const auto& [left, help] : rows) {
            text += QStringLiteral("  ") + left;
            if (left.size() > column)
                text += u'\n' + QString(column + 2, u' ');
            else
                text += QString(column - left.size(), u' ');
            text += QStringLiteral("  ") + help + u'\n';
        }
        return text;
    };
    QString text = QStringLiteral("usage: kolbran-tool ") + ToolUsageLine(name, syntax) + u'\n' +
                   summary + u'\n';
    // The Arguments heading is left out when the subcommand takes no arguments.
    if (!arguments.isEmpty())
        text += section(QStringLiteral("Arguments"), arguments);
    text += section(QStringLiteral("Options"), options);
    return text;
}

QString ToolUsageErrorText(const QString& name, const QString& problem, const ToolSyntax& syntax)
{
    // For example, "kolbran-tool dump: unknown option '--x'", then "usage: kolbran-tool dump FILE
    // …" on its own line.
    return QStringLiteral("kolbran-tool ") + name + QStringLiteral(": ") + problem +
           QStringLiteral("\nusage: kolbran-tool ") + ToolUsageLine(name, syntax) + u'\n';
}

}  // namespace kolbran
