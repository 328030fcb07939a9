#pragma once

#include "core/LineIndex.h"
#include "core/TextForm.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace kolbran {

struct AppState;
struct OpenDocument;
class ViewerHost;

// Bytes scanned per step while indexing, and the most a line window reads.
inline constexpr int kChunkSize = 4096;

// Opens a document for viewing: resets the viewer to its no-document state (unless
// QuietLoad), then PrOpen2(name, 0).
// `name` is taken by value: callers may pass the document's own name, which the reset clears.
void PrOpen(AppState& state, ViewerHost& host, QString name);
// Checks, indexes and opens the file; `fromLine` > 1 keeps entries 1..fromLine and indexes
// again from there (after an edit). Returns true when the document is open afterwards.
// Failures show their message (or the shared error report) and leave no document.
bool PrOpen2(AppState& state, ViewerHost& host, const QString& name, LineNumber fromLine);

// The scan: 4,096-byte chunks, lines end only at CR LF (UTF-16: CR 00 LF 00), the first
// screen drawn when line 57 is known, progress every StatusInterval lines, stops when
// BusyFlag is cleared. The memory form stops after 1,000,000 lines with a warning; with
// debug flag 3 the disk form indexes without limit. Sets doc.LineCount.
void BuildLineIndex(AppState& state, ViewerHost& host, const QString& name, LineNumber fromLine);
// What IndexAppended found.
enum class AppendResult {
    Unchanged,  // the file has the length it was indexed at
    Appended,   // the lines appended are indexed
    Shrunk,     // the file is shorter than when it was indexed: it has to be opened again
    Rewritten,  // the last bytes indexed are no longer there (truncated and written again)
    Reopen,     // no document, or one that cannot be indexed on (opened again, it can)
};
// Indexes the bytes appended to the open document since it was indexed, without reading again
// what was indexed: the last line (which may have had no end yet, a CR whose LF was still to
// come, or half a character) is scanned again from its start and the lines after it are
// added, so that the index and LineCount equal those of a fresh scan of the file as it is
// now. TopLine is kept; the progress shows as in a scan, without the early first screen.
AppendResult IndexAppended(AppState& state, ViewerHost& host);

// The line-by-line indexer, used when the file cannot be opened for binary reading.
void BuildLineIndexByLines(AppState& state, ViewerHost& host, const QString& name,
                           LineNumber fromLine);

// What status panel 1 shows for the document: the display code's name ("Unicode" for
// UTF-16), "UTF-8" for a UTF-8 document.
QString DocumentCodeName(const OpenDocument& doc);

// "1,000,001行以降は読み込めません。": the memory form's warning for a longer file.
QString LineLimitMessage();

// Lines between progress updates for a file of `fileLength` bytes: Int(length ÷ 56,000),
// at least 99.
int StatusIntervalFor(FileOffset fileLength);

// Entry n of the index, n lowered to LineCount + 1 when larger.
FileOffset GetLineStart(const AppState& state, int64_t n);
void SetLineStart(AppState& state, int64_t n, FileOffset position);

// Reads line n into doc.LineBuffer and sets doc.LineLength (characters, line end
// included). Code 0 (and every UTF-16 or UTF-8 document): the indexed bytes in the
// document's encoding. Codes 1 and 2 of a document not in the literal form (core/TextForm.h):
// the indexed bytes converted whole. Other codes: a window of up to 4,096 bytes from the
// line start, converted; LineLength then counts up to the first CR LF. n > LineCount leaves
// LineBuffer empty and LineLength unchanged.
void ReadLine(AppState& state, int64_t n);

// The form the lines of the document are read in: its own, with the encoding of the display
// code for a document that is neither UTF-16 nor UTF-8 (code 0 Shift_JIS, 1 EUC-JP,
// 2 ISO-2022-JP; codes 3 and 9 read as Shift_JIS here).
TextForm ReadingForm(const OpenDocument& doc);

// The ISO-2022-JP shift state where line n starts: ASCII at a line start; for a piece of a
// line the chunk rules cut, the state the last escape before it in the same line left.
uint8_t Iso2022StateAtLine(const AppState& state, int64_t n);

// Up to `length` bytes of the open document from the 1-based position `start` (fewer at
// the end of the file; nothing without a document).
QByteArray ReadDocumentBytes(const AppState& state, FileOffset start, int64_t length);
// The same into `dest`, which has room for `length` bytes; returns the count read.
int64_t ReadDocumentInto(const AppState& state, FileOffset start, char* dest, int64_t length);

// The document part of the no-document state: closes the file and deletes the disk
// index, empties the name, line count and line buffer, clears BusyFlag, IsUtf16,
// LineInputMode and the trace, and sets DisplayCode 0. The main window's
// ResetToNoDocument calls it; PrOpen calls it too.
void ResetDocumentState(AppState& state);

// The folder of the disk index: the settings folder (the program's folder when writable).
QString DiskIndexFolder(const AppState& state);

// Makes the next full indexing keep the line starts on disk (debug flag 3): no line limit,
// and memory that does not grow with the document. For the command-line tools, which hold
// no screen that needs the starts at hand.
void UseDiskIndexForNextOpen(AppState& state);

}  // namespace kolbran
