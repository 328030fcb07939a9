#pragma once

#include "core/PrinterChoice.h"
#include "core/ToolArguments.h"

#include <QPageSize>
#include <QString>
#include <QStringList>

namespace kolbran {

// The page options of the printing subcommands: -o OUT.pdf, --paper-size NAME,
// --landscape, --margin MM (A4 portrait, 5 mm by default).
struct PdfPageOptions {
    QString output;
    QPageSize::PageSizeId paper = QPageSize::A4;
    bool landscape = false;
    double marginMm = 5;
};
// Their declaration (with --force), and their values (a bad one is a usage error).
const ToolOptions& PdfPageToolOptions();
PdfPageOptions PdfPageOptionsOf(const ToolArguments& arguments);
// The printer choice a PDF job (core/PaintJob.h) takes for these options.
PrinterChoice PdfChoiceOf(const PdfPageOptions& options, int resolution = 1200);

}  // namespace kolbran
