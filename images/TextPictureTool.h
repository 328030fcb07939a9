#pragma once

#include "core/ToolRegistry.h"

#include <functional>

namespace kolbran {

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

}  // namespace kolbran
