// The compact line index and indexing what was appended: a file written piece by piece and
// indexed after each piece holds the line starts a fresh scan of the same bytes finds, in
// every form (a piece may end anywhere: inside a character, between CR and LF); and the
// compact starts read back what a plain table holds.
#include "fuzz/Harness.h"

#include "core/AppState.h"
#include "core/LineIndex.h"
#include "core/TextForm.h"
#include "viewer/LineLoader.h"
#include "viewer/ViewerHost.h"

#include <QFile>

#include <vector>

using namespace kolbran;

namespace {

std::vector<FileOffset> FreshStarts(const QString& path, bool detect, bool noLimit)
{
    fuzz::ViewerBench viewer(detect);
    viewer.state.settings.QuietLoad = 1;
    SetNoLineLimit(viewer.state.settings, noLimit);
    viewer.Open(path);
    return viewer.LineStarts();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    // Byte 0: detection on or off, and how often the rest repeats (to reach past chunk ends);
    // byte 1 seeds the piece lengths; the rest is the file.
    const bool detect = data[0] & 1;
    const int repeat = 1 + (data[0] >> 1) % 24;
    uint32_t seed = data[1] * 2654435761u + 1;
    const QByteArray bytes =
        QByteArray(reinterpret_cast<const char*>(data + 2), qsizetype(size - 2)).repeated(repeat);

    // The compact starts against a plain table: the running sums of the bytes as line lengths,
    // some of them scaled far past a 16-bit distance, and now and then one stored again lower.
    {
        CompactLineStarts compact;
        std::vector<FileOffset> plain{0};
        FileOffset at = 1;
        for (qsizetype k = 0; k < bytes.size(); ++k) {
            const auto b = uint8_t(bytes[k]);
            if (b == 0xFF && plain.size() > 1) {
                const size_t n = 1 + size_t(at) % (plain.size() - 1);
                plain[n] = at / 3;
                compact.Set(int64_t(n), at / 3);
            }
            plain.push_back(at);
            compact.Set(int64_t(plain.size() - 1), at);
            at += b >= 0xF0 ? FileOffset(b) << (b - 0xE0) : b;
        }
        fuzz::Check(compact.Size() == int64_t(plain.size() - 1), "compact size differs");
        for (size_t n = 1; n < plain.size(); ++n)
            fuzz::Check(compact.Get(int64_t(n)) == plain[n], "compact start differs");
    }

    const QString path = fuzz::WriteScratchFile(QStringLiteral("grow.txt"), "", 0);
    fuzz::ViewerBench viewer(detect);
    AppState& state = viewer.state;
    state.settings.QuietLoad = 1;
    QFile writer(path);
    if (!writer.open(QIODevice::WriteOnly | QIODevice::Append))
        return 0;
    viewer.Open(path);
    qsizetype written = 0;
    while (written < bytes.size()) {
        seed = seed * 1103515245u + 12345u;
        const qsizetype piece = std::min<qsizetype>(bytes.size() - written, 1 + (seed >> 8) % 6000);
        writer.write(bytes.constData() + written, piece);
        writer.flush();
        written += piece;
        const AppendResult result = IndexAppended(state, viewer.host);
        fuzz::Check(result != AppendResult::Shrunk && result != AppendResult::Rewritten &&
                        result != AppendResult::Unchanged,
                    "an append not seen");
        if (result == AppendResult::Reopen)
            viewer.Open(path);
        fuzz::Check(viewer.LineStarts() == FreshStarts(path, detect, true),
                    "appended index differs");
    }
    return 0;
}
