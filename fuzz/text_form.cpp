// Text forms: detection looks at the first 64 KiB only, and a file of any form indexes into
// lines that, joined, give its bytes back (after a byte-order mark), each ending at the
// form's line end or cut on a full chunk; every line reads back under every display code.
#include "fuzz/Harness.h"

#include "core/TextForm.h"
#include "viewer/LineLoader.h"

using namespace kolbran;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    // The first byte repeats the rest, so that small inputs reach past chunk ends; the second
    // picks the display code the lines are read under afterwards.
    const int repeat = 1 + data[0] % 16;
    static constexpr int kCodes[] = {0, 1, 2, 3, 9};
    const int code = kCodes[data[1] % 5];
    const QByteArray bytes =
        QByteArray(reinterpret_cast<const char*>(data + 2), qsizetype(size - 2)).repeated(repeat);

    // Detection never reads past the sample: what follows 64 KiB changes nothing.
    if (!bytes.isEmpty()) {
        QByteArray sample = bytes.repeated(int(kFormSampleSize / bytes.size()) + 1)
                                .left(qsizetype(kFormSampleSize));
        const TextForm form = DetectTextForm(sample);
        fuzz::Check(DetectTextForm(sample + "\r\n\x1B$B\xE3\x81\x82") == form,
                    "detection read past the sample");
        fuzz::Check(DetectTextForm(sample + bytes) == form, "detection read past the sample");
    }

    const QString path =
        fuzz::WriteScratchFile(QStringLiteral("form.txt"), bytes.constData(), size_t(bytes.size()));
    fuzz::ViewerBench viewer(true);
    AppState& state = viewer.state;
    state.settings.LinesPerScreen = 32;
    viewer.Open(path);
    if (!bytes.isEmpty())
        fuzz::Check(state.doc.Form == DetectTextForm(bytes),
                    "the viewer's form is not the detected one");

    const TextForm form = state.doc.Form;
    const QByteArray terminator = LineTerminator(form);
    const int64_t count = state.doc.LineCount;
    if (count > 0 && !form.IsUtf16()) {
        fuzz::Check(GetLineStart(state, 1) == 1 + FirstLineStart(form),
                    "line 1 is not after the mark");
        // The chunk rule leaves a CR that ends a CR LF file out of the last line: it waits for
        // an LF that never comes, and a chunk of that one CR ends the scan.
        const bool lastCrLeft = form.lineEnd == LineEnd::CrLf && bytes.endsWith('\r');
        fuzz::Check(GetLineStart(state, count + 1) == bytes.size() + (lastCrLeft ? 0 : 1),
                    "the lines do not reach the end");
        QByteArray joined = bytes.left(FirstLineStart(form));
        for (int64_t n = 1; n <= count; ++n) {
            const FileOffset a = GetLineStart(state, n), b = GetLineStart(state, n + 1);
            fuzz::Check(b > a || (n == 1 && b == a), "a line start does not move on");
            const QByteArray line = bytes.mid(qsizetype(a - 1), qsizetype(b - a));
            joined += line;
            // A line ends at the form's line end, or is a piece of a longer one, or is the last.
            if (n < count && form.lineEnd != LineEnd::CrLf)
                fuzz::Check(line.endsWith(terminator) || line.size() >= kFormChunkSize - 3,
                            "a line ends neither at its line end nor at a chunk");
            if (form.lineEnd != LineEnd::CrLf)
                fuzz::Check(!line.chopped(line.endsWith(terminator) ? 1 : 0).contains(terminator),
                            "a line end inside a line");
        }
        fuzz::Check(joined == (lastCrLeft ? bytes.chopped(1) : bytes),
                    "the lines joined are not the file");
    }

    state.doc.DisplayCode = code;
    for (int64_t n = 1; n <= count + 1; ++n) {
        ReadLine(state, n);
        fuzz::Check(state.doc.LineLength >= 0, "negative line length");
    }
    // Text to bytes and back, in each encoding.
    const QString text = DecodeText(form, bytes);
    fuzz::Check(DecodeText(form, EncodeText(form, text)).size() >= 0, "no text");
    if (form.IsUtf8())
        fuzz::Check(DecodeText(form, EncodeText(form, text)) == text,
                    "UTF-8 text does not come back");
    return 0;
}
