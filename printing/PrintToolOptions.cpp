/*
 * Provides the command-line side of printing: a fixed option table for print attributes and the
 * header date, a function that applies parsed values, and a check on whether a PDF path may be
 * written. Options absent from the command line leave the given attributes and date as they were.
 * Callers therefore pass attributes already read from the settings and let the options override
 * them.
 */
#include "printing/PrintToolOptions.h"

#include "core/Guards.h"
#include "core/RuntimeError.h"

#include <QFileInfo>

namespace kolbran {

const ToolOptions& PrintAttributeToolOptions()
{
    // Built once, on the first call, as a function-local static and returned by reference.
    static const ToolOptions options{
        {{"font"},
         "NAME",
         "the font (default: the stored print attributes, as for every option here)",
         false,
         true},
        {{"size"}, "PT", "the font size in points, above 0"},
        {{"line-numbers"}, {}, "print line numbers"},
        {{"columns"}, "1|2", "one or two columns"},
        {{"margin"}, "MM", "the left margin, 0 to 99 mm"},
        {{"date"}, "YYYY-MM-DD", "the date of the header (default today)"},
    };
    return options;
}

void TakePrintAttributeOptions(const ToolArguments& a, PrintAttributes& attributes, QDate& date)
{
    if (a.IsSet("font")) {
        // Blank font names and sizes that PrintSizeValue rejects go to InvalidValue. The font is
        // stored as typed, untrimmed.
        if (a.Value("font").trimmed().isEmpty())
            a.InvalidValue("font", QStringLiteral("a font name"));
        attributes.FontName = a.Value("font");
    }
    if (a.IsSet("size")) {
        if (!PrintSizeValue(a.Value("size")))
            a.InvalidValue("size", QStringLiteral("a number above 0"));
        attributes.FontSize = a.Value("size");
    }
    if (a.IsSet("line-numbers"))
        attributes.LineNumbers = true;
    // The current column setting is the default, so without --columns a one-column attribute stays
    // one column.
    attributes.OneColumn = a.NumberOf("columns", {1, 2}, attributes.OneColumn ? 1 : 2) == 1;
    // The margin is limited to 0..99 and defaults to the current margin.
    attributes.LeftMarginMm = int(a.Number("margin", 0, 99, attributes.LeftMarginMm));
    if (a.IsSet("date")) {
        // Only the exact yyyy-MM-dd form parses; any other text gives an invalid date, which goes
        // to InvalidValue.
        date = QDate::fromString(a.Value("date"), QStringLiteral("yyyy-MM-dd"));
        if (!date.isValid())
            a.InvalidValue("date", QStringLiteral("a date YYYY-MM-DD"));
    }
}

bool PdfTargetAllowed(AppState& state, const QString& out, bool force)
{
    // With --force the new PDF replaces the old one only once it is complete.
    const QFileInfo target(out);
    try {
        // A target that does not exist is allowed. An existing target goes to CheckSaveTarget
        // unless --force is given and it is a writable file rather than a folder.
        if (target.exists() && (!force || target.isDir() || !target.isWritable()) &&
            CheckSaveTarget(state, out) != SaveTarget::Allowed)
            return false;
    } catch (const RuntimeError& e) {
        // A RuntimeError from the check is reported and counts as a refusal.
        ReportError(state, e, 0);
        return false;
    }
    return true;
}

}  // namespace kolbran
