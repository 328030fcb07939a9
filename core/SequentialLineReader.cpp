/*
 * Reads a file through a 1 MiB buffer that Fill tops up. Each NextBytes call cuts one line from at
 * most kBlockSize bytes at begin_. The cut uses SequentialLineLength for the Shift_JIS and UTF-16
 * CR LF rule, or ChunkLineEnd for a detected form. Next decodes the line, and NextContent strips
 * its terminator and a first-line BOM. consumed_ tracks the file position, and read_ against size_
 * catches a file cut short.
 */
#include "core/SequentialLineReader.h"

#include "core/CodePage.h"
#include "core/FileFacade.h"
#include "core/RuntimeError.h"

#include <QFile>

#include <cstring>

namespace kolbran {

namespace {
constexpr qsizetype kReadAhead = 1 << 20;
}

// For non-UTF-16 input, "ab\r\ncd" gives 4. A block ending in a lone CR before the file's end
// gives n-1, so the CR waits for a possible LF. A one-byte block is returned whole.
qsizetype SequentialLineLength(QByteArrayView block, bool utf16, bool evenStart, bool fileEnds)
{
    const auto* b = reinterpret_cast<const unsigned char*>(block.data());
    const qsizetype n = block.size();
    if (!utf16) {
        const unsigned char* p = b;
        while (p < b + n) {
            p = static_cast<const unsigned char*>(std::memchr(p, '\r', size_t(b + n - p)));
            if (!p)
                break;
            if (p + 1 < b + n && p[1] == '\n')
                return p - b + 2;
            ++p;
        }
        if (!fileEnds && n > 1 && b[n - 1] == '\r')
            return n - 1;
        return n;
    }
    static constexpr unsigned char kEnd[4] = {0x0D, 0x00, 0x0A, 0x00};
    // When the block starts at an odd file position, character boundaries fall at odd indexes.
    for (qsizetype i = evenStart ? 0 : 1; i + 3 < n; i += 2)
        if (b[i] == 0x0D && b[i + 1] == 0 && b[i + 2] == 0x0A && b[i + 3] == 0)
            return i + 4;
    if (!fileEnds) {
        // A line end cut by the block's end is left for the next line.
        for (qsizetype i = evenStart ? 0 : 1; i < n; i += 2) {
            if (i + 3 < n)
                continue;
            // The tail is compared with the start of kEnd. A block ending 0D 00 at boundary n-2
            // gives n-2. With i>0 the line is never empty.
            if (i > 0 && std::memcmp(b + i, kEnd, size_t(n - i)) == 0)
                return i;
        }
    }
    return n;
}

SequentialLineReader::SequentialLineReader(const QString& path, bool detect)
{
    file_ = OpenFile(path, QIODevice::ReadOnly);
    size_ = file_->size();
    buffer_.resize(kReadAhead);
    Fill();
    // UTF-16 is recognised only from FF FE at the very start of the file.
    utf16_ = end_ - begin_ >= 2 && uchar(buffer_[0]) == 0xFF && uchar(buffer_[1]) == 0xFE;
    const QByteArrayView sample(buffer_.constData(), std::min<qsizetype>(end_, kFormSampleSize));
    form_ = detect ? DetectTextForm(sample) : LiteralTextForm(sample);
    ownForm_ = !form_.IsLiteral();
}

SequentialLineReader::~SequentialLineReader() = default;

void SequentialLineReader::Fill()
{
    if (eof_)
        return;
    // Unread bytes move to the front so the window stays contiguous.
    if (begin_ > 0) {
        std::memmove(buffer_.data(), buffer_.constData() + begin_, size_t(end_ - begin_));
        end_ -= begin_;
        begin_ = 0;
    }
    while (end_ < buffer_.size()) {
        const qint64 got = file_->read(buffer_.data() + end_, buffer_.size() - end_);
        if (got < 0)
            ThrowFileError(*file_);
        // A read of 0 bytes marks the end of the file.
        if (got == 0) {
            // Another program cut the file short while it was read: what is left would be
            // taken for the whole file.
            if (read_ < size_)
                throw RuntimeError(Err::InputPastEnd);
            eof_ = true;
            break;
        }
        end_ += got;
        read_ += got;
    }
}

QByteArrayView SequentialLineReader::NextBytes()
{
    // Refilling when less than a block remains keeps every window a full block, except at the end.
    if (end_ - begin_ < kBlockSize)
        Fill();
    const qsizetype available = end_ - begin_;
    if (available == 0)
        return {};
    const qsizetype block = std::min(available, kBlockSize);
    // The block reaches the end of the file only when EOF is seen and the block takes every
    // buffered byte.
    const bool fileEnds = eof_ && block == available;
    const QByteArrayView view(buffer_.constData() + begin_, block);
    qsizetype length;
    if (!ownForm_) {
        // The parity of consumed_ tells whether the block starts on a UTF-16 boundary.
        length = SequentialLineLength(view, utf16_, consumed_ % 2 == 0, fileEnds);
    } else {
        const ChunkEnd end =
            ChunkLineEnd(form_, reinterpret_cast<const uint8_t*>(view.data()), block, &isoState_);
        terminator_ = end.terminator;
        length = qsizetype(end.length) - (end.splitBack ? 1 : 0);
        // A CR held back for a line end that never comes: the file's last bytes are a line.
        if (length <= 0 || (fileEnds && end.terminator == 0)) {
            length = block;
            terminator_ = 0;
        }
    }
    begin_ += length;
    consumed_ += length;
    return view.first(length);
}

std::optional<QString> SequentialLineReader::Next()
{
    const QByteArrayView bytes = NextBytes();
    if (bytes.isEmpty())
        return std::nullopt;
    if (ownForm_)
        return DecodeText(form_, bytes);
    return utf16_ ? FromUtf16Le(bytes) : FromSjis(bytes);
}

std::optional<QByteArrayView> SequentialLineReader::NextContent()
{
    // This must be checked before NextBytes advances consumed_.
    const bool first = consumed_ == 0;
    QByteArrayView bytes = NextBytes();
    if (bytes.isEmpty())
        return std::nullopt;
    if (!ownForm_)
        return bytes;
    // terminator_ is set only on the detected-form path.
    bytes.chop(terminator_);
    if (first && form_.bom && bytes.startsWith("\xEF\xBB\xBF"))
        bytes = bytes.sliced(3);
    return bytes;
}

}  // namespace kolbran
