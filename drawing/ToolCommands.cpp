// draw and draw-print: the drawing window's load run and direct print without the window.
#include "core/AppState.h"
#include "core/FileFacade.h"
#include "core/Guards.h"
#include "core/JapaneseCodes.h"
#include "core/OutputFile.h"
#include "core/ToolRegistry.h"
#include "drawing/DrawingInterpreter.h"
#include "drawing/DrawingOutput.h"
#include "drawing/DrawingSurface.h"
#include "viewer/LineLoader.h"
#include "viewer/ViewerHost.h"

#include <QDir>
#include <QFileInfo>
#include <QPageLayout>
#include <QPdfWriter>
#include <QQueue>

namespace kolbran {

namespace {

const ToolArgument kDrawing{"FILE", "the drawing file"};
const ToolOption kOutput{
    {"o"},
    "OUT",
    "the output file (default: XXXXXX.BMP in FILE's folder for draw, FILE up to "
    "its first \".\" + \".pdf\" for draw-print)",
    false,
    true};
// Each --input value answers one Input box, in the order given (see DrawingToolPrompter).
const ToolOption kInput{
    {"input"}, "TEXT", "the answer to the next Input box (empty after the last one)", true};
const ToolSyntax kDrawSyntax{
    {kDrawing},
    {kOutput,
     {{"png"}, {}, "save a PNG picture instead of a bitmap"},
     DisplayCodeOption(),
     {{"screen"}, "WxH", "the screen the drawing is made for (default 1024x768)"},
     kInput,
     ForceOption()}};
// draw-print takes page options instead of --png and --screen, so when printing the interpreter
// keeps DrawOptions' default screen of 1024x768.
const ToolSyntax kPrintSyntax{{kDrawing},
                              {kOutput,
                               {{"paper"}, "A4|A3|B5|Letter", "the paper (default A4)"},
                               {{"landscape"}, {}, "landscape page"},
                               {{"margin"}, "MM", "all four margins, 0 to 100 mm (default 5)"},
                               {{"dpi"}, "N", "the resolution, 72 to 4800 (default 1200)"},
                               DisplayCodeOption(),
                               kInput,
                               ForceOption()}};

// Messages as kolbran-tool shows them; Input boxes answered from --input in turn.
class DrawingToolPrompter final : public Prompter {
public:
    // The answers are queued in argument order.
    DrawingToolPrompter(NonInteractivePrompter& base, QStringList inputs) : base_(base)
    {
        for (const QString& s : inputs)
            inputs_.enqueue(s);
    }
    MsgAnswer Message(const QString& text, MsgIcon icon, MsgButtons buttons, const QString& title) override
    {
        return base_.Message(text, icon, buttons, title);
    }
    // Prompt, title and default are ignored. Once the queue is empty, each further box gets an
    // empty text rather than no value, so the run goes on.
    std::optional<QString> Input(const QString&, const QString&, const QString&) override
    {
        return inputs_.isEmpty() ? QString() : inputs_.dequeue();
    }
    // File dialogs, messages and printer setup go to the base prompter unchanged.
    QString OpenFileName(const FileDialogRequest& r) override { return base_.OpenFileName(r); }
    QString SaveFileName(const FileDialogRequest& r) override { return base_.SaveFileName(r); }
    bool PrinterSetup(PrinterChoice& c) override { return base_.PrinterSetup(c); }

private:
    NonInteractivePrompter& base_;
    QQueue<QString> inputs_;
};

// Parsed arguments of both commands: the page fields are read only for draw-print, and png and
// screen only for draw.
struct DrawOptions {
    QString file;
    QString output;
    bool png = false;
    int code = 0;
    QSize screen{1024, 768};
    QStringList inputs;
    QPageSize::PageSizeId paper = QPageSize::A4;
    bool landscape = false;
    double margin = 5;
    int dpi = 1200;
};

DrawOptions Options(const ToolArguments& a, bool printing)
{
    DrawOptions o;
    o.file = a.Positional(0);
    o.output = a.Value("o");
    o.inputs = a.Values("input");
    o.code = a.DisplayCode();
    if (printing) {
        // Word gets the names in the same order, so the index it returns picks the paper; 0 (A4)
        // is the default.
        static const QPageSize::PageSizeId papers[] = {QPageSize::A4, QPageSize::A3, QPageSize::B5,
                                                       QPageSize::Letter};
        o.paper = papers[a.Word("paper", {"A4", "A3", "B5", "Letter"}, 0)];
        o.landscape = a.IsSet("landscape");
        // The current field values serve as defaults: 5 mm and 1200 dpi.
        o.margin = a.Decimal("margin", 0, 100, o.margin);
        o.dpi = int(a.Number("dpi", 72, 4800, o.dpi));
        return o;
    }
    o.png = a.IsSet("png");
    if (a.IsSet("screen")) {
        // Expects exactly two numbers split at a lowercase x: "800x600" gives 800 by 600, while
        // "800X600", "800" or "0x600" fail the check.
        const QStringList wh = a.Value("screen").split(u'x');
        bool okW = false, okH = false;
        const int w = wh.size() == 2 ? wh[0].toInt(&okW) : 0;
        const int h = wh.size() == 2 ? wh[1].toInt(&okH) : 0;
        if (!okW || !okH || w < 1 || h < 1 || w > 32767 || h > 32767)
            a.InvalidValue("screen", QStringLiteral("WxH from 1x1 to 32767x32767, e.g. 1024x768"));
        o.screen = QSize(w, h);
    }
    return o;
}

// Opens FILE as the main window's document with its folder current; false when refused.
bool OpenDrawing(AppState& state, const DrawOptions& o, QString& absolute)
{
    // The path is made absolute against the folder current at start, before that folder is changed
    // below.
    absolute = QFileInfo(FromNativeSeparators(o.file)).absoluteFilePath();
    // A true result from CheckFileExists means the file cannot be used, which ends the command.
    if (CheckFileExists(state, absolute))
        return false;
    // FILE's folder becomes current, so relative paths in later file calls are taken from there.
    QDir::setCurrent(FolderPart(absolute));
    ViewerHost host;
    // PrOpen loads through a throwaway ViewerHost; success is judged only by whether the document
    // now has a file.
    PrOpen(state, host, absolute);
    if (!state.doc.HasFile())
        return false;
    // The --code choice replaces the display code after loading.
    state.doc.DisplayCode = o.code;
    return true;
}

// Runs draw (printing false) or draw-print on a private AppState that copies only the settings and
// their folder. Returns 0 on success and 1 on a refusal or a RuntimeError.
int Run(ToolContext& context, const ToolArguments& a, bool printing)
{
    const DrawOptions o = Options(a, printing);
    DrawingToolPrompter prompter(context.prompter, o.inputs);
    AppState state(prompter);
    state.settings = context.state.settings;
    state.SettingsFolder = context.state.SettingsFolder;
    // Taken before OpenDrawing changes the current folder, so a relative -o is resolved from where
    // the tool was started.
    const QString startFolder = QDir::currentPath();
    QString absolute;
    if (!OpenDrawing(state, o, absolute))
        return 1;
    // With no -o, draw writes XXXXXX.BMP in the drawing's folder and draw-print cuts the path at
    // its first dot and adds .pdf: /d/plan.v2.txt gives /d/plan.pdf.
    QString output = o.output.isEmpty()
                         ? (printing ? ReplaceFromFirstDot(absolute, QStringLiteral(".pdf"))
                                     : DefaultBitmapName(FolderPart(absolute)))
                         : QFileInfo(QDir(startFolder), FromNativeSeparators(o.output)).absoluteFilePath();
    int status = 0;
    try {
        DrawingInterpreter interpreter(state);
        interpreter.screenSize = o.screen;
        try {
            // Labels are scanned before any output is touched; a label error ends the command with
            // the failing line.
            interpreter.ScanLabels();
        } catch (const RuntimeError& e) {
            ToolPrintError(DrawingErrorText(e, interpreter.LineCounter()));
            ResetDocumentState(state);
            return 1;
        }
        if (!printing) {
            // The picture uses the chosen screen width and the default picture height.
            DrawingSurface surface(DefaultPictureSize(o.screen));
            try {
                interpreter.RunDrawing(surface, false);
            } catch (const RuntimeError& e) {
                ToolPrintError(DrawingErrorText(e, interpreter.LineCounter()));
                ResetDocumentState(state);
                return 1;
            }
            // For draw, the overwrite question comes only after a successful run, so a failing
            // drawing never asks.
            if (!ConfirmDrawingTarget(state, output)) {
                ResetDocumentState(state);
                return 1;
            }
            // PNG only with --png; otherwise a bitmap, whatever the output's extension.
            SaveDrawingPicture(surface.Image(), output, o.png ? "png" : "bmp");
        } else {
            // For draw-print the target is confirmed before the output file is opened, so a
            // refused overwrite leaves the old file alone.
            if (!ConfirmDrawingTarget(state, output)) {
                ResetDocumentState(state);
                return 1;
            }
            OutputFile file(output);
            if (!file.open(QIODevice::WriteOnly))
                ThrowFileError(file, Err::PathFileAccess);
            PrintOutcome outcome;
            {
                QPdfWriter writer(&file);
                writer.setResolution(o.dpi);
                // The same margin on all four sides in millimetres: --margin 10 on A4 portrait
                // leaves 190 by 277 mm inside.
                writer.setPageLayout(QPageLayout(QPageSize(o.paper),
                                                 o.landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                                                 QMarginsF(o.margin, o.margin, o.margin, o.margin),
                                                 QPageLayout::Millimeter));
                writer.setCreator(QStringLiteral("Kolbran"));
                outcome = PrintDrawing(interpreter, writer);
            }
            // A device or commit failure throws DeviceIo to the outer handler and takes
            // precedence; the drawing error is then not printed.
            if (outcome.deviceFailed || !file.commit())
                ThrowFileError(file, Err::DeviceIo);
            // A drawing error comes after the PDF is committed, so the file stays and the command
            // returns 1.
            if (outcome.error) {
                ToolPrintError(DrawingErrorText(*outcome.error, outcome.errorLine));
                status = 1;
            }
        }
    } catch (const RuntimeError& e) {
        // Errors outside the drawing run show the error number in brackets instead of a line.
        ToolPrintError(e.Description() + QStringLiteral(" (") + QString::number(e.Number()) + u')');
        status = 1;
    }
    // The document state is reset on each return once OpenDrawing has succeeded.
    ResetDocumentState(state);
    return status;
}

}  // namespace

void RegisterDrawingToolCommands(ToolRegistry& registry)
{
    registry.Add(
        "draw", "draws a drawing file as the drawing window does and saves the picture (BMP)",
        kDrawSyntax, [](ToolContext& c, const ToolArguments& a) { return Run(c, a, false); }, true);
    registry.Add(
        "draw-print", "prints a drawing file at true scale to a one-page PDF", kPrintSyntax,
        [](ToolContext& c, const ToolArguments& a) { return Run(c, a, true); }, true);
}

}  // namespace kolbran
