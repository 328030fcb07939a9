#include "generators/CsvTable.h"

#include "core/AppState.h"
#include "core/CodePage.h"
#include "core/DisplayWidth.h"
#include "core/JapaneseCodes.h"
#include "core/Numbers.h"
#include "viewer/LineLoader.h"

#include <memory>

namespace kolbran {

QStringList CsvDelimiterNames()
{
    return {QStringLiteral(u"ｶﾝﾏ(,)"), QStringLiteral(u"ｾﾐｺﾛﾝ(;)"), QStringLiteral(u"ﾀﾌﾞ(Tab)")};
}

QChar CsvDelimiter(int index)
{
    switch (index) {
    case 1:
        return u';';
    case 2:
        return u'\t';
    default:
        return u',';
    }
}

int DisplayWidth(QStringView text)
{
    return int(SjisLength(text));
}

namespace {

const QChar kBar(0x2502);  // │

// Calls f(column, field) for every field of the line.
template <typename F>
void ForEachField(QStringView line, QChar delimiter, F&& f)
{
    int column = 0;
    qsizetype start = 0;
    for (;;) {
        const qsizetype end = line.indexOf(delimiter, start);
        if (end < 0) {
            f(column, line.mid(start));
            return;
        }
        f(column++, line.mid(start, end - start));
        start = end + 1;
    }
}

}  // namespace

int CsvLayout::Width(QStringView text) const
{
    return displayColumns_ ? TextColumns(text) : DisplayWidth(text);
}

void CsvLayout::Measure(QStringView line)
{
    ForEachField(line, delimiter_, [this](int column, QStringView field) {
        if (column >= int(widths_.size()))
            widths_.resize(size_t(column) + 1, 0);
        widths_[size_t(column)] = std::max(widths_[size_t(column)], Width(field));
    });
}

void CsvLayout::AppendRow(QStringView line, QString& out) const
{
    out += kBar;
    int done = 0;
    ForEachField(line, delimiter_, [&](int column, QStringView field) {
        if (column >= int(widths_.size()))
            return;  // a line the layout was not measured with
        const int width = widths_[size_t(column)];
        int used = Width(field);
        if (used <= width) {
            out += field;
        } else if (displayColumns_) {
            // Cut to the width, never inside a character or between it and its marks.
            used = 0;
            bool full = false;
            ForEachColumnPiece(field, [&](qsizetype begin, qsizetype size, int w) {
                if (full || used + w > width) {
                    full = true;
                    return;
                }
                out += field.mid(begin, size);
                used += w;
            });
        } else {
            // Cut to the width, character by character.
            used = 0;
            for (qsizetype k = 0; k < field.size(); ++k) {
                const int w = DisplayWidth(field.mid(k, 1));
                if (used + w > width)
                    break;
                out += field[k];
                used += w;
            }
        }
        out += QString(width - used, u' ');
        out += kBar;
        done = column + 1;
    });
    for (int column = done; column < int(widths_.size()); ++column) {
        out += QString(widths_[size_t(column)], u' ');
        out += kBar;
    }
    out += QStringLiteral("\r\n");
}

namespace {

// The text of the record that starts at line *n, its lines joined; *n becomes its last line.
QString NextRecord(qint64* n, qint64 lineCount, const CsvLineSource& source, const CsvRecordEnd& recordEnd)
{
    QString record = source(*n);
    while (recordEnd && *n < lineCount && !recordEnd(*n))
        record += source(++*n);
    return record;
}

}  // namespace

bool CsvMeasurePass(CsvLayout& layout, qint64 lineCount, const CsvLineSource& source, const CsvStep& step,
                    const CsvRecordEnd& recordEnd)
{
    for (qint64 n = 1; n <= lineCount; ++n) {
        layout.Measure(NextRecord(&n, lineCount, source, recordEnd));
        if (!step(n))
            return false;
    }
    return true;
}

bool CsvTablePass(const CsvLayout& layout, qint64 lineCount, const CsvLineSource& source, const CsvStep& step,
                  const std::function<void(const QString& rows)>& sink, CsvTableProgress& progress,
                  const CsvRecordEnd& recordEnd)
{
    progress.pending.clear();
    progress.line = 0;
    bool completed = true;
    qint64 rows = 0;
    for (qint64 n = 1; n <= lineCount; ++n) {
        layout.AppendRow(NextRecord(&n, lineCount, source, recordEnd), progress.pending);
        progress.line = n;
        if (++rows % 20 == 0) {
            sink(progress.pending);
            progress.pending.clear();
        }
        if (!step(n)) {
            completed = false;
            break;
        }
    }
    if (!progress.pending.isEmpty()) {
        sink(progress.pending);
        progress.pending.clear();
    }
    return completed;
}

namespace {

// Whether the indexed bytes of a line end with the document's line end (a line the index
// cut at its 4,096-byte chunk does not).
bool EndsLine(const TextForm& form, QByteArrayView bytes)
{
    if (form.IsUtf16())
        return bytes.endsWith(QByteArrayView("\r\0\n\0", 4));
    switch (form.lineEnd) {
    case LineEnd::Lf: return bytes.endsWith('\n');
    case LineEnd::Cr: return bytes.endsWith('\r');
    case LineEnd::CrLf: break;
    }
    return bytes.endsWith(QByteArrayView("\r\n", 2));
}

// The text of a record's bytes, read as the screen shows them, without its line end.
QString RecordText(const OpenDocument& doc, QByteArrayView bytes, bool ended)
{
    const TextForm& form = doc.Form;
    if (form.IsLiteral() && !doc.IsUtf16 && doc.DisplayCode != DisplayCode::Standard) {
        // Codes 1, 2, 3 and 9 as the line reader converts a line, where the conversion ends
        // at the line end; the pieces of a cut line are converted together, so that no
        // character or shift is broken where the index cut it.
        QString text = FromSjis(ConvertWindow(doc.DisplayCode, bytes));
        const qsizetype crlf = text.indexOf(QStringLiteral("\r\n"));
        if (crlf >= 0)
            text.truncate(crlf);
        return text;
    }
    if (ended)
        bytes.chop(TerminatorLength(form));
    if (form.IsLiteral())
        return doc.IsUtf16 ? FromUtf16Le(bytes) : FromSjis(bytes);
    const TextForm reading = ReadingForm(doc);
    if (reading.encoding == TextEncoding::ShiftJis && doc.DisplayCode != DisplayCode::Standard)
        return FromSjis(ConvertWindow(doc.DisplayCode, bytes));  // codes 3 and 9
    return DecodeText(reading, bytes);
}

}  // namespace

CsvLineSource DocumentLineSource(AppState& state, CsvRecordEnd* recordEnd)
{
    // The bytes of many whole lines are read at once; a record (the lines from one line end
    // to the next, more than one where the index cut a long line) is decoded as a whole.
    struct Reader {
        qint64 first = 0;  // lines first..last are in bytes
        qint64 last = -1;
        FileOffset start = 0;
        QByteArray bytes;
        qint64 recordFirst = 0;  // the record last decoded
        qint64 recordLast = -1;
        QString recordText;
    };
    auto reader = std::make_shared<Reader>();
    const bool records = recordEnd != nullptr;
    auto lineBytes = [&state, reader](qint64 n) {
        const OpenDocument& doc = state.doc;
        if (n < reader->first || n > reader->last) {
            constexpr qint64 kBlockBytes = 1 << 20;
            reader->first = n;
            reader->start = GetLineStart(state, n);
            qint64 last = n;
            while (last < doc.LineCount && GetLineStart(state, last + 2) - reader->start <= kBlockBytes)
                ++last;
            reader->last = last;
            reader->bytes = ReadDocumentBytes(state, reader->start, GetLineStart(state, last + 1) - reader->start);
        }
        const qint64 from = GetLineStart(state, n) - reader->start;
        const qint64 to = std::min<qint64>(GetLineStart(state, n + 1) - reader->start, reader->bytes.size());
        // Valid until the next line is asked for.
        return QByteArrayView(reader->bytes)
            .sliced(qsizetype(std::min<qint64>(from, reader->bytes.size())), qsizetype(std::max<qint64>(0, to - from)));
    };
    // Decodes the record that starts at line n.
    auto decode = [&state, reader, records, lineBytes](qint64 n) {
        const OpenDocument& doc = state.doc;
        const QByteArrayView line = lineBytes(n);
        qint64 last = n;
        bool ended = EndsLine(doc.Form, line);
        if (!records || ended || n >= doc.LineCount) {
            reader->recordText = RecordText(doc, line, ended);
        } else {
            QByteArray bytes = line.toByteArray();
            while (!ended && last < doc.LineCount) {
                const QByteArrayView more = lineBytes(++last);
                bytes += more;
                ended = EndsLine(doc.Form, more);
            }
            reader->recordText = RecordText(doc, bytes, ended);
        }
        reader->recordFirst = n;
        reader->recordLast = last;
    };
    // A record's text is given at its first line; the lines that continue it give nothing.
    CsvLineSource source = [&state, reader, decode](qint64 n) {
        if (n < 1 || n > state.doc.LineCount)
            return QString();
        if (n < reader->recordFirst || n > reader->recordLast)
            decode(n);
        return n == reader->recordFirst ? reader->recordText : QString();
    };
    if (recordEnd)
        *recordEnd = [&state, reader, decode](qint64 n) {
            if (n >= state.doc.LineCount)
                return true;
            if (n < reader->recordFirst || n > reader->recordLast)
                decode(n);
            return n == reader->recordLast;
        };
    return source;
}

QByteArray CsvTableBytes(QStringView rows, bool displayColumns, qint64* lost)
{
    qsizetype unmappable = 0;
    QByteArray bytes = ToSjis(rows, &unmappable);
    if (unmappable == 0 || !displayColumns) {
        *lost += unmappable;
        return bytes;
    }
    // Character by character where Shift_JIS lacks one, its columns kept.
    bytes.clear();
    bytes.reserve(rows.size() * 2);
    qsizetype run = 0;  // the start of the characters not yet written
    for (qsizetype i = 0; i < rows.size();) {
        char32_t u;
        const qsizetype n = CharUnitsAt(rows, i, &u);
        qsizetype missing = 0;
        if (u >= 0x80)
            ToSjis(rows.sliced(i, n), &missing);
        if (missing > 0) {
            bytes += ToSjis(rows.sliced(run, i - run));
            const int columns = CharColumns(u);
            if (columns > 0)
                bytes += '?' + QByteArray(columns - 1, ' ');
            ++*lost;
            run = i + n;
        }
        i += n;
    }
    bytes += ToSjis(rows.sliced(run));
    return bytes;
}

QString CsvOutOfMemoryMessage(qint64 line)
{
    return QStringLiteral(u"処理領域不足のため、") + StrNumber(line) + QStringLiteral(u"行までしか処理されませんでした。");
}

}  // namespace kolbran
