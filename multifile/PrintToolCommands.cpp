/*
 * Registers the "multi-print" tool command, which prints the chosen files of a folder to PDF files
 * without a window. RunMultiPrint starts from the stored print attributes and lets command options
 * override them. It then checks the file folder and the PDF folder and picks the files from the
 * folder's list before anything is printed. It hands the paths to PrintFiles with hooks that move
 * the progress display, stop on a stop signal and open one PdfJob per file.
 */
#include "core/AppState.h"
#include "core/FileFacade.h"
#include "core/PaintJob.h"
#include "core/Prompter.h"
#include "core/ToolProgress.h"
#include "core/ToolRegistry.h"
#include "multifile/FileSet.h"
#include "multifile/MultiPrint.h"
#include "printing/PrintToolOptions.h"

#include <QDir>

namespace kolbran {

namespace {

// FOLDER is required and NAME may repeat; the options are the print attribute options plus
// no-header, pdf-dir, force and pattern.
const ToolSyntax kMultiPrintSyntax{
    {{"FOLDER", "the folder of the files"},
     {"NAME", "the files of the list to print (default: all)", ToolArgument::Any}},
    PrintAttributeToolOptions() +
        ToolOptions{{{"no-header"}, {}, "print no header"},
                    {{"pdf-dir"}, "DIR", "the folder of the PDFs (default FOLDER)", false, true},
                    ForceOption(),
                    {{"pattern"}, "P", "the files listed (default *.txt)", false, true}}};

int RunMultiPrint(ToolContext& context, const ToolArguments& args)
{
    AppState& state = context.state;
    PrintAttributes a = ReadPrintAttributes(state.settings);
    QDate date = QDate::currentDate();
    // Options are applied after the stored settings so they win; the date starts as today and goes
    // through the options step too before it reaches PrintFiles.
    TakePrintAttributeOptions(args, a, date);
    // The dialog's header box is on unless the stored header mode is 0.
    const bool header = state.settings.PrintHeader != 0 && !args.IsSet("no-header");
    const QString folder = args.Positional(0);
    const QStringList names = args.PositionalsFrom(1);
    QString pdfDir = args.Value("pdf-dir");
    const QString pattern = args.Value("pattern", QStringLiteral("*.txt"));
    const bool force = args.IsSet("force");
    if (!IsFolder(folder)) {
        ToolPrintError(QStringLiteral("kolbran-tool: not a folder: ") + folder);
        return 1;
    }
    // Without --pdf-dir the PDFs are written beside the files.
    if (pdfDir.isEmpty())
        pdfDir = folder;
    if (!IsFolder(pdfDir)) {
        ToolPrintError(QStringLiteral("kolbran-tool: not a folder: ") + pdfDir);
        return 1;
    }

    QStringList unlisted;
    // Names asked for but not in the folder's list are gathered in unlisted; any one of them ends
    // the command with exit code 1 before anything is printed.
    const QStringList chosen = ChooseFromSet(FileSetNames(folder, pattern, FileSetUse::Print), names, &unlisted);
    if (!unlisted.isEmpty()) {
        for (const QString& name : unlisted)
            ToolPrintError(QStringLiteral("kolbran-tool: not in the list of ") + folder + QStringLiteral(": ") + name);
        return 1;
    }
    if (chosen.isEmpty()) {
        state.prompter.Message(QStringLiteral(u"ファイルが選択されていません。"), MsgIcon::None, MsgButtons::Ok);
        return 1;
    }
    QStringList paths;
    for (const QString& name : chosen)
        paths.append(QDir(folder).filePath(name));

    // Kept alive for the whole run; the hooks below ask ToolStopSignals::Stopped() whether a stop
    // arrived.
    const ToolStopSignals stopSignals;
    MultiPrintHooks hooks;
    hooks.EndCancelledJob = false;
    hooks.Going = [] { return !ToolStopSignals::Stopped(); };
    // Files done, and the lines of the file being printed.
    ToolFilesProgress progress(context, paths.size());
    // The progress index is the path's position in paths, found by searching for the path
    // PrintFiles reports.
    hooks.FileStarted = [&](const QString& path, int64_t) { progress.File(paths.indexOf(path)); };
    // Returning false ends the printing; otherwise the progress shows the current line of the
    // file's line count.
    hooks.Step = [&](int64_t line, int64_t count) {
        if (ToolStopSignals::Stopped())
            return false;
        progress.Step(line, count);
        return true;
    };
    hooks.BeginJob = [&](const QString& path) -> std::unique_ptr<PaintJob> {
        // The whole name and ".pdf": a.txt and a.csv of one folder never meet.
        const QString out = QDir(pdfDir).filePath(FileNamePart(path) + QStringLiteral(".pdf"));
        // PdfTargetAllowed decides, with --force, whether the PDF may be written; a refused target
        // gives no job for that file.
        if (!PdfTargetAllowed(state, out, force))
            return nullptr;
        return std::make_unique<PdfJob>(out, PrinterChoice{}, path);
    };
    const MultiPrintSummary s = PrintFiles(state, paths, a, header, date, 0, hooks);
    // Exit code 0 needs every path printed and no cancel: 3 paths with 2 printed gives 1.
    return s.Printed == paths.size() && !s.Cancelled ? 0 : 1;
}

}  // namespace

void RegisterMultiPrintToolCommands(ToolRegistry& registry)
{
    registry.Add("multi-print",
                 "prints each chosen file of FOLDER to DIR/<name>.pdf as the multi-file print does",
                 kMultiPrintSyntax, RunMultiPrint, true);
}

}  // namespace kolbran
