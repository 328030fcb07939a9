/*
 * Registers command-line tool commands for pictures. "image-text" turns a picture into lines of
 * text characters, and "image" applies left turns, right turns and greying in the order given
 * before saving a bitmap. The image command reads rows into a PixelBlock and swaps between two
 * blocks for each operation. If the rows cannot be opened, read or held in memory, it returns the
 * caller's handOver result instead. The text command likewise reads by rows first and otherwise
 * calls the caller's WholeTextPicture.
 */
#include "images/CoreToolCommands.h"

#include "core/AppState.h"
#include "core/Guards.h"
#include "core/LargeMemory.h"
#include "core/RuntimeError.h"
#include "images/PictureRows.h"
#include "images/PixelOps.h"
#include "images/TextPicture.h"

namespace kolbran {

namespace {

const ToolArgument kPicture{"FILE", "the picture"};

const ToolSyntax kTextSyntax{
    {kPicture},
    ToolOptions{{{"chars"},
                 "N",
                 "characters a line, taken as the input box takes them: 174 unless 124 to 360"}} +
        OutputOptions()};

const ToolSyntax kImageSyntax{{kPicture},
                              ToolOptions{{{"left"}, {}, "turn left", true},
                                          {{"right"}, {}, "turn right", true},
                                          {{"grey"}, {}, "grey", true}} +
                                  OutputOptions(),
                              "FILE [--left|--right|--grey]... [-o OUT] [--force]"};

int RunText(ToolContext& c, const ToolArguments& a, const WholeTextPicture& whole)
{
    const QString file = a.Positional(0);
    // A given --chars value goes through TextPictureWidth; without the option the default width is
    // used.
    const int n = a.IsSet("chars") ? TextPictureWidth(a.Value("chars")) : kDefaultTextPictureWidth;
    const QString out = a.Value("o", kTextPictureFileName);
    // A colour JPEG or PNG is read row by row; anything else is loaded whole.
    std::optional<QStringList> lines = TextPictureOfFileByRows(file, n);
    if (!lines) {
        lines.emplace();
        // A result of 0 or more from the whole-picture reader is returned as the exit code; a
        // negative result means the lines were filled and the command carries on.
        if (const int rc = whole(file, n, *lines); rc >= 0)
            return rc;
    }
    try {
        // Writing over the source file or to a target that is not allowed stops the command with
        // exit code 1.
        if (RefuseSameAsSource(c.state, file, out) ||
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

ImageCommand ImageCommandOf(const ToolArguments& a)
{
    // Operations are collected in the order of a.Order(), and names other than the three
    // operations are skipped.
    ImageCommand command{a.Positional(0), {}, a.Value("o", QStringLiteral("XXXXXX.BMP"))};
    for (const QString& name : a.Order())
        if (name == QLatin1String("left") || name == QLatin1String("right") ||
            name == QLatin1String("grey"))
            command.operations.append(QStringLiteral("--") + name);
    return command;
}

void AddImageToolCommand(ToolRegistry& registry, ToolHandler run)
{
    registry.Add("image", "turns or greys a picture in the given order and saves it as a bitmap",
                 kImageSyntax, std::move(run), false);
}

namespace {

// A picture's pixels in AllocateLarge's memory, 4 bytes a pixel, lines back to back; no
// pixels when the memory is not there.
class PixelBlock {
public:
    // The size is computed in size_t so that width times height times 4 cannot overflow int; 4000
    // by 3000 gives 48,000,000 bytes.
    PixelBlock(int width, int height)
        : width_(width), height_(height), size_(size_t(width) * size_t(height) * 4), data_(AllocateLarge(size_))
    {
    }
    // Copying is deleted because the destructor frees data_; Swap moves ownership instead.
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
    // Lines are packed with no padding: 4 bytes times the width.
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

int RunImageByRows(ToolContext& c, const ToolArguments& arguments,
                   const std::function<int()>& handOver)
{
    const ImageCommand a = ImageCommandOf(arguments);
    const QStringList& ops = a.operations;
    std::unique_ptr<PictureRows> rows = OpenRowsForLoading(a.file);
    if (!rows)
        return handOver();
    PixelBlock picture(rows->Width(), rows->Height());
    // If the memory is missing or the rows cannot all be read, the picture is handed over to
    // handOver.
    if (!picture.Valid() || !ReadAllRows(*rows, picture.Data(), picture.BytesPerLine()))
        return handOver();
    // The row reader is released before the operations run.
    rows.reset();
    for (const QString& o : ops) {
        const Pixels in = picture.View();
        const bool grey = o == QLatin1String("--grey");
        // A turn swaps the width and height and greying keeps them; for example, 640 by 480 turned
        // becomes 480 by 640.
        PixelBlock next(grey ? in.width : in.height, grey ? in.height : in.width);
        if (!next.Valid())
            throw RuntimeError(Err::OutOfMemory);  // as the turns of a loaded picture
        if (grey)
            GreyPixels(in, next.Data(), next.BytesPerLine());
        else if (o == QLatin1String("--left"))
            TurnPixelsLeft(in, next.Data(), next.BytesPerLine());
        else
            TurnPixelsRight(in, next.Data(), next.BytesPerLine());
        // After the swap, picture holds the result, and the old pixels are freed when next goes
        // out of scope at the end of the iteration.
        picture.Swap(next);
    }
    try {
        // If the target is not confirmed, nothing is saved and the exit code is 1.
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
    // handOver is moved into the capture so that the registered handler owns it.
    AddImageToolCommand(registry,
                        [handOver = std::move(handOver)](ToolContext& c, const ToolArguments& a) {
                            return RunImageByRows(c, a, handOver);
                        });
}

void AddTextPictureToolCommand(ToolRegistry& registry, WholeTextPicture whole)
{
    registry.Add(
        "image-text", "writes the picture as a text picture of N characters a line", kTextSyntax,
        [whole = std::move(whole)](ToolContext& c, const ToolArguments& a) {
            return RunText(c, a, whole);
        },
        false);
}

}  // namespace kolbran
