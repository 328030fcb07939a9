/*
 * Lays out contact sheets of the pictures in a folder. Both drawing paths list regular files
 * matching a pattern and read each one through ReadThumbnail. DrawListPage draws one four-by-four
 * page onto a painter in pixels, and it returns a cell for each picture holding the picture
 * rectangle, caption and caption point. PrintFittedList divides a paged device's printable area,
 * in millimetres, into the square grid that ComputeFittedLayout sizes, then fills as many pages as
 * the names need. In both paths, the step callback is asked before each picture and can stop the
 * pass.
 */
#include "generators/ImageList.h"

#include "core/FileFacade.h"
#include "core/FileListing.h"
#include "core/Numbers.h"
#include "core/QtLog.h"

#include <QFileInfo>
#include <QFontMetricsF>
#include <QImageReader>
#include <QPagedPaintDevice>
#include <QPainter>

#include <algorithm>
#include <new>

namespace kolbran {

QStringList ImageListPatterns()
{
    return {QStringLiteral("*.jpg"), QStringLiteral("*.gif"), QStringLiteral("*.bmp"), QStringLiteral("*.*")};
}

int ImageListPatternIndex(int albumFileType)
{
    // Any stored type outside 0..3 selects the first pattern.
    return albumFileType >= 0 && albumFileType <= 3 ? albumFileType : 0;
}

int ImageListPrintValueOf(int stored)
{
    // Any value outside 0..7 becomes 4; a 0 passes through, and ComputeFittedLayout then treats it
    // as 4.
    return stored < 0 || stored > 7 ? 4 : stored;
}

QStringList ImageListFiles(const QString& folder, const QString& pattern)
{
    AttributeFilter all;
    // Every attribute flag is set so that hidden and system files are listed too; only the
    // regular-file check below narrows the list.
    all.normal = all.archive = all.readOnly = all.hidden = all.system = true;
    QStringList names;
    for (const FileEntry& e : ListFiles(folder, pattern, all))
        if (QFileInfo(FromNativeSeparators(JoinPath(folder, e.name)))
                .isFile())  // no FIFO, no device
            names.append(e.name);
    return names;
}

QString FittedTooSmallText()
{
    return QStringLiteral(u"印刷領域が小さすぎるため一覧印刷できません。");
}

QString ImageListCountText(int count)
{
    return QStringLiteral(u"対象ﾌｧｲﾙ数:") + StrNumber(count);
}

QString ImageListPageText(int page, int pageCount)
{
    return StrNumber(page) + QStringLiteral(" /") + StrNumber(pageCount) + QStringLiteral(u" 頁");
}

int ImageListPageCount(int count)
{
    // Rounds up: one name more than a full page gives 2 pages.
    return count <= 0 ? 0 : (count + kListCellsPerPage - 1) / kListCellsPerPage;
}

QString ImageListCaption(const QString& name, int width, int height)
{
    return name + QStringLiteral(u"　") + StrNumber(width) + QStringLiteral(" x") + StrNumber(height);
}

QSize ThumbnailSize(const QSize& natural, int box)
{
    const double w = natural.width(), h = natural.height();
    if (w <= 0 || h <= 0)
        return {};
    // The longer side becomes the box and the other is scaled and rounded half to even: 400x300 in
    // a box of 160 gives 160x120. A square picture takes the second branch and fills the box.
    if (h < w)
        return {box, int(RoundHalfEven(box * h / w))};
    return {int(RoundHalfEven(box * w / h)), box};
}

int ImageListCellAt(const QPoint& at, int page, int count)
{
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            const int left = kListOrigin + kListColumnPitch * c;
            const int top = kListOrigin + kListRowPitch * r;
            // Each thumbnail square is tested with inclusive edges, so a point in the gaps between
            // squares gives -1. A square past the last name on a partly filled page also gives -1.
            if (at.x() >= left && at.x() <= left + kListThumbnail && at.y() >= top &&
                at.y() <= top + kListThumbnail) {
                const int index = (page - 1) * kListCellsPerPage + 4 * r + c;
                return index < count ? index : -1;
            }
        }
    }
    return -1;
}

QRect ImageListSelectionSquare(int index, int page)
{
    // The column comes from the index modulo 4, and the row from the index's position within its
    // page divided by 4.
    const int c = index % 4;
    const int r = (index - (page - 1) * kListCellsPerPage) / 4;
    const int a = kListColumnPitch * c, t = kListRowPitch * r;
    return QRect(QPoint(a + 8, t + 8), QPoint(a + 172, t + 172));
}

ThumbnailPicture ReadThumbnail(const QString& path, const QSize& boxPixels)
{
    ThumbnailPicture result;
    // Only a regular file is read: a FIFO would wait for a writer, a device never end.
    if (!QFileInfo(FromNativeSeparators(path)).isFile())
        return result;
    try {
        // The limit is in megabytes and applies to every QImageReader in the process.
        QImageReader::setAllocationLimit(1024);
        QImageReader reader(FromNativeSeparators(path));
        reader.setDecideFormatFromContent(true);
        // A photo is listed upright, as its EXIF orientation says it was held.
        reader.setAutoTransform(true);
        const QSize stored = reader.size();
        const bool turned =
            (reader.transformation() & QImageIOHandler::TransformationRotate90) != 0;
        // With auto-transform, size() reports the stored orientation. When the picture is turned a
        // quarter, the box is swapped so that the upright result fits it.
        const QSize box = turned ? boxPixels.transposed() : boxPixels;
        if (stored.isValid() && box.isValid() &&
            (stored.width() > box.width() || stored.height() > box.height()))
            reader.setScaledSize(stored.scaled(box, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
        QImage image;
        {
            PictureLogCapture quiet;  // a damaged picture shows what could be read
            image = reader.read();
        }
        if (image.isNull())
            return result;
        result.ok = true;
        // When the reader cannot give a size, the decoded image's size is used instead.
        result.natural = stored.isValid() ? (turned ? stored.transposed() : stored) : image.size();
        result.image = std::move(image);
    } catch (const std::bad_alloc&) {
        // An allocation failure while decoding gives a picture that is not ok, so its cell is
        // drawn with only a caption.
        result = {};
    }
    return result;
}

QFont ImageListFont(double pointSize)
{
    QFont font(QStringLiteral(u"ＭＳ ゴシック"));
    font.setPointSizeF(pointSize);
    return font;
}

namespace {

// A caption ends within its cell, cut with "…" where it is longer, so that a long name
// does not run into the next cell's caption.
void DrawCaption(QPainter& painter, const QPointF& topLeft, const QString& caption, double width)
{
    // The metrics are taken for the painter's device, so widths match its resolution on both an
    // image and a printer.
    const QFontMetricsF metrics(painter.font(), painter.device());
    const QString shown = metrics.horizontalAdvance(caption) <= width
                              ? caption
                              : metrics.elidedText(caption, Qt::ElideRight, width);
    painter.drawText(QPointF(topLeft.x(), topLeft.y() + metrics.ascent()), shown);
}

}  // namespace

QList<ListCell> DrawListPage(QPainter& canvas, const QString& folder, const QStringList& names, int page,
                             const ListStep& step)
{
    QList<ListCell> cells;
    const int n = int(names.size());
    int i = (page - 1) * kListCellsPerPage;
    // A page before 1 or past the last name draws nothing and gives no cells.
    if (i < 0 || i >= n)
        return cells;
    // Font, pen and hint are restored afterwards so they do not leak to the caller.
    canvas.save();
    canvas.setFont(ImageListFont(9));
    canvas.setPen(Qt::black);
    canvas.setRenderHint(QPainter::SmoothPixmapTransform);
    int y = kListOrigin;
    bool stopped = false;
    for (int r = 0; r < 4 && i < n && !stopped; ++r, y += kListRowPitch) {
        int x = kListOrigin;
        for (int c = 0; c < 4 && i < n; ++c, x += kListColumnPitch) {
            // After a stop, the cells drawn so far are still returned.
            if (step && !step()) {
                stopped = true;
                break;
            }
            const QString& name = names[i];
            ListCell cell;
            cell.page = page;
            const ThumbnailPicture picture =
                ReadThumbnail(JoinPath(folder, name), QSize(kListThumbnail, kListThumbnail));
            int drawnHeight = 0;
            if (!picture.ok) {
                // An unreadable picture gets just its name as the caption, placed at the top of
                // the cell.
                cell.caption = name;
            } else {
                const QSize shown = ThumbnailSize(picture.natural);
                cell.picture = QRectF(x, y, shown.width(), shown.height());
                canvas.drawImage(cell.picture, picture.image);
                drawnHeight = shown.height();
                cell.caption = ImageListCaption(name, picture.natural.width(), picture.natural.height());
            }
            cell.captionAt = QPointF(x, y + drawnHeight);
            DrawCaption(canvas, cell.captionAt, cell.caption, kListColumnPitch - 4);
            cells.append(cell);
            ++i;
        }
    }
    canvas.restore();
    return cells;
}

FittedLayout ComputeFittedLayout(const QSizeF& area, int n)
{
    if (n <= 0)
        n = 4;
    FittedLayout l;
    const double w = area.width(), h = area.height();
    const double s = std::min(w, h);
    // Example: a 190x277 mm area with n = 4 gives cell 47, thumbnail 42 and x0 = (190 − 141 − 42)
    // / 2 + 1 = 4.5. The grid is centred across the shorter side, and along the longer side steps
    // are one millimetre shorter.
    l.cell = double(IntFloor(s / n));
    l.thumbnail = l.cell - 5;
    if (w > h) {
        l.x0 = 1;
        l.y0 = (h - (n - 1) * l.cell - l.thumbnail) / 2 + 1;
        l.columnStep = l.cell - 1;
        l.rowStep = l.cell;
    } else {
        l.x0 = (w - (n - 1) * l.cell - l.thumbnail) / 2 + 1;
        l.y0 = 1;
        l.columnStep = l.cell;
        l.rowStep = l.cell - 1;
    }
    return l;
}

FittedResult PrintFittedList(QPainter& painter, QPagedPaintDevice& device, const QString& folder,
                             const QStringList& names, int n, QList<ListCell>* cells, const ListStep& step)
{
    const QSizeF area = device.pageLayout().paintRect(QPageLayout::Millimeter).size();
    const FittedLayout l = ComputeFittedLayout(area, n);
    // The pass is refused when the first thumbnail does not fit on the page.
    if (l.thumbnail <= 0 || l.x0 + l.thumbnail > area.width() || l.y0 + l.thumbnail > area.height())
        return FittedResult::TooSmall;
    // The layout is in millimetres and the painter works in device dots, so every drawn coordinate
    // is multiplied by k.
    const double k = device.logicalDpiX() / 25.4;  // device dots per mm
    // Pictures go into the document at no more than 300 dots per inch.
    const int decodeSide = std::max(1, int(l.thumbnail / 25.4 * 300 + 0.5));
    painter.setFont(ImageListFont(9.6));
    painter.setPen(Qt::black);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const qsizetype total = names.size();
    qsizetype i = 0;
    int page = 1;
    while (i < total) {
        double y = l.y0;
        bool pageEnds = false;
        while (!pageEnds && y + l.thumbnail <= area.height()) {
            double x = l.x0;
            while (x + l.thumbnail <= area.width()) {
                if (step && !step())
                    return FittedResult::Stopped;
                const ThumbnailPicture picture =
                    ReadThumbnail(JoinPath(folder, names[i]), QSize(decodeSide, decodeSide));
                ListCell cell;
                cell.page = page;
                double drawnHeight = 0;
                int w = 0, h = 0;
                if (picture.ok) {
                    w = picture.natural.width();
                    h = picture.natural.height();
                    // The longer natural side fills the thumbnail, and the other side is scaled in
                    // proportion without rounding.
                    const double dw = w > h ? l.thumbnail : l.thumbnail * w / h;
                    const double dh = w > h ? l.thumbnail * h / w : l.thumbnail;
                    cell.picture = QRectF(x, y, dw, dh);
                    painter.drawImage(QRectF(x * k, y * k, dw * k, dh * k), picture.image);
                    drawnHeight = dh;
                }
                // An unreadable picture is still captioned, with zero dimensions.
                cell.caption = ImageListCaption(names[i], w, h);
                cell.captionAt = QPointF(x, y + drawnHeight);
                DrawCaption(painter, QPointF(cell.captionAt.x() * k, cell.captionAt.y() * k),
                            cell.caption, (l.columnStep - 1) * k);
                if (cells)
                    cells->append(cell);
                // The pass stops as soon as the last name is drawn, so no empty page follows.
                if (++i == total) {
                    pageEnds = true;
                    break;
                }
                x += l.columnStep;
            }
            y += l.rowStep;
        }
        if (i < total) {
            // A new page is started only when names remain; if the device refuses it, the pass
            // reports Stopped.
            if (!device.newPage())
                return FittedResult::Stopped;
            ++page;
        }
    }
    return FittedResult::Printed;
}

void PrintCanvas(QPainter& painter, const QPagedPaintDevice& device, const QImage& canvas)
{
    const double k = device.logicalDpiX() / 25.4;
    // The canvas counts 96 pixels per inch, so a 96-pixel-wide canvas prints 25.4 mm wide.
    const double mmPerPixel = 25.4 / 96;
    painter.drawImage(QRectF(0, 0, canvas.width() * mmPerPixel * k, canvas.height() * mmPerPixel * k), canvas);
}

}  // namespace kolbran
