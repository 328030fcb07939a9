#include "core/AppState.h"
#include "core/FileFacade.h"
#include "core/Guards.h"
#include "core/Numbers.h"
#include "core/Prompter.h"
#include "core/RuntimeError.h"
#include "core/Settings.h"
#include "core/ToolRegistry.h"
#include "images/ImageOps.h"
#include "images/ImageWindowLogic.h"
#include "core/PaintJob.h"
#include "images/PdfOptions.h"
#include "images/CoreToolCommands.h"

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
        ToolPrintError(file + QStringLiteral(": ") + e.Description());
        return false;
    }
}

// image FILE [--left|--right|--grey]… [-o OUT] [--force]
int RunImage(ToolContext& c)
{
    QStringList ops;
    ImageArgs a;
    if (const int rc = ParseImageCommand(c.args, ops, a))
        return rc;
    const QString& out = a.output;
    QImage image;
    if (!Load(a.file, image))
        return 1;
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
    return !RefuseSameAsSource(c.state, source, path) &&
           CheckSaveTarget(c.state, path) == SaveTarget::Allowed;
}

// image-analyse FILE [-o OUT] [--force]
int RunAnalyse(ToolContext& c)
{
    ImageArgs a;
    if (const int rc = ParseImageArgs(c.args, a, {}))
        return rc;
    const QString out = a.output.isEmpty() ? ProgramFilePath(c.state.SettingsFolder, kAnalysisFileName) : a.output;
    QImage image;
    if (!Load(a.file, image))
        return 1;
    try {
        if (!CheckTarget(c, a.file, out))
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
    return QString::number(v, 'g', 10);
}

// image-print FILE [--paper 0..6] [--size W,H] [--fit width|height] PRINT
int RunPrint(ToolContext& c)
{
    ImagePrintSetup setup = ImagePrintSetupFromSettings(c.state.settings);
    PdfPageOptions page;
    bool paperGiven = false, sizeGiven = false;
    QString error;
    ImageArgs a;
    if (const int rc = ParseImageArgs(c.args, a, [&](qsizetype& i) {
            const QString& o = c.args[i];
            const int pdf = TakePdfOption(c.args, i, page, error);
            if (pdf != 0) {
                if (pdf < 0)
                    ImageUsageError(error);
                return pdf;
            }
            if (o != QLatin1String("--paper") && o != QLatin1String("--size") && o != QLatin1String("--fit"))
                return 0;
            if (i + 1 >= c.args.size()) {
                ImageUsageError(o + QStringLiteral(" needs a value"));
                return -1;
            }
            const QString v = c.args[++i];
            if (o == QLatin1String("--paper")) {
                if (!IsNumeric(v) || Val(v) < 0 || Val(v) > 6 || Val(v) != int(Val(v))) {
                    ImageUsageError(QStringLiteral("--paper takes 0 to 6"));
                    return -1;
                }
                setup.paperChoice = int(Val(v));
                paperGiven = true;
            } else if (o == QLatin1String("--size")) {
                const QStringList wh = v.split(u',');
                if (wh.size() != 2 || !IsNumeric(wh[0]) || !IsNumeric(wh[1])) {
                    ImageUsageError(QStringLiteral("--size takes W,H (mm)"));
                    return -1;
                }
                setup.customSize = QSizeF(Val(wh[0]), Val(wh[1]));
                sizeGiven = true;
            } else if (v == QLatin1String("width") || v == QLatin1String("height")) {
                setup.fitMode = v == QLatin1String("width") ? 0 : 1;
            } else {
                ImageUsageError(QStringLiteral("--fit takes width or height"));
                return -1;
            }
            return 1;
        }))
        return rc;
    if (sizeGiven && !paperGiven)
        setup.paperChoice = kPaperCustom;
    const QString out = page.output.isEmpty() ? ReplaceFromFirstDot(a.file, QStringLiteral(".pdf")) : page.output;
    QImage image;
    if (!Load(a.file, image))
        return 1;
    try {
        if (!CheckTarget(c, a.file, out))
            return 1;
        PdfJob job(out, PdfChoiceOf(page));
        const QSizeF paper =
            PaperSizeFor(setup.paperChoice, PrintableSizeMm(job.Device()), !page.landscape, setup.customSize);
        const QRectF rect = PrintRectangle(paper, setup.fitMode, image.size());
        PaintPictureMm(job.Painter(), job.Device(), image, rect);
        job.Commit();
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
    registry.Add(ImageToolCommand(RunImage));
    registry.Add({QStringLiteral("image-analyse"), QStringLiteral("image-analyse FILE [-o OUT] [--force]"),
                  QStringLiteral("writes the picture as a drawing file of one point per pixel"), RunAnalyse,
                  false});
    AddTextPictureToolCommand(registry, [](const QString& file, int n, QStringList& lines) {
        QImage image;
        if (!Load(file, image))
            return 1;
        lines = TextPicture(image, n);
        return -1;
    });
    registry.Add({QStringLiteral("image-print"),
                  QStringLiteral("image-print FILE [--paper 0..6] [--size W,H] [--fit width|height] [-o OUT.pdf] "
                                 "[--paper-size NAME] [--landscape] [--margin MM] [--force]"),
                  QStringLiteral("prints the picture on the chosen paper to a PDF; prints x0 y0 w h (mm)"), RunPrint});
}

}  // namespace kolbran
