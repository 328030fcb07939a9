/*
 * Registers kolbran-tool's image-text subcommand and holds the argument parsing that every image
 * subcommand shares. RunText parses FILE, -o and --force through ParseImageArgs, and takes its own
 * --chars through the extra callback. It tries the row reader first, falls back to the `whole`
 * callback given at registration, then checks the target and writes the lines. Exit statuses are 0
 * on success, 1 after a reported failure and 2 for a usage error.
 */
#include "images/TextPictureTool.h"

#include "core/AppState.h"
#include "core/Guards.h"
#include "core/RuntimeError.h"
#include "images/TextPicture.h"

namespace kolbran {

int ImageUsageError(const QString& message)
{
    ToolPrintError(QStringLiteral("kolbran-tool: ") + message);
    return 2;
}

int ParseImageArgs(const QStringList& args, ImageArgs& out, const std::function<int(qsizetype&)>& extra)
{
    // --force is skipped wherever it stands. `extra` sees every other argument before the shared
    // options do, and a lone '-' is taken as FILE.
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == QLatin1String("--force"))
            continue;
        if (extra) {
            // extra may advance i over a value it consumes; the loop's ++i then steps past that
            // value.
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
            // An answer that is not a number in 124..360 gives 174 rather than a usage error.
            n = TextPictureWidth(c.args[++i]);
            return 1;
        }))
        return rc;
    const QString out = a.output.isEmpty() ? kTextPictureFileName : a.output;
    // A colour JPEG or PNG is read row by row; anything else is loaded whole.
    std::optional<QStringList> lines = TextPictureOfFileByRows(a.file, n);
    if (!lines) {
        lines.emplace();
        // An rc of 0 or more means `whole` failed and has already reported; -1 means lines is
        // filled.
        if (const int rc = whole(a.file, n, *lines); rc >= 0)
            return rc;
    }
    try {
        if (CheckSaveTarget(c.state, out) != SaveTarget::Allowed)
            return 1;
        WriteTextPicture(*lines, out);
    } catch (const RuntimeError& e) {
        ReportError(c.state, e, 0);
        return 1;
    }
    return 0;
}

}  // namespace

void AddTextPictureToolCommand(ToolRegistry& registry, WholeTextPicture whole)
{
    registry.Add({QStringLiteral("image-text"), QStringLiteral("image-text FILE [--chars N] [-o OUT] [--force]"),
                  QStringLiteral("writes the picture as a text picture of N characters a line"),
                  [whole = std::move(whole)](ToolContext& c) { return RunText(c, whole); }, false});
}

}  // namespace kolbran
