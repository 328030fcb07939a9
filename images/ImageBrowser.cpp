/*
 * Helpers for the image browser window: the file-type lists, the zoom list and its factors,
 * mapping a pointer position in twips to a 1-based picture pixel, colour readouts in four
 * notations picked by F4 to F7, scroll bar layout and picture loading. Almost everything is a pure
 * function of its arguments. KeyLatch keeps the set of keys held down. LoadPicture also sets Qt's
 * process-wide image allocation limit before each read, and it turns every failure into a
 * RuntimeError with its own code.
 */
#include "images/ImageBrowser.h"

#include "core/FileFacade.h"
#include "core/Numbers.h"
#include "core/QtLog.h"
#include "core/RuntimeError.h"

#include <QFileInfo>
#include <QImageReader>

#include <cmath>
#include <new>

namespace kolbran {

namespace {
// The error number LoadPicture throws, with the reader's message, when decoding yields nothing and
// the cause is not taken to be memory.
constexpr int kInvalidPicture = 481;

// Upper-case hex padded with zeros to at least `width` digits: 0xFF8000 at width 6 gives "FF8000",
// and 0x8 at width 2 gives "08".
QString HexDigits(uint32_t value, int width)
{
    return QStringLiteral("%1").arg(value, width, 16, QLatin1Char('0')).toUpper();
}
}  // namespace

QStringList FilePanelTypes()
{
    return {QStringLiteral("*.txt"), QStringLiteral("*.htm"), QStringLiteral("*.csv"),
            QStringLiteral("*.bmp"), QStringLiteral("*.byg"), QStringLiteral("*.*")};
}

QStringList ImagePanelTypes()
{
    return {QStringLiteral("*.bmp"), QStringLiteral("*.ico"), QStringLiteral("*.gif"),
            QStringLiteral("*.jpg"), QStringLiteral("*.*")};
}

// With no entries there is nothing to select, so -1 comes back; otherwise an index of 9 in a
// 6-entry list becomes 5, and -3 becomes 0.
int LimitTypeIndex(int index, int count)
{
    if (count <= 0)
        return -1;
    return std::clamp(index, 0, count - 1);
}

QStringList ZoomEntries()
{
    return {kNoPreview,         QStringLiteral("0.5"), QStringLiteral("0.7"), QStringLiteral("1.0"),
            QStringLiteral("2.0"), QStringLiteral("3.0"), QStringLiteral("4.0")};
}

// The no-preview entry maps to 0, which PixelUnderPointer treats as no picture; every other entry
// is parsed by Val.
float ZoomFactorOf(const QString& entry)
{
    if (entry == kNoPreview)
        return 0.0f;
    return static_cast<float>(Val(entry));
}

// Each side is scaled and rounded separately, e.g. 640 × 480 at 0.7 gives 448 × 336.
QSize ZoomedSize(const QSize& natural, float zoom)
{
    return {int(RoundHalfEven(natural.width() * double(zoom))),
            int(RoundHalfEven(natural.height() * double(zoom)))};
}

// One shown pixel spans t = zoom × 15 twips. At zoom 2, t = 30, and x = 45 gives floor(75 / 30) =
// 2, so column 2; x = 0 gives column 1. A zoom of 0 or less returns the default 1 × 1.
PixelPosition PixelUnderPointer(float zoom, double xTwips, double yTwips)
{
    const double t = double(zoom) * 15.0;
    PixelPosition p;
    if (t <= 0)
        return p;
    // A pointer left of or above the picture still maps to column or row 1, never to 0 or below.
    p.column = std::max<int>(1, int(IntFloor((t + xTwips) / t)));
    p.row = std::max<int>(1, int(IntFloor((t + yTwips) / t)));
    return p;
}

bool InsidePicture(const PixelPosition& p, const QSize& natural)
{
    return p.column >= 1 && p.row >= 1 && p.column <= natural.width() && p.row <= natural.height();
}

// Drops the alpha byte of the ARGB value, leaving 0xRRGGBB.
uint32_t ColourOf(QRgb pixel)
{
    return uint32_t(pixel) & 0xFFFFFFu;
}

QString PixelReadoutText(const PixelPosition& p, uint32_t rgb)
{
    return StrNumber(p.column) + QStringLiteral(" x") + StrNumber(p.row) + QStringLiteral("  RGB:") +
           HexDigits(rgb, 6);
}

QString ColourCode(uint32_t rgb, ColourNotation notation)
{
    // Splits 0xFF8000 into r = 255, g = 128, b = 0. Decimal writes the whole value as one number,
    // 16744448.
    const uint32_t r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
    const QString colon = QStringLiteral(":");
    switch (notation) {
    case ColourNotation::Decimal: return ZeroPad(rgb, 1);
    case ColourNotation::Hex: return HexDigits(rgb, 6);
    case ColourNotation::DecimalTriple:
        return ZeroPad(r, 1) + colon + ZeroPad(g, 1) + colon + ZeroPad(b, 1);
    case ColourNotation::HexTriple:
        return HexDigits(r, 2) + colon + HexDigits(g, 2) + colon + HexDigits(b, 2);
    }
    // Reached only when `notation` holds a value outside the four enumerators.
    return {};
}

bool NotationOfKey(int qtKey, ColourNotation& notation)
{
    switch (qtKey) {
    case Qt::Key_F4: notation = ColourNotation::Decimal; return true;
    case Qt::Key_F5: notation = ColourNotation::Hex; return true;
    case Qt::Key_F6: notation = ColourNotation::DecimalTriple; return true;
    case Qt::Key_F7: notation = ColourNotation::HexTriple; return true;
    // `notation` is left untouched here, so the caller keeps its previous choice.
    default: return false;
    }
}

QString PictureSizeText(const QSize& natural)
{
    return StrNumber(natural.width()) + QStringLiteral(" x") + StrNumber(natural.height());
}

// Shown at 800 × 600 in a 640 × 480 view, both bars appear, with maxima 160 and 120. A side that
// exactly fits keeps its bar hidden at 0.
ScrollLayout ComputeScrollLayout(const QSize& shown, const QSize& view)
{
    ScrollLayout l;
    if (shown.width() > view.width())
        l.horizontal = {true, shown.width() - view.width()};
    if (shown.height() > view.height())
        l.vertical = {true, shown.height() - view.height()};
    return l;
}

bool KeyLatch::Press(int key)
{
    // insert reports success only for a key not already held, so auto-repeated presses return
    // false until Release removes the key.
    return down_.insert(key).second;
}

void KeyLatch::Release(int key)
{
    down_.erase(key);
}

QImage LoadPicture(const QString& path, bool* partial)
{
    const QString p = FromNativeSeparators(path);
    const QFileInfo info(p);
    // The checks run in order (existence, readability, special file), so the first one that fails
    // decides the error code.
    if (!info.exists() || info.isDir())
        throw RuntimeError(Err::FileNotFound, path);
    if (!info.isReadable())
        throw RuntimeError(Err::PermissionDenied, path);
    // A pipe would block the read until another program writes to it; a device never ends.
    if (GetFileAttributes(p).special)
        throw RuntimeError(Err::PathFileAccess, path);
    // Qt refuses pictures over 128 MB decoded; the program takes up to 1 GiB, and beyond
    // that (or when the memory is not there) reports error 7 instead of "not a picture".
    QImageReader::setAllocationLimit(kPictureAllocationLimitMb);
    QImageReader reader(p);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    // size() reads only the header. At 4 bytes a pixel, 20000 × 15000 needs 1.2e9 bytes, which is
    // over 1024 << 20, so it is refused before decoding.
    const QSize size = reader.size();
    if (size.isValid() && qint64(size.width()) * size.height() * 4 > qint64(kPictureAllocationLimitMb) << 20)
        throw RuntimeError(Err::OutOfMemory, path);
    QImage image;
    // The capture object spans the read. Any message counted there, together with a non-null
    // image, is what marks the picture as partial.
    PictureLogCapture log;
    try {
        image = reader.read();
    } catch (const std::bad_alloc&) {
        throw RuntimeError(Err::OutOfMemory, path);
    }
    if (partial)
        *partial = !image.isNull() && log.Messages() > 0;
    if (image.isNull()) {
        // A null result from a recognised format whose decoded size is over 128 MB is reported as
        // a memory failure rather than as an invalid picture.
        if (size.isValid() && reader.error() != QImageReader::UnsupportedFormatError &&
            qint64(size.width()) * size.height() * 4 > qint64(128) << 20)
            throw RuntimeError(Err::OutOfMemory, path);
        throw RuntimeError(kInvalidPicture, reader.errorString());
    }
    return image;
}

QString PartialPictureMessage(const QString& path)
{
    // Only the file name is quoted, taken after the separators are normalised, not the full path.
    return QStringLiteral(u"「") + QFileInfo(FromNativeSeparators(path)).fileName() +
           QStringLiteral(u"」は壊れているため、画像の一部だけを読み込みました。");
}

QString PartialPictureNote()
{
    return QStringLiteral(u"（壊れているため一部だけ）");
}

}  // namespace kolbran
