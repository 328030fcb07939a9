/*
 * Builds the file lists for a multi-file run: which attributes qualify, which name patterns to
 * offer, and how a user's chosen names narrow what a folder lists. Only the rewriting uses leave
 * read-only files out of the listing.
 */
#include "multifile/FileSet.h"

#include "core/Numbers.h"

namespace kolbran {

bool RewritesFiles(FileSetUse use)
{
    return use == FileSetUse::Convert || use == FileSetUse::Replace || use == FileSetUse::DeleteLines;
}

AttributeFilter FileSetFilter(FileSetUse use)
{
    AttributeFilter filter;
    filter.normal = filter.archive = filter.hidden = filter.system = true;
    // Convert, Replace and DeleteLines leave read-only files unlisted; search and the other uses
    // list them.
    filter.readOnly = !RewritesFiles(use);
    return filter;
}

QStringList FileSetPatterns(FileSetUse use)
{
    if (use == FileSetUse::Search)
        return {QStringLiteral("*.txt"), QStringLiteral("*.htm"), QStringLiteral("*.*")};
    return {QStringLiteral("*.txt"), QStringLiteral("*.htm"), QStringLiteral("*.csv"), QStringLiteral("*.c"),
            QStringLiteral("*.*")};
}

QString FileSetCountText(qsizetype count)
{
    return QStringLiteral(u"対象ﾌｧｲﾙ数:") + StrNumber(qint64(count));
}

QStringList FileSetNames(const QString& folder, const QString& pattern, FileSetUse use)
{
    return ListFileNames(folder, pattern, FileSetFilter(use));
}

QStringList ChooseFromSet(const QStringList& listed, const QStringList& chosen, QStringList* unlisted)
{
    // An empty choice keeps every listed name.
    if (chosen.isEmpty())
        return listed;
    QStringList out;
    // The result follows the listing's order. For example, listed {a, b} and chosen {b, c, c}
    // gives {b}, and *unlisted gets c once.
    for (const QString& name : listed)
        if (chosen.contains(name))
            out.append(name);
    if (unlisted != nullptr)
        for (const QString& name : chosen)
            if (!listed.contains(name) && !unlisted->contains(name))
                unlisted->append(name);
    return out;
}

}  // namespace kolbran
