/*
 * Keeps the CSV window's growing table text in a temporary file as raw UTF-16 characters, with
 * only each line's start offset, the total size, the widest line and the width of the open last
 * line held in memory. Append writes at the end of the file and scans the new text for line ends
 * to extend the starts and widths. Line, ForEachPiece and PlainText read slices back through Read
 * using those starts. KeepLeft rebuilds everything from the kept prefix. The file is opened on the
 * first non-empty Append.
 */
#include "generators/CsvTableText.h"

#include "core/DisplayWidth.h"
#include "core/RuntimeError.h"
#include "generators/CsvTable.h"

#include <algorithm>

namespace kolbran {

namespace {

bool IsLineEnd(QChar c)
{
    switch (c.unicode()) {
    case u'\r':
    case u'\n':
    case 0x2028:  // line separator
    case 0x2029:  // paragraph separator
    case 0xFDD0:  // the text box's frame marks
    case 0xFDD1: return true;
    default: return false;
    }
}

// The length of the line end at `k` (CR LF and CR CR LF are one).
qsizetype LineEndLength(QStringView text, qsizetype k)
{
    // Only a CR can begin a longer line end; LF, the separators and the frame marks are always one
    // character.
    if (text[k] != u'\r')
        return 1;
    if (k + 1 < text.size() && text[k + 1] == u'\n')
        return 2;
    // For "\r\r\n" this gives 3, but for "\r\rx" it gives 1, so the second CR ends a line of its
    // own.
    if (k + 2 < text.size() && text[k + 1] == u'\r' && text[k + 2] == u'\n')
        return 3;
    return 1;
}

int Width(QStringView segment)
{
    // Adds 7 columns for each tab on top of what TextColumns gives.
    return TextColumns(segment) + 7 * int(segment.count(u'\t'));
}

}  // namespace

void CsvTableText::Open()
{
    if (file_.isOpen())
        return;
    if (!file_.open())
        ThrowFileError(file_, Err::PathFileAccess);
}

void CsvTableText::Clear()
{
    // The open file is truncated rather than closed, and starts_ goes back to one empty line at 0.
    if (file_.isOpen())
        file_.resize(0);
    starts_.assign(1, 0);
    size_ = 0;
    widest_ = 0;
    lastWidth_ = 0;
}

void CsvTableText::Append(QStringView rows)
{
    if (rows.isEmpty())
        return;
    Open();
    const qint64 bytes = qint64(rows.size()) * qint64(sizeof(QChar));
    // Seeks to size_ explicitly because Read moves the file position.
    if (!file_.seek(size_ * qint64(sizeof(QChar))) ||
        file_.write(reinterpret_cast<const char*>(rows.utf16()), bytes) != bytes || !file_.flush())
        ThrowFileError(file_, Err::DeviceIo);
    qsizetype from = 0;
    for (qsizetype k = 0; k < rows.size(); ++k) {
        if (!IsLineEnd(rows[k]))
            continue;
        // lastWidth_ carries the width left open by the previous Append, so a line split across
        // calls is measured whole.
        lastWidth_ += Width(rows.sliced(from, k - from));
        widest_ = std::max(widest_, lastWidth_);
        lastWidth_ = 0;
        // Example: with size_ = 10 and rows "ab\r\ncd", k moves from 2 to 3 and a line start of 14
        // is recorded.
        k += LineEndLength(rows, k) - 1;
        from = k + 1;
        starts_.push_back(size_ + from);
    }
    lastWidth_ += Width(rows.sliced(from));
    widest_ = std::max(widest_, lastWidth_);
    // size_ grows only after the scan, because the recorded starts are offsets from the old size_.
    size_ += rows.size();
}

void CsvTableText::KeepLeft(qint64 chars)
{
    if (chars >= size_)
        return;
    // The prefix is read before Clear truncates the file; rebuilding recomputes widest_, which may
    // have come from a dropped line.
    const QString kept = Read(0, chars);
    Clear();
    Append(kept);
}

QString CsvTableText::Read(qint64 from, qint64 chars) const
{
    QString text;
    if (chars <= 0)
        return text;
    text.resize(qsizetype(chars));
    const qint64 bytes = chars * qint64(sizeof(QChar));
    if (!file_.seek(from * qint64(sizeof(QChar))) ||
        file_.read(reinterpret_cast<char*>(text.data()), bytes) != bytes)
        ThrowFileError(file_, Err::DeviceIo);
    return text;
}

QString CsvTableText::Line(qint64 n) const
{
    if (n < 0 || n >= LineCount())
        return {};
    const qint64 start = starts_[size_t(n)];
    const qint64 end = n + 1 < LineCount() ? starts_[size_t(n) + 1] : size_;
    QString line = Read(start, end - start);
    qsizetype keep = line.size();
    // The slice ends with its own line end, which may be several characters, such as CR LF.
    while (keep > 0 && IsLineEnd(line[keep - 1]))
        --keep;
    line.truncate(keep);
    return line;
}

void CsvTableText::ForEachPiece(const std::function<void(const QString&)>& piece) const
{
    // A piece ends at the first line start at least 1,048,576 characters on, so one long line
    // makes a longer piece, and a CR LF never splits between pieces.
    constexpr qint64 kPiece = 1 << 20;
    qint64 from = 0;
    size_t line = 0;
    while (from < size_) {
        // The first line start at least a piece further on, or the end.
        const auto next =
            std::lower_bound(starts_.begin() + qsizetype(line), starts_.end(), from + kPiece);
        const qint64 to = next == starts_.end() ? size_ : *next;
        piece(Read(from, to - from));
        line = size_t(next - starts_.begin());
        from = to;
    }
}

QString CsvTableText::PlainText() const
{
    QString text;
    text.reserve(qsizetype(size_));
    ForEachPiece([&](const QString& piece) {
        for (qsizetype k = 0; k < piece.size(); ++k) {
            const QChar c = piece[k];
            if (IsLineEnd(c)) {
                text += u'\n';
                k += LineEndLength(piece, k) - 1;
            } else {
                text += c == QChar(QChar::Nbsp) ? QChar(u' ') : c;
            }
        }
    });
    return text;
}

}  // namespace kolbran
