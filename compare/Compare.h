#pragma once

#include "core/LineIndex.h"
#include "core/RuntimeError.h"
#include "core/TextForm.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace kolbran {

// The file compare: an old and a new text file, line by line, listed as deleted, added and
// changed blocks with unchanged context lines around them.

inline constexpr LineNumber kCompareLineLimit = 300'000;
inline constexpr int kCompareWidthMin = 42;
inline constexpr int kCompareWidthMax = 120;
inline constexpr int kCompareWidthDefault = 72;
inline constexpr int kCompareContextMin = 5;
inline constexpr int kCompareContextMax = 20;
inline constexpr int kCompareContextDefault = 5;

// The two number boxes read as a run reads them. A box that holds no number resets both
// to their defaults; a number outside its range is clamped (the box is then rewritten).
struct CompareNumbers {
    int width = kCompareWidthDefault;
    int context = kCompareContextDefault;
    bool valid = true;           // both boxes held numbers
    bool widthRewritten = false;
    bool contextRewritten = false;
};
CompareNumbers ReadCompareNumbers(QStringView widthText, QStringView contextText);

// One file's line table. Lines end after CR LF (CR 00 LF 00 in a UTF-16 file), or as its
// text form says (core/TextForm.h: LF or CR, a 4,096-byte piece cut on a character of its
// encoding); 4,096 bytes without an end are one line; at most kCompareLineLimit lines take
// part.
struct CompareLineTable {
    bool utf16 = false;
    TextForm form;                   // how the lines end and are decoded
    std::vector<uint8_t> isoStates;  // ISO-2022-JP: the shift state at every line's start
    std::vector<FileOffset> starts;  // 0-based start of every line, then the end of the last
    std::vector<uint64_t> keys;      // a hash of every line's content (index 0 = line 1)
    std::vector<bool> searchBack;    // the line has more than 2 characters
    FileOffset fileSize = 0;
    bool cut = false;                // the file has more lines than the limit

    LineNumber Count() const { return starts.empty() ? 0 : LineNumber(starts.size() - 1); }
};

// How lines are told equal: byte for byte when both files are of one kind; as text when
// one is Shift_JIS and the other UTF-16, so that a file equals its UTF-16 copy; as text
// with every line end taken as one when the text forms differ otherwise, so that a UTF-8 LF
// file equals its Shift_JIS CR LF copy.
enum class CompareKeyMode { Bytes, Text, Lines };

// Builds the table of `path`; `step` is called every few thousand lines and returns false
// to stop (std::nullopt then). Throws RuntimeError when the file cannot be read. Without
// `form` the file is Shift_JIS, or UTF-16 after FF FE, with CR LF lines.
std::optional<CompareLineTable> BuildCompareTable(const QString& path, CompareKeyMode mode,
                                                  const std::function<bool(LineNumber)>& step = {},
                                                  const std::optional<TextForm>& form = std::nullopt);

// The pairing of new lines with old lines: result[j] (j = 1..newCount) is the old line that
// new line j is paired with, or 0; result[0] is 0. `oldKeys`/`newKeys` are content hashes
// (equal lines have equal keys; `equal(i, j)` decides on the content), `searchBack[i - 1]`
// whether old line i may be looked for behind the search position. `step(i)` is called
// after every old line and returns false to stop (an empty result then).
std::vector<LineNumber> PairLines(const std::vector<uint64_t>& oldKeys,
                                  const std::vector<uint64_t>& newKeys,
                                  const std::vector<bool>& searchBack,
                                  const std::function<bool(LineNumber i, LineNumber j)>& equal,
                                  const std::function<bool(LineNumber i)>& step = {});

// The pairing with the fewest unpaired lines (a longest common subsequence of the two
// files' lines), in the same form as PairLines. Keys only propose: every pair is checked
// with `equal`. `step(done, total)` is called now and then and returns false to stop (an
// empty result then). A search of the differences that makes `costLimit` edits each way
// (0: diff's bound, 4,096 for files up to millions of lines) without finding the middle of
// a shortest path cuts the part at the furthest point it reached, as diff does: the
// pairing is then a common subsequence close to the longest, not always the longest.
std::vector<LineNumber>
PairLinesMinimal(const std::vector<uint64_t>& oldKeys, const std::vector<uint64_t>& newKeys,
                 const std::function<bool(LineNumber i, LineNumber j)>& equal,
                 const std::function<bool(qint64 done, qint64 total)>& step = {},
                 int64_t costLimit = 0);

// The diagnostic of debug flag 1: the pairings from the first new line that does not follow
// its predecessor's old line, in the Str form run together (at most 402); empty when every
// new line follows on.
QString PairingBreaks(const std::vector<LineNumber>& match);

struct CompareOptions {
    int width = kCompareWidthDefault;      // W, display columns of a row
    int context = kCompareContextDefault;  // C, unchanged lines around a block
    int tabWidth = 4;
    bool diagnostics = false;              // debug flag 1
    bool minimal = false;                  // PairLinesMinimal instead of PairLines
    // Each file read in its detected text form (UTF-8, EUC-JP, LF or CR lines) and rows
    // measured in display columns (core/DisplayWidth.h); false: Shift_JIS or UTF-16 with
    // CR LF, rows measured in Shift_JIS bytes.
    bool detect = false;
};

enum class ComparePhase { Reading, Matching, Listing };

struct CompareHooks {
    // After every line (the reading phase: every few thousand lines, total 0); false stops.
    std::function<bool(ComparePhase phase, qint64 done, qint64 total)> step;
    // The listing as it grows; without it the text is kept in CompareResult::listing.
    std::function<void(const QString& text)> append;
    // The listing as it grows, in Shift_JIS as a listing file holds it (the bytes that
    // AppendCompareListingSjis makes of append's text); when given, it takes append's place.
    std::function<void(QByteArrayView bytes)> appendSjis;
    // The debug-flag-1 message after the matching phase.
    std::function<void(const QString& text)> diagnostic;
};

struct CompareFailure {
    RuntimeError error;
    ComparePhase phase;
    QString procedure;   // VRcount, PairLines, RecRead …
    qint64 record = 0;   // the line reached
};

struct CompareResult {
    QString listing;  // when no append hook was given
    qint64 changed = 0;
    qint64 added = 0;
    qint64 deleted = 0;
    LineNumber oldCount = 0;
    LineNumber newCount = 0;
    bool cancelled = false;
    bool cut = false;  // a file had more than kCompareLineLimit lines
    std::optional<CompareFailure> failure;

    // All counters 0 after a complete run: the files are the same (in the lines compared).
    bool Same() const { return !cancelled && !failure && changed == 0 && added == 0 && deleted == 0; }
};

// Compares two files and produces the listing with its summary. Neither file is held in
// memory: lines are read back by their positions when they are compared or listed.
CompareResult CompareFiles(const QString& oldPath, const QString& newPath,
                           const CompareOptions& options, const CompareHooks& hooks = {});

// Listing text as a listing file holds it, in Shift_JIS: ASCII as it is, other characters
// through the code page ("?" for one it lacks). With `displayColumns` (the rows were
// measured in display columns), a character Shift_JIS lacks that shows two columns wide is
// written "? ", so that the file's rows line up as the window's do; the Shift_JIS listing
// of CompareHooks::appendSjis is written so.
void AppendCompareListingSjis(QByteArray& out, QStringView text, bool displayColumns);

// The messages a run ends with.
inline const QString kCompareSameText = QStringLiteral(u"このファイルは同じです。");
inline const QString kCompareLimitTitle = QStringLiteral(u"コンペア処理において");
QString CompareLimitText();  // "300,001行以上のテキストファイルは正しく処理されません。"
QString CompareMissingText(const QString& path);  // "「path」ﾌｧｲﾙはありません。"
// A file that a compare can read: it exists and is a regular file (not a folder, a FIFO or
// a device, which would never end or block the read).
bool CompareSourceExists(const QString& path);

}  // namespace kolbran
