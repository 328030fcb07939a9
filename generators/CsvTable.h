#pragma once

#include <QChar>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>
#include <vector>

namespace kolbran {

struct AppState;

// The delimiters of the delimiter list, by index.
QStringList CsvDelimiterNames();
QChar CsvDelimiter(int index);

// The display width of a text: its length in Shift_JIS bytes (1 per single-byte,
// 2 per double-byte character).
int DisplayWidth(QStringView text);

// The column widths of a table: every delimiter separates fields (no quote handling).
// The table has as many columns as the line with the most fields. Widths are Shift_JIS
// bytes, or with `displayColumns` the columns the text takes on screen (core/DisplayWidth.h:
// the same for Shift_JIS text, 2 for 한 or 😀, which Shift_JIS counts as one "?").
class CsvLayout {
public:
    explicit CsvLayout(QChar delimiter, bool displayColumns = false)
        : delimiter_(delimiter), displayColumns_(displayColumns)
    {
    }
    // Widens the columns for one line (without its line end).
    void Measure(QStringView line);
    // The row of one line: "│", each field padded with blanks to its column's width and
    // "│"; missing fields blank; CR LF at the end.
    void AppendRow(QStringView line, QString& out) const;
    int Columns() const { return int(widths_.size()); }
    const std::vector<int>& Widths() const { return widths_; }
    QChar Delimiter() const { return delimiter_; }
    bool DisplayColumns() const { return displayColumns_; }
    int Width(QStringView text) const;

private:
    QChar delimiter_;
    bool displayColumns_;
    std::vector<int> widths_ = std::vector<int>(1, 0);
};

// Line n (1-based) of a source, without its line end.
using CsvLineSource = std::function<QString(qint64 n)>;
// Called after each line with its number; false stops the pass (a cancel).
using CsvStep = std::function<bool(qint64 n)>;

// Whether line n ends a record. A line the line index cut (longer than its 4,096-byte chunk,
// so without a line end) goes on in the next line: the record is one row however long.
// Without it every line is a record.
using CsvRecordEnd = std::function<bool(qint64 n)>;

// The measuring pass over lines 1..lineCount; false when it was stopped.
bool CsvMeasurePass(CsvLayout& layout, qint64 lineCount, const CsvLineSource& source, const CsvStep& step,
                    const CsvRecordEnd& recordEnd = {});

// Where a table pass stands: the rows not yet handed over and the last line done. A
// failure thrown out of the pass leaves them as they were at that moment.
struct CsvTableProgress {
    QString pending;
    qint64 line = 0;
};
// The table pass: the rows, handed to `sink` 20 lines at a time and at the end. False when
// it was stopped (the rows made so far have been handed over).
bool CsvTablePass(const CsvLayout& layout, qint64 lineCount, const CsvLineSource& source, const CsvStep& step,
                  const std::function<void(const QString& rows)>& sink, CsvTableProgress& progress,
                  const CsvRecordEnd& recordEnd = {});

// Lines of the document open in `state`, as the screen shows them (the display code); with
// `recordEnd`, also which of them end a record (those that end with CR LF, and the last).
CsvLineSource DocumentLineSource(AppState& state, CsvRecordEnd* recordEnd = nullptr);

// The message of a table pass that ran out of memory at `line`.
QString CsvOutOfMemoryMessage(qint64 line);

// Rows of a table as a saved table holds them: Shift_JIS, a character it lacks written "?"
// and counted in *lost. With `displayColumns` a "?" is followed by blanks up to the columns
// the character took (none for a zero-width one), so that the rows keep their "│" in line.
// The count is reported with LostCharactersText (core/LostCharacters.h).
QByteArray CsvTableBytes(QStringView rows, bool displayColumns, qint64* lost);

}  // namespace kolbran
