/*
 * Loads, transforms and writes out pictures for the image window, and computes print placement.
 * Loading first tries a row-by-row decode into a 32-bit picture held in AllocateLarge memory. When
 * that is refused, it falls back to LoadPicture and a conversion that flattens transparency. The
 * turn and grey operations convert their input with AsRgb32, allocate the result with NewPicture
 * and hand the raw rows to PixelOps. Output files are opened, written and committed through
 * OutputFile, and a stopped or failed write is cancelled. The print helpers turn a paper choice
 * into a size in mm, then into a rectangle for the picture, then into device units.
 */
#include "images/ImageOps.h"

#include "core/CodePage.h"
#include "core/FileFacade.h"
#include "core/LargeMemory.h"
#include "core/Numbers.h"
#include "core/OutputFile.h"
#include "core/RuntimeError.h"
#include "images/ImageBrowser.h"
#include "images/PictureRows.h"
#include "images/PixelOps.h"

#include <QFileInfo>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace kolbran {

namespace {

// The record passed to QImage as its cleanup info: it holds the block and the size FreeLarge needs
// to give it back.
struct PictureMemory {
    unsigned char* data;
    size_t size;
};

// QImage calls this with the record once its last copy is gone. It is also called directly when
// the QImage could not be built.
void FreePicture(void* info)
{
    auto* memory = static_cast<PictureMemory*>(info);
    FreeLarge(memory->data, memory->size);
    delete memory;
}

// A 32-bit RGB picture of width × height pixels in AllocateLarge's memory, as
// QImage(width, height, QImage::Format_RGB32) gives it (the same line length and
// resolution); null when the memory is not there.
QImage NewLargePicture(int width, int height)
{
    if (width < 1 || height < 1)
        return {};
    // Rows are packed with no padding, 4 bytes a pixel: 1000 × 750 takes 4000 bytes a line and
    // 3,000,000 in all.
    const qsizetype bytesPerLine = qsizetype(width) * 4;
    const size_t size = size_t(bytesPerLine) * size_t(height);
    // nothrow makes a failed record allocation look the same as a failed block, a null picture,
    // rather than an exception.
    auto* memory = new (std::nothrow) PictureMemory{AllocateLarge(size), size};
    if (memory && !memory->data) {
        delete memory;
        memory = nullptr;
    }
    if (!memory)
        return {};
    // QImage uses the block in place and keeps the record until its last copy is destroyed, then
    // calls FreePicture.
    QImage image(memory->data, width, height, bytesPerLine, QImage::Format_RGB32, FreePicture, memory);
    if (image.isNull())
        FreePicture(memory);
    return image;
}

// A plain colour JPEG or PNG that records no resolution is decoded straight into the 32-bit
// picture, row by row, without the decoder's own picture (64 bits a pixel for 16-bit PNGs)
// and its conversion; the pixels and the picture's resolution are those of the ordinary load.
// A null picture when the file is anything else.
QImage LoadByRows(const QString& path)
{
    const std::unique_ptr<PictureRows> rows = OpenRowsForLoading(path);
    if (!rows)
        return {};
    QImage image = NewLargePicture(rows->Width(), rows->Height());
    // A read that fails partway also returns null. The partly filled picture and its memory are
    // dropped, and the caller falls back to the ordinary load.
    if (image.isNull() || !ReadAllRows(*rows, image.bits(), image.bytesPerLine()))
        return {};
    return image;
}

}  // namespace

QImage LoadShownPicture(const QString& path, bool* partial)
{
    // Cleared first, because the row path never reports a partial picture.
    if (partial)
        *partial = false;
    // The rows are taken only from a picture stored upright (no EXIF turn).
    if (QImage rows = LoadByRows(path); !rows.isNull())
        return rows;
    const QImage loaded = LoadPicture(path, partial);
    try {
        // convertToFormat returns a null image when it cannot allocate, which is reported here as
        // OutOfMemory.
        if (!loaded.hasAlphaChannel()) {
            QImage rgb = loaded.convertToFormat(QImage::Format_RGB32);
            if (rgb.isNull())
                throw RuntimeError(Err::OutOfMemory, path);
            return rgb;
        }
        // The picture is painted over white with the default source-over mode, so half-transparent
        // pixels blend toward white.
        QImage flat(loaded.size(), QImage::Format_RGB32);
        if (flat.isNull())
            throw RuntimeError(Err::OutOfMemory, path);
        flat.fill(Qt::white);
        QPainter painter(&flat);
        painter.drawImage(0, 0, loaded);
        return flat;
    } catch (const std::bad_alloc&) {
        throw RuntimeError(Err::OutOfMemory, path);
    }
}

namespace {

// Unlike NewLargePicture, this throws instead of returning null, and the error carries no path.
QImage NewPicture(int width, int height)
{
    QImage image = NewLargePicture(width, height);
    if (image.isNull())
        throw RuntimeError(Err::OutOfMemory);
    return image;
}

QImage AsRgb32(const QImage& image)
{
    // An image already in RGB32 is returned as is, with no conversion or copy of its pixels.
    return image.format() == QImage::Format_RGB32 ? image : image.convertToFormat(QImage::Format_RGB32);
}

Pixels PixelsOf(const QImage& image)
{
    return {image.constBits(), image.width(), image.height(), image.bytesPerLine()};
}

}  // namespace

QImage RotateLeft(const QImage& source, const PixelProgress& progress)
{
    const QImage src = AsRgb32(source);
    // Width and height are swapped for a turn: 640 × 480 gives 480 × 640.
    QImage dst = NewPicture(src.height(), src.width());
    TurnPixelsLeft(PixelsOf(src), dst.bits(), dst.bytesPerLine(), progress);
    return dst;
}

QImage RotateRight(const QImage& source, const PixelProgress& progress)
{
    const QImage src = AsRgb32(source);
    QImage dst = NewPicture(src.height(), src.width());
    TurnPixelsRight(PixelsOf(src), dst.bits(), dst.bytesPerLine(), progress);
    return dst;
}

QImage GreyPicture(const QImage& source, const PixelProgress& progress)
{
    const QImage src = AsRgb32(source);
    QImage dst = NewPicture(src.width(), src.height());
    GreyPixels(PixelsOf(src), dst.bits(), dst.bytesPerLine(), progress);
    return dst;
}

namespace {

void WriteOrThrow(OutputFile& file, const QByteArray& bytes)
{
    // A short write is treated the same as a failed write.
    if (file.write(bytes) != bytes.size())
        ThrowFileError(file, Err::DeviceIo);
}

void Commit(OutputFile& file)
{
    if (!file.commit())
        ThrowFileError(file, Err::DeviceIo);
}

void OpenForWriting(OutputFile& file)
{
    if (!file.open(QIODevice::WriteOnly))
        ThrowFileError(file, Err::PathFileAccess);
}

}  // namespace

// Each pixel becomes a line such as "Pset,3,2,RGB,255,128,0". Rows are built one at a time in a
// reused buffer, so only one row's text is held at a time. After each row, progress may stop the
// run, which cancels the file instead of committing it.
void WriteAnalysis(const QImage& source, const QString& path, const PixelProgress& progress)
{
    const QImage image = AsRgb32(source);
    const int w = image.width(), h = image.height();
    OutputFile file(FromNativeSeparators(path));
    OpenForWriting(file);
    WriteOrThrow(file, "ScaleMode,3\r\nImgSize, " + QByteArray::number(w) + ", " + QByteArray::number(h) +
                           "\r\n\r\n");
    QByteArray row;
    for (int y = 0; y < h; ++y) {
        row.clear();
        const QByteArray ys = QByteArray::number(y);
        const auto* in = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            const QRgb p = in[x];
            row += "Pset,";
            row += QByteArray::number(x);
            row += ',';
            row += ys;
            row += ",RGB,";
            row += QByteArray::number(qRed(p));
            row += ',';
            row += QByteArray::number(qGreen(p));
            row += ',';
            row += QByteArray::number(qBlue(p));
            row += "\r\n";
        }
        WriteOrThrow(file, row);
        if (progress && !progress(ProgressFraction(y, h))) {
            file.cancelWriting();
            return;
        }
    }
    Commit(file);
}

QStringList TextPicture(const QImage& source, int n, const PixelProgress& progress)
{
    const QImage image = AsRgb32(source);
    // The lambda reads rows of the local RGB32 copy, which stays alive for the whole call.
    return TextPicture(
        image.width(), image.height(),
        [&image](int y) { return reinterpret_cast<const QRgb*>(image.constScanLine(y)); }, n, progress);
}

void SaveBitmap(const QImage& image, const QString& path)
{
    // An RGB32 picture is written directly from its rows, keeping its resolution. Any other format
    // goes through Qt's BMP writer.
    if (image.format() == QImage::Format_RGB32 && !image.isNull()) {
        SavePixelsAsBitmap(PixelsOf(image), image.dotsPerMeterX(), image.dotsPerMeterY(), path);
        return;
    }
    OutputFile file(FromNativeSeparators(path));
    OpenForWriting(file);
    if (!image.save(&file, "BMP")) {
        file.cancelWriting();
        // A device error is reported with the file's own error; otherwise the encoder failed, and
        // a plain DeviceIo error is thrown for the path.
        if (file.error() != QFileDevice::NoError)
            ThrowFileError(file, Err::DeviceIo);
        throw RuntimeError(Err::DeviceIo, path);
    }
    Commit(file);
}

QString PaperName(int choice)
{
    static const char16_t* names[] = {u"はがき", u"Ｌ判", u"Ａ６", u"Ａ５", u"Ｂ６", u"用紙に合わせる", u"任意"};
    // A choice outside 0..6 is clamped: -1 names the first paper and 9 the last.
    return QString::fromUtf16(names[std::clamp(choice, 0, 6)]);
}

QSizeF PaperTableSize(int choice)
{
    // はがき is 148 × 100 mm (as the paper-size list says), not 141.
    static const QSizeF sizes[] = {{148, 100}, {127, 89}, {148, 105}, {210, 148}, {182, 128}};
    // Choices 5 and 6, and out-of-range ones, give an empty size; PaperSizeFor handles 5 and 6
    // itself.
    return choice >= 0 && choice <= 4 ? sizes[choice] : QSizeF();
}

int ClampCustomWidth(double mm)
{
    // The size is rounded, then clamped: 50 mm becomes 105 and 500 mm becomes 420.
    return int(std::clamp<qint64>(RoundHalfEven(mm), 105, 420));
}

int ClampCustomHeight(double mm)
{
    return int(std::clamp<qint64>(RoundHalfEven(mm), 74, 297));
}

QSizeF PaperSizeFor(int choice, const QSizeF& printable, bool portrait, const QSizeF& custom)
{
    // The printable area is already oriented by the device, so it is returned without the portrait
    // exchange.
    if (choice == kPaperFitPrinter)
        return printable;
    QSizeF size = choice == kPaperCustom
                      ? QSizeF(ClampCustomWidth(custom.width()), ClampCustomHeight(custom.height()))
                      : PaperTableSize(choice);
    // Table and custom sizes are landscape; on a portrait printer, A5's 210 × 148 becomes 148 ×
    // 210.
    if (portrait)
        size.transpose();
    return size;
}

// Mode 0 fills the paper width and centres the picture vertically. With paper 148 × 100 and a
// picture of 640 × 320, h = 74 and y = 13. The other mode fills the height and centres the picture
// horizontally.
QRectF PrintRectangle(const QSizeF& paper, int fitMode, const QSize& picture)
{
    // An empty picture gives an empty rectangle, which also avoids dividing by zero.
    if (picture.width() < 1 || picture.height() < 1)
        return {};
    const double pw = picture.width(), ph = picture.height();
    if (fitMode == 0) {
        const double w = double(RoundHalfEven(paper.width()));
        const double h = double(RoundHalfEven(paper.width() * ph / pw));
        return {0, (paper.height() - h) / 2, w, h};
    }
    const double h = double(RoundHalfEven(paper.height()));
    const double w = double(RoundHalfEven(paper.height() * pw / ph));
    return {(paper.width() - w) / 2, 0, w, h};
}

QString PrintQuestion(const QString& paperName, int fitMode, const QSizeF& paper, const QString& br)
{
    return QStringLiteral(u"印刷します！") + br + QStringLiteral("( ") + paperName + QStringLiteral(u"：") +
           (fitMode == 0 ? QStringLiteral(u"横") : QStringLiteral(u"縦")) + QStringLiteral(" )") + br +
           QStringLiteral(u"( 幅：") + StrSingle(float(paper.width())) + QStringLiteral(u" ㎜　　高さ：") +
           StrSingle(float(paper.height())) + QStringLiteral(u" ㎜ )") + br +
           (fitMode == 0 ? QStringLiteral(u"用紙の横幅に合わせます。") : QStringLiteral(u"用紙の縦幅に合わせます。"));
}

void PaintPictureMm(QPainter& painter, const QPagedPaintDevice& device, const QImage& image, const QRectF& rect)
{
    // Converts mm to device units: at 600 dpi, k is about 23.6. The horizontal resolution is used
    // for both axes.
    const double k = device.logicalDpiX() / 25.4;
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(rect.x() * k, rect.y() * k, rect.width() * k, rect.height() * k), image);
}

QSizeF PrintableSizeMm(const QPagedPaintDevice& device)
{
    // Only the size is taken. PrintRectangle's coordinates are offsets from this area's corner.
    return device.pageLayout().paintRect(QPageLayout::Millimeter).size();
}

QString PaperSizeListText(const QString& br)
{
    const QStringList lines = {
        QStringLiteral(u"< Ａ判 >"), QStringLiteral(u"Ａ３：４２０ｘ２９７"), QStringLiteral(u"Ａ４：２９７ｘ２１０"),
        QStringLiteral(u"Ａ５：２１０ｘ１４８"), QStringLiteral(u"Ａ６：１４８ｘ１０５"), QString(),
        QStringLiteral(u"< Ｂ判 >"), QStringLiteral(u"Ｂ４：３６４ｘ２５７"), QStringLiteral(u"Ｂ５：２５７ｘ１８２"),
        QStringLiteral(u"Ｂ６：１８２ｘ１２８"), QString(), QStringLiteral(u"< その他 >"),
        QStringLiteral(u"葉書：１４８ｘ１００"), QStringLiteral(u"Ｌ判：１２７ｘ　８９"), QStringLiteral(u"Ｅ判：１１７ｘ　８３")};
    // The empty entries become blank lines between the groups.
    return lines.join(br);
}

}  // namespace kolbran
