#pragma once

#include "core/ToolRegistry.h"

#include <functional>

namespace kolbran {

// The image subcommands kolbran-tool runs itself (they need QtCore only), and what the
// image subcommands share with kolbran-tool-gui's.

// FILE and the options every image subcommand shares.
struct ImageArgs {
    QString file;
    QString output;
};
// Parses FILE, -o OUT and --force; `extra` takes the subcommand's own options (returns 1
// taken, 0 not its own, -1 a bad value already reported). 0 when all is well, else the exit
// status after the message.
int ParseImageArgs(const QStringList& args, ImageArgs& out, const std::function<int(qsizetype&)>& extra);
// "kolbran-tool: MESSAGE" on standard error; the usage error's exit status.
int ImageUsageError(const QString& message);

// The text picture of a file the row reader does not take: fills `lines` and returns -1, or
// returns the exit status to end with after reporting what is wrong.
using WholeTextPicture = std::function<int(const QString& file, int n, QStringList& lines)>;
// Adds image-text FILE [--chars N] [-o OUT] [--force]. It needs QtCore only: a colour JPEG or
// PNG is read row by row, and anything else goes to `whole`.
void AddTextPictureToolCommand(ToolRegistry& registry, WholeTextPicture whole);

// image FILE [--left|--right|--grey]… [-o OUT] [--force]: parses the arguments into the
// operations (in order), the file and the output (XXXXXX.BMP by default). 0 when all is
// well, else the exit status after the message.
int ParseImageCommand(const QStringList& args, QStringList& operations, ImageArgs& out);
// The image subcommand with its help texts, run by `run`.
ToolCommand ImageToolCommand(ToolFunction run);
// Adds image for kolbran-tool: a colour JPEG or PNG the row reader takes (recording no
// resolution) is turned, greyed and saved here; any other file goes to `handOver`, which
// runs the subcommand in kolbran-tool-gui and gives its exit status.
void AddImageByRowsToolCommand(ToolRegistry& registry, std::function<int()> handOver);

}  // namespace kolbran
