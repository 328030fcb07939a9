// The file compare: any two files (the input cut in two, either of them UTF-16) are read,
// paired and listed without a crash, with text-form detection or without. A file compared
// with itself is the same; two files reported the same have the same lines; the counts are
// those of the line tables. With detection, a file equals its copy in UTF-8 with another
// line end. The listing written as Shift_JIS bytes is the text listing converted.
#include "fuzz/Harness.h"

#include "compare/Compare.h"
#include "core/CodePage.h"
#include "core/DisplayWidth.h"
#include "core/TextForm.h"

#include <QFile>
#include <QStringList>

#include <optional>

using namespace kolbran;

namespace {

QList<QByteArray> Lines(const QString& path, const CompareLineTable& table)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        fuzz::Fail("compare input not readable");
    const QByteArray bytes = f.readAll();
    QList<QByteArray> lines;
    for (LineNumber n = 1; n <= table.Count(); ++n)
        lines.append(bytes.mid(qsizetype(table.starts[size_t(n - 1)]),
                               qsizetype(table.starts[size_t(n)] - table.starts[size_t(n - 1)])));
    return lines;
}

// The listing as a file holds it: each character converted; with `columns`, one that
// becomes "?" but shows two columns wide followed by a blank.
QByteArray ListingBytes(const QString& text, bool columns)
{
    QByteArray out;
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype units =
            text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate() ? 2
                                                                                             : 1;
        const QStringView c = QStringView(text).mid(i, units);
        const QByteArray bytes = ToSjis(c);
        out += bytes;
        if (columns && bytes == "?" && c != u"?" && TextColumns(c) == 2)
            out += ' ';
        i += units;
    }
    return out;
}

// With detection: the text of `bytes` (in `form`) written as UTF-8 with a mark and the other
// line end (LF for CR LF, CR LF otherwise); empty when the copy would not hold the same lines
// (bytes that do not decode back, a CR or LF that is no line end, a line long enough to be
// cut in pieces, ISO-2022-JP's shift state carried over lines, UTF-16).
QByteArray Utf8Copy(const TextForm& form, const QByteArray& bytes)
{
    if (form.IsUtf16() || form.encoding == TextEncoding::Iso2022Jp)
        return {};
    const QByteArray body = bytes.mid(FirstLineStart(form));
    if (body.isEmpty())
        return {};
    const QList<QByteArray> lines = body.split(form.lineEnd == LineEnd::Cr ? '\r' : '\n');
    QStringList texts;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QByteArray line = lines[i];
        if (form.lineEnd == LineEnd::CrLf && i + 1 < lines.size()) {
            if (!line.endsWith('\r'))
                return {};
            line.chop(1);
        }
        if (line.contains('\r') || line.contains('\n') || line.size() > 1000)
            return {};
        const QString text = DecodeText(form, line);
        if (EncodeText(form, text) != line)
            return {};
        texts.append(text);
    }
    const QByteArray end = form.lineEnd == LineEnd::CrLf ? QByteArray("\n") : QByteArray("\r\n");
    QByteArray copy("\xEF\xBB\xBF");
    for (qsizetype i = 0; i < texts.size(); ++i) {
        copy += texts[i].toUtf8();
        if (i + 1 < texts.size())
            copy += end;
    }
    return copy;
}

// How CompareFiles tells lines equal, from the files' forms (with detection) or their marks.
CompareKeyMode ModeOf(const std::optional<TextForm>& oldForm,
                      const std::optional<TextForm>& newForm, const QByteArray& oldBytes,
                      const QByteArray& newBytes)
{
    if (oldForm && !(oldForm->IsLiteral() && newForm->IsLiteral()))
        return oldForm->encoding == newForm->encoding && oldForm->lineEnd == newForm->lineEnd
                   ? CompareKeyMode::Bytes
                   : CompareKeyMode::Lines;
    return oldBytes.startsWith("\xFF\xFE") == newBytes.startsWith("\xFF\xFE")
               ? CompareKeyMode::Bytes
               : CompareKeyMode::Text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    // Byte 0: which files are UTF-16 and the options; bytes 1-2: where the input is cut (the
    // number modulo the body's length + 1), and detection on when the quotient is odd (an
    // input whose number is below its body's length reads as it always did).
    const uint8_t flags = data[0];
    const size_t rest = size - 3;
    const size_t number = size_t(data[1]) << 8 | data[2];
    const size_t cut = number % (rest + 1);
    const bool detect = (number / (rest + 1)) & 1;
    const char* body = reinterpret_cast<const char*>(data + 3);
    QByteArray oldBytes(body, qsizetype(cut));
    QByteArray newBytes(body + cut, qsizetype(rest - cut));
    if (flags & 1)
        oldBytes.prepend("\xFF\xFE", 2);
    if (flags & 2)
        newBytes.prepend("\xFF\xFE", 2);
    const QString oldPath = fuzz::WriteScratchFile(QStringLiteral("old.txt"), oldBytes.constData(), size_t(oldBytes.size()));
    const QString newPath = fuzz::WriteScratchFile(QStringLiteral("new.txt"), newBytes.constData(), size_t(newBytes.size()));

    CompareOptions options;
    options.width = kCompareWidthMin + (flags >> 2) % (kCompareWidthMax - kCompareWidthMin + 1);
    options.context = kCompareContextMin + (flags >> 4) % (kCompareContextMax - kCompareContextMin + 1);
    options.tabWidth = 1 + (flags >> 6) * 2;
    options.diagnostics = flags & 0x80;
    options.detect = detect;

    const CompareResult self = CompareFiles(oldPath, oldPath, options);
    fuzz::Check(!self.failure && self.Same(), "a file compared with itself differs");

    const CompareResult both = CompareFiles(oldPath, newPath, options);
    fuzz::Check(!both.failure, "the compare failed on readable files");
    std::optional<TextForm> oldForm, newForm;
    if (detect) {
        oldForm = ReadTextForm(oldPath, true);
        newForm = ReadTextForm(newPath, true);
    }
    const CompareKeyMode mode = ModeOf(oldForm, newForm, oldBytes, newBytes);
    const std::optional<CompareLineTable> oldTable = BuildCompareTable(oldPath, mode, {}, oldForm);
    const std::optional<CompareLineTable> newTable = BuildCompareTable(newPath, mode, {}, newForm);
    fuzz::Check(oldTable && newTable, "no line table");
    fuzz::Check(both.oldCount == oldTable->Count() && both.newCount == newTable->Count(),
                "the counts are not those of the line tables");
    if (both.Same() && mode == CompareKeyMode::Bytes) {
        fuzz::Check(both.oldCount == both.newCount, "files of different lengths reported the same");
        fuzz::Check(Lines(oldPath, *oldTable) == Lines(newPath, *newTable), "different lines reported the same");
    }

    if (detect) {
        const QByteArray copy = Utf8Copy(*oldForm, oldBytes);
        if (!copy.isEmpty()) {
            const QString copyPath = fuzz::WriteScratchFile(QStringLiteral("copy.txt"),
                                                            copy.constData(), size_t(copy.size()));
            const CompareResult same = CompareFiles(oldPath, copyPath, options);
            fuzz::Check(!same.failure && same.Same(), "a file differs from its UTF-8 copy");
        }
    }

    // The Shift_JIS listing (lines that pass copied as bytes) is the text listing's bytes,
    // with and without the detection of text forms.
    for (const bool detectForms : {false, true}) {
        options.detect = detectForms;
        const CompareResult text = CompareFiles(oldPath, newPath, options);
        QByteArray bytes;
        CompareHooks hooks;
        hooks.appendSjis = [&bytes](QByteArrayView b) { bytes += b; };
        const CompareResult sjis = CompareFiles(oldPath, newPath, options, hooks);
        fuzz::Check(!text.failure && !sjis.failure, "the compare failed on readable files");
        fuzz::Check(bytes == ListingBytes(text.listing, detectForms),
                    "the Shift_JIS listing differs from the text listing");
    }
    return 0;
}
