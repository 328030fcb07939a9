/*
 * Registers the kolbran-tool image subcommands that need QImage: the bitmap conversion,
 * image-analyse, image-print and the whole-picture fallback of image-text. Each handler loads the
 * picture first, so a file that is not a picture ends with exit 1 before its output target is
 * checked. The handler then checks the target and writes, and it turns a RuntimeError into a
 * report and exit 1. Targets that lead back to the source picture are refused.
 */
#include "core/AppState.h"
#include "core/FileFacade.h"
#include "core/Guards.h"
#include "core/Numbers.h"
#include "core/PaintJob.h"
#include "core/Prompter.h"
#include "core/RuntimeError.h"
#include "core/Settings.h"
#include "core/ToolRegistry.h"
#include "images/CoreToolCommands.h"
#include "images/ImageOps.h"
#include "images/ImageWindowLogic.h"
#include "images/PdfOptions.h"

#include <QPagedPaintDevice>

namespace kolbran {

namespace {

// Loads the picture; a file that is not one is reported and gives exit 1.
bool Load(const QString& file, QImage& image)
{
    try {
        image = LoadShownPicture(file);
        return true;
    } catch (const RuntimeError& e) {
        // The report is the file name, then the error's description.
        ToolPrintError(file + QStringLiteral(": ") + e.Description());
        return false;
    }
}

const ToolArgument kPicture{"FILE", "the picture"};
const ToolSyntax kAnalyseSyntax{{kPicture}, OutputOptions()};
const ToolSyntax kPrintSyntax{
    {kPicture},
    ToolOptions{
        {{"paper"},
         "0..6",
         "0 postcard 148 x 100, 1 L size, 2 A6, 3 A5, 4 B6, 5 the printable area, 6 the size of "
         "--size "
         "(default: the stored choice)"},
        {{"size"}, "W,H", "the custom paper in mm (105-420 x 74-297); alone it means --paper 6"},
        {{"fit"},
         "width|height",
         "fit the picture to the paper's width or height (default: the stored "
         "choice)"}} +
        PdfPageToolOptions()};

int RunImage(ToolContext& c, const ToolArguments& arguments)
{
    const ImageCommand a = ImageCommandOf(arguments);
    const QStringList& ops = a.operations;
    const QString& out = a.output;
    QImage image;
    if (!Load(a.file, image))
        return 1;
    // Operations apply in command-line order; any entry that is neither --left nor --right is
    // taken as the grey conversion.
    for (const QString& o : ops)
        image = o == QLatin1String("--left") ? RotateLeft(image) : o == QLatin1String("--right") ? RotateRight(image) : GreyPicture(image);
    try {
        if (!ConfirmBitmapTarget(c.state, a.file, out))
            return 1;
        SaveBitmap(image, out);
    } catch (const RuntimeError& e) {
        ReportError(c.state, e, 0);
        return 1;
    }
    return 0;
}

// The picture is never written over, under any name (a link to it too).
bool CheckTarget(ToolContext& c, const QString& source, const QString& path)
{
    // The same-name check runs first, so a name leading to the picture is refused before any
    // overwrite check.
    return !RefuseSameAsSource(c.state, source, path) &&
           CheckSaveTarget(c.state, path) == SaveTarget::Allowed;
}

int RunAnalyse(ToolContext& c, const ToolArguments& a)
{
    // Without -o the analysis goes to kAnalysisFileName in the settings folder, where Betsu's
    // M_F_Kaiseki also writes it.
    const QString out = a.Value("o", ProgramFilePath(c.state.SettingsFolder, kAnalysisFileName));
    QImage image;
    if (!Load(a.Positional(0), image))
        return 1;
    try {
        if (!CheckTarget(c, a.Positional(0), out))
            return 1;
        WriteAnalysis(image, out);
    } catch (const RuntimeError& e) {
        ReportError(c.state, e, 0);
        return 1;
    }
    return 0;
}

QString Mm(double v)
{
    // Up to ten significant digits; 'g' drops trailing zeros, so 100.0 prints as 100 and 10.5 as
    // 10.5.
    return QString::number(v, 'g', 10);
}

int RunPrint(ToolContext& c, const ToolArguments& a)
{
    ImagePrintSetup setup = ImagePrintSetupFromSettings(c.state.settings);
    const PdfPageOptions page = PdfPageOptionsOf(a);
    // --paper wins when given. Otherwise --size alone selects kPaperCustom, and with neither
    // option the stored choice stays.
    setup.paperChoice =
        int(a.Number("paper", 0, 6, a.IsSet("size") ? kPaperCustom : setup.paperChoice));
    if (a.IsSet("size")) {
        const QStringList wh = a.Value("size").split(u',');
        // W and H are split on the comma, and both must be numeric.
        if (wh.size() != 2 || !IsNumeric(wh[0]) || !IsNumeric(wh[1]))
            a.InvalidValue("size", QStringLiteral("W,H (mm)"));
        setup.customSize = QSizeF(Val(wh[0]), Val(wh[1]));
    }
    setup.fitMode = a.Word("fit", {"width", "height"}, setup.fitMode);
    const QString file = a.Positional(0);
    const QString out =
        page.output.isEmpty() ? ReplaceFromFirstDot(file, QStringLiteral(".pdf")) : page.output;
    QImage image;
    if (!Load(file, image))
        return 1;
    try {
        if (!CheckTarget(c, file, out))
            return 1;
        PdfJob job(out, PdfChoiceOf(page));
        // Orientation is portrait unless the page options say landscape; the printable size comes
        // from the PDF device.
        const QSizeF paper =
            PaperSizeFor(setup.paperChoice, PrintableSizeMm(job.Device()), !page.landscape, setup.customSize);
        const QRectF rect = PrintRectangle(paper, setup.fitMode, image.size());
        PaintPictureMm(job.Painter(), job.Device(), image, rect);
        job.Commit();
        // The placement of the picture on the paper, in millimetres, is printed as x0 y0 w h.
        ToolPrint(Mm(rect.x()) + u' ' + Mm(rect.y()) + u' ' + Mm(rect.width()) + u' ' + Mm(rect.height()) + u'\n');
    } catch (const RuntimeError& e) {
        ReportError(c.state, e, 1);
        return 1;
    }
    return 0;
}

}  // namespace

void RegisterImagesToolCommands(ToolRegistry& registry)
{
    AddImageToolCommand(registry, RunImage);
    registry.Add("image-analyse", "writes the picture as a drawing file of one point per pixel",
                 kAnalyseSyntax, RunAnalyse, false);
    // Load reports a bad file and the callback gives 1; otherwise lines is filled and -1 tells
    // RunText to go on and write them.
    AddTextPictureToolCommand(registry, [](const QString& file, int n, QStringList& lines) {
        QImage image;
        if (!Load(file, image))
            return 1;
        lines = TextPicture(image, n);
        return -1;
    });
    registry.Add("image-print",
                 "prints the picture on the chosen paper to a PDF; prints x0 y0 w h (mm)",
                 kPrintSyntax, RunPrint);
}

}  // namespace kolbran
