#pragma once

#include "core/TextForm.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <memory>

class QFile;

namespace kolbran {

// Throws error 75 (naming the path) for an entry that is a folder, FIFO or device: no text to
// read or rewrite (a FIFO would wait, /dev/zero never end). A missing name passes.
void RefuseNotRegularFile(const QString& path);

// Streams a file's lines with their own line ends, as the viewer splits them. The file's text
// form decides what ends a line: in the literal form a line ends after CR LF (in a UTF-16
// file, one that begins with FF FE, after CR 00 LF 00 on a character boundary) and a lone CR
// or LF is data; with detection a UTF-8, EUC-JP or ISO-2022-JP file, or one whose lines end in
// LF or CR alone, is read in its own form (TextForm). The last line may have no end. Any
// number of lines, read in large blocks; the byte-order mark is not part of line 1. A line
// longer than kMaxLinePiece bytes comes in pieces of about that size (never cutting a
// character), so that memory stays bounded on files without line ends.
class FileLines {
public:
    static constexpr qsizetype kMaxLinePiece = qsizetype(4) << 20;

    // How long lines are cut: in pieces of kMaxLinePiece, or by the line index's chunk rules
    // (a line that does not end within its first 4,096 bytes is cut there, the byte-order
    // mark counting in line 1's chunk), so that line numbers are the viewer's.
    enum class Cut { Pieces, Chunks };

    // Opens the file for shared reading; throws RuntimeError when it cannot (a folder gives 75).
    // `detect` false reads the literal form. `reuse`, when given, lends its memory as the read
    // buffer and gets it back at the end, so that a run over many files allocates it once.
    // `regularOnly`: a missing name gives error 53 and anything but a regular file 75, both
    // naming `path`, before anything else is tried.
    explicit FileLines(const QString& path, Cut cut = Cut::Pieces, bool detect = false,
                       QByteArray* reuse = nullptr, bool regularOnly = false);
    ~FileLines();
    FileLines(const FileLines&) = delete;
    FileLines& operator=(const FileLines&) = delete;

    bool IsUtf16() const { return utf16_; }
    const TextForm& Form() const { return form_; }
    int64_t Size() const { return size_; }
    // Bytes consumed so far (the mark included).
    int64_t Position() const { return consumed_; }
    // The number of the line Next returned last (1-based).
    int64_t LineNumber() const { return line_; }

    // The next line's bytes with its line end, valid until the next call; false at the end.
    // Throws RuntimeError when a read fails.
    bool Next(QByteArrayView* line);

    // Where the line end of `line` (a line Next returned) starts: line.size() when it has none.
    qsizetype EndStart(QByteArrayView line) const;
    // The text of `line` (a line Next returned last), line end included: a Shift_JIS file under
    // the display code (FileLineText), any other form decoded as that form.
    QString Text(QByteArrayView line, int displayCode) const;

    // The bytes read ahead but not yet returned (from the next line's start), valid until the
    // next call. A caller that can rule out whole lines from them skips those lines at once.
    QByteArrayView Pending() const { return QByteArrayView(buffer_).sliced(begin_); }
    // Passes over the first `bytes` of Pending(), which hold `lines` whole lines (each shorter
    // than kMaxLinePiece, the last one ended by its line end; with Cut::Chunks each ended by a
    // line end that lies within the line's first chunk, ChunkLineEnd). Not for ISO-2022-JP.
    void SkipPending(qsizetype bytes, int64_t lines)
    {
        begin_ += bytes;
        consumed_ += bytes;
        line_ += lines;
        if (bytes > 0)
            markAhead_ = 0;  // line 1 passed with its mark
    }

private:
    void Open(const QString& path, bool regularOnly);
    void Close();
    bool Fill();
    qint64 Read(char* to, qint64 bytes);
    bool NextChunkLine(QByteArrayView* line);
    qsizetype PieceEnd(const char* data, qsizetype limit);
    void Take(QByteArrayView* line, qsizetype bytes, bool ended);

    TextForm form_;
    uint8_t isoState_ = 0;      // ISO-2022-JP: the shift state where the next line starts
    uint8_t lineIsoState_ = 0;  // ... and where the line Next returned last started
    std::unique_ptr<QFile> file_;
    int fd_ = -1;  // POSIX: the file opened directly (file_ unused)
    QByteArray* reuse_ = nullptr;
    bool utf16_ = false;
    bool chunks_ = false;
    int markAhead_ = 0;  // bytes of the byte-order mark that still open the buffer
    int64_t size_ = 0;
    int64_t consumed_ = 0;
    int64_t line_ = 0;
    QByteArray buffer_;
    qsizetype begin_ = 0;  // first unconsumed byte of buffer_
    bool eof_ = false;
};

// Where the line end of `line` starts (line.size() when it has none).
qsizetype LineEndStart(QByteArrayView line, bool utf16);
qsizetype LineEndStart(QByteArrayView line, const TextForm& form);

// A line's text as the viewer shows it: UTF-16 code units in a UTF-16 file; otherwise
// Shift_JIS, after the display code's conversion of the line without its CR LF (code 0 leaves
// the bytes as they are). The line end is kept.
QString FileLineText(QByteArrayView line, bool utf16, int displayCode);

}  // namespace kolbran
