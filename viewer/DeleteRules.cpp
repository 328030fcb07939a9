/*
 * Converts delete rules between three forms: the rules dialog's list entry, the key as it is
 * stored, and a --rule KEY=COUNT command-line value. A list entry pads the key with blanks to
 * kRuleKeyBytes characters, adds three blanks and the count, and RuleFromListEntry reads it back
 * at the same width. StorableRuleKey strips trailing blanks and cuts the key to kRuleKeyBytes
 * Shift_JIS bytes. ParseRuleArgument applies that cut and checks the count for each --rule value
 * that DeleteRuleArguments collects.
 */
#include "viewer/DeleteRules.h"

#include "core/CodePage.h"
#include "core/Numbers.h"

namespace kolbran {

namespace {

QString WithoutTrailingBlanks(QString text)
{
    qsizetype n = text.size();
    while (n > 0 && text[n - 1] == u' ')
        --n;
    text.truncate(n);
    return text;
}

}  // namespace

QString RuleListEntry(const DeleteRule& rule)
{
    return rule.key.leftJustified(kRuleKeyBytes, u' ') + QStringLiteral("   ") + QString::number(rule.count);
}

DeleteRule RuleFromListEntry(const QString& entry)
{
    DeleteRule rule;
    rule.key = WithoutTrailingBlanks(entry.left(kRuleKeyBytes));
    // The count is read from the text after the key's 48 characters, so the three blanks in
    // between are skipped.
    rule.count = int16_t(Val(QStringView(entry).mid(kRuleKeyBytes)));
    return rule;
}

QString StorableRuleKey(const QString& key)
{
    const QString text = WithoutTrailingBlanks(key);
    qsizetype bytes = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        // A surrogate pair is measured and kept as one character, so the cut never separates its
        // halves.
        const qsizetype n = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const qsizetype w = SjisLength(QStringView(text).mid(i, n));
        // Stops before a character that would exceed the limit. With 47 bytes used and a two-byte
        // character next, the key ends at 47 bytes.
        if (bytes + w > kRuleKeyBytes)
            break;
        bytes += w;
        i += n;
    }
    return text.left(i);
}

bool ParseRuleArgument(const QString& text, DeleteRule* rule)
{
    bool ok = false;
    // The last '=' splits the text, so a key may itself hold '=': "a=b=3" gives key "a=b" and
    // count 3.
    const qsizetype eq = text.lastIndexOf(u'=');
    const int count = eq > 0 ? text.mid(eq + 1).toInt(&ok) : 0;
    const QString key = eq > 0 ? StorableRuleKey(text.left(eq)) : QString();
    // Fails with no '=' or with '=' first, with a count that is not a number or lies outside 1 to
    // 20, or with a key that is only blanks.
    if (!ok || key.isEmpty() || count < 1 || count > 20)
        return false;
    *rule = {key, int16_t(count)};
    return true;
}

const ToolOption& DeleteRuleOption()
{
    static const ToolOption option{
        {"rule"},
        "KEY=COUNT",
        "delete a line that starts with KEY and the COUNT - 1 lines after it (COUNT "
        "1 to 20; default: the stored rules)",
        true};
    return option;
}

QList<DeleteRule> DeleteRuleArguments(const ToolArguments& arguments)
{
    QList<DeleteRule> rules;
    for (const QString& text : arguments.Values(DeleteRuleOption().names.first())) {
        DeleteRule rule;
        // A value that does not parse is reported through ToolArguments::Invalid, together with
        // the form it must take.
        if (!ParseRuleArgument(text, &rule))
            ToolArguments::Invalid(QStringLiteral("--rule"), text,
                                   QStringLiteral("KEY=COUNT with a COUNT from 1 to 20"));
        rules.append(rule);
    }
    return rules;
}

}  // namespace kolbran
