/*
 * Registers two command-line tools over the contact-sheet code. image-list draws one page onto a
 * bitmap canvas, prints each cell's rectangle and caption, and can save the canvas.
 * image-list-print writes either one canvas page or the fitted list of every picture to a PDF.
 * Both tools parse their arguments into ListArgs, list the names, exit 1 when the folder is
 * missing or holds no matching file, and check the page number only after listing. A RuntimeError
 * raised while saving is reported and gives exit 1.
 */
#include "core/AppState.h"
#include "core/FileFacade.h"
#include "core/Guards.h"
#include "core/Numbers.h"
#include "core/PaintJob.h"
#include "core/Prompter.h"
#include "core/RuntimeError.h"
#include "core/ToolRegistry.h"
#include "generators/ImageList.h"
#include "images/ImageOps.h"
#include "images/PdfOptions.h"

#include <QPagedPaintDevice>
#include <QPainter>

#include <limits>

namespace kolbran {

namespace {

struct ListArgs {
    QString folder;
    QString pattern;
    int page = 1;
    bool fitted = false;
    // -1 means --per-side was not given, so the stored setting is used.
    int perSide = -1;
    PdfPageOptions pdf;
};

const ToolArgument kFolder{"FOLDER", "the folder of the pictures"};
const ToolOption kPattern{
    {"pattern"}, "P", "the files listed (default: the stored pattern)", false, true};
const ToolOption kPage{{"page"}, "N", "the page of the contact sheet (default 1)"};
const ToolSyntax kListSyntax{{kFolder},
                             {kPattern,
                              kPage,
                              {{"o"}, "OUT.bmp", "write the canvas as a bitmap", false, true},
                              ForceOption()}};
const ToolSyntax kListPrintSyntax{
    {kFolder},
    ToolOptions{kPattern,
                kPage,
                {{"fitted"}, {}, "print every picture fitted to the printable area"},
                {{"per-side"},
                 "n",
                 "pictures along the shorter side when fitted, 0 to 7 (0 counts as 4; "
                 "default: the stored value)"}} +
        PdfPageToolOptions(),
    "FOLDER [--pattern P] (--page N | --fitted [--per-side n]) [-o OUT.pdf] [--paper-size NAME] "
    "[--landscape] "
    "[--margin MM] [--force]"};

ListArgs Parse(ToolContext& c, const ToolArguments& args, bool printing)
{
    ListArgs a;
    a.folder = args.Positional(0);
    // Only the lower bound is known here; CheckPage tests the upper one once the files are
    // counted.
    a.page = int(args.Number("page", 1, std::numeric_limits<int>::max(), 1));
    if (printing) {
        a.pdf = PdfPageOptionsOf(args);
        a.fitted = args.IsSet("fitted");
        a.perSide = int(args.Number("per-side", 0, 7, -1));
        // Exactly one of the two must be given; giving both, or neither, is rejected.
        if (a.fitted == args.IsSet("page"))
            throw ToolUsageError(QStringLiteral("give one of --page N and --fitted"));
    } else {
        // For image-list, -o names the bitmap and is kept in pdf.output.
        a.pdf.output = args.Value("o");
    }
    // The default pattern comes from the stored album file type, mapped into range by
    // ImageListPatternIndex.
    a.pattern = args.Value("pattern", ImageListPatterns().value(
                                          ImageListPatternIndex(c.state.settings.AlbumFileType)));
    return a;
}

// The listed names, or a warning (exit 1) when there are none.
bool Names(ToolContext& c, const ListArgs& a, QStringList& names)
{
    if (!IsFolder(a.folder)) {
        ToolPrintError(a.folder + QStringLiteral(": ") + ErrorDescription(Err::PathNotFound));
        return false;
    }
    names = ImageListFiles(a.folder, a.pattern);
    if (names.isEmpty()) {
        c.prompter.Message(QStringLiteral(u"対象ファイルがありません。"), MsgIcon::Warning, MsgButtons::Ok, {});
        return false;
    }
    return true;
}

QImage Canvas(const ListArgs& a, const QStringList& names, QList<ListCell>* cells)
{
    QImage canvas(kListCanvasWidth, kListCanvasHeight, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    // No step is passed, so the page is always drawn whole.
    const QList<ListCell> drawn = DrawListPage(painter, a.folder, names, a.page);
    if (cells)
        *cells = drawn;
    return canvas;
}

// The page is known to be there only once the files are listed.
void CheckPage(const ListArgs& a, int count)
{
    if (a.page > ImageListPageCount(count))
        ToolArguments::Invalid(
            QStringLiteral("--page"), QString::number(a.page),
            QStringLiteral("a whole number from 1 to %1").arg(ImageListPageCount(count)));
}

QString N(double v)
{
    // Up to 10 significant digits, without trailing zeros.
    return QString::number(v, 'g', 10);
}

// image-list FOLDER [--pattern P] [--page N] [-o OUT.bmp]
int RunList(ToolContext& c, const ToolArguments& args)
{
    const ListArgs a = Parse(c, args, false);
    QStringList names;
    if (!Names(c, a, names))
        return 1;
    CheckPage(a, int(names.size()));
    QList<ListCell> cells;
    const QImage canvas = Canvas(a, names, &cells);
    ToolPrint(ImageListCountText(int(names.size())) + u'\n');
    ToolPrint(ImageListPageText(a.page, ImageListPageCount(int(names.size()))) + u'\n');
    for (const ListCell& cell : cells) {
        // A caption-only cell is printed as a zero-size rectangle at its caption point.
        const QRectF r = cell.picture.isNull() ? QRectF(cell.captionAt, QSizeF(0, 0)) : cell.picture;
        ToolPrint(N(r.x()) + u',' + N(r.y()) + u',' + N(r.width()) + u',' + N(r.height()) + u'\t' + cell.caption + u'\n');
    }
    if (!a.pdf.output.isEmpty()) {
        try {
            // When the target is not allowed, the command exits 1 without writing the bitmap.
            if (CheckSaveTarget(c.state, a.pdf.output) != SaveTarget::Allowed)
                return 1;
            SaveBitmap(canvas, a.pdf.output);
        } catch (const RuntimeError& e) {
            ReportError(c.state, e, 0);
            return 1;
        }
    }
    return 0;
}

// image-list-print FOLDER [--pattern P] (--page N | --fitted [--per-side n]) PRINT
int RunListPrint(ToolContext& c, const ToolArguments& args)
{
    const ListArgs a = Parse(c, args, true);
    QStringList names;
    if (!Names(c, a, names))
        return 1;
    if (!a.fitted)
        CheckPage(a, int(names.size()));
    QString folder = a.folder;
    // Trailing separators are removed, keeping a one-character root, so "pics/" gives "pics.pdf"
    // beside the folder.
    while (folder.size() > 1 && (folder.endsWith(u'/') || folder.endsWith(u'\\')))
        folder.chop(1);
    const QString out = a.pdf.output.isEmpty() ? folder + QStringLiteral(".pdf") : a.pdf.output;
    try {
        if (CheckSaveTarget(c.state, out) != SaveTarget::Allowed)
            return 1;
        PdfJob job(out, PdfChoiceOf(a.pdf, 300));
        if (a.fitted) {
            // --per-side takes precedence; the stored value is mapped into range by
            // ImageListPrintValueOf.
            const int n = a.perSide >= 0 ? a.perSide : ImageListPrintValueOf(c.state.settings.ImageListPrintValue);
            // Any result other than Printed discards the PDF and shows the too-small message, and
            // that includes a stop.
            if (PrintFittedList(job.Painter(), job.Device(), a.folder, names, n) != FittedResult::Printed) {
                job.Discard();
                c.prompter.Message(FittedTooSmallText(), MsgIcon::Warning, MsgButtons::Ok, {});
                return 1;
            }
        } else {
            // The page is drawn on the pixel canvas first and then scaled onto the PDF page.
            PrintCanvas(job.Painter(), job.Device(), Canvas(a, names, nullptr));
        }
        // The job is committed only after drawing has finished without a throw.
        job.Commit();
    } catch (const RuntimeError& e) {
        ReportError(c.state, e, 1);
        return 1;
    }
    return 0;
}

}  // namespace

void RegisterImageListToolCommands(ToolRegistry& registry)
{
    registry.Add("image-list", "lays out one page of the contact sheet; prints the cells",
                 kListSyntax, RunList);
    registry.Add("image-list-print",
                 "prints a contact-sheet page, or every picture fitted to the paper, to a PDF",
                 kListPrintSyntax, RunListPrint);
}

}  // namespace kolbran
