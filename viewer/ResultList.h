#pragma once

#include "core/LineIndex.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace kolbran {

struct AppState;
class SearchView;
struct SearchResults;

// The entries of the search result list. With the table's limit (literal mode) each found
// line's text is kept, as the list always did. Without it only the found line numbers are
// kept, compactly (they rise, so the compact form of the line starts holds them in about
// 2.25 bytes each), and a text is read from the document when it is shown or written: a
// list of millions of lines costs its line numbers and nothing more.
class ResultList {
public:
    explicit ResultList(bool keepTexts = true) : keepTexts_(keepTexts) {}
    ResultList(const ResultList&) = delete;
    ResultList& operator=(const ResultList&) = delete;

    bool KeepsTexts() const { return keepTexts_; }
    // Appends a found line (after every line already held); `text` is kept only when the
    // list keeps texts.
    void Add(LineNumber line, const QString& text);
    int64_t Count() const { return lines_.Size(); }
    // Entry i (0-based): its line number; 0 outside the list.
    LineNumber Line(int64_t i) const { return lines_.Get(i + 1); }
    // Entry i's text, line end included: the text kept, or the line read now from the
    // document (empty when the document no longer has it).
    QString Text(AppState& state, int64_t i) const;
    // The text as the list shows it: without a CR LF at its end.
    QString ShownText(AppState& state, int64_t i) const;
    // The bytes the line numbers and texts take.
    size_t MemoryBytes() const;

private:
    bool keepTexts_;
    CompactLineStarts lines_;
    QStringList texts_;
};

// An empty list for the settings: keeping texts under the table's limit (行数の制限なし off),
// line numbers only without it.
std::unique_ptr<ResultList> NewResultList(const AppState& state);

// Builds `list` for the search text as the result list's load does: with the table's limit
// of 65,532 entries and its message when the list keeps texts, without a limit otherwise.
// Each entry is added to `list` and then told to `onEntry` with its text. The result holds
// the heading and whether a cancel or the limit stopped it (its lines and texts stay empty).
SearchResults FillResultList(AppState& state, SearchView& view, ResultList& list,
                             const std::function<void(LineNumber, const QString&)>& onEntry = {});

// The list's entries read in order (saving, copying): the lines a block at a time where
// the document allows it, each text as the list shows it with its line end.
class ResultTexts {
public:
    ResultTexts(AppState& state, const ResultList& list);
    ~ResultTexts();
    ResultTexts(const ResultTexts&) = delete;
    ResultTexts& operator=(const ResultTexts&) = delete;

    // Entry i's text, line end included; entries are asked for in rising order.
    QString Text(int64_t i);

private:
    struct Reader;
    AppState& state_;
    const ResultList& list_;
    std::unique_ptr<Reader> reader_;
};

// Characters of entries gathered before they are converted and written out.
inline constexpr qsizetype kResultChunkChars = 300'000;

// Passes the entries' texts, one after the other with their line ends, to `write` in pieces
// of about kResultChunkChars characters (a text longer than that is a piece of its own).
// Between pieces `going` is told the share done (0..99 %); false from it stops the run.
// true when every entry was passed.
bool ForEachResultChunk(AppState& state, const ResultList& list,
                        const std::function<void(const QString&)>& write,
                        const std::function<bool(int)>& going = {});

// What a save of the list came to.
enum class ResultSave { Saved, Refused, Cancelled };
// Writes the entries as Shift_JIS to `path` after the shared save-as checks, without any
// header or separator, as the list of kept texts is written: converted and written a chunk
// at a time, so that a list of millions of lines needs no more memory than a chunk. A
// cancel (from `going`) leaves the old file as it was. Throws RuntimeError when writing
// fails (nothing is left under the name then).
ResultSave SaveResultList(AppState& state, const QString& path, const ResultList& list,
                          const std::function<bool(int)>& going = {});

}  // namespace kolbran
