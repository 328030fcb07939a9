#include "viewer/FileSearch.h"

#include "core/AppState.h"
#include "core/CodePage.h"
#include "core/FileFacade.h"
#include "core/FileView.h"
#include "core/LineIndex.h"
#include "core/Prompter.h"
#include "core/RuntimeError.h"
#include "viewer/LineEnds.h"
#include "viewer/LineLoader.h"
#include "viewer/SearchScanner.h"

#include <QFile>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace kolbran {

namespace {

// The file is mapped this much at a time, and searched a step at a time so that the bytes
// are still in the cache when they are searched a second time.
constexpr int64_t kViewBytes = 8 * 1024 * 1024;
constexpr int64_t kStepBytes = 128 * 1024;  // at most 4 GiB: pairs are 32-bit offsets
// A line whose CR LF lies within the first 4,095 bytes of its chunk ends there; any other
// line is cut by the chunk rules, which this pass does not follow.
constexpr int64_t kNearestLineEnd = kChunkSize - 2;

// A line that may hold the text: its number and its bytes, copied out of the view.
struct CandidateLine {
    LineNumber line;
    int64_t offset;  // into Pass::copy
    int64_t length;
};

// One view's work. Everything that reads the mapped bytes runs inside ReadViewGuarded, so
// it only fills buffers allocated beforehand.
struct Pass {
    const SearchMatcher* matcher = nullptr;
    int64_t fileLength = 0;
    int64_t overlap = 0;  // bytes a candidate may reach past its start
    int64_t stepBytes = kStepBytes;
    bool record = true;   // false once the result list is full

    // The view: file bytes [viewStart, viewStart + viewLength).
    const uint8_t* view = nullptr;
    int64_t viewStart = 0;
    int64_t viewLength = 0;

    // Carried from view to view.
    int64_t pos = 0;        // the next byte whose CR LF is not yet counted
    int64_t lineStart = 0;  // the start of the current line
    int64_t lineNumber = 1;
    bool lineHasCandidate = false;
    bool finished = false;    // the whole file, or the memory form's last line, is done
    bool overLimit = false;   // the file has more lines than the memory form keeps
    bool cannotTell = false;  // a line the chunk rules would cut, or a UTF-16 file

    // Filled by each view.
    std::unique_ptr<uint32_t[]> pairs;
    std::unique_ptr<char[]> copy;
    int64_t copied = 0;
    int64_t copyCapacity = 0;
    std::vector<CandidateLine> candidates;  // capacity reserved beforehand, never grown
    size_t candidateCapacity = 0;

    int64_t NextCandidate(int64_t from, int64_t scanEnd) const
    {
        // Only starts before scanEnd count: the search needs the bytes a candidate there
        // may reach, no more.
        const int64_t reach = std::min(viewLength, scanEnd - viewStart + overlap);
        const qsizetype at = matcher->FindCandidate(reinterpret_cast<const char*>(view),
                                                    qsizetype(reach), qsizetype(from - viewStart));
        if (at < 0)
            return -1;
        const int64_t position = viewStart + at;
        return position < scanEnd ? position : -1;
    }

    void Keep(int64_t start, int64_t end)
    {
        if (!record)
            return;
        const int64_t length = end - start;
        if (candidates.size() >= candidateCapacity || copied + length > copyCapacity) {
            cannotTell = true;  // not expected: the buffers hold every line of a view
            return;
        }
        std::memcpy(copy.get() + copied, view + (start - viewStart), size_t(length));
        candidates.push_back({LineNumber(lineNumber), copied, length});
        copied += length;
    }

    void Run()
    {
        const int64_t viewEnd = viewStart + viewLength;
        const int64_t scanEnd = viewEnd == fileLength ? fileLength : viewEnd - overlap;
        if (pos == 0 && fileLength >= 2 && view[0] == 0xFF && view[1] == 0xFE) {
            cannotTell = true;
            return;
        }
        while (pos < scanEnd) {
            const int64_t stepEnd = std::min(scanEnd, pos + stepBytes);
            // The pairs whose CR lies in [pos, stepEnd): the LF may be the byte after.
            const int64_t reach = std::min(stepEnd + 1, viewEnd) - pos;
            const int64_t count = FindCrLfPairs(view + (pos - viewStart), reach, pairs.get());
            int64_t candidate = NextCandidate(pos, stepEnd);
            for (int64_t j = 0; j < count; ++j) {
                const int64_t cr = pos + pairs[size_t(j)];
                if (cr - lineStart > kNearestLineEnd) {
                    cannotTell = true;
                    return;
                }
                const int64_t next = cr + 2;
                if (candidate >= 0 && candidate < next) {
                    lineHasCandidate = true;
                    candidate = NextCandidate(next, stepEnd);
                }
                if (lineHasCandidate) {
                    Keep(lineStart, next);
                    lineHasCandidate = false;
                }
                lineStart = next;
                if (++lineNumber == LineIndex::kMemoryCapacity) {
                    // The memory form keeps 1,000,000 lines; more are left unread.
                    overLimit = next < fileLength;
                    finished = true;
                    return;
                }
            }
            if (candidate >= 0)
                lineHasCandidate = true;
            pos = stepEnd;
            if (pos - lineStart > kChunkSize) {
                // This line runs over a whole chunk.
                cannotTell = true;
                return;
            }
        }
        if (scanEnd < fileLength)
            return;
        // The last line, which has no CR LF: it ends at the end of the file, or before a
        // CR in its last byte, which belongs to no line.
        finished = true;
        const int64_t rest = fileLength - lineStart;
        if (rest >= kChunkSize) {
            cannotTell = true;
            return;
        }
        const int64_t end = view[fileLength - 1 - viewStart] == 0x0D ? fileLength - 1 : fileLength;
        if (end > lineStart) {
            if (lineHasCandidate)
                Keep(lineStart, end);
            ++lineNumber;
        }
    }

    static void RunGuarded(void* self) { static_cast<Pass*>(self)->Run(); }
};

}  // namespace

std::optional<SearchResults> FindInFileBytes(AppState& state, const QString& path,
                                             const QString& needle, int compareMode,
                                             int64_t viewBytes)
{
    if (viewBytes <= 0)
        viewBytes = kViewBytes;
    if (needle.isEmpty() || IsDebugFlag(state.settings, 3) == 1)
        return std::nullopt;
    std::unique_ptr<QFile> file;
    try {
        const FileAttributes attributes = GetFileAttributes(path);
        if (!attributes.exists || attributes.isFolder || attributes.special)
            return std::nullopt;
        file = OpenFile(path, int(QIODevice::ReadOnly | QIODevice::Unbuffered), FileShare::Shared);
    } catch (const RuntimeError&) {
        return std::nullopt;
    }
    const SearchMatcher matcher(needle, compareMode, false);

    Pass pass;
    pass.matcher = &matcher;
    pass.fileLength = file->size();
    // A character takes at most two bytes in Shift_JIS.
    pass.overlap = 2 * int64_t(needle.size()) + 2;
    pass.stepBytes = std::min(kStepBytes, viewBytes);
    pass.pairs = std::make_unique_for_overwrite<uint32_t[]>(size_t(pass.stepBytes / 2 + 1));
    const int64_t viewCapacity = viewBytes + pass.overlap + kChunkSize;
    pass.copy = std::make_unique_for_overwrite<char[]>(size_t(viewCapacity));
    pass.copyCapacity = viewCapacity;
    pass.candidateCapacity = size_t(viewCapacity / 2 + 2);
    pass.candidates.reserve(pass.candidateCapacity);

    SearchResults results;
    const auto take = [&]() {
        // The found lines in order; the table keeps 65,532 of them, and a 65,534th found
        // line marks it full, as the list does.
        for (const CandidateLine& c : pass.candidates) {
            if (!pass.record)
                break;
            QString text = FromSjis(QByteArrayView(pass.copy.get() + c.offset, c.length));
            if (matcher.Find(text) <= 0)
                continue;
            if (int(results.lines.size()) == kResultTableSize) {
                results.lines.pop_back();
                results.texts.pop_back();
                results.full = true;
                pass.record = false;
                break;
            }
            results.lines.push_back(c.line);
            results.texts.push_back(std::move(text));
        }
        pass.candidates.clear();
        pass.copied = 0;
    };

    while (!pass.finished && pass.fileLength > 0) {
        pass.viewStart = pass.lineStart;
        const int64_t viewEnd = std::min(pass.fileLength, pass.pos + viewBytes + pass.overlap);
        FileView view(*file, pass.viewStart, viewEnd - pass.viewStart);
        if (view.IsEmpty())
            return std::nullopt;
        pass.view = view.Data();
        pass.viewLength = view.Length();
        if (!ReadViewGuarded(pass.view, pass.viewLength, Pass::RunGuarded, &pass) ||
            pass.cannotTell)
            return std::nullopt;
        take();
    }
    if (file->size() != pass.fileLength)
        return std::nullopt;

    if (pass.overLimit)
        state.prompter.Message(LineLimitMessage(), MsgIcon::Warning);
    if (results.full)
        state.prompter.Message(ResultLimitMessage(), MsgIcon::Information);
    state.settings.SearchListOpen = true;
    results.heading = ResultHeading(needle, qint64(results.lines.size()));
    return results;
}

}  // namespace kolbran
