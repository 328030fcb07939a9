#include "viewer/LineLoader.h"
#include "viewer/ReopenAfterRewrite.h"

#include "core/AppState.h"
#include "core/CodePage.h"
#include "core/EventLoop.h"
#include "core/FileFacade.h"
#include "core/Guards.h"
#include "core/JapaneseCodes.h"
#include "core/Numbers.h"
#include "core/RuntimeError.h"
#include "viewer/ChunkLineEnd.h"
#include "viewer/LineEnds.h"
#include "viewer/TextLineReader.h"
#include "viewer/ViewerHost.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <map>
#include <new>
#include <optional>

namespace kolbran {

namespace {

// Whether the line-limit warning was shown since the user opened the document, and whether
// the program is reopening it after its own rewrite; one per program state.
struct LimitWarning {
    bool warned = false;
    bool reopening = false;
};
LimitWarning& LimitWarningOf(const AppState& state)
{
    static std::map<const AppState*, LimitWarning> warnings;
    return warnings[&state];
}


// The last bytes of the document as it was indexed, to tell an append from a file truncated
// and written again past its old length; one per program state.
struct IndexedTail {
    quint64 generation = 0;
    FileOffset length = -1;
    QByteArray bytes;
    FileOffset scanned = -1;  // the file's length where the last scan reached its end
};
IndexedTail& IndexedTailOf(const AppState& state)
{
    static std::map<const AppState*, IndexedTail> tails;
    return tails[&state];
}
constexpr int64_t kTailBytes = 64;

// The scan reads this much at a time and takes its 4,096-byte chunks from it.
constexpr int64_t kScanBlock = 1024 * 1024;
constexpr int64_t kLongLineBlock = 64 * 1024;
// The pairs are given up when most of this many lines end by the chunk rules, and taken up
// again after this many lines in a row that end at CR LF.
constexpr int64_t kPairsWindow = 256;
constexpr int64_t kTakeUpPairsAfter = 64;
constexpr int64_t kFirstScreenLine = 57;

constexpr QIODevice::OpenMode kReadMode = QIODevice::ReadOnly | QIODevice::Unbuffered;

QString LinesText(int64_t n)
{
    return QStringLiteral(u"行数:") + FormatCount(n);
}

// Restores Timer1 however the scan ends.
class TimerRestore {
public:
    explicit TimerRestore(ViewerHost& host) : host_(host), was_(host.Timer1Enabled())
    {
        host_.SetTimer1Enabled(false);
    }
    ~TimerRestore()
    {
        if (was_)
            host_.SetTimer1Enabled(true);
    }
    TimerRestore(const TimerRestore&) = delete;
    TimerRestore& operator=(const TimerRestore&) = delete;

private:
    ViewerHost& host_;
    bool was_;
};

// Steps shared by both indexers: progress set-up before the scan.
void BeginIndexing(AppState& state, ViewerHost& host, const QString& name, LineNumber fromLine)
{
    OpenDocument& doc = state.doc;
    if (state.settings.QuietLoad == 1) {
        doc.StatusInterval = 999;
    } else {
        host.SetStatusPanel(1, QStringLiteral(u"ファイルを読み込み中です。"));
        doc.FileLength = QFileInfo(FromNativeSeparators(name)).size();
        doc.StatusInterval = StatusIntervalFor(doc.FileLength);
        host.SetStatusPanel(5, QStringLiteral(u"ｻｲｽﾞ:") + FormatCount(doc.FileLength));
    }
    // The form is chosen by a full indexing; a re-indexing keeps the entries where they are.
    if (fromLine <= 1) {
        if (IsDebugFlag(state.settings, 3) == 1) {
            state.index.UseDiskForm(DiskIndexFolder(state));
        } else {
            state.index.UseMemoryForm();
            state.index.ClearMemory();
        }
        state.index.SetLineLimit(!HasNoLineLimit(state.settings));
    }
    doc.File.reset();
}

void EndIndexing(AppState& state, ViewerHost& host)
{
    state.index.Flush();
    state.doc.File.reset();
    host.SetStatusPanel(1, QString());
}

// Reads up to `length` bytes at the 0-based `offset` into `dest`; returns the count read.
int64_t ReadAt(QFile& file, int64_t offset, char* dest, int64_t length)
{
    if (length <= 0 || !file.seek(offset))
        return 0;
    int64_t done = 0;
    while (done < length) {
        const qint64 got = file.read(dest + done, length - done);
        if (got <= 0)
            break;
        done += got;
    }
    return done;
}

// The binary scan. Returns false when the document was reset while events were processed.
// `resume`: the document's form is known and entries 1..fromLine stand; the scan goes on from
// the start of line fromLine without reading the file's start again.
bool ScanChunks(AppState& state, ViewerHost& host, QFile* file, LineNumber fromLine,
                bool resume = false)
{
    OpenDocument& doc = state.doc;
    LineIndex& index = state.index;
    const bool quiet = state.settings.QuietLoad == 1;
    const bool limited = index.HasLineLimit();
    const int interval = std::max(1, doc.StatusInterval);

    IndexedTailOf(state).scanned = -1;
    std::vector<char> block(static_cast<size_t>(kScanBlock));
    int64_t blockStart = 1;  // 1-based position of block[0]
    int64_t blockLength = 0;
    int64_t fileLength = file->size();

    doc.ScanPosition = 1;
    int64_t i = 1;
    if (!resume)
        index.Set(1, 1);
    int64_t s = 1;
    bool firstChunk = !resume;
    int64_t untilStatus = interval;  // line ends until i is a multiple of the interval

    // Text that is not UTF-16 finds its CR LF pairs (or its LF or CR) the fast way (see
    // CrLfPairs); the chunks below are read only where a line does not end within its first
    // chunk.
    std::optional<CrLfPairs> pairs;
    // Where the pairs do not help (binary data: lines cut at chunk ends) they are given up,
    // and taken up again once lines end at CR LF in a row.
    bool slowRun = false;                     // the last line end came from the chunk rules
    int64_t crLfSteps = 0;                    // the chunk-rule line ends in a row that were a CR LF
    int64_t windowLines = 0, windowSlow = 0;  // lines, and those of the chunk rules, lately
    bool fastForm = false;                    // not UTF-16: the line ends are searched the fast way
    uint8_t endByte = 0;                      // LF or CR for a one-byte line end, 0 for CR LF
    int64_t endLength = 2;                    // the line end's bytes
    uint8_t isoState = 0;                     // ISO-2022-JP: the state where a cut piece starts
    const bool showPercent = HasNoLineLimit(state.settings) && !resume;
    int shownPercent = -1;
    // Without the line limit the window shows, scrolls and searches the lines indexed while
    // the scan goes on: LineCount grows with the scan from the first screen on.
    const bool viewing = showPercent && !quiet && fromLine <= 1 && host.ShowsLinesWhileScanning();
    doc.ShownWhileScanning = false;
    const auto takeForm = [&] {
        fastForm = !doc.IsUtf16;
        endLength = TerminatorLength(doc.Form);
        endByte = doc.Form.lineEnd == LineEnd::Lf   ? 0x0A
                  : doc.Form.lineEnd == LineEnd::Cr ? 0x0D
                                                    : 0;
    };
    const auto resumeAt = [&] {
        i = fromLine;
        untilStatus = (interval - i % interval) % interval + 1;
        s = index.Get(fromLine);
        index.Set(fromLine, s);
        doc.ScanPosition = s;
        if (fastForm)
            pairs.emplace(*file, s - 1, endByte);
    };
    if (resume) {
        takeForm();
        resumeAt();
    }

    while (doc.ScanPosition != -1 && doc.File.get() == file && state.BusyFlag) {
        if (pairs) {
            // The lines up to the next one at which something happens (progress, the first
            // screen, a limit) go in one batch; that line takes the step below.
            int64_t room = untilStatus - 1;
            if (i < kFirstScreenLine)
                room = std::min(room, kFirstScreenLine - 1 - i);
            if (limited)
                room = std::min(room, LineIndex::kMemoryCapacity - 1 - i);
            room = std::min(room, int64_t(std::numeric_limits<LineNumber>::max()) - 1 - i);
            if (room > 0) {
                const int64_t before = i;
                LineIndex::Appender append(index, i + 1);
                s = 1 + pairs->FollowNearLineEnds(s - 1, kChunkSize - endLength, room,
                                                  [&](int64_t start) {
                                                      ++i;
                                                      append.Add(start + 1);
                                                  });
                untilStatus -= i - before;
                doc.ScanPosition = s;
                if (i > before) {
                    slowRun = false;
                    isoState = 0;
                }
                windowLines += i - before;
            }
        }
        int64_t next = -1;
        bool splitBack = false;
        if (pairs) {
            // A pair whose CR lies within the chunk's first 4,095 bytes ends the line,
            // whatever lone CRs come before it.
            const int64_t cr = pairs->Next(s - 1);
            if (cr >= 0 && cr - (s - 1) <= kChunkSize - endLength) {
                next = cr + 1 + endLength;
                slowRun = false;
                isoState = 0;
                ++windowLines;
            }
        }
        if (next < 0) {
            // The chunk at s: taken from the block, which is read again when the chunk would
            // run past it (the file's length is asked again near the end).
            int64_t available = blockStart + blockLength - s;
            if (s < blockStart || available < kChunkSize) {
                fileLength = file->size();
                if (s < blockStart || fileLength - s + 1 > available) {
                    blockStart = s;
                    // With the pairs at hand only the rare long line is read here: a
                    // smaller block keeps it from costing a whole block each time, until
                    // the chunk rules go on for longer (a file of few CR LFs).
                    const int64_t size = pairs && !slowRun ? kLongLineBlock : kScanBlock;
                    blockLength =
                        ReadAt(*file, s - 1, block.data(), std::min(size, fileLength - s + 1));
                    available = blockLength;
                }
            }
            const int64_t remaining = fileLength - s + 1;
            const int64_t c = std::min({remaining, int64_t(kChunkSize), available});
            if (c < 1) {
                IndexedTailOf(state).scanned = fileLength;
                doc.ScanPosition = -1;
                break;
            }
            const auto* p = reinterpret_cast<const uint8_t*>(block.data() + (s - blockStart));

            if (firstChunk) {
                firstChunk = false;
                // The form comes from the sample at the file's start, which the first block
                // holds (it is read whole, at most a block).
                const QByteArrayView sample(block.data(),
                                            std::min<int64_t>(blockLength, kFormSampleSize));
                doc.Form = DetectsTextForm(state.settings) ? DetectTextForm(sample)
                                                           : LiteralTextForm(sample);
                doc.IsUtf16 = doc.Form.IsUtf16();
                takeForm();
                if (fromLine <= 1 && !doc.Form.IsLiteral())
                    doc.DisplayCode = DisplayCodeForForm(doc.Form);
                if (FirstLineStart(doc.Form) > 0)
                    index.Set(1, 1 + FirstLineStart(doc.Form));
                if (fromLine > 1) {
                    resumeAt();
                    continue;
                }
                if (fastForm)
                    pairs.emplace(*file, s - 1, endByte);
            }

            const ChunkEnd end = ChunkLineEnd(doc.Form, p, c, &isoState);
            next = s + end.length;
            splitBack = end.splitBack;
            slowRun = true;
            crLfSteps = end.terminator > 0 ? crLfSteps + 1 : 0;
            ++windowLines;
            ++windowSlow;
            const bool mostlySlow = windowLines >= kPairsWindow && windowSlow * 2 > windowLines;
            if (windowLines >= kPairsWindow)
                windowLines = windowSlow = 0;
            if (pairs && mostlySlow) {
                pairs.reset();
            } else if (!pairs && fastForm && crLfSteps >= kTakeUpPairsAfter) {
                pairs.emplace(*file, next - 1, endByte);
                slowRun = false;
            }
        }

        doc.ScanPosition = next;
        if (next == s)
            break;

        // i is a multiple of StatusInterval when the countdown runs out.
        if (--untilStatus == 0) {
            untilStatus = interval;
            if (!quiet) {
                host.SetStatusPanel(4, LinesText(i));
                // Without the line limit a scan may take long: how far it is shows beside the
                // loading notice.
                const int percent = fileLength > 0 ? int(std::min<int64_t>(99, s * 100 / fileLength)) : 0;
                if (showPercent && percent != shownPercent) {
                    shownPercent = percent;
                    host.SetStatusPanel(1, QStringLiteral(u"ファイルを読み込み中です。 %1%").arg(percent));
                }
            }
            if (doc.ShownWhileScanning) {
                // Lines 1..i-1 have their ends; line i's end is not settled yet (a cut may
                // move it back by one byte).
                doc.LineCount = LineNumber(i - 1);
                host.ScanShowsLines(false);
            }
            YieldToEventLoop();
            if (doc.File.get() != file)
                return false;
        }

        if (splitBack)
            doc.ScanPosition -= 1;

        ++i;
        index.Set(i, doc.ScanPosition);

        if (i == kFirstScreenLine && !quiet && !resume) {
            if (viewing) {
                // From here on the lines indexed are the document's while the scan goes on.
                doc.LineCount = LineNumber(kFirstScreenLine - 1);
                doc.ShownWhileScanning = true;
                host.ScanShowsLines(true);
                if (doc.File.get() != file)
                    return false;
            } else {
                const int64_t savedTop = doc.TopLine;
                const LineNumber savedCount = doc.LineCount;
                doc.TopLine = 1;
                doc.LineCount = LineNumber(kFirstScreenLine - 1);
                host.DrawScreen();
                if (doc.File.get() != file)
                    return false;
                doc.TopLine = savedTop;
                doc.LineCount = savedCount;
            }
        }

        if (limited && i == LineIndex::kMemoryCapacity) {
            // A file of exactly 1,000,000 lines ends here: nothing is left out.
            if (doc.ScanPosition > file->size())
                break;
            if (!quiet)
                host.SetStatusPanel(4, LinesText(LineIndex::kMaxMemoryLines));
            if (!LimitWarningOf(state).warned)
                state.prompter.Message(LineLimitMessage(), MsgIcon::Warning);
            LimitWarningOf(state).warned = true;
            break;
        }
        if (i == std::numeric_limits<LineNumber>::max())
            break;
        s = doc.ScanPosition;
    }
    doc.LineCount = LineNumber(i - 1);
    return true;
}

// The line-by-line scan. Returns false when the document was reset while events were
// processed.
bool ScanLines(AppState& state, ViewerHost& host, QFile* file, LineNumber fromLine)
{
    OpenDocument& doc = state.doc;
    LineIndex& index = state.index;
    const bool quiet = state.settings.QuietLoad == 1;
    const int interval = std::max(1, doc.StatusInterval);

    int64_t i;
    if (fromLine > 0) {
        i = fromLine;
        doc.ScanPosition = index.Get(i);
    } else {
        i = 1;
        doc.ScanPosition = 1;
        index.Set(1, 1);
    }
    TextLineReader reader(*file, doc.ScanPosition);
    bool stoppedEarly = false;
    bool readAny = false;
    for (;;) {
        if (!reader.SkipLine()) {
            // Nothing left to read: the last entry stored is the end.
            if (!readAny)
                --i;
            break;
        }
        readAny = true;
        if (reader.AtEnd())
            break;
        if (!state.BusyFlag) {
            stoppedEarly = true;
            break;
        }
        if (i % interval == 0) {
            if (!quiet)
                host.SetStatusPanel(4, LinesText(i));
            YieldToEventLoop();
            if (doc.File.get() != file)
                return false;
        }
        doc.ScanPosition = reader.Position();
        ++i;
        index.Set(i, doc.ScanPosition);
    }
    if (stoppedEarly) {
        // The current line's end is not known: it is not part of the index.
        doc.LineCount = LineNumber(i - 1);
    } else {
        doc.LineCount = LineNumber(i);
        if (readAny)
            index.Set(i + 1, file->size() + 1);
    }
    doc.TopLine = 1;
    return true;
}

}  // namespace

ReopenAfterRewrite::ReopenAfterRewrite(AppState& state)
    : state_(state), was_(LimitWarningOf(state).reopening)
{
    LimitWarningOf(state_).reopening = true;
}

ReopenAfterRewrite::~ReopenAfterRewrite()
{
    LimitWarningOf(state_).reopening = was_;
}

QString DocumentCodeName(const OpenDocument& doc)
{
    return doc.Form.IsUtf8() ? QStringLiteral("UTF-8")
                             : DisplayCodeName(doc.DisplayCode, doc.IsUtf16);
}

QString LineLimitMessage()
{
    return FormatCount(LineIndex::kMemoryCapacity) + QStringLiteral(u"行以降は読み込めません。");
}

int StatusIntervalFor(FileOffset fileLength)
{
    const int64_t n = IntFloor(double(fileLength) / 56000.0);
    return int(std::clamp<int64_t>(n, 99, std::numeric_limits<int>::max()));
}

QString DiskIndexFolder(const AppState& state)
{
    if (!state.SettingsFolder.isEmpty())
        return state.SettingsFolder;
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return QDir::currentPath();
}

void UseDiskIndexForNextOpen(AppState& state)
{
    // Debug flag 3 is bit 2; a negative value holds no flags.
    state.settings.DebugFlags = int16_t(std::max<int16_t>(state.settings.DebugFlags, 0) | 4);
}

void BuildLineIndexByLines(AppState& state, ViewerHost& host, const QString& name,
                           LineNumber fromLine)
{
    TimerRestore timer(host);
    BeginIndexing(state, host, name, fromLine);
    OpenDocument& doc = state.doc;
    doc.LineInputMode = true;
    doc.File = OpenFile(name, int(kReadMode), FileShare::Shared);
    if (!ScanLines(state, host, doc.File.get(), fromLine))
        return;
    EndIndexing(state, host);
}

void BuildLineIndex(AppState& state, ViewerHost& host, const QString& name, LineNumber fromLine)
{
    TimerRestore timer(host);
    BeginIndexing(state, host, name, fromLine);
    OpenDocument& doc = state.doc;
    doc.LineInputMode = false;
    try {
        doc.File = OpenFile(name, int(kReadMode), FileShare::Shared);
    } catch (const RuntimeError&) {
        doc.LineInputMode = true;
        doc.File = OpenFile(name, int(kReadMode), FileShare::Shared);
        if (!ScanLines(state, host, doc.File.get(), fromLine))
            return;
        EndIndexing(state, host);
        return;
    }
    if (!ScanChunks(state, host, doc.File.get(), fromLine))
        return;
    EndIndexing(state, host);
}

namespace {

void RememberIndexedTail(const AppState& state)
{
    const OpenDocument& doc = state.doc;
    IndexedTail& tail = IndexedTailOf(state);
    const int64_t n = std::min(kTailBytes, doc.FileLength);
    tail.generation = doc.OpenGeneration;
    tail.length = doc.FileLength;
    tail.bytes = ReadDocumentBytes(state, doc.FileLength - n + 1, n);
}

}  // namespace

AppendResult IndexAppended(AppState& state, ViewerHost& host)
{
    OpenDocument& doc = state.doc;
    if (!doc.HasFile() || doc.LineInputMode)
        return AppendResult::Reopen;
    QFile* file = doc.File.get();
    const FileOffset length = file->size();
    if (length < doc.FileLength)
        return AppendResult::Shrunk;
    if (length == doc.FileLength)
        return AppendResult::Unchanged;
    const IndexedTail& tail = IndexedTailOf(state);
    if (tail.generation == doc.OpenGeneration && tail.length == doc.FileLength &&
        ReadDocumentBytes(state, doc.FileLength - tail.bytes.size() + 1, tail.bytes.size()) != tail.bytes)
        return AppendResult::Rewritten;
    // A form decided on a sample shorter than the detection reads may read otherwise now:
    // then every line start may move, and only a new scan tells them.
    if (doc.FileLength < kFormSampleSize && !file->fileName().isEmpty()) {
        QFile sample(file->fileName());
        if (!sample.open(QIODevice::ReadOnly))
            return AppendResult::Reopen;
        if (ReadTextForm(sample, DetectsTextForm(state.settings)) != doc.Form)
            return AppendResult::Reopen;
    }
    const int64_t topLine = doc.TopLine;
    const bool busy = state.BusyFlag;
    state.BusyFlag = true;
    // The last line may have had no end yet (or a CR whose LF was still to come, or half a
    // character): it is scanned again from its start, which a fresh scan would find too.
    LineNumber from = doc.LineCount;
    if (doc.Form.encoding == TextEncoding::Iso2022Jp) {
        // A piece of a cut line starts in the shift state of the pieces before it: the scan
        // goes on from the line's first piece.
        const QByteArray end = LineTerminator(doc.Form);
        while (from > 1) {
            const FileOffset start = GetLineStart(state, from);
            if (ReadDocumentBytes(state, start - end.size(), end.size()) == end)
                break;
            --from;
        }
    }
    bool kept;
    if (from >= 1)
        kept = ScanChunks(state, host, file, from, true);
    else
        kept = ScanChunks(state, host, file, 0);
    if (!kept)
        return AppendResult::Reopen;
    state.BusyFlag = busy || state.BusyFlag;
    state.index.Flush();
    const FileOffset scanned = IndexedTailOf(state).scanned;
    doc.FileLength = scanned >= length ? scanned : length;
    doc.TopLine = topLine;
    RememberIndexedTail(state);
    return AppendResult::Appended;
}

FileOffset GetLineStart(const AppState& state, int64_t n)
{
    const int64_t last = int64_t(state.doc.LineCount) + 1;
    return state.index.Get(std::min(n, last));
}

void SetLineStart(AppState& state, int64_t n, FileOffset position)
{
    state.index.Set(n, position);
}

namespace {

// `length` cut to the bytes the open document has from `start`; 0 without a document.
int64_t AvailableLength(const AppState& state, FileOffset start, int64_t length)
{
    if (!state.doc.HasFile() || start < 1 || length <= 0)
        return 0;
    return std::max<int64_t>(0, std::min<int64_t>(length, state.doc.File->size() - (start - 1)));
}

}  // namespace

int64_t ReadDocumentInto(const AppState& state, FileOffset start, char* dest, int64_t length)
{
    length = AvailableLength(state, start, length);
    return length > 0 ? ReadAt(*state.doc.File, start - 1, dest, length) : 0;
}

QByteArray ReadDocumentBytes(const AppState& state, FileOffset start, int64_t length)
{
    length = AvailableLength(state, start, length);
    if (length <= 0)
        return QByteArray();
    QByteArray bytes(qsizetype(length), Qt::Uninitialized);
    bytes.truncate(qsizetype(ReadAt(*state.doc.File, start - 1, bytes.data(), length)));
    return bytes;
}

uint8_t Iso2022StateAtLine(const AppState& state, int64_t n)
{
    const QByteArray terminator = LineTerminator(state.doc.Form);
    // A line of more than this many pieces is taken to start in ASCII.
    constexpr int kMaxPieces = 4096;
    for (int64_t k = n - 1, seen = 0; k >= 1 && seen < kMaxPieces; --k, ++seen) {
        const FileOffset start = GetLineStart(state, k);
        const QByteArray piece =
            ReadDocumentBytes(state, start, GetLineStart(state, k + 1) - start);
        if (piece.endsWith(terminator))
            return 0;
        const uint8_t a = Iso2022StateAfter(piece, 0), b = Iso2022StateAfter(piece, 1);
        if (a == b)
            return a;  // the piece holds an escape: it decides
    }
    return 0;
}

TextForm ReadingForm(const OpenDocument& doc)
{
    TextForm form = doc.Form;
    if (form.IsUtf16() || form.IsUtf8())
        return form;
    // The display code decides how the other encodings are read.
    form.encoding = doc.DisplayCode == DisplayCode::EucJp       ? TextEncoding::EucJp
                    : doc.DisplayCode == DisplayCode::Iso2022Jp ? TextEncoding::Iso2022Jp
                                                                : TextEncoding::ShiftJis;
    return form;
}

void ReadLine(AppState& state, int64_t n)
{
    OpenDocument& doc = state.doc;
    doc.LineBuffer.clear();
    if (n > doc.LineCount)
        return;
    n = std::max<int64_t>(n, 1);
    const FileOffset start = GetLineStart(state, n);
    if (doc.DisplayCode == DisplayCode::Standard || doc.IsUtf16 || doc.Form.IsUtf8()) {
        const QByteArray bytes =
            ReadDocumentBytes(state, start, GetLineStart(state, n + 1) - start);
        doc.LineBuffer = doc.IsUtf16         ? FromUtf16Le(bytes)
                         : doc.Form.IsUtf8() ? FromUtf8Strict(bytes)
                                             : FromSjis(bytes);
        doc.LineLength = int32_t(doc.LineBuffer.size());
        return;
    }
    if (!doc.Form.IsLiteral()) {
        // The line as indexed, converted whole (a window from the line start would run into
        // the lines after an LF or CR): EUC-JP and ISO-2022-JP pieces are cut on characters
        // of the code, and an ISO-2022-JP piece starts in the shift state the line left it in.
        const TextForm form = ReadingForm(doc);
        const QByteArray bytes =
            ReadDocumentBytes(state, start, GetLineStart(state, n + 1) - start);
        if (form.encoding == TextEncoding::ShiftJis) {
            QByteArray converted;
            try {
                converted = ConvertWindow(doc.DisplayCode, bytes);
            } catch (const RuntimeError& e) {
                doc.DisplayCode = DisplayCode::Standard;
                ReportError(state, e, 1);
            }
            doc.LineBuffer = FromSjis(converted);
        } else
            doc.LineBuffer = DecodeText(
                form, bytes,
                form.encoding == TextEncoding::Iso2022Jp ? Iso2022StateAtLine(state, n) : 0);
        doc.LineLength = int32_t(doc.LineBuffer.size());
        return;
    }
    const QByteArray window = ReadDocumentBytes(state, start, kChunkSize);
    QByteArray converted;
    try {
        converted = ConvertWindow(doc.DisplayCode, window);
    } catch (const RuntimeError& e) {
        doc.DisplayCode = DisplayCode::Standard;
        ReportError(state, e, 1);
    } catch (const std::bad_alloc&) {
        doc.DisplayCode = DisplayCode::Standard;
        ReportError(state, Err::OutOfMemory, 1);
    }
    doc.LineBuffer = FromSjis(converted);
    const qsizetype crlf = doc.LineBuffer.indexOf(QStringLiteral("\r\n"));
    doc.LineLength = int32_t(crlf >= 0 ? crlf + 2 : doc.LineBuffer.size());
}

void ResetDocumentState(AppState& state)
{
    OpenDocument& doc = state.doc;
    doc.File.reset();
    state.index.UseMemoryForm();
    state.index.ClearMemory();
    doc.DocumentName.clear();
    doc.LineCount = 0;
    doc.TopLine = 0;
    doc.ScanPosition = 0;
    doc.ShownWhileScanning = false;
    doc.LineBuffer.clear();
    doc.IsUtf16 = false;
    doc.Form = TextForm();
    doc.DisplayCode = DisplayCode::Standard;
    doc.LineInputMode = false;
    state.BusyFlag = false;
    state.TraceText.clear();
}

bool PrOpen2(AppState& state, ViewerHost& host, const QString& name, LineNumber fromLine)
{
    OpenDocument& doc = state.doc;
    ++doc.OpenGeneration;
    const bool quiet = state.settings.QuietLoad == 1;
    const bool timerWas = host.Timer1Enabled();
    host.SetTimer1Enabled(false);
    host.SetScrollBarEnabled(false);
    if (!quiet)
        host.SetBusyCursor(true);

    state.BusyFlag = true;
    if (CheckFileExists(state, name)) {
        host.SetBusyCursor(false);
        return false;
    }

    int error = 0;
    RuntimeError failure(0);
    try {
        BuildLineIndex(state, host, name, fromLine);
        doc.File = OpenFile(name, int(kReadMode), FileShare::Shared);
        doc.FileLength = doc.File->size();
        // Bytes written after the scan reached the end are for the next append to index.
        const FileOffset scanned = IndexedTailOf(state).scanned;
        if (!doc.LineInputMode && scanned >= 0 && scanned < doc.FileLength)
            doc.FileLength = scanned;
        doc.FileTimestamp = QFileInfo(doc.File->fileName()).lastModified();
        // A view the user moved while the scan showed the lines stays where it is.
        if (!doc.ShownWhileScanning)
            doc.TopLine = 1;
        RememberIndexedTail(state);
        if (!quiet) {
            host.SetStatusPanel(1, DocumentCodeName(doc));
            host.AfterOpen();
            const int lines =
                state.settings.LinesPerScreen > 0 ? state.settings.LinesPerScreen : 32;
            host.SetScrollLargeChange(doc.LineCount < 300001 ? lines - 1 : 10);
        }
    } catch (const RuntimeError& e) {
        error = e.Number();
        failure = e;
    } catch (const std::bad_alloc&) {
        error = Err::OutOfMemory;
        failure = RuntimeError(Err::OutOfMemory);
    }
    if (error != 0) {
        host.SetStatusPanel(2, QString());
        host.SetScrollBarEnabled(true);
        host.SetBusyCursor(false);
        if (!quiet)
            ReportError(state, failure, 1);
        ResetDocumentState(state);
        host.ResetToNoDocument(false);
        return false;
    }
    host.SetBusyCursor(false);
    host.SetTimer1Enabled(timerWas);
    host.SetScrollBarEnabled(true);
    return true;
}

void PrOpen(AppState& state, ViewerHost& host, QString name)
{
    if (!LimitWarningOf(state).reopening)
        LimitWarningOf(state).warned = false;  // a new opening warns again
    const bool quiet = state.settings.QuietLoad == 1;
    if (!quiet) {
        ResetDocumentState(state);
        host.ResetToNoDocument(true);
        host.SetFileMenuEnabled(false);
    } else {
        state.doc.File.reset();
    }
    state.doc.DocumentName = name;
    PrOpen2(state, host, name, 0);
    if (!quiet)
        host.SetFileMenuEnabled(true);
}

}  // namespace kolbran
