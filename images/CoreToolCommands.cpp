#include "images/CoreToolCommands.h"

#include "core/AppState.h"
#include "core/Guards.h"
#include "core/RuntimeError.h"
#include "core/LargeMemory.h"
#include "images/PictureRows.h"
#include "images/PixelOps.h"
#include "images/TextPicture.h"

namespace kolbran {

int ImageUsageError(const QString& message)
{
    ToolPrintError(QStringLiteral("kolbran-tool: ") + message);
    return 2;
}

int ParseImageArgs(const QStringList& args, ImageArgs& out, const std::function<int(qsizetype&)>& extra)
{
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == QLatin1String("--force"))
            continue;
        if (extra) {
            const int taken = extra(i);
            if (taken < 0)
                return 2;
            if (taken > 0)
                continue;
        }
        if (a == QLatin1String("-o")) {
            if (++i >= args.size())
                return ImageUsageError(QStringLiteral("-o needs a file name"));
            out.output = args[i];
        } else if (a.startsWith(u'-') && a.size() > 1) {
            return ImageUsageError(QStringLiteral("unknown option ") + a);
        } else if (out.file.isEmpty()) {
            out.file = a;
        } else {
            return ImageUsageError(QStringLiteral("one FILE only"));
        }
    }
    if (out.file.isEmpty())
        return ImageUsageError(QStringLiteral("FILE is missing"));
    return 0;
}

namespace {

int RunText(ToolContext& c, const WholeTextPicture& whole)
{
    ImageArgs a;
    int n = kDefaultTextPictureWidth;
    if (const int rc = ParseImageArgs(c.args, a, [&](qsizetype& i) {
            if (c.args[i] != QLatin1String("--chars"))
                return 0;
            if (i + 1 >= c.args.size()) {
                ImageUsageError(QStringLiteral("--chars needs a number"));
                return -1;
            }
            n = TextPictureWidth(c.args[++i]);
            return 1;
        }))
        return rc;
    const QString out = a.output.isEmpty() ? kTextPictureFileName : a.output;
    // A colour JPEG or PNG is read row by row; anything else is loaded whole.
    std::optional<QStringList> lines = TextPictureOfFileByRows(a.file, n);
    if (!lines) {
        lines.emplace();
        if (const int rc = whole(a.file, n, *lines); rc >= 0)
            return rc;
    }
    try {
        if (RefuseSameAsSource(c.state, a.file, out) ||
            CheckSaveTarget(c.state, out) != SaveTarget::Allowed)
            return 1;
        WriteTextPicture(*lines, out);
    } catch (const RuntimeError& e) {
        ReportError(c.state, e, 0);
        return 1;
    }
    return 0;
}

}  // namespace

int ParseImageCommand(const QStringList& args, QStringList& operations, ImageArgs& out)
{
    if (const int rc = ParseImageArgs(args, out, [&](qsizetype& i) {
            const QString& o = args[i];
            if (o == QLatin1String("--left") || o == QLatin1String("--right") || o == QLatin1String("--grey")) {
                operations.append(o);
                return 1;
            }
            return 0;
        }))
        return rc;
    if (out.output.isEmpty())
        out.output = QStringLiteral("XXXXXX.BMP");
    return 0;
}

ToolCommand ImageToolCommand(ToolFunction run)
{
    return {QStringLiteral("image"), QStringLiteral("image FILE [--left|--right|--grey]... [-o OUT] [--force]"),
            QStringLiteral("turns or greys a picture in the given order and saves it as a bitmap"), std::move(run),
            false};
}

namespace {

// A picture's pixels in AllocateLarge's memory, 4 bytes a pixel, lines back to back; no
// pixels when the memory is not there.
class PixelBlock {
public:
    PixelBlock(int width, int height)
        : width_(width), height_(height), size_(size_t(width) * size_t(height) * 4), data_(AllocateLarge(size_))
    {
    }
    PixelBlock(const PixelBlock&) = delete;
    PixelBlock& operator=(const PixelBlock&) = delete;
    ~PixelBlock() { FreeLarge(data_, size_); }
    void Swap(PixelBlock& other)
    {
        std::swap(width_, other.width_);
        std::swap(height_, other.height_);
        std::swap(size_, other.size_);
        std::swap(data_, other.data_);
    }
    bool Valid() const { return data_ != nullptr; }
    uchar* Data() const { return data_; }
    qsizetype BytesPerLine() const { return qsizetype(width_) * 4; }
    Pixels View() const { return {data_, width_, height_, BytesPerLine()}; }

private:
    int width_, height_;
    size_t size_;
    uchar* data_;
};

// The resolution of a picture made without the GUI platform (96 dots per inch), which
// kolbran-tool-gui's pictures take and its bitmaps record.
constexpr int kDotsPerMeter96Dpi = 3780;

int RunImageByRows(ToolContext& c, const std::function<int()>& handOver)
{
    QStringList ops;
    ImageArgs a;
    if (const int rc = ParseImageCommand(c.args, ops, a))
        return rc;
    std::unique_ptr<PictureRows> rows = OpenRowsForLoading(a.file);
    if (!rows)
        return handOver();
    PixelBlock picture(rows->Width(), rows->Height());
    if (!picture.Valid() || !ReadAllRows(*rows, picture.Data(), picture.BytesPerLine()))
        return handOver();
    rows.reset();
    for (const QString& o : ops) {
        const Pixels in = picture.View();
        const bool grey = o == QLatin1String("--grey");
        PixelBlock next(grey ? in.width : in.height, grey ? in.height : in.width);
        if (!next.Valid())
            throw RuntimeError(Err::OutOfMemory);  // as the turns of a loaded picture
        if (grey)
            GreyPixels(in, next.Data(), next.BytesPerLine());
        else if (o == QLatin1String("--left"))
            TurnPixelsLeft(in, next.Data(), next.BytesPerLine());
        else
            TurnPixelsRight(in, next.Data(), next.BytesPerLine());
        picture.Swap(next);
    }
    try {
        if (!ConfirmBitmapTarget(c.state, a.file, a.output))
            return 1;
        SavePixelsAsBitmap(picture.View(), kDotsPerMeter96Dpi, kDotsPerMeter96Dpi, a.output);
    } catch (const RuntimeError& e) {
        ReportError(c.state, e, 0);
        return 1;
    }
    return 0;
}

}  // namespace

void AddImageByRowsToolCommand(ToolRegistry& registry, std::function<int()> handOver)
{
    registry.Add(ImageToolCommand(
        [handOver = std::move(handOver)](ToolContext& c) { return RunImageByRows(c, handOver); }));
}

void AddTextPictureToolCommand(ToolRegistry& registry, WholeTextPicture whole)
{
    registry.Add({QStringLiteral("image-text"), QStringLiteral("image-text FILE [--chars N] [-o OUT] [--force]"),
                  QStringLiteral("writes the picture as a text picture of N characters a line"),
                  [whole = std::move(whole)](ToolContext& c) { return RunText(c, whole); }, false});
}

}  // namespace kolbran
