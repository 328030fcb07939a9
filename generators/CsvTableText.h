#pragma once

#include <QString>
#include <QStringView>
#include <QTemporaryFile>

#include <functional>
#include <vector>

namespace kolbran {

// The table text of the CSV window as it is built, kept in a temporary file so that a table
// of millions of rows costs no more memory than the start of each of its lines. Its lines
// are those a text box would show for the same text: CR LF, a lone CR or LF, a paragraph or
// line separator each end a line (CR CR LF ends one, as the box reads it once CR LF has
// become LF). A failed write throws RuntimeError.
class CsvTableText {
public:
    CsvTableText() = default;
    CsvTableText(const CsvTableText&) = delete;
    CsvTableText& operator=(const CsvTableText&) = delete;

    void Clear();
    // Adds rows as built (whole rows, each ending with CR LF).
    void Append(QStringView rows);
    // Keeps only the first `chars` characters of the text built so far.
    void KeepLeft(qint64 chars);

    // The number of lines shown: one more than the line ends (an empty text has one line).
    qint64 LineCount() const { return qint64(starts_.size()); }
    // Line n (0-based) without its line end.
    QString Line(qint64 n) const;
    // The widest line so far, in display columns (2 for a full-width character, 8 for a tab).
    int Widest() const { return widest_; }
    // The characters appended so far.
    qint64 Size() const { return size_; }

    // The text as built, handed over in pieces that end at line starts.
    void ForEachPiece(const std::function<void(const QString&)>& piece) const;
    // The text as a text box gives it back: lines joined with LF, no-break spaces as spaces.
    QString PlainText() const;

private:
    QString Read(qint64 from, qint64 chars) const;
    void Open();

    mutable QTemporaryFile file_;
    std::vector<qint64> starts_{0};  // where each line starts, in characters
    qint64 size_ = 0;
    int widest_ = 0;
    int lastWidth_ = 0;  // the width of the open last line so far
};

}  // namespace kolbran
