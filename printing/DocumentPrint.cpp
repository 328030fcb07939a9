#include "printing/DocumentPrint.h"

#include "core/AppState.h"
#include "viewer/LineLoader.h"

#include <algorithm>

namespace kolbran {

QString DocumentPrintLine(AppState& state, int64_t n)
{
    ReadLine(state, n);
    QString line = state.doc.LineBuffer.left(state.doc.LineLength);
    // A line of an LF or CR file, or of UTF-8 or EUC-JP text, ends as its form says; the
    // print takes off a final CR LF only.
    const TextForm& form = state.doc.Form;
    if (!form.IsLiteral()) {
        const QStringView end = form.lineEnd == LineEnd::Lf   ? u"\n"
                                : form.lineEnd == LineEnd::Cr ? u"\r"
                                                              : u"\r\n";
        if (line.endsWith(end))
            line.chop(end.size());
    }
    return line;
}

TextPrintResult PrintDocument(AppState& state, PaintJob& job, const TextPrintOptions& options,
                              int64_t first, int64_t last, const PrintStep& step)
{
    const int64_t end = std::min<int64_t>(last, state.doc.LineCount);
    return PrintText(job, options, std::max<int64_t>(1, first), end,
                     [&](int64_t n) { return DocumentPrintLine(state, n); }, step);
}

}  // namespace kolbran
