/*
 * Registers a "print" command that renders a text file to a PDF the way the print dialog does.
 * RunPrint starts from the saved print attributes and lays the command-line options over them. It
 * derives and checks the output name, opens the document through a viewer host, and builds
 * TextPrintOptions. It then drives PrintDocument on a PdfJob, with a callback that reports
 * progress and watches for stop signals. The job is committed only when printing was not
 * cancelled, and the document state is reset on every path once the file has been opened.
 */
#include "core/AppState.h"
#include "core/FileFacade.h"
#include "core/Guards.h"
#include "core/JapaneseCodes.h"
#include "core/Numbers.h"
#include "core/PaintJob.h"
#include "core/ToolRegistry.h"
#include "printing/DocumentPrint.h"
#include "printing/PrintAttributes.h"
#include "printing/PrintToolOptions.h"
#include "viewer/LineLoader.h"
#include "viewer/ToolViewerHost.h"

namespace kolbran {

namespace {

// One positional FILE, the -o output, the option set shared with the print attributes, then the
// options only this command reads.
const ToolSyntax kPrintSyntax{
    {{"FILE", "the text file"}},
    ToolOptions{{{"o"},
                 "OUT",
                 "the PDF written (default: FILE up to its first \".\" + \".pdf\")",
                 false,
                 true}} +
        PrintAttributeToolOptions() +
        ToolOptions{
            {{"header"},
             "N",
             "the header code: the sign + with page numbers, magnitude 1 + 2 file name + 4 date "
             "(-7..-1 or 1..7)"},
            {{"digits"}, "N", "digits of the line numbers"},
            {{"from"}, "N", "the first line printed (default 1)"},
            {{"to"}, "N", "the last line printed (default the last line)"},
            {{"start-page"}, "N", "the number of the first page, 1 to 1024 (default 1)"},
            {{"np"}, {}, "a line <NP> starts a new page"},
            {{"one-page"}, {}, "print the first page only"},
            DisplayCodeOption(),
            {{"paper"}, "A4|A3|B4|B5|Letter", "the paper (default A4)"},
            {{"landscape"}, {}, "landscape pages"},
            ForceOption()}};

int RunPrint(ToolContext& context, const ToolArguments& args)
{
    AppState& state = context.state;
    PrintAttributes a = ReadPrintAttributes(state.settings);
    QDate date = QDate::currentDate();
    TakePrintAttributeOptions(args, a, date);
    const QString file = args.Positional(0);
    QString out = args.Value("o");
    if (args.IsSet("header")) {
        // The sign chooses page numbering and the magnitude's bits 2 and 4 choose file name and
        // date; bit 1 is not read. Example: -6 gives no page numbers, and m = 6 turns on both file
        // name and date. 0 lies inside the -7..7 range check, so it is rejected separately.
        const qint64 n = args.Number("header", -7, 7, 0);
        if (n == 0)
            args.InvalidValue("header",
                              QStringLiteral("a whole number from -7 to -1 or from 1 to 7"));
        a.PageNumbering = n > 0;
        const qint64 m = n > 0 ? n : -n;
        a.HeaderFileName = (m & 2) != 0;
        a.HeaderDate = (m & 4) != 0;
    }
    // Any value from 0 to 32767 is accepted here; the text printer keeps only 2, 3 and 5 and
    // prints 4 digits for anything else.
    a.LineNumberDigits = int(args.Number("digits", 0, 32767, a.LineNumberDigits));
    const qint64 from = args.Number("from", 1, kNoMaximum, 1);
    // The lower bound is `from`, so a range ending before it is rejected. The default -1 means "to
    // the last line" and is resolved below, once the document's line count is known.
    const qint64 to = args.Number("to", from, kNoMaximum, -1);
    const qint64 startPage = args.Number("start-page", 1, 1024, 1);
    // Without --code a document keeps the code its form was found in.
    const bool codeGiven = args.IsSet("code");
    const int code = args.DisplayCode();
    const bool np = args.IsSet("np");
    const bool onePage = args.IsSet("one-page");
    const bool force = args.IsSet("force");
    PrinterChoice choice;
    // The order matches the word list passed to Word, whose returned index selects the page size.
    static const QPageSize::PageSizeId papers[] = {QPageSize::A4, QPageSize::A3, QPageSize::JisB4,
                                                   QPageSize::JisB5, QPageSize::Letter};
    if (args.IsSet("paper"))
        choice.Paper =
            papers[args.Word("paper", {"A4", "A3", "B4", "B5", "Letter"}, 0, Qt::CaseInsensitive)];
    choice.Landscape = args.IsSet("landscape");

    if (out.isEmpty())
        out = ReplaceFromFirstDot(file, QStringLiteral(".pdf"));
    // This is checked before the document is opened, so the source file can never be chosen as the
    // PDF.
    if (SamePath(out, file)) {
        ToolPrintError(QStringLiteral(u"元ファイルと同名のファイル名は使用できません。"));
        return 1;
    }
    if (!PdfTargetAllowed(state, out, force))
        return 1;

    ToolViewerHost host(context, file);
    PrOpen(state, host, file);
    // PrOpen reports its own failure; the command only sees that no file is open.
    if (!state.doc.HasFile())
        return 1;
    // This is applied after opening, so a given code replaces the one detected in the file.
    if (codeGiven)
        state.doc.DisplayCode = code;

    TextPrintOptions o = TextPrintOptionsFor(a, state.doc.DocumentName, date, state.settings.TabWidth);
    o.StartPage = int(startPage);
    o.NewPageKey = np;
    o.OnePageOnly = onePage;
    const int64_t last = to >= 1 ? to : state.doc.LineCount;

    const ToolStopSignals stopSignals;
    // The second pass: the lines printed.
    const auto step = ToolProgressHook(context, last - from + 1, ToolProgress::Unit::Lines);
    int status = 0;
    try {
        PdfJob job(out, choice, state.doc.DocumentName);
        const TextPrintResult r =
            PrintDocument(state, job, o, from, last, [&](int64_t n) {
                if (ToolStopSignals::Stopped())
                    return false;
                step(n - from, last - from + 1);
                return true;
            });
        // A cancelled job leaves no PDF and makes the exit status 1.
        if (r.Cancelled) {
            job.Discard();
            status = 1;
        } else {
            job.Commit();
        }
    } catch (const RuntimeError& e) {
        // A device failure surfaces as a RuntimeError; its number is shown in the message.
        ToolPrintError(QStringLiteral(u"印刷途中でエラーが発生しました。(") + StrNumber(e.Number()) + u')');
        status = 1;
    }
    // This runs after both success and failure, so the tool leaves no document open.
    ResetDocumentState(state);
    return status;
}

}  // namespace

void RegisterPrintingToolCommands(ToolRegistry& registry)
{
    // Makes RunPrint reachable under the name "print", with kPrintSyntax describing its arguments.
    registry.Add("print", "prints FILE to a PDF as the print dialog does", kPrintSyntax, RunPrint,
                 true);
}

}  // namespace kolbran
