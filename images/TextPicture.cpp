#include "images/TextPicture.h"

#include "core/CodePage.h"
#include "core/FileFacade.h"
#include "core/Numbers.h"
#include "core/OutputFile.h"
#include "core/RuntimeError.h"
#include "images/ImageBrowser.h"
#include "images/PictureRows.h"

#include <QFileInfo>

#include <algorithm>
#include <memory>
#include <vector>

namespace kolbran {

double ProgressFraction(double done, double divisor)
{
    if (divisor <= 0)
        return 1.0;
    return std::clamp(done / divisor, 0.0, 1.0);
}

int TextPictureWidth(const QString& answer)
{
    const double v = Val(answer);
    if (!(v >= 124 && v <= 360))
        return kDefaultTextPictureWidth;
    const qint64 n = RoundHalfEven(v);
    return n < 124 || n > 360 ? kDefaultTextPictureWidth : int(n);
}

namespace {

int Level(double average)
{
    return int(IntFloor(average / 16)) + 1;
}

const QString kEdgeChars = QStringLiteral(u"ﾂｱｿ\"~' ");
const QString kShadeChars = QStringLiteral("MW@EQmw*erux:-.  ");

}  // namespace

QChar TextPictureChar(double upper, double lower)
{
    const int u = std::clamp(Level(upper), 1, 16);
    const int l = std::clamp(Level(lower), 1, 16);
    if (l >= 15 && u <= 6)
        return kEdgeChars.at(u - 1);
    return kShadeChars.at(int(RoundHalfEven((l + u) / 2.0)) - 1);
}

QStringList TextPicture(int w, int h, const PictureRow& pictureRow, int n, const PixelProgress& progress)
{
    QStringList lines;
    if (w < 1 || h < 1 || n < 1)
        return lines;
    const float cw = float(double(w) / n);
    const float ch = 2 * cw;
    const qint64 half = RoundHalfEven(double(cw) * ch / 2);
    // A picture narrower than n / 2 pixels has cells under one pixel high: the rows then
    // run to (H − 1) / ch, and pixels below the picture read as white.
    const qint64 yLimit = ch < 1 ? RoundHalfEven((h - 1) / double(ch)) : h - 1;

    // Cell columns are the same for every row.
    std::vector<std::pair<qint64, qint64>> columns(static_cast<size_t>(n));
    for (int c = 0; c < n; ++c) {
        const qint64 x0 = RoundHalfEven(double(c) * w / n);
        qint64 x1 = RoundHalfEven(double(float(x0) + cw - 1));
        x1 = std::max(std::min<qint64>(x1, w - 1), x0);
        columns[size_t(c)] = {x0, x1};
    }
    // Each pixel row of a band is turned into running sums of grey levels once, so that a
    // cell's share of the row is one subtraction. Columns may reach one pixel past the
    // picture (x = W), and with cells under one pixel high rows may lie below it: both
    // read as white.
    qint64 rowEnd = w;
    for (const auto& column : columns)
        rowEnd = std::max(rowEnd, column.second + 1);
    std::vector<qint64> running(static_cast<size_t>(rowEnd) + 1, 0);
    std::vector<quint16> greys(static_cast<size_t>(w));
    struct CellSums {
        qint64 count = 0, sum = 0, upperCount = 0, upperSum = 0;
        bool reached = false;
    };
    std::vector<CellSums> cells(columns.size());

    QString line;
    for (qint64 r = 0;; ++r) {
        const qint64 y0 = RoundHalfEven(double(float(r) * ch));
        qint64 y1 = RoundHalfEven(double(float(y0) + ch - 1));
        y1 = std::max(std::min(y1, yLimit), y0);
        std::fill(cells.begin(), cells.end(), CellSums());
        for (qint64 y = y0; y <= y1; ++y) {
            qint64 total = 0;
            qint64 x = 0;
            if (y >= 0 && y < h) {
                // The grey levels first (a loop the compiler vectorises), then their sums.
                const QRgb* in = pictureRow(int(y));
                for (int i = 0; i < w; ++i)
                    greys[size_t(i)] = quint16(GreyLevel(in[i]));
                for (; x < w; ++x) {
                    total += greys[size_t(x)];
                    running[size_t(x) + 1] = total;
                }
            }
            for (; x < rowEnd; ++x) {
                total += 255;
                running[size_t(x) + 1] = total;
            }
            for (size_t c = 0; c < columns.size(); ++c) {
                const auto& [x0, x1] = columns[c];
                CellSums& cell = cells[c];
                cell.sum += running[size_t(x1) + 1] - running[size_t(x0)];
                cell.count += x1 - x0 + 1;
                if (!cell.reached && cell.count >= half) {
                    cell.reached = true;
                    cell.upperCount = cell.count;
                    cell.upperSum = cell.sum;
                }
            }
        }
        line.clear();
        for (const CellSums& cell : cells) {
            const double whole = double(cell.sum) / cell.count;
            const double upper = cell.reached ? double(cell.upperSum) / cell.upperCount : whole;
            const double lower = cell.reached && cell.count > cell.upperCount
                                     ? double(cell.sum - cell.upperSum) / (cell.count - cell.upperCount)
                                     : whole;
            line += TextPictureChar(upper, lower);
        }
        while (line.endsWith(u' '))
            line.chop(1);
        lines.append(line);
        if (progress && !progress(ProgressFraction(double(y1 + 1), double(h - 1))))
            return {};
        if (y1 >= yLimit)
            break;
    }
    return lines;
}

std::optional<QStringList> TextPictureOfFileByRows(const QString& path, int n)
{
    const QString p = FromNativeSeparators(path);
    const QFileInfo info(p);
    if (!info.isFile() || !info.isReadable() || GetFileAttributes(p).special)
        return std::nullopt;
    const std::unique_ptr<PictureRows> rows = PictureRows::Open(p);
    if (!rows || rows->Width() < 1 || rows->Height() < 1 ||
        qint64(rows->Width()) * rows->Height() * 4 > qint64(kPictureAllocationLimitMb) << 20)
        return std::nullopt;
    // After a failed row the run goes on over white rows and its result is thrown away.
    const std::vector<QRgb> white(size_t(rows->Width()), qRgb(255, 255, 255));
    bool failed = false;
    QStringList lines = TextPicture(rows->Width(), rows->Height(), [&](int y) {
        const QRgb* row = failed ? nullptr : rows->Row(y);
        failed = row == nullptr;
        return failed ? white.data() : row;
    }, n);
    if (failed || !rows->Clean())
        return std::nullopt;
    return lines;
}

void WriteTextPicture(const QStringList& lines, const QString& path)
{
    OutputFile file(FromNativeSeparators(path));
    if (!file.open(QIODevice::WriteOnly))
        ThrowFileError(file, Err::PathFileAccess);
    QByteArray bytes;
    for (const QString& l : lines) {
        bytes += ToSjis(l);
        bytes += "\r\n";
    }
    if (file.write(bytes) != bytes.size())
        ThrowFileError(file, Err::DeviceIo);
    if (!file.commit())
        ThrowFileError(file, Err::DeviceIo);
}

}  // namespace kolbran
