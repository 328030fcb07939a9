/*
 * Keeps the search result list either as found line numbers with their texts, or as line numbers
 * alone whose texts are read back from the document when needed. FillResultList picks the limited
 * table search or the unlimited one from the list's mode. ResultTexts reads entries in rising
 * order through a block reader and falls back to a single-line read. ForEachResultChunk gathers
 * those texts into pieces, and SaveResultList converts each piece to Shift_JIS and writes it to a
 * file that is put in place only once every piece was written.
 */
#include "viewer/ResultList.h"

#include "core/AppState.h"
#include "core/CodePage.h"
#include "core/Guards.h"
#include "core/OutputFile.h"
#include "core/RuntimeError.h"
#include "viewer/LineLoader.h"
#include "viewer/Search.h"
#include "viewer/SearchScanner.h"

#include <algorithm>

namespace kolbran {

namespace {

// Line `line` with its line end, through ReadLine: LineLength cuts the buffer to that line's
// characters. It is empty without a file or for a number outside 1..LineCount, so an entry whose
// line the document no longer has reads as empty.
QString ReadLineText(AppState& state, LineNumber line)
{
    OpenDocument& doc = state.doc;
    if (!doc.HasFile() || line < 1 || line > doc.LineCount)
        return {};
    ReadLine(state, line);
    return doc.LineBuffer.left(doc.LineLength);
}

}  // namespace

void ResultList::Add(LineNumber line, const QString& text)
{
    // Positions in the line store are 1-based, so Size() + 1 appends after the last entry; Line(i)
    // reads entry i back at i + 1.
    lines_.Set(lines_.Size() + 1, line);
    if (keepTexts_)
        texts_.append(text);
}

QString ResultList::Text(AppState& state, int64_t i) const
{
    if (i < 0 || i >= Count())
        return {};
    if (keepTexts_)
        return texts_[qsizetype(i)];
    return ReadLineText(state, Line(i));
}

QString ResultList::ShownText(AppState& state, int64_t i) const
{
    QString text = Text(state, i);
    if (text.endsWith(QStringLiteral("\r\n")))
        text.chop(2);
    return text;
}

size_t ResultList::MemoryBytes() const
{
    size_t bytes = lines_.MemoryBytes();
    // Each kept text costs its QString object plus its allocated capacity at two bytes a
    // character, which may be more than its length.
    for (const QString& text : texts_)
        bytes += sizeof(QString) + size_t(text.capacity()) * sizeof(QChar);
    return bytes;
}

std::unique_ptr<ResultList> NewResultList(const AppState& state)
{
    return std::make_unique<ResultList>(!HasNoLineLimit(state.settings));
}

SearchResults FillResultList(AppState& state, SearchView& view, ResultList& list,
                             const std::function<void(LineNumber, const QString&)>& onEntry)
{
    const auto add = [&](LineNumber line, const QString& text) {
        list.Add(line, text);
        if (onEntry)
            onEntry(line, text);
    };
    if (!list.KeepsTexts())
        return ListEveryFoundLine(state, view, add);
    // The table's own lines and texts are given up: the list holds them.
    SearchResults results = BuildResultList(state, view, add);
    results.lines.clear();
    results.texts.clear();
    return results;
}

struct ResultTexts::Reader {
    explicit Reader(AppState& state) : block(state) {}
    LineBlockReader block;
};

ResultTexts::ResultTexts(AppState& state, const ResultList& list)
    : state_(state), list_(list), reader_(std::make_unique<Reader>(state))
{
}

ResultTexts::~ResultTexts() = default;

QString ResultTexts::Text(int64_t i)
{
    if (list_.KeepsTexts())
        return list_.Text(state_, i);
    const LineNumber line = list_.Line(i);
    const OpenDocument& doc = state_.doc;
    if (line < 1 || line > doc.LineCount)
        return {};
    LineBlockReader& block = reader_->block;
    try {
        // A line the block already holds, or a block loaded forwards from it, gives the text
        // without a read per line; a Load that returns false falls through to the single read.
        if (block.Holds(line) || block.Load(line, true))
            return block.LineText(line);
    } catch (const RuntimeError&) {
        block.Drop();  // read on its own, which reports what fails
    }
    return ReadLineText(state_, line);
}

bool ForEachResultChunk(AppState& state, const ResultList& list,
                        const std::function<void(const QString&)>& write,
                        const std::function<bool(int)>& going)
{
    ResultTexts texts(state, list);
    const int64_t count = list.Count();
    QString chunk;
    for (int64_t i = 0; i < count; ++i) {
        chunk += texts.Text(i);
        // A piece is written once it reaches kResultChunkChars or at the last entry; with no
        // entries nothing is written and the result is true.
        if (chunk.size() < kResultChunkChars && i + 1 < count)
            continue;
        write(chunk);
        chunk.resize(0);  // keeps its memory for the next chunk
        // Progress is asked only while entries remain: with 200 entries, after entry index 99 it
        // is 100 * 100 / 200 = 50 %.
        if (going && i + 1 < count && !going(int(std::min<int64_t>(99, (i + 1) * 100 / count))))
            return false;
    }
    return true;
}

ResultSave SaveResultList(AppState& state, const QString& path, const ResultList& list,
                          const std::function<bool(int)>& going)
{
    if (CheckSaveTarget(state, path) != SaveTarget::Allowed)
        return ResultSave::Refused;
    // Written beside the target and put in place once complete.
    OutputFile file(path);
    // Unbuffered, so that a write failing on a full disk is seen before commit().
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        ThrowFileError(file, Err::PathFileAccess);
    const bool complete = ForEachResultChunk(
        state, list,
        [&file](const QString& chunk) {
            const QByteArray bytes = ToSjis(chunk);
            if (file.write(bytes) != bytes.size())
                ThrowFileError(file, Err::DiskFull);
        },
        going);
    if (!complete) {
        file.cancelWriting();
        return ResultSave::Cancelled;
    }
    if (!file.commit())
        ThrowFileError(file, Err::DiskFull);
    return ResultSave::Saved;
}

}  // namespace kolbran
