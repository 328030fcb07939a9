#include "multifile/MultiSearch.h"

#include "core/CodePage.h"
#include "core/FileFacade.h"
#include "core/Numbers.h"
#include "core/OutputFile.h"
#include "multifile/FileLines.h"
#include "viewer/LineLoader.h"
#include "viewer/SearchScanner.h"

#ifdef __x86_64__
#include <immintrin.h>
#endif

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>

namespace kolbran {

namespace {

const QString kCrLf = QStringLiteral("\r\n");
constexpr qsizetype kDebugLineCut = 256;
constexpr int kLinesPerStep = 64;

// The LF or CR line ends of a block, counted into `count` with `lineStart` after the last one
// (the block's offsets), until a line the chunk rules cut (its end a chunk or more after its
// start).
struct EndCount {
    int64_t count = 0;
    qsizetype lineStart = 0;
};

// The ends in [from, end), one memchr each.
void CountEnds(const char* p, qsizetype from, qsizetype end, char mark, EndCount& c)
{
    while (from < end) {
        const void* at = std::memchr(p + from, mark, size_t(end - from));
        if (at == nullptr)
            break;
        const qsizetype e = static_cast<const char*>(at) - p;
        if (e - c.lineStart >= kChunkSize)
            break;
        c.lineStart = e + 1;
        from = e + 1;
        ++c.count;
    }
}

#ifdef __x86_64__
const bool kLineSkipAvx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt") &&
                           __builtin_cpu_supports("bmi");

// One pass over the 64-byte windows of the block [0, n) for the ends before the first place
// the needle's bytes may start (a start whose first and last bytes fit, then checked whole by
// MayStartAt), so that the block is read once. Only the first end of a window can lie a chunk
// from its line's start. true when the pass stopped at a candidate or at a cut line (the count
// is then final); false at the last whole window, *from, where the caller goes on.
// Made for `firstCount` first and `lastCount` last bytes, so that the sets stay in registers.
template <int firstCount, int lastCount>
__attribute__((target("avx2,popcnt,lzcnt,bmi"))) bool
CountEndsBeforeCandidateAvx2(const char* p, qsizetype n, char mark, const SearchMatcher& matcher,
                             qsizetype* from, EndCount& c)
{
    const std::vector<int>& first = matcher.FewFirstBytes();
    const std::vector<int>& last = matcher.FewLastBytes();
    __m256i firstSet[firstCount], lastSet[lastCount > 0 ? lastCount : 1];
    for (int i = 0; i < firstCount; ++i)
        firstSet[i] = _mm256_set1_epi8(char(first[size_t(i)]));
    for (int i = 0; i < lastCount; ++i)
        lastSet[i] = _mm256_set1_epi8(char(last[size_t(i)]));
    const qsizetype k = matcher.PatternBytes();
    const __m256i ends = _mm256_set1_epi8(mark);
    qsizetype at = *from;
    for (; at + 64 + k - 1 <= n; at += 64) {
        const __m256i a0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + at));
        const __m256i a1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + at + 32));
        __m256i f0 = _mm256_cmpeq_epi8(a0, firstSet[0]), f1 = _mm256_cmpeq_epi8(a1, firstSet[0]);
        for (int i = 1; i < firstCount; ++i) {
            f0 = _mm256_or_si256(f0, _mm256_cmpeq_epi8(a0, firstSet[i]));
            f1 = _mm256_or_si256(f1, _mm256_cmpeq_epi8(a1, firstSet[i]));
        }
        if constexpr (lastCount > 0) {
            const auto* q = reinterpret_cast<const __m256i*>(p + at + k - 1);
            const __m256i b0 = _mm256_loadu_si256(q), b1 = _mm256_loadu_si256(q + 1);
            __m256i g0 = _mm256_cmpeq_epi8(b0, lastSet[0]), g1 = _mm256_cmpeq_epi8(b1, lastSet[0]);
            for (int i = 1; i < lastCount; ++i) {
                g0 = _mm256_or_si256(g0, _mm256_cmpeq_epi8(b0, lastSet[i]));
                g1 = _mm256_or_si256(g1, _mm256_cmpeq_epi8(b1, lastSet[i]));
            }
            f0 = _mm256_and_si256(f0, g0);
            f1 = _mm256_and_si256(f1, g1);
        }
        uint64_t endBits = uint64_t(uint32_t(_mm256_movemask_epi8(_mm256_cmpeq_epi8(a0, ends)))) |
                           uint64_t(uint32_t(_mm256_movemask_epi8(_mm256_cmpeq_epi8(a1, ends))))
                               << 32;
        qsizetype candidate = -1;
        uint64_t starts = uint64_t(uint32_t(_mm256_movemask_epi8(f0))) |
                          uint64_t(uint32_t(_mm256_movemask_epi8(f1))) << 32;
        for (; starts != 0; starts &= starts - 1)
            if (matcher.MayStartAt(p, n, at + std::countr_zero(starts))) {
                candidate = at + std::countr_zero(starts);
                endBits &= (uint64_t(1) << (candidate - at)) - 1;  // the ends before it
                break;
            }
        if (endBits != 0) {
            if (at + std::countr_zero(endBits) - c.lineStart >= kChunkSize) {
                *from = at;
                return true;
            }
            c.count += std::popcount(endBits);
            c.lineStart = at + 64 - std::countl_zero(endBits);
        }
        if (candidate >= 0) {
            *from = at;
            return true;
        }
    }
    *from = at;
    return false;
}

using CountEndsFunction = bool (*)(const char*, qsizetype, char, const SearchMatcher&, qsizetype*,
                                   EndCount&);

// The pass for the matcher's few first and last bytes (nullptr without first bytes).
CountEndsFunction ChooseCountEnds(const SearchMatcher& matcher)
{
    static constexpr CountEndsFunction kTable[4][5] = {
        {CountEndsBeforeCandidateAvx2<1, 0>, CountEndsBeforeCandidateAvx2<1, 1>,
         CountEndsBeforeCandidateAvx2<1, 2>, CountEndsBeforeCandidateAvx2<1, 3>,
         CountEndsBeforeCandidateAvx2<1, 4>},
        {CountEndsBeforeCandidateAvx2<2, 0>, CountEndsBeforeCandidateAvx2<2, 1>,
         CountEndsBeforeCandidateAvx2<2, 2>, CountEndsBeforeCandidateAvx2<2, 3>,
         CountEndsBeforeCandidateAvx2<2, 4>},
        {CountEndsBeforeCandidateAvx2<3, 0>, CountEndsBeforeCandidateAvx2<3, 1>,
         CountEndsBeforeCandidateAvx2<3, 2>, CountEndsBeforeCandidateAvx2<3, 3>,
         CountEndsBeforeCandidateAvx2<3, 4>},
        {CountEndsBeforeCandidateAvx2<4, 0>, CountEndsBeforeCandidateAvx2<4, 1>,
         CountEndsBeforeCandidateAvx2<4, 2>, CountEndsBeforeCandidateAvx2<4, 3>,
         CountEndsBeforeCandidateAvx2<4, 4>},
    };
    const size_t firstCount = matcher.FewFirstBytes().size();
    const size_t lastCount = matcher.FewLastBytes().size();
    if (!kLineSkipAvx2 || firstCount == 0 || firstCount > 4 || lastCount > 4)
        return nullptr;
    return kTable[firstCount - 1][lastCount];
}
#endif

// Lines ended by LF or CR alone: those before the first place the needle's bytes may start
// that the chunk rules do not cut (their line end within the line's first 4,096 bytes) are
// passed over.
void SkipHopelessSingleEnded(FileLines& lines, const SearchMatcher& matcher, const char* p,
                             qsizetype n, char mark)
{
    EndCount c;
    qsizetype from = 0;
#ifdef __x86_64__
    const CountEndsFunction pass = ChooseCountEnds(matcher);
    if (pass != nullptr && pass(p, n, mark, matcher, &from, c)) {
        if (c.count > 0)
            lines.SkipPending(c.lineStart, c.count);
        return;
    }
#endif
    const qsizetype candidate = matcher.FindCandidate(p, n, from);
    CountEnds(p, from, candidate < 0 ? n : candidate, mark, c);
    if (c.count > 0)
        lines.SkipPending(c.lineStart, c.count);
}

// Lines that cannot hold the needle are passed over a block at a time: the lines before the
// first place the needle's bytes may start. A line the chunk rules cut (its CR more than
// 4,094 bytes after its start) ends the block: Next counts its pieces.
void SkipHopelessLines(FileLines& lines, const SearchMatcher& matcher)
{
    const QByteArrayView pending = lines.Pending();
    if (pending.size() < 2 || pending.size() >= FileLines::kMaxLinePiece)
        return;
    const char* p = pending.data();
    if (lines.Form().lineEnd != LineEnd::CrLf) {
        SkipHopelessSingleEnded(lines, matcher, p, pending.size(),
                                lines.Form().lineEnd == LineEnd::Lf ? '\n' : '\r');
        return;
    }
    const qsizetype candidate = matcher.FindCandidate(p, pending.size(), 0);
    qsizetype end = candidate < 0 ? pending.size() : candidate;
    // Back to the end of the last whole line before it.
    while (end >= 2 && !(p[end - 2] == '\r' && p[end - 1] == '\n'))
        --end;
    if (end < 2)
        return;
    constexpr qsizetype kLastCr = kChunkSize - 2;
    int64_t count = 0;
    qsizetype lineStart = 0;
    // `lf`: the offset of an LF that follows a CR.
    auto pair = [&](qsizetype lf) {
        if (lf - 1 - lineStart > kLastCr)
            return false;
        lineStart = lf + 1;
        ++count;
        return true;
    };
    qsizetype i = 1;
#ifdef __x86_64__
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i cr = _mm_set1_epi8('\r');
    for (; i + 16 <= end; i += 16) {
        const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i - 1));
        unsigned mask =
            unsigned(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(here, lf), _mm_cmpeq_epi8(before, cr))));
        for (; mask != 0; mask &= mask - 1)
            if (!pair(i + __builtin_ctz(mask)))
                goto done;
    }
#endif
    for (; i < end; ++i)
        if (p[i] == '\n' && p[i - 1] == '\r' && !pair(i))
            break;
done:
    if (count > 0)
        lines.SkipPending(lineStart, count);
}

}  // namespace

QString MultiSearchResult(const QString& displayName, qint64 line, QStringView text, bool debugVariant)
{
    QStringView content = text;
    if (content.endsWith(kCrLf))
        content.chop(2);
    if (debugVariant && content.size() > kDebugLineCut)
        content = content.first(kDebugLineCut);
    QString result;
    result.reserve(displayName.size() + 8 + content.size() + 2);
    result += displayName;
    result += u':';
    result += FormatLineNumber(line);
    result += content;
    result += kCrLf;
    return result;
}

QString MultiSearchErrorLine(const QString& displayName, const RuntimeError& error)
{
    return displayName + u':' + error.Description() + QStringLiteral(" (") + StrNumber(qint64(error.Number())) +
           QStringLiteral(" )") + kCrLf;
}

ResultBox::ResultBox(std::function<void(const QString&)> append, bool debugVariant)
    : append_(std::move(append)), debug_(debugVariant)
{
}

void ResultBox::Give(const QString& text)
{
    if (text.isEmpty())
        return;
    boxSize_ += text.size();
    if (append_)
        append_(text);
}

void ResultBox::Add(const QString& result)
{
    if (direct_ || (boxSize_ <= kDirectLimit && chunks_.empty())) {
        Give(result);
        return;
    }
    if (debug_) {
        if (chunks_.empty())
            chunks_.emplace_back();
        chunks_.front() += result;
        if (chunks_.front().size() > kDirectLimit) {
            Give(chunks_.front());
            chunks_.front().clear();
        }
        return;
    }
    if (chunks_.empty() || (chunks_.back().size() > kChunkLimit && int(chunks_.size()) < kChunks))
        chunks_.emplace_back();
    chunks_.back() += result;
}

void ResultBox::EndFile()
{
    for (const QString& chunk : chunks_)
        Give(chunk);
    chunks_.clear();
}

void SaveMultiSearchResults(const QString& path, const QString& text)
{
    OutputFile file(FromNativeSeparators(path));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        ThrowFileError(file);
    const QByteArray bytes = ToSjis(text);
    if (file.write(bytes) != bytes.size() || !file.commit())
        ThrowFileError(file);
}

QString WithLfEnds(QStringView text)
{
    QString out(text.size(), Qt::Uninitialized);
    QChar* o = out.data();
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i)
        if (!(text[i] == u'\r' && i + 1 < n && text[i + 1] == u'\n'))
            *o++ = text[i];
    out.truncate(o - out.constData());
    return out;
}

qsizetype MultiSearchProgressStep(qsizetype count)
{
    return std::max<qsizetype>(8, count / 860);
}

MultiSearchOutcome SearchFiles(const QStringList& paths, const QStringList& names, const MultiSearchOptions& options,
                               const MultiSearchHooks& hooks)
{
    MultiSearchOutcome outcome;
    ResultBox box(hooks.append, options.debugVariant);
    box.SetDirect(!options.boxRule);
    // The matchers of each encoding, built once.
    std::unique_ptr<SearchMatcher> matchers[5];
    auto matcherFor = [&](TextEncoding encoding) -> const SearchMatcher& {
        auto& m = matchers[int(encoding)];
        if (!m) {
            if (encoding == TextEncoding::ShiftJis || encoding == TextEncoding::Utf16Le)
                m = std::make_unique<SearchMatcher>(options.needle, options.compareMode,
                                                    encoding == TextEncoding::Utf16Le);
            else
                m = std::make_unique<SearchMatcher>(options.needle, options.compareMode, encoding);
        }
        return *m;
    };
    auto going = [&] { return !hooks.step || hooks.step(); };
    QByteArray buffer;  // the read buffer, lent to each file in turn

    const qsizetype total = paths.size();
    for (qsizetype i = 0; i < total; ++i) {
        const QString& name = i < names.size() ? names[i] : paths[i];
        if (hooks.fileStarts)
            hooks.fileStarts(i, name, false);
        bool complete = false;
        try {
            // A FIFO or a device would block or never end: only regular files are read.
            FileLines lines(paths[i], FileLines::Cut::Chunks, options.detect, &buffer, true);
            if (!going()) {
                outcome.cancelled = true;
                break;
            }
            if (hooks.fileStarts)
                hooks.fileStarts(i, name, true);
            const TextForm& form = lines.Form();
            const bool utf16 = form.IsUtf16();
            const SearchMatcher& matcher = matcherFor(form.encoding);
            // Raw bytes can rule a line out where they are what is shown.
            const bool prefilter = utf16 || form.IsUtf8() ||
                                   (form.encoding == TextEncoding::ShiftJis && options.displayCode == 0);
            // A line end the form does not store as CR LF is not part of the result's text.
            const qsizetype endChars = form.IsLiteral() ? 0 : form.lineEnd == LineEnd::CrLf ? 2 : 1;
            complete = true;
            if (!matcher.NeverFound()) {
                QByteArrayView line;
                int sinceStep = 0;
                const bool skipping = prefilter && !utf16;
                for (;;) {
                    if (skipping)
                        SkipHopelessLines(lines, matcher);
                    if (!lines.Next(&line))
                        break;
                    bool hit = false;
                    if (!prefilter || matcher.MayContain(line.data(), line.size())) {
                        const QString text = lines.Text(line, options.displayCode);
                        if (matcher.Find(text) > 0) {
                            hit = true;
                            ++outcome.found;
                            QStringView shown = text;
                            if (endChars > 0 && lines.EndStart(line) < line.size())
                                shown.chop(endChars);
                            box.Add(MultiSearchResult(name, lines.LineNumber(), shown, options.debugVariant));
                        }
                    }
                    if (hit || ++sinceStep >= kLinesPerStep) {
                        sinceStep = 0;
                        if (!going()) {
                            complete = false;
                            break;
                        }
                    }
                }
            }
        } catch (const RuntimeError& e) {
            box.Add(MultiSearchErrorLine(name, e));
            ++outcome.failed;
            complete = false;
        }
        box.EndFile();
        if (complete)
            ++outcome.searched;
        if (hooks.fileDone)
            hooks.fileDone(i, total);
        if (!going()) {
            outcome.cancelled = true;
            break;
        }
    }
    box.EndFile();
    return outcome;
}

}  // namespace kolbran
