#include "images/ImageOps.h"

#include "core/CodePage.h"
#include "core/FileFacade.h"
#include "core/Numbers.h"
#include "core/RuntimeError.h"
#include "images/ImageBrowser.h"
#include "images/LargeMemory.h"
#include "images/PictureRows.h"

#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace kolbran {

namespace {

struct PictureMemory {
    unsigned char* data;
    size_t size;
};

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
    const qsizetype bytesPerLine = qsizetype(width) * 4;
    const size_t size = size_t(bytesPerLine) * size_t(height);
    auto* memory = new (std::nothrow) PictureMemory{AllocateLarge(size), size};
    if (memory && !memory->data) {
        delete memory;
        memory = nullptr;
    }
    if (!memory)
        return {};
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
    const QString p = FromNativeSeparators(path);
    const QFileInfo info(p);
    if (!info.isFile() || !info.isReadable() || GetFileAttributes(p).special)
        return {};
    const std::unique_ptr<PictureRows> rows = PictureRows::Open(p);
    if (!rows || rows->HasResolution() || rows->Width() < 1 || rows->Height() < 1 ||
        qint64(rows->Width()) * rows->Height() * 4 > qint64(kPictureAllocationLimitMb) << 20)
        return {};
    QImage image = NewLargePicture(rows->Width(), rows->Height());
    if (image.isNull())
        return {};
    const size_t bytes = size_t(image.width()) * 4;
    for (int y = 0; y < image.height(); ++y) {
        const QRgb* row = rows->Row(y);
        if (!row)
            return {};
        std::memcpy(image.scanLine(y), row, bytes);
    }
    return rows->Clean() ? image : QImage();
}

}  // namespace

QImage LoadShownPicture(const QString& path)
{
    if (QImage rows = LoadByRows(path); !rows.isNull())
        return rows;
    const QImage loaded = LoadPicture(path);
    try {
        if (!loaded.hasAlphaChannel()) {
            QImage rgb = loaded.convertToFormat(QImage::Format_RGB32);
            if (rgb.isNull())
                throw RuntimeError(Err::OutOfMemory, path);
            return rgb;
        }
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

QImage NewPicture(int width, int height)
{
    QImage image = NewLargePicture(width, height);
    if (image.isNull())
        throw RuntimeError(Err::OutOfMemory);
    return image;
}

QImage AsRgb32(const QImage& image)
{
    return image.format() == QImage::Format_RGB32 ? image : image.convertToFormat(QImage::Format_RGB32);
}

void Report(const PixelProgress& progress, double done, double divisor)
{
    if (progress)
        progress(ProgressFraction(done, divisor));
}

}  // namespace

namespace {

// Turns are copied in square tiles so that both the rows read and the rows written stay in
// the cache; progress is still reported once per row (right) or column (left) in order.
constexpr int kTile = 32;

}  // namespace

QImage RotateLeft(const QImage& source, const PixelProgress& progress)
{
    const QImage src = AsRgb32(source);
    const int w = src.width(), h = src.height();
    QImage dst = NewPicture(h, w);
    const uchar* in = src.constBits();
    uchar* out = dst.bits();
    const qsizetype inBpl = src.bytesPerLine(), outBpl = dst.bytesPerLine();
    for (int xs = 0; xs < w; xs += kTile) {
        const int xe = std::min(w, xs + kTile);
        for (int ys = 0; ys < h; ys += kTile) {
            const int ye = std::min(h, ys + kTile);
            for (int x = xs; x < xe; ++x) {
                auto* to = reinterpret_cast<QRgb*>(out + (w - 1 - x) * outBpl);
                for (int y = ys; y < ye; ++y)
                    to[y] = reinterpret_cast<const QRgb*>(in + y * inBpl)[x];
            }
        }
        for (int x = xs; x < xe; ++x)
            Report(progress, x, w - 1);
    }
    return dst;
}

QImage RotateRight(const QImage& source, const PixelProgress& progress)
{
    const QImage src = AsRgb32(source);
    const int w = src.width(), h = src.height();
    QImage dst = NewPicture(h, w);
    const uchar* in = src.constBits();
    uchar* out = dst.bits();
    const qsizetype inBpl = src.bytesPerLine(), outBpl = dst.bytesPerLine();
    for (int ys = 0; ys < h; ys += kTile) {
        const int ye = std::min(h, ys + kTile);
        for (int xs = 0; xs < w; xs += kTile) {
            const int xe = std::min(w, xs + kTile);
            for (int y = ys; y < ye; ++y) {
                const auto* from = reinterpret_cast<const QRgb*>(in + y * inBpl);
                const int column = h - 1 - y;
                for (int x = xs; x < xe; ++x)
                    reinterpret_cast<QRgb*>(out + x * outBpl)[column] = from[x];
            }
        }
        for (int y = ys; y < ye; ++y)
            Report(progress, y, h - 1);
    }
    return dst;
}

QImage GreyPicture(const QImage& source, const PixelProgress& progress)
{
    const QImage src = AsRgb32(source);
    const int w = src.width(), h = src.height();
    QImage dst = NewPicture(w, h);
    for (int y = 0; y < h; ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(src.constScanLine(y));
        auto* out = reinterpret_cast<QRgb*>(dst.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const int g = GreyLevel(in[x]);
            out[x] = qRgb(g, g, g);
        }
        Report(progress, y, h - 1);
    }
    return dst;
}

namespace {

void WriteOrThrow(QSaveFile& file, const QByteArray& bytes)
{
    if (file.write(bytes) != bytes.size())
        ThrowFileError(file, Err::DeviceIo);
}

void Commit(QSaveFile& file)
{
    if (!file.commit())
        ThrowFileError(file, Err::DeviceIo);
}

void OpenForWriting(QSaveFile& file)
{
    if (!file.open(QIODevice::WriteOnly))
        ThrowFileError(file, Err::PathFileAccess);
}

}  // namespace

void WriteAnalysis(const QImage& source, const QString& path, const PixelProgress& progress)
{
    const QImage image = AsRgb32(source);
    const int w = image.width(), h = image.height();
    QSaveFile file(FromNativeSeparators(path));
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
    return TextPicture(
        image.width(), image.height(),
        [&image](int y) { return reinterpret_cast<const QRgb*>(image.constScanLine(y)); }, n, progress);
}

namespace {

void PutLe(uchar* at, quint32 v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        at[i] = uchar(v >> (8 * i));
}

// A 32-bit RGB picture as a 24-bit Windows bitmap (file and info headers, rows bottom-up,
// each padded to four bytes), the same bytes as Qt's writer gives, written in blocks of
// many rows instead of row by row.
void WriteBitmap24(QSaveFile& file, const QImage& image)
{
    const int w = image.width(), h = image.height();
    const qint64 rowBytes = (qint64(w) * 24 + 31) / 32 * 4;
    const qint64 pixelBytes = rowBytes * h;
    uchar header[54] = {'B', 'M'};
    PutLe(header + 2, quint32(54 + pixelBytes), 4);
    PutLe(header + 10, 54, 4);
    PutLe(header + 14, 40, 4);
    PutLe(header + 18, quint32(w), 4);
    PutLe(header + 22, quint32(h), 4);
    PutLe(header + 26, 1, 2);
    PutLe(header + 28, 24, 2);
    PutLe(header + 34, quint32(pixelBytes), 4);
    PutLe(header + 38, quint32(image.dotsPerMeterX()), 4);
    PutLe(header + 42, quint32(image.dotsPerMeterY()), 4);
    WriteOrThrow(file, QByteArray(reinterpret_cast<const char*>(header), sizeof header));
    const int rowsPerBlock = int(std::clamp<qint64>((qint64(1) << 20) / rowBytes, 1, h));
    QByteArray block(rowsPerBlock * rowBytes, '\0');
    for (int done = 0; done < h;) {
        const int rows = std::min(rowsPerBlock, h - done);
        auto* out = reinterpret_cast<uchar*>(block.data());
        for (int i = 0; i < rows; ++i, out += rowBytes) {
            const auto* in = reinterpret_cast<const QRgb*>(image.constScanLine(h - 1 - (done + i)));
            uchar* o = out;
            for (int x = 0; x < w; ++x, o += 3) {
                o[0] = uchar(qBlue(in[x]));
                o[1] = uchar(qGreen(in[x]));
                o[2] = uchar(qRed(in[x]));
            }
        }
        WriteOrThrow(file, rows == rowsPerBlock ? block : block.left(rows * rowBytes));
        done += rows;
    }
}

}  // namespace

void SaveBitmap(const QImage& image, const QString& path)
{
    QSaveFile file(FromNativeSeparators(path));
    OpenForWriting(file);
    if (image.format() == QImage::Format_RGB32 && !image.isNull()) {
        try {
            WriteBitmap24(file, image);
        } catch (const std::bad_alloc&) {
            file.cancelWriting();
            throw RuntimeError(Err::OutOfMemory, path);
        }
    } else if (!image.save(&file, "BMP")) {
        file.cancelWriting();
        if (file.error() != QFileDevice::NoError)
            ThrowFileError(file, Err::DeviceIo);
        throw RuntimeError(Err::DeviceIo, path);
    }
    Commit(file);
}

QString PaperName(int choice)
{
    static const char16_t* names[] = {u"はがき", u"Ｌ判", u"Ａ６", u"Ａ５", u"Ｂ６", u"用紙に合わせる", u"任意"};
    return QString::fromUtf16(names[std::clamp(choice, 0, 6)]);
}

QSizeF PaperTableSize(int choice)
{
    // はがき is 148 × 100 mm (as the paper-size list says), not 141.
    static const QSizeF sizes[] = {{148, 100}, {127, 89}, {148, 105}, {210, 148}, {182, 128}};
    return choice >= 0 && choice <= 4 ? sizes[choice] : QSizeF();
}

int ClampCustomWidth(double mm)
{
    return int(std::clamp<qint64>(RoundHalfEven(mm), 105, 420));
}

int ClampCustomHeight(double mm)
{
    return int(std::clamp<qint64>(RoundHalfEven(mm), 74, 297));
}

QSizeF PaperSizeFor(int choice, const QSizeF& printable, bool portrait, const QSizeF& custom)
{
    if (choice == kPaperFitPrinter)
        return printable;
    QSizeF size = choice == kPaperCustom
                      ? QSizeF(ClampCustomWidth(custom.width()), ClampCustomHeight(custom.height()))
                      : PaperTableSize(choice);
    if (portrait)
        size.transpose();
    return size;
}

QRectF PrintRectangle(const QSizeF& paper, int fitMode, const QSize& picture)
{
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
    const double k = device.logicalDpiX() / 25.4;
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(rect.x() * k, rect.y() * k, rect.width() * k, rect.height() * k), image);
}

QSizeF PrintableSizeMm(const QPagedPaintDevice& device)
{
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
    return lines.join(br);
}

}  // namespace kolbran
