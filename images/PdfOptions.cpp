/*
 * Declares the page options shared by the PDF-writing subcommands, reads their parsed values into
 * a PdfPageOptions, and turns those into the PrinterChoice a PDF job takes. PdfPageOptionsOf reads
 * exactly the names PdfPageToolOptions declares, so an option added to one must be read in the
 * other.
 */
#include "images/PdfOptions.h"

namespace kolbran {

const ToolOptions& PdfPageToolOptions()
{
    static const ToolOptions options{
        {{"o"}, "OUT.pdf", "the PDF written", false, true},
        {{"paper-size"}, "NAME", "Qt's page-size name: A4, A5, Letter... (default A4)"},
        {{"landscape"}, {}, "landscape pages"},
        {{"margin"}, "MM", "all four margins, 0 to 100 mm (default 5)"},
        ForceOption(),
    };
    return options;
}

PdfPageOptions PdfPageOptionsOf(const ToolArguments& a)
{
    PdfPageOptions options;
    options.output = a.Value("o");
    options.landscape = a.IsSet("landscape");
    // The struct's default of 5 mm is passed as the value for an unset --margin, and 0 and 100
    // bound the accepted range.
    options.marginMm = a.Decimal("margin", 0, 100, options.marginMm);
    if (a.IsSet("paper-size")) {
        const QString v = a.Value("paper-size");
        bool found = false;
        // Each page-size id is compared case-insensitively with both its key and its name, so "a4"
        // matches A4; the loop stops at the first match.
        for (int id = 0; id <= int(QPageSize::LastPageSize) && !found; ++id) {
            const auto pageId = QPageSize::PageSizeId(id);
            if (QPageSize::key(pageId).compare(v, Qt::CaseInsensitive) == 0 ||
                QPageSize::name(pageId).compare(v, Qt::CaseInsensitive) == 0) {
                options.paper = pageId;
                found = true;
            }
        }
        if (!found)
            a.InvalidValue("paper-size",
                           QStringLiteral("one of Qt's page-size names (A4, A5, Letter...)"));
    }
    return options;
}

PrinterChoice PdfChoiceOf(const PdfPageOptions& options, int resolution)
{
    PrinterChoice choice;
    choice.Paper = options.paper;
    choice.Landscape = options.landscape;
    choice.MarginsMm = QMarginsF(options.marginMm, options.marginMm, options.marginMm, options.marginMm);
    choice.PdfResolution = resolution;
    return choice;
}

}  // namespace kolbran
