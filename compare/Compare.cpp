#include "compare/Compare.h"

#include "core/CodePage.h"
#include "core/DisplayWidth.h"
#include "core/FileFacade.h"
#include "core/Numbers.h"
#include "core/SequentialLineReader.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <array>
#include <cstring>
#include <deque>
#include <memory>

namespace kolbran {

namespace {

constexpr qsizetype kPiece = SequentialLineReader::kBlockSize;
const QString kCrLf = QStringLiteral("\r\n");

// A number box: the number rounded and clamped to lo..hi.
int ClampBox(QStringView text, int lo, int hi, bool& rewritten)
{
    const double v = std::clamp(Val(text), -1e9, 1e9);
    const qint64 n = RoundHalfEven(v);
    rewritten = n < lo || n > hi;
    return int(std::clamp<qint64>(n, lo, hi));
}

// A line of a file in a detected text form as the listing shows it: decoded, and its line
// end (LF, CR or CR LF) written as CR LF, so that the rows and context lines read as those
// of a Shift_JIS file.
QString FormLineText(const CompareLineTable& t, LineNumber n, QByteArrayView bytes)
{
    const int end = TerminatorLength(t.form);
    const char last = t.form.lineEnd == LineEnd::Cr ? '\r' : '\n';
    const bool ended = bytes.size() >= end && bytes.back() == last &&
                       (end == 1 || bytes[bytes.size() - 2] == '\r');
    if (ended)
        bytes.chop(end);
    QString text =
        DecodeText(t.form, bytes, t.isoStates.empty() ? uint8_t(0) : t.isoStates[size_t(n - 1)]);
    if (ended)
        text += kCrLf;
    return text;
}

// The characters a listing writes as the bytes they were read as: Shift_JIS characters that
// decode and encode back to the same bytes and are as many columns wide as they take bytes.
// A line of only such characters (and ASCII) is listed by copying its bytes; any other line
// goes through the text path, which decides what its characters become.
struct PassTable {
    std::array<uint64_t, 1024> pair{};  // bit lead << 8 | trail
    std::array<bool, 256> single{};     // half-width katakana
    std::vector<uint16_t> code;         // a BMP character's bytes (one or two), 0: none

    bool Pair(uint8_t lead, uint8_t trail) const
    {
        const unsigned k = unsigned(lead) << 8 | trail;
        return (pair[k >> 6] >> (k & 63)) & 1;
    }

    static const PassTable& Get()
    {
        static const PassTable table = Build();
        return table;
    }

private:
    static PassTable Build()
    {
        PassTable t;
        t.code.assign(65536, 0);
        for (int b = 0xA1; b <= 0xDF; ++b) {
            const QByteArray bytes(1, char(b));
            const QString s = FromSjis(bytes);
            if (s.size() == 1 && ToSjis(s) == bytes && CharColumns(s[0].unicode()) == 1) {
                t.single[size_t(b)] = true;
                t.code[s[0].unicode()] = uint16_t(b);
            }
        }
        // One conversion each way per lead byte: FromSjis makes one character of every
        // lead and trail pair, ToSjis one byte or pair of every character.
        for (int lead = 0x81; lead <= 0xFC; ++lead) {
            if (!IsSjisLeadByte(uchar(lead)))
                continue;
            QByteArray bytes;
            for (int trail = 0x40; trail <= 0xFC; ++trail)
                if (IsSjisTrailByte(uchar(trail))) {
                    bytes += char(lead);
                    bytes += char(trail);
                }
            const QString s = FromSjis(bytes);
            if (s.size() * 2 != bytes.size())
                continue;
            const QByteArray back = ToSjis(s);
            qsizetype pos = 0;
            for (qsizetype k = 0; k < s.size() && pos < back.size(); ++k) {
                const qsizetype len = IsSjisLeadByte(uchar(back[pos])) ? 2 : 1;
                const char16_t u = s[k].unicode();
                if (len == 2 && pos + 1 < back.size() && back[pos] == bytes[2 * k] &&
                    back[pos + 1] == bytes[2 * k + 1] && u >= 0x80 && u != 0xFFFD &&
                    !QChar::isSurrogate(u) && CharColumns(u) == 2) {
                    const unsigned key = unsigned(lead) << 8 | uchar(bytes[2 * k + 1]);
                    t.pair[key >> 6] |= uint64_t(1) << (key & 63);
                    t.code[u] = uint16_t(key);
                }
                pos += len;
            }
        }
        return t;
    }
};

// Bytes of a UTF-8 sequence's continuation: 10xxxxxx.
inline bool Continues(uint8_t b)
{
    return (b & 0xC0) == 0x80;
}

// The Shift_JIS bytes of `line` (UTF-8) into `out` when each character has them in the pass
// table; false otherwise.
bool PassUtf8(QByteArrayView line, const PassTable& table, QByteArray& out)
{
    const auto* p = reinterpret_cast<const uint8_t*>(line.data());
    const qsizetype n = line.size();
    // No character takes more bytes in Shift_JIS than in UTF-8.
    out.resize(n);
    char* o = out.data();
    for (qsizetype i = 0; i < n;) {
        const uint8_t b = p[i];
        if (b < 0x80) {
            *o++ = char(b);
            ++i;
            continue;
        }
        char32_t u;
        if ((b & 0xE0) == 0xC0 && i + 1 < n && Continues(p[i + 1])) {
            u = char32_t(b & 0x1F) << 6 | (p[i + 1] & 0x3F);
            if (u < 0x80)
                return false;
            i += 2;
        } else if ((b & 0xF0) == 0xE0 && i + 2 < n && Continues(p[i + 1]) && Continues(p[i + 2])) {
            u = char32_t(b & 0x0F) << 12 | char32_t(p[i + 1] & 0x3F) << 6 | (p[i + 2] & 0x3F);
            if (u < 0x800)
                return false;
            i += 3;
        } else {
            return false;
        }
        const uint16_t c = table.code[u];
        if (c == 0)
            return false;
        if (c >= 0x100)
            *o++ = char(c >> 8);
        *o++ = char(c & 0xFF);
    }
    out.resize(o - out.constData());
    return true;
}

// Whether every character of `line` (Shift_JIS) is in the pass table.
bool PassSjis(QByteArrayView line, const PassTable& table)
{
    const auto* p = reinterpret_cast<const uint8_t*>(line.data());
    const qsizetype n = line.size();
    for (qsizetype i = 0; i < n;) {
        const uint8_t b = p[i];
        if (b < 0x80) {
            ++i;
        } else if (IsSjisKana(b)) {
            if (!table.single[b])
                return false;
            ++i;
        } else if (i + 1 < n && table.Pair(b, p[i + 1])) {
            i += 2;
        } else {
            return false;
        }
    }
    return true;
}

// A run of characters of 80 and above in Shift_JIS; with `columns`, a character Shift_JIS
// lacks that shows two columns wide is followed by a blank.
void AppendSjisRun(QByteArray& out, QStringView run, bool columns)
{
    qsizetype unmappable = 0;
    const QByteArray bytes = ToSjis(run, &unmappable);
    if (unmappable == 0 || !columns) {
        out += bytes;
        return;
    }
    for (qsizetype i = 0; i < run.size();) {
        char32_t u;
        const qsizetype units = CharUnitsAt(run, i, &u);
        qsizetype lacking = 0;
        out += ToSjis(run.mid(i, units), &lacking);
        if (lacking > 0 && CharColumns(u) == 2)
            out += ' ';
        i += units;
    }
}

// Text appended to a listing in Shift_JIS.
void AppendSjis(QByteArray& out, QStringView text, bool columns)
{
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n;) {
        const qsizetype from = i;
        while (i < n && text[i].unicode() < 0x80)
            ++i;
        if (i > from) {
            const qsizetype at = out.size();
            out.resize(at + (i - from));
            char* o = out.data() + at;
            for (qsizetype k = from; k < i; ++k)
                *o++ = char(text[k].unicode());
        }
        const qsizetype run = i;
        while (i < n && text[i].unicode() >= 0x80)
            ++i;
        if (i > run)
            AppendSjisRun(out, text.mid(run, i - run), columns);
    }
}

// A line number with at least `digits` digits, zeros in front.
void AppendZeroPadded(QByteArray& out, LineNumber n, int digits)
{
    char buffer[24];
    int length = 0;
    do {
        buffer[length++] = char('0' + n % 10);
        n /= 10;
    } while (n > 0);
    while (length < digits)
        buffer[length++] = '0';
    while (length > 0)
        out += buffer[--length];
}

// Reads lines back by their positions through a window of the file, so that the mostly
// forward accesses of a compare cost one read per window, not one per line.
class LineFile {
public:
    LineFile(const QString& path, const CompareLineTable& table)
        : file_(OpenFile(path, QIODevice::ReadOnly)), table_(table)
    {
        if (table.form.IsLiteral())
            pass_ = table.utf16 ? Pass::None : Pass::Literal;
        else if (table.form.encoding == TextEncoding::ShiftJis)
            pass_ = Pass::SjisForm;
        else if (table.form.encoding == TextEncoding::Utf8)
            pass_ = Pass::Utf8Form;
    }

    enum class Body { Text, Unchecked, Checked };

    // The line without its line end as Shift_JIS bytes for the listing to copy: Checked
    // when each character is one the text path would write as the same bytes and measure
    // as wide as its bytes, Unchecked when that is still to be seen (Shift_JIS as read),
    // Text when the line goes through the text path. The view lasts until the next read.
    Body BodyBytes(LineNumber n, QByteArrayView& body)
    {
        if (pass_ == Pass::None)
            return Body::Text;
        QByteArrayView bytes = Bytes(n);
        if (pass_ == Pass::Literal) {
            if (bytes.endsWith("\r\n"))
                bytes.chop(2);
        } else {
            const int end = TerminatorLength(table_.form);
            const char last = table_.form.lineEnd == LineEnd::Cr ? '\r' : '\n';
            const bool ended = bytes.size() >= end && bytes.back() == last &&
                               (end == 1 || bytes[bytes.size() - 2] == '\r');
            if (ended)
                bytes.chop(end);
            else if (bytes.endsWith("\r\n"))
                return Body::Text;  // the text path would take the CR LF for the line's end
        }
        if (pass_ == Pass::Utf8Form) {
            if (!PassUtf8(bytes, PassTable::Get(), converted_))
                return Body::Text;
            body = converted_;
            return Body::Checked;
        }
        body = bytes;
        return Body::Unchecked;
    }

    // The same, checked.
    bool PassBytes(LineNumber n, QByteArrayView& body)
    {
        const Body kind = BodyBytes(n, body);
        return kind == Body::Checked ||
               (kind == Body::Unchecked && PassSjis(body, PassTable::Get()));
    }

    QByteArrayView Bytes(LineNumber n)
    {
        const FileOffset start = table_.starts[size_t(n - 1)];
        const qsizetype length = qsizetype(table_.starts[size_t(n)] - start);
        if (start < windowStart_ || start + length > windowStart_ + window_.size())
            Fill(start, length);
        return QByteArrayView(window_.constData() + (start - windowStart_), length);
    }
    qsizetype Length(LineNumber n) const
    {
        return qsizetype(table_.starts[size_t(n)] - table_.starts[size_t(n - 1)]);
    }
    QString Text(LineNumber n)
    {
        const QByteArrayView b = Bytes(n);
        if (table_.form.IsLiteral())
            return table_.utf16 ? FromUtf16Le(b) : FromSjis(b);
        return FormLineText(table_, n, b);
    }

private:
    static constexpr qsizetype kWindow = 256 * 1024;
    static constexpr qsizetype kBehind = 32 * 1024;  // the look-back reads a little behind

    void Fill(FileOffset start, qsizetype length)
    {
        const FileOffset from = std::max<FileOffset>(0, start - kBehind);
        const qsizetype want = std::max(kWindow, qsizetype(start - from) + length);
        window_.resize(want);
        if (!file_->seek(from))
            ThrowFileError(*file_);
        const qint64 got = file_->read(window_.data(), want);
        if (got < 0)
            ThrowFileError(*file_);
        window_.resize(qsizetype(got));
        windowStart_ = from;
        // Another program cut the file short since its table was built.
        if (start + length > from + got)
            throw RuntimeError(Err::InputPastEnd);
    }

    enum class Pass { None, Literal, SjisForm, Utf8Form };

    std::unique_ptr<QFile> file_;
    const CompareLineTable& table_;
    Pass pass_ = Pass::None;
    QByteArray converted_;
    QByteArray window_;
    FileOffset windowStart_ = 0;
};

// The display width of each character in Shift_JIS bytes, kept per code unit (the literal
// measure).
int CharWidth(QStringView ch)
{
    const char16_t u = ch[0].unicode();
    if (u < 0x80 || (u >= 0xFF61 && u <= 0xFF9F))
        return 1;
    if (ch.size() > 1)
        return int(SjisLength(ch));
    static std::array<uint8_t, 65536> widths{};
    uint8_t& w = widths[u];
    if (w == 0)
        w = uint8_t(SjisLength(ch));
    return w;
}

struct Piece {
    qsizetype begin;  // code units
    qsizetype size;
    int width;
};

// Formats lines as rows: number, text padded or cut to W columns, "|".
class RowStream {
public:
    RowStream(LineFile& file, LineNumber first, LineNumber last, const CompareOptions& o)
        : file_(file), next_(first), last_(last), o_(o), digits_(last > 9999 ? 5 : 4)
    {
    }
    // The next row without its line end; false after the last.
    bool Next(QString& row)
    {
        while (rows_.empty()) {
            if (next_ > last_)
                return false;
            Format(next_++);
        }
        row = std::move(rows_.front());
        rows_.pop_front();
        return true;
    }

    // The same in Shift_JIS; the view lasts until the next call.
    bool Next(QByteArrayView& row)
    {
        while (rowAt_ >= rowEnds_.size()) {
            if (next_ > last_)
                return false;
            rowBytes_.resize(0);
            rowEnds_.clear();
            rowAt_ = 0;
            FormatBytes(next_++);
        }
        const qsizetype from = rowAt_ == 0 ? 0 : rowEnds_[rowAt_ - 1];
        row = QByteArrayView(rowBytes_).sliced(from, rowEnds_[rowAt_] - from);
        ++rowAt_;
        return true;
    }

private:
    // The rows of line n in Shift_JIS: the bytes of a line that passes as they are, cut at
    // the same places as the text path cuts (every character as wide as its bytes);
    // another line's rows as the text path makes them.
    void FormatBytes(LineNumber n)
    {
        QByteArrayView body;
        const LineFile::Body kind = file_.BodyBytes(n, body);
        if (kind == LineFile::Body::Text || !CutBytes(n, body, kind == LineFile::Body::Checked)) {
            rowBytes_.resize(0);
            rowEnds_.clear();
            Format(n);
            for (const QString& row : rows_) {
                AppendSjis(rowBytes_, row, o_.detect);
                rowEnds_.push_back(rowBytes_.size());
            }
            rows_.clear();
        }
    }

    // The rows of a line's bytes, each character checked in the pass table on the way
    // unless `checked`; false at a character that is not there.
    bool CutBytes(LineNumber n, QByteArrayView body, bool checked)
    {
        if (o_.tabWidth > 0 && body.contains('\t')) {
            tabbed_.resize(0);
            for (const char c : body) {
                if (c == '\t')
                    tabbed_.append(o_.tabWidth, ' ');
                else
                    tabbed_ += c;
            }
            body = tabbed_;
        }
        const PassTable& table = PassTable::Get();
        const auto* p = reinterpret_cast<const uint8_t*>(body.data());
        const qsizetype size = body.size();
        // The bytes of the character at i, 0 when it does not pass.
        auto bytesAt = [&](qsizetype i) -> int {
            const uint8_t b = p[i];
            if (b < 0x80)
                return 1;
            if (IsSjisKana(b))
                return checked || table.single[b] ? 1 : 0;
            return i + 1 < size && (checked || table.Pair(b, p[i + 1])) ? 2 : 0;
        };
        const qsizetype width = o_.width;
        qsizetype pos = 0, i = 0;
        bool first = true;
        auto row = [&](qsizetype to) {
            if (first)
                AppendZeroPadded(rowBytes_, n, digits_);
            else
                rowBytes_.append(digits_, ' ');
            rowBytes_ += '|';
            rowBytes_.append(body.data() + pos, to - pos);
            rowBytes_.append(width - (to - pos), ' ');
            rowBytes_ += '|';
            rowEnds_.push_back(rowBytes_.size());
            pos = to;
            first = false;
        };
        // Every character is as wide as its bytes: the rows are cut as the text path cuts
        // them, a double-byte character across the edge going to the next row.
        while (size - pos > width) {
            while (i - pos < width) {
                const int w = bytesAt(i);
                if (w == 0)
                    return false;
                i += w;
            }
            if (i - pos > width)
                i -= 2;
            row(i);
        }
        while (i < size) {
            const int w = bytesAt(i);
            if (w == 0)
                return false;
            i += w;
        }
        row(size);
        return true;
    }

    void Format(LineNumber n)
    {
        QString text = file_.Text(n);
        if (text.endsWith(kCrLf))
            text.chop(2);
        if (o_.tabWidth > 0 && text.contains(u'\t'))
            text.replace(u'\t', QString(o_.tabWidth, u' '));
        QString prefix = ZeroPad(n, digits_) + u'|';
        const QString more = QString(digits_, u' ') + u'|';

        qsizetype pos = 0;
        int total = 0;
        widths_.clear();
        if (o_.detect) {
            // Display columns; a character keeps the marks that follow it on its row.
            ForEachColumnPiece(text, [&](qsizetype begin, qsizetype size, int columns) {
                widths_.push_back({begin, size, columns});
                total += columns;
            });
        } else {
            for (qsizetype i = 0; i < text.size();) {
                const qsizetype len = text[i].isHighSurrogate() && i + 1 < text.size() &&
                                              text[i + 1].isLowSurrogate()
                                          ? 2
                                          : 1;
                const int w = CharWidth(QStringView(text).mid(i, len));
                widths_.push_back({i, len, w});
                total += w;
                i += len;
            }
        }
        size_t k = 0;
        while (total > o_.width) {
            // The shortest prefix at least W wide; a double-byte character across the edge
            // goes to the next row and this one ends with a blank.
            int acc = 0;
            size_t end = k;
            while (acc < o_.width)
                acc += widths_[end++].width;
            QString row = prefix;
            if (acc > o_.width) {
                --end;
                acc -= widths_[end].width;
            }
            const qsizetype to = end < widths_.size() ? widths_[end].begin : text.size();
            row += QStringView(text).mid(pos, to - pos);
            if (acc < o_.width)
                row += QString(o_.width - acc, u' ');
            row += u'|';
            rows_.push_back(std::move(row));
            total -= acc;
            pos = to;
            k = end;
            prefix = more;
        }
        prefix += QStringView(text).mid(pos);
        prefix += QString(o_.width - total, u' ');
        prefix += u'|';
        rows_.push_back(std::move(prefix));
    }

    LineFile& file_;
    LineNumber next_;
    LineNumber last_;
    const CompareOptions& o_;
    int digits_;
    std::deque<QString> rows_;
    std::vector<Piece> widths_;
    QByteArray rowBytes_;  // the Shift_JIS rows of the line, one after the other
    std::vector<qsizetype> rowEnds_;
    size_t rowAt_ = 0;
    QByteArray tabbed_;
};

class Stopped {};  // a cleared BusyFlag

// The common-subsequence search over line classes: Myers' O(ND) difference with the
// middle snake, so that its memory is two vectors of the diagonals, not D of them. A search
// that has made `costLimit` edits each way without meeting stops there, as diff does: the
// part behind the furthest point reached is solved exactly, the rest searched again, so
// that the time stays near linear when the files have little in common. Without such a
// stop the pairing is a longest common subsequence.
class MiddleSnakeDiff {
public:
    MiddleSnakeDiff(const std::vector<int32_t>& a, const std::vector<int32_t>& b,
                    const std::function<bool(qint64, qint64)>& step, int64_t costLimit)
        : a_(a), b_(b), step_(step)
    {
        // Diagonals -d - 1 .. d + 1, d at most half the lines of both; grown as d grows, so
        // that files with few differences need little.
        most_ = int64_t((a.size() + b.size() + 1) / 2 + 2);
        Grow(std::min<int64_t>(most_, 1024));
        // diff's bound: 2 to the power of half the bits of the diagonals' count, at least
        // 4,096.
        if (costLimit == 0) {
            costLimit = 1;
            for (uint64_t diagonals = a.size() + b.size() + 3; diagonals != 0; diagonals >>= 2)
                costLimit <<= 1;
            costLimit = std::max<int64_t>(costLimit, 4096);
        }
        costLimit_ = costLimit;
    }

    // pairs[y] = x + 1 for every pair of a[x] and b[y] on the edit path.
    void Run(std::vector<int32_t>& pairs)
    {
        Solve(0, int32_t(a_.size()), 0, int32_t(b_.size()), false, pairs);
    }

private:
    // A snake of the path, and whether the parts before and after it are to be solved
    // exactly (a part that a stopped search has already gone through).
    struct Snake {
        int32_t x0, y0, x1, y1;
        bool loExact = true, hiExact = true;
    };

    void Solve(int32_t aLo, int32_t aHi, int32_t bLo, int32_t bHi, bool exact,
               std::vector<int32_t>& pairs)
    {
        for (;;) {
            while (aLo < aHi && bLo < bHi && a_[size_t(aLo)] == b_[size_t(bLo)])
                pairs[size_t(bLo++)] = ++aLo;
            while (aLo < aHi && bLo < bHi && a_[size_t(aHi - 1)] == b_[size_t(bHi - 1)])
                pairs[size_t(--bHi)] = aHi--;
            if (aLo == aHi || bLo == bHi) {
                Settled(aHi - aLo);
                return;
            }
            const Snake s = Middle(aLo, aHi, bLo, bHi, exact);
            for (int32_t x = s.x0, y = s.y0; x < s.x1; ++x, ++y)
                pairs[size_t(y)] = x + 1;
            Settled(s.x1 - s.x0);
            // The smaller half by recursion, the larger one in this loop: the depth stays
            // logarithmic.
            if ((s.x0 - aLo) + (s.y0 - bLo) < (aHi - s.x1) + (bHi - s.y1)) {
                Solve(aLo, s.x0, bLo, s.y0, s.loExact, pairs);
                aLo = s.x1;
                bLo = s.y1;
                exact = s.hiExact;
            } else {
                Solve(s.x1, aHi, s.y1, bHi, s.hiExact, pairs);
                aHi = s.x0;
                bHi = s.y0;
                exact = s.loExact;
            }
        }
    }

    void Settled(int32_t lines)
    {
        settled_ += lines;
        Check();
    }

    void Check()
    {
        if (step_ && !step_(settled_, qint64(a_.size())))
            throw Stopped();
    }

    // The middle snake of a shortest path from (aLo, bLo) to (aHi, bHi): the forward and
    // the backward search, one edit at a time each, until they overlap (or, unless
    // `exact`, until they have gone past the cost limit).
    Snake Middle(int32_t aLo, int32_t aHi, int32_t bLo, int32_t bHi, bool exact)
    {
        const int32_t* a = a_.data() + aLo;
        const int32_t* b = b_.data() + bLo;
        const int64_t n = aHi - aLo, m = bHi - bLo;
        const int64_t delta = n - m;
        const bool odd = (delta & 1) != 0;
        int32_t* vf = forward_.data() + offset_;
        int32_t* vb = backward_.data() + offset_;
        vf[1] = 0;
        vb[1] = 0;
        const int64_t most = (n + m + 1) / 2;
        for (int64_t d = 0; d <= most; ++d) {
            if (d + 2 > offset_) {
                Grow(std::min(most_, std::max(d + 2, 2 * offset_)));
                vf = forward_.data() + offset_;
                vb = backward_.data() + offset_;
            }
            if ((work_ += uint64_t(d)) >= kWorkPerStep) {
                work_ = 0;
                Check();
            }
            for (int64_t k = -d; k <= d; k += 2) {
                int64_t x =
                    k == -d || (k != d && vf[k - 1] < vf[k + 1]) ? vf[k + 1] : vf[k - 1] + 1;
                int64_t y = x - k;
                const int64_t x0 = x, y0 = y;
                while (x < n && y < m && a[x] == b[y])
                    ++x, ++y;
                vf[k] = int32_t(x);
                if (odd && k >= delta - (d - 1) && k <= delta + (d - 1) &&
                    vf[k] + vb[delta - k] >= n)
                    return {int32_t(aLo + x0), int32_t(bLo + y0), int32_t(aLo + x),
                            int32_t(bLo + y)};
            }
            for (int64_t k = -d; k <= d; k += 2) {
                int64_t x =
                    k == -d || (k != d && vb[k - 1] < vb[k + 1]) ? vb[k + 1] : vb[k - 1] + 1;
                int64_t y = x - k;
                const int64_t x0 = x, y0 = y;
                while (x < n && y < m && a[n - 1 - x] == b[m - 1 - y])
                    ++x, ++y;
                vb[k] = int32_t(x);
                if (!odd && k >= delta - d && k <= delta + d && vb[k] + vf[delta - k] >= n)
                    return {int32_t(aLo + n - x), int32_t(bLo + m - y), int32_t(aLo + n - x0),
                            int32_t(bLo + m - y0)};
            }
            if (!exact && d >= costLimit_) {
                const std::optional<Snake> cut = Furthest(vf, vb, d, n, m);
                if (cut)
                    return {int32_t(aLo + cut->x0), int32_t(bLo + cut->y0), int32_t(aLo + cut->x0),
                            int32_t(bLo + cut->y0), cut->loExact,           cut->hiExact};
            }
        }
        // Not reached: the two searches meet by the time they have made n + m edits.
        throw RuntimeError(Err::InvalidArgument);
    }

    // Where a stopped search cuts the box of n by m: the point furthest from its start that
    // either search has reached (as x + y), an empty snake there; the part that search has
    // been through is then solved exactly.
    static std::optional<Snake> Furthest(const int32_t* vf, const int32_t* vb, int64_t d, int64_t n,
                                         int64_t m)
    {
        // The point of diagonal k (x - y = k) at x, inside the box.
        auto inside = [&](int64_t k, int64_t x, int64_t& px, int64_t& py) {
            px = std::min<int64_t>(x, n);
            py = px - k;
            if (py > m) {
                px = m + k;
                py = m;
            }
        };
        int64_t fBest = -1, fx = 0, fy = 0, bBest = -1, bx = 0, by = 0;
        for (int64_t k = -d; k <= d; k += 2) {
            if (k < -m || k > n)
                continue;
            int64_t px, py;
            inside(k, vf[k], px, py);
            if (px + py > fBest) {
                fBest = px + py;
                fx = px;
                fy = py;
            }
            inside(k, vb[k], px, py);
            if (px + py > bBest) {
                bBest = px + py;
                bx = px;
                by = py;
            }
        }
        Snake s{};
        if (bBest < fBest) {
            s.x0 = int32_t(fx);
            s.y0 = int32_t(fy);
            s.loExact = true;
            s.hiExact = false;
        } else {
            s.x0 = int32_t(n - bx);
            s.y0 = int32_t(m - by);
            s.loExact = false;
            s.hiExact = true;
        }
        // A cut at a corner would leave the whole box to search again.
        if ((s.x0 == 0 && s.y0 == 0) || (s.x0 == n && s.y0 == m))
            return std::nullopt;
        return s;
    }

    // Room for the diagonals -half .. half, the ones in use kept where they are.
    void Grow(int64_t half)
    {
        std::vector<int32_t> forward(size_t(2 * half + 1), 0), backward(size_t(2 * half + 1), 0);
        if (offset_ > 0) {
            std::copy(forward_.begin(), forward_.end(), forward.begin() + (half - offset_));
            std::copy(backward_.begin(), backward_.end(), backward.begin() + (half - offset_));
        }
        forward_ = std::move(forward);
        backward_ = std::move(backward);
        offset_ = half;
    }

    static constexpr uint64_t kWorkPerStep = 1 << 22;

    const std::vector<int32_t>& a_;
    const std::vector<int32_t>& b_;
    const std::function<bool(qint64, qint64)>& step_;
    int64_t costLimit_ = 0;
    std::vector<int32_t> forward_, backward_;
    int64_t offset_ = 0;
    int64_t most_ = 0;
    qint64 settled_ = 0;
    uint64_t work_ = 0;
};

// The listing phase: new lines in order against their pairings. The listing is made as text,
// or, for a hook that takes Shift_JIS, as Shift_JIS bytes (lines copied where they pass).
class Lister {
public:
    Lister(LineFile& oldFile, LineFile& newFile, LineNumber nOld, LineNumber nNew,
           const std::vector<LineNumber>& match, const CompareOptions& o, const CompareHooks& hooks,
           CompareResult& result)
        : old_(oldFile), new_(newFile), nOld_(nOld), nNew_(nNew), match_(match), o_(o),
          hooks_(hooks), result_(result), sjis_(bool(hooks.appendSjis))
    {
        const QString dashes(o.width - 11, u'-');
        auto sep = [&](const char16_t* label) -> QString { return QStringLiteral("    +") + dashes + QString::fromUtf16(label) + u'+'; };
        sepAdd_ = sep(u"- Add -----");
        sepDel_ = sep(u"- Del -----");
        sepBefore_ = sep(u"- Before --");
        sepAfter_ = sep(u"- After ---");
        sepPlain_ = sep(u"-----------");
        blank_ = QString(o.width + 6, u' ');
        sepPlainBytes_ = sepPlain_.toLatin1();
        blankBytes_ = blank_.toLatin1();
    }

    LineNumber reached = 0;

    void Run()
    {
        LineNumber p = 1;
        LineNumber c = 0, d = 0;  // the pending added range; c = 0: empty
        for (LineNumber n = 1; n <= nNew_; ++n) {
            reached = n;
            const LineNumber m = match_[size_t(n)];
            if (m == 0) {
                if (c == 0)
                    c = n;
                d = n;
            } else {
                if (m > p) {
                    const LineNumber a = p, b = m - 1;
                    if (c == 0)
                        Deleted(a, b);
                    else
                        Changed(a, b, c, d);
                    k_ = b + 1;
                    p = m;
                } else if (c != 0) {
                    Added(c, d, p, false);
                    k_ = p;
                }
                ++p;
                c = d = 0;
            }
            Step(n);
        }
        if (c == 0) {
            if (p <= nOld_)
                Deleted(p, nOld_);
            else if (Counted())
                Context(k_, std::min(nOld_, k_ + o_.context - 1));
        } else if (p > nOld_) {
            Added(c, d, p, true);
        } else {
            Changed(p, nOld_, c, d);
        }
        if (Counted())
            Put(kCrLf);
    }

    void Flush()
    {
        if (sjis_) {
            if (!bytes_.isEmpty())
                hooks_.appendSjis(bytes_);
            bytes_.resize(0);
            return;
        }
        if (out_.isEmpty())
            return;
        if (hooks_.append)
            hooks_.append(out_);
        else
            result_.listing += out_;
        out_.clear();
    }

    void Emit(const QString& text) { Put(text); }

private:
    bool Counted() const { return result_.changed || result_.added || result_.deleted; }

    void Put(QStringView text)
    {
        if (sjis_)
            AppendSjis(bytes_, text, o_.detect);
        else
            out_ += text;
    }

    void Step(LineNumber n)
    {
        // Bytes go on in larger pieces: a line of them is little.
        if (!sjis_ || bytes_.size() >= 64 * 1024)
            Flush();
        if (hooks_.step && !hooks_.step(ComparePhase::Listing, n, nNew_))
            throw Stopped();
    }

    // Inside a block: a block of any size is handed on in pieces, and can be cancelled.
    void BlockStep()
    {
        if (++blockRows_ % 1024 == 0)
            Step(reached);
    }

    void Context(LineNumber from, LineNumber to)
    {
        if (from < 1)
            from = 1;
        const int digits = to > 9999 ? 5 : 4;
        for (LineNumber n = from; n <= to; ++n) {
            if (sjis_) {
                AppendZeroPadded(bytes_, n, digits);
                bytes_ += ' ';
                QByteArrayView body;
                if (old_.PassBytes(n, body)) {
                    bytes_ += body;
                    bytes_ += "\r\n";
                    continue;
                }
            } else {
                out_ += ZeroPad(n, digits);
                out_ += u' ';
            }
            const QString text = old_.Text(n);
            Put(text);
            // A last line or a 4,096-byte piece has no line end of its own.
            if (!text.endsWith(kCrLf))
                Put(kCrLf);
        }
    }

    // ABlist: the unchanged lines before a block that begins at old line a.
    void Before(LineNumber a)
    {
        const int c = o_.context;
        if (k_ == 0) {
            Context(a - c, a - 1);
        } else if (a - k_ <= 2 * c) {
            Context(k_, a - 1);
        } else {
            Context(k_, k_ + c - 1);
            Put(kCrLf);
            Context(a - c, a - 1);
        }
    }

    void Rows(LineFile& file, LineNumber first, LineNumber last, const QString& indent)
    {
        RowStream rows(file, first, last, o_);
        if (sjis_) {
            const QByteArray indentBytes = indent.toLatin1();
            QByteArrayView row;
            while (rows.Next(row)) {
                bytes_ += indentBytes;
                bytes_ += row;
                bytes_ += "\r\n";
                BlockStep();
            }
            return;
        }
        QString row;
        while (rows.Next(row)) {
            out_ += indent;
            out_ += row;
            out_ += kCrLf;
            BlockStep();
        }
    }

    void Deleted(LineNumber a, LineNumber b)
    {
        Before(a);
        Put((b < 10000 ? QString() : QStringLiteral(" ")) + sepDel_ + kCrLf);
        Rows(old_, a, b, {});
        Put(sepPlain_ + kCrLf);
        result_.deleted += b - a + 1;
    }

    void Changed(LineNumber a, LineNumber b, LineNumber c, LineNumber d)
    {
        Before(a);
        Put(sepBefore_ + Gap(b) + sepAfter_ + kCrLf);
        // CHlist: old and new rows side by side, each side closed by one separator.
        RowStream left(old_, a, b, o_), right(new_, c, d, o_);
        bool leftShown = false, rightShown = false;
        if (sjis_) {
            QByteArrayView l, r;
            while (!(leftShown && rightShown)) {
                if (!left.Next(l)) {
                    l = leftShown ? QByteArrayView(blankBytes_) : QByteArrayView(sepPlainBytes_);
                    leftShown = true;
                }
                if (!right.Next(r)) {
                    r = rightShown ? QByteArrayView() : QByteArrayView(sepPlainBytes_);
                    rightShown = true;
                }
                bytes_ += l;
                bytes_ += ' ';
                bytes_ += r;
                bytes_ += "\r\n";
                BlockStep();
            }
        } else {
            QString l, r;
            while (!(leftShown && rightShown)) {
                if (!left.Next(l)) {
                    l = leftShown ? blank_ : sepPlain_;
                    leftShown = true;
                }
                if (!right.Next(r)) {
                    r = rightShown ? QString() : sepPlain_;
                    rightShown = true;
                }
                out_ += l;
                out_ += u' ';
                out_ += r;
                out_ += kCrLf;
                BlockStep();
            }
        }
        result_.changed += std::max(b - a + 1, d - c + 1);
    }

    void Added(LineNumber c, LineNumber d, LineNumber beforeOld, bool final)
    {
        Before(beforeOld);
        const QString gap = Gap(d);
        Put(blank_ + gap + sepAdd_ + kCrLf);
        QString indent(o_.width + 7, u' ');
        if (final && d >= 10000)
            indent.prepend(QStringLiteral("  "));
        Rows(new_, c, d, indent);
        Put(blank_ + gap + sepPlain_ + kCrLf);
        result_.added += d - c + 1;
    }

    static QString Gap(LineNumber last) { return last < 10000 ? QStringLiteral(" ") : QStringLiteral("   "); }

    LineFile& old_;
    LineFile& new_;
    LineNumber nOld_;
    LineNumber nNew_;
    const std::vector<LineNumber>& match_;
    const CompareOptions& o_;
    const CompareHooks& hooks_;
    CompareResult& result_;
    const bool sjis_;  // the listing is made in Shift_JIS, for hooks_.appendSjis
    LineNumber k_ = 0;
    qint64 blockRows_ = 0;
    QString out_;
    QByteArray bytes_;
    QString sepAdd_, sepDel_, sepBefore_, sepAfter_, sepPlain_, blank_;
    QByteArray sepPlainBytes_, blankBytes_;
};

bool StartsWithMark(const QString& path)
{
    auto file = OpenFile(path, QIODevice::ReadOnly);
    char mark[2];
    return file->read(mark, 2) == 2 && uchar(mark[0]) == 0xFF && uchar(mark[1]) == 0xFE;
}

}  // namespace

CompareNumbers ReadCompareNumbers(QStringView widthText, QStringView contextText)
{
    CompareNumbers n;
    if (!IsNumeric(widthText) || !IsNumeric(contextText)) {
        n.valid = false;
        n.widthRewritten = n.contextRewritten = true;
        return n;
    }
    n.width = ClampBox(widthText, kCompareWidthMin, kCompareWidthMax, n.widthRewritten);
    n.context = ClampBox(contextText, kCompareContextMin, kCompareContextMax, n.contextRewritten);
    return n;
}

std::optional<CompareLineTable> BuildCompareTable(const QString& path, CompareKeyMode mode,
                                                  const std::function<bool(LineNumber)>& step,
                                                  const std::optional<TextForm>& form)
{
    CompareLineTable t;
    auto file = OpenFile(path, QIODevice::ReadOnly);
    t.fileSize = file->size();
    t.form = form ? *form : ReadTextForm(*file, false);
    // Read ahead in large blocks; only the 4,096-byte piece decides where a line ends.
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    FileOffset bufferStart = 0;
    qsizetype filled = 0;
    auto ensure = [&](FileOffset pos) {
        const qsizetype need = qsizetype(std::min<FileOffset>(kPiece, t.fileSize - pos));
        if (pos - bufferStart + need <= filled)
            return;
        const qsizetype keep = qsizetype(bufferStart + filled - pos);
        std::memmove(buffer.data(), buffer.constData() + (pos - bufferStart), size_t(keep));
        bufferStart = pos;
        filled = keep;
        while (filled < need) {
            const qint64 got = file->read(buffer.data() + filled, buffer.size() - filled);
            if (got < 0)
                ThrowFileError(*file);
            if (got == 0)
                throw RuntimeError(Err::InputPastEnd);
            filled += qsizetype(got);
        }
    };

    FileOffset pos = 0;
    const bool literal = t.form.IsLiteral();
    if (literal) {
        if (t.fileSize >= 2) {
            ensure(0);
            t.utf16 = uchar(buffer[0]) == 0xFF && uchar(buffer[1]) == 0xFE;
            if (t.utf16)
                pos = 2;
        }
    } else if (t.fileSize > 0) {
        ensure(0);  // the buffer starts at the file's start, the mark included
        pos = std::min<FileOffset>(FirstLineStart(t.form), t.fileSize);
    }
    const bool iso = t.form.encoding == TextEncoding::Iso2022Jp;
    uint8_t isoState = 0;
    const int terminator = TerminatorLength(t.form);
    t.starts.reserve(size_t(std::min<FileOffset>(t.fileSize / 16 + 2, kCompareLineLimit + 1)));
    while (pos < t.fileSize && LineNumber(t.keys.size()) < kCompareLineLimit) {
        ensure(pos);
        const qsizetype avail = qsizetype(std::min<FileOffset>(kPiece, t.fileSize - pos));
        const QByteArrayView piece(buffer.constData() + (pos - bufferStart), avail);
        const bool fileEnds = pos + avail >= t.fileSize;
        qsizetype length;
        bool ended = false;
        if (literal) {
            length = SequentialLineLength(piece, t.utf16, pos % 2 == 0, fileEnds);
        } else {
            if (iso)
                t.isoStates.push_back(isoState);
            // The line ends and cuts of the viewer's index.
            const ChunkEnd end = ChunkLineEnd(t.form, reinterpret_cast<const uint8_t*>(piece.data()),
                                              avail, iso ? &isoState : nullptr);
            length = qsizetype(end.length - (end.splitBack ? 1 : 0));
            ended = end.terminator > 0;
        }
        const QByteArrayView line = piece.first(length);
        t.starts.push_back(pos);
        bool longer;
        if (mode == CompareKeyMode::Lines || (!literal && mode == CompareKeyMode::Text)) {
            // The text without its line end, and whether it had one: an LF line equals the
            // same CR LF line. A line end counts as two characters, as CR LF does.
            QString text;
            if (literal) {
                text = t.utf16 ? FromUtf16Le(line) : FromSjis(line);
                ended = text.endsWith(kCrLf);
                if (ended)
                    text.chop(2);
            } else {
                text = DecodeText(t.form, ended ? line.chopped(terminator) : line,
                                  iso ? t.isoStates.back() : uint8_t(0));
            }
            t.keys.push_back(qHash(text, size_t(0x9E3779B97F4A7C15ull)) ^ (ended ? 0x5bd1e995u : 0u));
            longer = text.size() + (ended ? 2 : 0) > 2;
        } else if (!literal) {
            t.keys.push_back(qHash(line, size_t(0x9E3779B97F4A7C15ull)));
            longer = ended ? length > terminator
                           : DecodeText(t.form, line, iso ? t.isoStates.back() : uint8_t(0)).size() > 2;
        } else if (mode == CompareKeyMode::Bytes) {
            t.keys.push_back(qHash(line, size_t(0x9E3779B97F4A7C15ull)));
            longer = t.utf16 ? length / 2 > 2 : (length > 4 || FromSjis(line).size() > 2);
        } else {
            const QString text = t.utf16 ? FromUtf16Le(line) : FromSjis(line);
            t.keys.push_back(qHash(text, size_t(0x9E3779B97F4A7C15ull)));
            longer = text.size() > 2;
        }
        t.searchBack.push_back(longer);
        pos += length;
        if (step && t.keys.size() % 4096 == 0 && !step(LineNumber(t.keys.size())))
            return std::nullopt;
    }
    t.starts.push_back(pos);
    t.cut = pos < t.fileSize;
    return t;
}

std::vector<LineNumber> PairLines(const std::vector<uint64_t>& oldKeys,
                                  const std::vector<uint64_t>& newKeys,
                                  const std::vector<bool>& searchBack,
                                  const std::function<bool(LineNumber i, LineNumber j)>& equal,
                                  const std::function<bool(LineNumber i)>& step)
{
    const LineNumber nOld = LineNumber(oldKeys.size());
    const LineNumber nNew = LineNumber(newKeys.size());
    std::vector<LineNumber> match(size_t(nNew) + 1, 0);

    // The new lines grouped by key, each group in line order.
    struct Entry {
        uint64_t key;
        LineNumber line;
        bool operator<(const Entry& o) const { return key != o.key ? key < o.key : line < o.line; }
    };
    std::vector<Entry> byKey(static_cast<size_t>(nNew));
    for (LineNumber j = 1; j <= nNew; ++j)
        byKey[size_t(j - 1)] = {newKeys[size_t(j - 1)], j};
    std::sort(byKey.begin(), byKey.end());

    // The paired new lines in increasing order: a pairing at j drops those above j.
    std::vector<LineNumber> paired;
    auto pairAt = [&](LineNumber j, LineNumber i) {
        while (!paired.empty() && paired.back() > j) {
            match[size_t(paired.back())] = 0;
            paired.pop_back();
        }
        match[size_t(j)] = i;
        paired.push_back(j);
    };

    LineNumber p = 1;   // the next new line to search from
    LineNumber w0 = 1;  // the lower end of the look-back window
    for (LineNumber i = 1; i <= nOld; ++i) {
        const uint64_t key = oldKeys[size_t(i - 1)];
        const auto group = std::equal_range(byKey.begin(), byKey.end(), Entry{key, 0},
                                            [](const Entry& a, const Entry& b) { return a.key < b.key; });
        auto from = [&](LineNumber line) {
            return std::lower_bound(group.first, group.second, line,
                                    [](const Entry& e, LineNumber l) { return e.line < l; });
        };
        bool done = false;
        for (auto it = from(p); it != group.second; ++it) {
            const LineNumber j = it->line;
            if (match[size_t(j)] != 0 || !equal(i, j))
                continue;
            const bool follows = match[size_t(j - 1)] != 0;
            pairAt(j, i);
            // A distant match advances the search by one only, so that the lines in
            // between stay in reach.
            p = follows ? j + 1 : p + 1;
            done = true;
            break;
        }
        if (!done && searchBack[size_t(i - 1)]) {
            if (p - w0 > 240)
                w0 = p - 240;
            for (auto it = from(w0); it != group.second && it->line < p; ++it) {
                const LineNumber j = it->line;
                if (!equal(i, j))
                    continue;
                if (match[size_t(j)] == 0) {
                    pairAt(j, i);
                    p = j + 1;
                }
                break;
            }
        }
        if (step && !step(i))
            return {};
    }
    return match;
}

namespace {

// One pass of the fewest-unpaired-lines pairing over line classes: the lines whose class is
// missing from the other file can never pair and are left out before the search.
std::vector<LineNumber> PairClasses(const std::vector<int32_t>& oldClass,
                                    const std::vector<int32_t>& newClass, int32_t classes,
                                    const std::function<bool(qint64, qint64)>& step,
                                    int64_t costLimit)
{
    std::vector<uint8_t> inOld(size_t(classes), 0), inNew(size_t(classes), 0);
    for (const int32_t c : oldClass)
        inOld[size_t(c)] = 1;
    for (const int32_t c : newClass)
        inNew[size_t(c)] = 1;
    std::vector<int32_t> a, b, aLine, bLine;
    const auto kept = [](const std::vector<int32_t>& classes, const std::vector<uint8_t>& other) {
        return size_t(std::count_if(classes.begin(), classes.end(),
                                    [&](int32_t c) { return other[size_t(c)] != 0; }));
    };
    a.reserve(kept(oldClass, inNew));
    aLine.reserve(a.capacity());
    b.reserve(kept(newClass, inOld));
    bLine.reserve(b.capacity());
    for (size_t i = 0; i < oldClass.size(); ++i)
        if (inNew[size_t(oldClass[i])]) {
            a.push_back(oldClass[i]);
            aLine.push_back(int32_t(i + 1));
        }
    for (size_t j = 0; j < newClass.size(); ++j)
        if (inOld[size_t(newClass[j])]) {
            b.push_back(newClass[j]);
            bLine.push_back(int32_t(j + 1));
        }
    inOld = std::vector<uint8_t>();
    inNew = std::vector<uint8_t>();
    std::vector<int32_t> pairs(b.size(), 0);
    MiddleSnakeDiff(a, b, step, costLimit).Run(pairs);
    std::vector<LineNumber> match(newClass.size() + 1, 0);
    for (size_t y = 0; y < pairs.size(); ++y)
        if (pairs[y] != 0)
            match[size_t(bLine[y])] = aLine[size_t(pairs[y] - 1)];
    return match;
}

struct LineClasses {
    std::vector<int32_t> old, fresh;  // of the old and of the new lines
    int32_t count = 0;
};

// Equal keys, one class.
LineClasses ClassesOf(const std::vector<uint64_t>& oldKeys, const std::vector<uint64_t>& newKeys)
{
    LineClasses lc;
    lc.old.resize(oldKeys.size());
    lc.fresh.resize(newKeys.size());
    int32_t& classes = lc.count;
    {
        // Equal keys, one class: an open table of the keys seen, grown with them, so that
        // files of few distinct lines need little.
        size_t capacity = 1024;
        std::vector<uint64_t> slotKey(capacity);
        std::vector<int32_t> slotClass(capacity, -1);
        auto slot = [&](uint64_t key) {
            size_t h = size_t((key ^ (key >> 31)) * 0x9E3779B97F4A7C15ull) & (capacity - 1);
            while (slotClass[h] >= 0 && slotKey[h] != key)
                h = (h + 1) & (capacity - 1);
            return h;
        };
        auto classOf = [&](uint64_t key) {
            size_t h = slot(key);
            if (slotClass[h] >= 0)
                return slotClass[h];
            if (size_t(classes) + 1 > capacity / 4 * 3) {
                std::vector<uint64_t> keys = std::move(slotKey);
                std::vector<int32_t> numbers = std::move(slotClass);
                capacity *= 2;
                slotKey.assign(capacity, 0);
                slotClass.assign(capacity, -1);
                for (size_t k = 0; k < keys.size(); ++k)
                    if (numbers[k] >= 0) {
                        const size_t to = slot(keys[k]);
                        slotKey[to] = keys[k];
                        slotClass[to] = numbers[k];
                    }
                h = slot(key);
            }
            slotKey[h] = key;
            return slotClass[h] = classes++;
        };
        for (size_t i = 0; i < oldKeys.size(); ++i)
            lc.old[i] = classOf(oldKeys[i]);
        for (size_t j = 0; j < newKeys.size(); ++j)
            lc.fresh[j] = classOf(newKeys[j]);
    }
    return lc;
}

std::vector<LineNumber> PairByClasses(LineClasses lc,
                                      const std::function<bool(LineNumber i, LineNumber j)>& equal,
                                      const std::function<bool(qint64 done, qint64 total)>& step,
                                      int64_t costLimit = 0)
{
    std::vector<int32_t>& oldClass = lc.old;
    std::vector<int32_t>& newClass = lc.fresh;
    int32_t& classes = lc.count;
    const size_t nOld = oldClass.size(), nNew = newClass.size();
    try {
        for (;;) {
            std::vector<LineNumber> match =
                PairClasses(oldClass, newClass, classes, step, costLimit);
            // A key only proposes: the pairs are checked on the content, in file order.
            std::vector<int32_t> wrong;
            for (size_t j = 1; j <= nNew; ++j)
                if (match[j] != 0 && !equal(match[j], LineNumber(j)))
                    wrong.push_back(newClass[j - 1]);
            if (wrong.empty())
                return match;
            // Unequal lines share a key: that key's lines get classes by their content. Two
            // lines of one file are equal when they equal the same line of the other; a
            // line equal to none of the other file's never pairs and gets a class of its own.
            std::sort(wrong.begin(), wrong.end());
            wrong.erase(std::unique(wrong.begin(), wrong.end()), wrong.end());
            for (const int32_t c : wrong) {
                std::vector<size_t> olds, news;
                for (size_t i = 0; i < nOld; ++i)
                    if (oldClass[i] == c)
                        olds.push_back(i);
                for (size_t j = 0; j < nNew; ++j)
                    if (newClass[j] == c)
                        news.push_back(j);
                constexpr int32_t kOpen = -1;
                for (const size_t i : olds)
                    oldClass[i] = kOpen;
                for (const size_t j : news)
                    newClass[j] = kOpen;
                for (size_t q = 0; q < news.size(); ++q) {
                    const size_t j = news[q];
                    if (newClass[j] != kOpen)
                        continue;
                    const int32_t fresh = classes++;
                    newClass[j] = fresh;
                    std::optional<size_t> sample;
                    for (const size_t i : olds)
                        if (oldClass[i] == kOpen && equal(LineNumber(i + 1), LineNumber(j + 1))) {
                            oldClass[i] = fresh;
                            sample = i;
                        }
                    if (!sample)
                        continue;
                    for (size_t r = q + 1; r < news.size(); ++r)
                        if (newClass[news[r]] == kOpen &&
                            equal(LineNumber(*sample + 1), LineNumber(news[r] + 1)))
                            newClass[news[r]] = fresh;
                }
                for (const size_t i : olds)
                    if (oldClass[i] == kOpen)
                        oldClass[i] = classes++;
            }
        }
    } catch (const Stopped&) {
        return {};
    }
}

}  // namespace

std::vector<LineNumber>
PairLinesMinimal(const std::vector<uint64_t>& oldKeys, const std::vector<uint64_t>& newKeys,
                 const std::function<bool(LineNumber i, LineNumber j)>& equal,
                 const std::function<bool(qint64 done, qint64 total)>& step, int64_t costLimit)
{
    return PairByClasses(ClassesOf(oldKeys, newKeys), equal, step, costLimit);
}

QString PairingBreaks(const std::vector<LineNumber>& match)
{
    const LineNumber n = LineNumber(match.size()) - 1;
    for (LineNumber j = 1; j <= n; ++j) {
        if (match[size_t(j)] - match[size_t(j - 1)] == 1)
            continue;
        QString text;
        for (LineNumber k = j; k <= n && k < j + 402; ++k)
            text += StrNumber(qint64(match[size_t(k)]));
        return text;
    }
    return {};
}

void AppendCompareListingSjis(QByteArray& out, QStringView text, bool displayColumns)
{
    AppendSjis(out, text, displayColumns);
}

QString CompareLimitText()
{
    return FormatCount(kCompareLineLimit + 1) + QStringLiteral(u"行以上のテキストファイルは正しく処理されません。");
}

QString CompareMissingText(const QString& path)
{
    return QStringLiteral(u"「") + path + QStringLiteral(u"」ﾌｧｲﾙはありません。");
}

bool CompareSourceExists(const QString& path)
{
    return FileExists(path) && QFileInfo(FromNativeSeparators(path)).isFile();
}

CompareResult CompareFiles(const QString& oldPath, const QString& newPath,
                           const CompareOptions& options, const CompareHooks& hooks)
{
    CompareResult result;
    ComparePhase phase = ComparePhase::Reading;
    QString procedure = QStringLiteral("VRcount");
    qint64 record = 0;
    auto step = [&](qint64 done, qint64 total) {
        record = done;
        return !hooks.step || hooks.step(phase, done, total);
    };
    try {
        // Bytes decide unless one file is Shift_JIS and the other UTF-16, or, with detection,
        // the two are in different text forms.
        std::optional<TextForm> oldForm, newForm;
        CompareKeyMode mode;
        if (options.detect) {
            oldForm = ReadTextForm(oldPath, true);
            newForm = ReadTextForm(newPath, true);
        }
        if (oldForm && !(oldForm->IsLiteral() && newForm->IsLiteral()))
            mode = oldForm->encoding == newForm->encoding && oldForm->lineEnd == newForm->lineEnd
                       ? CompareKeyMode::Bytes
                       : CompareKeyMode::Lines;
        else
            mode = StartsWithMark(oldPath) == StartsWithMark(newPath) ? CompareKeyMode::Bytes
                                                                      : CompareKeyMode::Text;
        auto reading = [&](LineNumber n) { return step(n, 0); };
        std::optional<CompareLineTable> oldTable = BuildCompareTable(oldPath, mode, reading, oldForm);
        if (oldTable)
            result.oldCount = oldTable->Count();
        std::optional<CompareLineTable> newTable =
            oldTable ? BuildCompareTable(newPath, mode, reading, newForm) : std::nullopt;
        if (!newTable) {
            result.cancelled = true;
            return result;
        }
        result.newCount = newTable->Count();
        result.cut = oldTable->cut || newTable->cut;

        phase = ComparePhase::Matching;
        procedure = QStringLiteral("PairLines");
        LineFile oldFile(oldPath, *oldTable), newFile(newPath, *newTable);
        std::function<bool(LineNumber, LineNumber)> equal;
        if (mode == CompareKeyMode::Bytes)
            equal = [&](LineNumber i, LineNumber j) {
                return oldFile.Length(i) == newFile.Length(j) && oldFile.Bytes(i) == newFile.Bytes(j);
            };
        else
            equal = [&](LineNumber i, LineNumber j) { return oldFile.Text(i) == newFile.Text(j); };
        const LineNumber nOld = result.oldCount;
        std::vector<LineNumber> match;
        if (options.minimal) {
            LineClasses classes = ClassesOf(oldTable->keys, newTable->keys);
            // The classes replace the keys.
            oldTable->keys = std::vector<uint64_t>();
            newTable->keys = std::vector<uint64_t>();
            match = PairByClasses(std::move(classes), equal, [&](qint64 done, qint64 total) {
                return step(total > 0 ? done * nOld / total : nOld, nOld);
            });
        } else {
            match = PairLines(oldTable->keys, newTable->keys, oldTable->searchBack, equal,
                              [&](LineNumber i) { return step(i, nOld); });
        }
        if (match.empty()) {
            result.cancelled = true;
            return result;
        }
        oldTable->keys = std::vector<uint64_t>();
        newTable->keys = std::vector<uint64_t>();
        if (options.diagnostics && hooks.diagnostic) {
            const QString breaks = PairingBreaks(match);
            if (!breaks.isEmpty())
                hooks.diagnostic(breaks);
        }

        phase = ComparePhase::Listing;
        procedure = QStringLiteral("RecRead");
        record = 0;
        Lister lister(oldFile, newFile, nOld, result.newCount, match, options, hooks, result);
        try {
            lister.Run();
        } catch (const Stopped&) {
            lister.Flush();
            result.cancelled = true;
            return result;
        } catch (...) {
            lister.Flush();
            record = lister.reached;
            throw;
        }
        if (result.Same())
            return result;
        lister.Emit(kCrLf + QStringLiteral(u"変更 : ") + ZeroPad(result.changed, 4) + kCrLf +
                    QStringLiteral(u"追加 : ") + ZeroPad(result.added, 4) + kCrLf +
                    QStringLiteral(u"削除 : ") + ZeroPad(result.deleted, 4) + kCrLf);
        lister.Flush();
    } catch (const RuntimeError& e) {
        result.failure = CompareFailure{e, phase, procedure, record};
    } catch (const std::bad_alloc&) {
        result.failure = CompareFailure{RuntimeError(Err::OutOfMemory), phase, procedure, record};
    }
    return result;
}

}  // namespace kolbran
