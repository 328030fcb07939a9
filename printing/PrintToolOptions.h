#pragma once

#include "core/ToolArguments.h"
#include "core/ToolStop.h"
#include "printing/PrintAttributes.h"

#include <QDate>
#include <QString>
#include <QStringList>

namespace kolbran {

struct AppState;

// What the print subcommands of kolbran-tool share.

// The options that set a print attribute or the header's date: --font NAME, --size PT,
// --line-numbers, --columns 1|2, --margin MM, --date YYYY-MM-DD.
const ToolOptions& PrintAttributeToolOptions();
// Their values put into `attributes` and `date` (a bad one is a usage error).
void TakePrintAttributeOptions(const ToolArguments& arguments, PrintAttributes& attributes,
                               QDate& date);

// Whether the PDF `out` may be written: an existing file only with --force (or the overwrite
// question's yes); a folder or a read-only file stays a refusal. Errors are reported.
bool PdfTargetAllowed(AppState& state, const QString& out, bool force);

}  // namespace kolbran
