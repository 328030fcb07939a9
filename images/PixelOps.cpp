/*
 * Copies picture rows from a PictureRows reader into a caller's buffer, turns or greys 32-bit
 * pixel buffers, and saves them as 24-bit bitmaps. OpenRowsForLoading decides whether a file may
 * go the row-by-row way. ReadAllRows then fails on any missing row or decoder warning. The pixel
 * operations write into a buffer the caller owns and report progress in order. SavePixelsAsBitmap
 * writes through an OutputFile that is committed only after every row is written.
 */
#include "images/PixelOps.h"

#include "core/AppState.h"
#include "core/FileFacade.h"
#include "core/OutputFile.h"
#include "core/Prompter.h"
#include "core/RuntimeError.h"
#include "images/ImageBrowser.h"
#include "images/PictureRows.h"

#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <new>

namespace kolbran {

namespace {

// Callers pass the last index as divisor, so the final row or column reports done equal to
// divisor.
void Report(const PixelProgress& progress, double done, double divisor)
{
    if (progress)
        progress(ProgressFraction(done, divisor));
}

// Turns are copied in square tiles so that both the rows read and the rows written stay in
// the cache; progress is still reported once per row (right) or column (left) in order.
constexpr int kTile = 32;

}  // namespace

std::unique_ptr<PictureRows> OpenRowsForLoading(const QString& path)
{
    const QString p = FromNativeSeparators(path);
    const QFileInfo info(p);
    if (!info.isFile() || !info.isReadable() || GetFileAttributes(p).special)
        return nullptr;
    std::unique_ptr<PictureRows> rows = PictureRows::Open(p);
    // Files that record a resolution are refused, because ReadAllRows copies pixels only. Empty
    // pictures are also refused, as are pictures whose 4 bytes a pixel exceed the allocation
    // limit. Example: 10000 x 8000 needs 320,000,000 bytes, compared with
    // kPictureAllocationLimitMb shifted left by 20.
    if (!rows || rows->HasResolution() || rows->Width() < 1 || rows->Height() < 1 ||
        qint64(rows->Width()) * rows->Height() * 4 > qint64(kPictureAllocationLimitMb) << 20)
        return nullptr;
    return rows;
}

bool ReadAllRows(PictureRows& rows, uchar* out, qsizetype bytesPerLine)
{
    const size_t bytes = size_t(rows.Width()) * 4;
    for (int y = 0; y < rows.Height(); ++y) {
        const QRgb* row = rows.Row(y);
        if (!row)
            return false;
        // Only width times 4 bytes are copied, so any padding past that in bytesPerLine is left as
        // it was.
        std::memcpy(out + y * bytesPerLine, row, bytes);
    }
    return rows.Clean();
}

void TurnPixelsLeft(const Pixels& src, uchar* out, qsizetype outBpl, const PixelProgress& progress)
{
    const int w = src.width, h = src.height;
    const uchar* in = src.bits;
    const qsizetype inBpl = src.bytesPerLine;
    // Source column x becomes output row w - 1 - x and source row y becomes output column y. With
    // w = 100, column 0 lands in output row 99. Column bands are outermost so progress can report
    // their columns in order.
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
}

void TurnPixelsRight(const Pixels& src, uchar* out, qsizetype outBpl, const PixelProgress& progress)
{
    const int w = src.width, h = src.height;
    const uchar* in = src.bits;
    const qsizetype inBpl = src.bytesPerLine;
    // Source row y becomes output column h - 1 - y and column x becomes output row x. With h = 50,
    // source row 0 fills output column 49.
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
}

void GreyPixels(const Pixels& src, uchar* dst, qsizetype outBpl, const PixelProgress& progress)
{
    const int w = src.width, h = src.height;
    for (int y = 0; y < h; ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(src.bits + y * src.bytesPerLine);
        auto* out = reinterpret_cast<QRgb*>(dst + y * outBpl);
        for (int x = 0; x < w; ++x) {
            const int g = GreyLevel(in[x]);
            out[x] = qRgb(g, g, g);
        }
        Report(progress, y, h - 1);
    }
}

namespace {

void WriteOrThrow(OutputFile& file, const QByteArray& bytes)
{
    if (file.write(bytes) != bytes.size())
        ThrowFileError(file, Err::DeviceIo);
}

void PutLe(uchar* at, quint32 v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        at[i] = uchar(v >> (8 * i));
}

// A 32-bit RGB picture as a 24-bit Windows bitmap (file and info headers, rows bottom-up,
// each padded to four bytes), the same bytes as Qt's writer gives, written in blocks of
// many rows instead of row by row.
void WriteBitmap24(OutputFile& file, const Pixels& image, int dotsPerMeterX, int dotsPerMeterY)
{
    const int w = image.width, h = image.height;
    // Rows of 3 bytes a pixel are rounded up to a multiple of four: w = 5 gives 15 bytes, padded
    // to 16.
    const qint64 rowBytes = (qint64(w) * 24 + 31) / 32 * 4;
    const qint64 pixelBytes = rowBytes * h;
    // The 54 bytes are a 14-byte file header and a 40-byte info header. The fields left zero
    // include the compression and the palette counts.
    uchar header[54] = {'B', 'M'};
    PutLe(header + 2, quint32(54 + pixelBytes), 4);
    PutLe(header + 10, 54, 4);
    PutLe(header + 14, 40, 4);
    PutLe(header + 18, quint32(w), 4);
    PutLe(header + 22, quint32(h), 4);
    PutLe(header + 26, 1, 2);
    PutLe(header + 28, 24, 2);
    PutLe(header + 34, quint32(pixelBytes), 4);
    PutLe(header + 38, quint32(dotsPerMeterX), 4);
    PutLe(header + 42, quint32(dotsPerMeterY), 4);
    WriteOrThrow(file, QByteArray(reinterpret_cast<const char*>(header), sizeof header));
    // About 1 MiB of rows goes out per write, at least one row and at most the whole picture.
    // Example: rowBytes 3000 gives 349 rows a block.
    const int rowsPerBlock = int(std::clamp<qint64>((qint64(1) << 20) / rowBytes, 1, h));
    // The block is zeroed once, and the loop writes only pixel bytes, so every row's padding stays
    // zero across blocks.
    QByteArray block(rowsPerBlock * rowBytes, '\0');
    for (int done = 0; done < h;) {
        const int rows = std::min(rowsPerBlock, h - done);
        auto* out = reinterpret_cast<uchar*>(block.data());
        for (int i = 0; i < rows; ++i, out += rowBytes) {
            // Block row i takes picture row h - 1 - (done + i), so the file starts with the bottom
            // row, as a positive height requires.
            const auto* in = reinterpret_cast<const QRgb*>(image.bits + (h - 1 - (done + i)) * image.bytesPerLine);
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

void SavePixelsAsBitmap(const Pixels& picture, int dotsPerMeterX, int dotsPerMeterY, const QString& path)
{
    OutputFile file(FromNativeSeparators(path));
    if (!file.open(QIODevice::WriteOnly))
        ThrowFileError(file, Err::PathFileAccess);
    // Only bad_alloc is caught. The partly written output is cancelled and the error is rethrown
    // as an out-of-memory error for the path.
    try {
        WriteBitmap24(file, picture, dotsPerMeterX, dotsPerMeterY);
    } catch (const std::bad_alloc&) {
        file.cancelWriting();
        throw RuntimeError(Err::OutOfMemory, path);
    }
    if (!file.commit())
        ThrowFileError(file, Err::DeviceIo);
}

// Tells the user and returns false when the target is the source or an existing folder, or when
// overwriting an existing file is declined.
bool ConfirmBitmapTarget(AppState& state, const QString& source, const QString& target)
{
    if (SamePath(source, target)) {
        state.prompter.Message(QStringLiteral(u"元ファイルと同名のファイル名は使用できません。"), MsgIcon::Critical);
        return false;
    }
    if (IsFolder(target)) {
        state.prompter.Message(QStringLiteral(u"「") + target + QStringLiteral(u"」はフォルダ名として存在します。"),
                               MsgIcon::Critical);
        return false;
    }
    if (FileExists(target)) {
        const MsgAnswer answer = state.prompter.Message(
            QStringLiteral(u"「") + target + QStringLiteral(u"」ﾌｧｲﾙは既に存在します。") + state.settings.LineBreak +
                QStringLiteral(u"上書きしますか？"),
            MsgIcon::Warning, MsgButtons::YesNo);
        if (answer != MsgAnswer::Yes)
            return false;
    }
    return true;
}

}  // namespace kolbran
