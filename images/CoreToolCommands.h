#pragma once

#include "core/ToolRegistry.h"

#include <functional>

namespace kolbran {

// The image subcommands kolbran-tool runs itself (they need QtCore only), and what the
// image subcommands share with kolbran-tool-gui's.

// The text picture of a file the row reader does not take: fills `lines` and returns -1, or
// returns the exit status to end with after reporting what is wrong.
using WholeTextPicture = std::function<int(const QString& file, int n, QStringList& lines)>;
// Adds image-text FILE [--chars N] [-o OUT] [--force]. It needs QtCore only: a colour JPEG or
// PNG is read row by row, and anything else goes to `whole`.
void AddTextPictureToolCommand(ToolRegistry& registry, WholeTextPicture whole);

// image FILE [--left|--right|--grey]… [-o OUT] [--force]: the file, the operations in the
// order given ("--left", "--right", "--grey") and the output (XXXXXX.BMP by default).
struct ImageCommand {
    QString file;
    QStringList operations;
    QString output;
};
ImageCommand ImageCommandOf(const ToolArguments& arguments);
// Adds the image subcommand with its declaration, run by `run`.
void AddImageToolCommand(ToolRegistry& registry, ToolHandler run);
// Adds image for kolbran-tool: a colour JPEG or PNG the row reader takes (recording no
// resolution) is turned, greyed and saved here; any other file goes to `handOver`, which
// runs the subcommand in kolbran-tool-gui and gives its exit status.
void AddImageByRowsToolCommand(ToolRegistry& registry, std::function<int()> handOver);

}  // namespace kolbran
