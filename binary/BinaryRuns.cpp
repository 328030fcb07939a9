/*
 * Converts files to and from the binary display formats. The dump, binary display and extended
 * writers read their source in fixed-size records through RecordReader, and the two restore runs
 * read text lines. Every writer goes through BlockOutput, which gathers bytes into blocks of about
 * one megabyte and commits the target only at Close. Each loop reports progress every interval
 * steps and yields to the event loop, then stops early when its check fails; it returns how far it
 * got. The other functions supply dialog texts, error messages, progress intervals and the checks
 * on a save path that come before a run.
 */
#include "binary/BinaryRuns.h"

#include "binary/BinaryFormats.h"
#include "core/AppState.h"
#include "core/CodePage.h"
#include "core/EventLoop.h"
#include "core/FileFacade.h"
#include "core/Guards.h"
#include "core/Numbers.h"
#include "core/OutputFile.h"
#include "core/RuntimeError.h"
#include "core/SequentialLineReader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstring>

namespace kolbran {

namespace {

// Output is collected and written in large blocks; only the bytes matter.
constexpr qsizetype kWriteBlock = 1 << 20;
// Sources are read ahead in large blocks and cut into their records.
constexpr qsizetype kReadBlock = 1 << 20;

// Written beside the target; the target takes the new content only at Close, so an
// earlier file of that name survives a failed run.
class BlockOutput {
public:
    // A failed open throws with PathNotFound as the fallback number. The reserve is one block plus
    // 64 KB, so an append that crosses the block size by up to 64 KB does not reallocate before
    // MaybeFlush empties the buffer.
    explicit BlockOutput(const QString& path)
        : file_(std::make_unique<OutputFile>(FromNativeSeparators(path)))
    {
        if (!file_->open(QIODevice::WriteOnly))
            ThrowFileError(*file_, Err::PathNotFound);
        buffer_.reserve(kWriteBlock + 64 * 1024);
    }
    QByteArray& Buffer() { return buffer_; }
    // Callers append to Buffer and then call this, so the buffer holds at most one block plus the
    // last append.
    void MaybeFlush()
    {
        if (buffer_.size() >= kWriteBlock)
            Flush();
    }
    void Flush()
    {
        if (buffer_.isEmpty())
            return;
        // errno is reset right before the write and before the commit, so any errno seen after a
        // failure comes from that call and not from earlier ones.
        errno = 0;
        if (file_->write(buffer_) != buffer_.size())
            ThrowFileError(*file_, Err::DiskFull);
        buffer_.clear();
    }
    void Close()
    {
        // Pending bytes must reach the file before the commit. A run that throws before Close
        // never commits.
        Flush();
        errno = 0;
        if (!file_->commit())
            ThrowFileError(*file_, Err::DiskFull);
    }

private:
    std::unique_ptr<OutputFile> file_;
    QByteArray buffer_;
};

// Sequential records of a fixed size from a file opened for shared reading. The records are
// those of the size the file had when it was opened; a file that another program cuts short
// meanwhile ends the run with error 62 instead of giving short or empty records.
class RecordReader {
public:
    // The buffer holds a whole number of records, about 1 MB in all; with 16-byte records that is
    // 65536 records. A record larger than the block still gets a buffer of one record.
    RecordReader(const QString& path, qsizetype recordSize)
        : file_(OpenFile(path, QIODevice::ReadOnly)), recordSize_(recordSize)
    {
        size_ = file_->size();
        buffer_.resize(std::max(kReadBlock / recordSize, qsizetype(1)) * recordSize);
    }
    int64_t Size() const { return size_; }
    // Rounds up so a partial last record counts: 100 bytes in 16-byte records gives 7 records, the
    // last one only 4 bytes long.
    int64_t RecordCount() const { return size_ <= 0 ? 0 : (size_ + recordSize_ - 1) / recordSize_; }
    // The next record; empty at the end.
    QByteArrayView Next()
    {
        // Refills only when the buffer is used up, and reads until the buffer is full or the file
        // reports its end.
        if (pos_ >= end_) {
            pos_ = 0;
            end_ = 0;
            while (end_ < buffer_.size()) {
                const qint64 got = file_->read(buffer_.data() + end_, buffer_.size() - end_);
                if (got < 0)
                    ThrowFileError(*file_);
                if (got == 0)
                    break;
                end_ += got;
                read_ += got;
            }
            // If nothing was read, or the fill came up short while fewer than size_ bytes have
            // arrived, the file shrank after opening.
            if (end_ == 0 || (end_ < buffer_.size() && read_ < size_))
                throw RuntimeError(Err::InputPastEnd);
        }
        // Only the file's last record can be short, because the buffer is a multiple of
        // recordSize_ and only the final fill is short. The returned view points into buffer_ and
        // stays valid only until a later call refills it.
        const qsizetype n = std::min(recordSize_, end_ - pos_);
        const QByteArrayView record(buffer_.constData() + pos_, n);
        pos_ += n;
        return record;
    }

private:
    std::unique_ptr<QFile> file_;
    qsizetype recordSize_;
    int64_t size_ = 0;
    int64_t read_ = 0;  // bytes read from the file so far
    QByteArray buffer_;
    qsizetype pos_ = 0;
    qsizetype end_ = 0;
};

// Report, yield and tell whether the run goes on.
bool ProgressStep(AppState& state, const ProgressFn& progress, int64_t done, int64_t total)
{
    if (progress)
        progress(done, total);
    YieldToEventLoop();
    return state.BusyFlag;
}

// ORs all bytes together, eight at a time through memcpy, and then tests the high bit of every
// byte lane. Empty input counts as ASCII.
bool IsAscii(QByteArrayView bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    uint64_t acc = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t w;
        std::memcpy(&w, p + i, 8);
        acc |= w;
    }
    for (; i < n; ++i)
        acc |= p[i];
    return (acc & 0x8080808080808080ULL) == 0;
}

}  // namespace

QString RestoreErrorMessage(int errorNumber, bool documentClosed)
{
    // documentClosed picks the cancellation heading; otherwise the heading about the file's format
    // is used. In both cases the error number follows in parentheses.
    const QString head = documentClosed
                             ? QStringLiteral(u"復元途中でキャンセルされました。(")
                             : QStringLiteral(u"ﾊﾞｲﾅﾘ表示ﾌｧｲﾙではないようです。確認してください。(");
    return head + StrNumber(errorNumber) + QStringLiteral(" )");
}

QString EncodeErrorMessage(int errorNumber)
{
    return QStringLiteral(u"ｴﾝｺｰﾄﾞﾌｧｲﾙではないようです。確認してください。(") +
           StrNumber(errorNumber) + QStringLiteral(" )");
}

QString ProcessingText(double ratio)
{
    return QStringLiteral(u"処理中 ") + FormatPercent(ratio);
}

// These intervals set how many records pass between progress steps: about 700 steps for a long
// input, with a floor for short ones. For 70,000 records the dump interval is 100; for 10,000
// records it is the floor, 31.
int64_t DumpProgressInterval(int64_t recordCount)
{
    return std::max<int64_t>(31, IntFloor(double(recordCount) / 700.0));
}

int64_t BinaryDisplayProgressInterval(int64_t recordCount)
{
    return std::max<int64_t>(32, IntFloor(double(recordCount) / 700.0));
}

int64_t ExtendedProgressInterval(int64_t recordCount, int minimum)
{
    return std::max<int64_t>(minimum, IntFloor(double(recordCount) / 700.0));
}

int64_t RestoreProgressInterval(int64_t fileSize)
{
    // Restore paces by file size: a 39,000,000-byte file gives an interval of 1000 lines. Below
    // 1,248,000 bytes the floor of 32 applies.
    return std::max<int64_t>(32, IntFloor(double(fileSize) / 39000.0));
}

OutputDialogTexts OutputDialog(OutputKind kind, OutputCaller caller)
{
    // Returns the extension, title, filter and initial filter index for the save dialog. Restore,
    // and any value not listed, falls out of the switch to the shared default with index 3.
    const bool dialog = caller == OutputCaller::ConversionDialog;
    switch (kind) {
    case OutputKind::Dump:
        return {QStringLiteral(".DMP"), QStringLiteral(u"バイナリ表示をファイルに保存"),
                QStringLiteral(u"ﾀﾞﾝﾌﾟ(*.DMP)|*.DMP|全てのﾌｧｲﾙ(*.*)|*.*"), 1};
    case OutputKind::BinaryDisplay:
        return {QStringLiteral(".B"),
                dialog ? QStringLiteral(u"ﾊﾞｲﾅﾘ表示ﾌｧｲﾙを作成します。")
                       : QStringLiteral(u"バイナリ表示ファイルの生成"),
                QStringLiteral(u"ﾊﾞｲﾅﾘ表示ﾌｧｲﾙ(*.B)|*.B|全てのﾌｧｲﾙ(*.*)|*.*"), dialog ? 2 : 1};
    case OutputKind::Extended:
        return {QStringLiteral(".K"), QStringLiteral(u"拡張バイナリ表示ファイルの生成"),
                QStringLiteral(u"拡張ﾊﾞｲﾅﾘ表示ﾌｧｲﾙ(*.K)|*.K|全てのﾌｧｲﾙ(*.*)|*.*"), dialog ? 2 : 1};
    case OutputKind::Restore:
        break;
    }
    return {QStringLiteral(".XXX"), QStringLiteral(u"ﾊﾞｲﾅﾘﾌｧｲﾙの復元"),
            QStringLiteral(u"実行ﾌｧｲﾙ(*.EXE)|*.EXE|圧縮ﾌｧｲﾙ(*.LZH)|*.LZH|全てのﾌｧｲﾙ(*.*)|*.*"), 3};
}

bool AcceptOutputPath(AppState& state, const QString& source, const QString& target,
                      MsgIcon sameNameIcon)
{
    // A target that is the same path as the source is refused with a message before
    // CheckSaveTarget is consulted.
    if (SamePath(source, target)) {
        state.prompter.Message(kSameNameMessage, sameNameIcon);
        return false;
    }
    return CheckSaveTarget(state, target) == SaveTarget::Allowed;
}

QString ChooseOutputPath(AppState& state, const QString& source, OutputKind kind,
                         OutputCaller caller)
{
    const OutputDialogTexts texts = OutputDialog(kind, caller);
    const QString defaultName = DefaultOutputName(source, texts.extension);
    FileDialogRequest request;
    request.title = texts.title;
    request.filter = texts.filter;
    request.filterIndex = texts.filterIndex;
    request.initialName = FileNamePart(defaultName);
    request.initialFolder = FolderPart(defaultName);
    // The dialog may change the process's current folder, so the folder is restored on every exit
    // path, cancel included. A cancelled dialog returns an empty path, just like an empty choice.
    const QString folder = QDir::currentPath();
    QString chosen;
    try {
        chosen = state.prompter.SaveFileName(request);
    } catch (const RuntimeError& e) {
        QDir::setCurrent(folder);
        if (e.Number() == Err::DialogCancelled)
            return {};
        throw;
    }
    // The main window keeps the current folder on the document's folder.
    QDir::setCurrent(folder);
    if (chosen.isEmpty())
        return {};
    // Only the binary view caller shows the same-name message as critical.
    const MsgIcon icon = caller == OutputCaller::BinaryView ? MsgIcon::Critical : MsgIcon::Warning;
    return AcceptOutputPath(state, source, chosen, icon) ? chosen : QString();
}

QByteArray ReadDumpRecord(const QString& path, int64_t recordNumber)
{
    std::unique_ptr<QFile> file = OpenFile(path, QIODevice::ReadOnly);
    // Records are numbered from 1, so record 3 starts at 2 * kDumpRecordSize. Note that the file
    // is opened again for each record read.
    if (!file->seek(int64_t(kDumpRecordSize) * (recordNumber - 1)))
        ThrowFileError(*file, Err::BadRecordNumber);
    QByteArray record = file->read(kDumpRecordSize);
    if (file->error() != QFileDevice::NoError)
        ThrowFileError(*file);
    return record;
}

QString DumpPageTextOfFile(const QString& path, int64_t fileSize, int64_t page,
                           const DumpLayout& layout)
{
    const RecordRange range = DumpPageRecords(page, fileSize, layout);
    const int64_t last = DumpRecordCount(fileSize);
    QString text;
    for (int64_t r = range.first; r <= range.last; ++r)
        text += DumpRecordText(ReadDumpRecord(path, r), r, r == last, layout);
    return text;
}

int64_t WriteDumpFile(AppState& state, const QString& source, const QString& target,
                      const DumpLayout& layout, int64_t interval, const ProgressFn& progress)
{
    RecordReader reader(source, kDumpRecordSize);
    BlockOutput out(target);
    const int64_t records = reader.RecordCount();
    const int per = layout.RecordsPerPage();
    int64_t written = 0;  // records written so far
    int64_t done = 0;
    // Page i for i = 1..R; pages beyond the last write nothing.
    for (int64_t i = 1; i <= records; ++i) {
        for (int k = 0; k < per && written < records; ++k) {
            const QByteArrayView record = reader.Next();
            ++written;
            AppendDumpRecordBytes(out.Buffer(), record, written, written == records, layout);
        }
        out.MaybeFlush();
        done = i;
        // A cleared BusyFlag ends the loop after the current page. The output is still closed and
        // committed with whatever was written so far.
        if (i % interval == 0 && !ProgressStep(state, progress, i, records))
            break;
    }
    out.Close();
    return done;
}

int64_t WriteBinaryDisplayFile(AppState& state, const QString& source, const QString& target,
                               const ProgressFn& progress)
{
    RecordReader reader(source, kBinaryDisplayRecordSize);
    BlockOutput out(target);
    const int64_t records = reader.RecordCount();
    const int64_t interval = BinaryDisplayProgressInterval(records);
    int64_t done = 0;
    // One record in, one record out. The interval comes from the record count, so a long file gets
    // roughly 700 progress steps.
    for (int64_t i = 1; i <= records; ++i) {
        AppendBinaryDisplayRecord(out.Buffer(), reader.Next());
        out.MaybeFlush();
        done = i;
        if (i % interval == 0 && !ProgressStep(state, progress, i, records))
            break;
    }
    out.Close();
    return done;
}

int64_t WriteExtendedFile(AppState& state, const QString& source, const QString& target,
                          int lineLength, int minimumInterval, const ProgressFn& progress)
{
    RecordReader reader(source, kExtendedRecordSize);
    BlockOutput out(target);
    const int64_t records = reader.RecordCount();
    const int64_t interval = ExtendedProgressInterval(records, minimumInterval);
    ExtendedWriter writer(lineLength);
    int64_t done = 0;
    for (int64_t i = 1; i <= records; ++i) {
        writer.Append(reader.Next(), out.Buffer());
        out.MaybeFlush();
        done = i;
        if (i % interval == 0 && !ProgressStep(state, progress, i, records))
            break;
    }
    // Finish adds the writer's closing output after the last record, also when the loop was
    // cancelled.
    writer.Finish(out.Buffer());
    out.Close();
    return done;
}

int64_t RestoreFromFile(AppState& state, const QString& source, const QString& target,
                        bool extended, const ProgressFn& progress)
{
    SequentialLineReader reader(source, DetectsTextForm(state.settings));
    BlockOutput out(target);
    const int64_t size = reader.FileSize();
    const int64_t interval = RestoreProgressInterval(size);
    int64_t lines = 0;
    for (std::optional<QByteArrayView> next = reader.NextContent(); next;
         next = reader.NextContent()) {
        const QByteArrayView bytes = *next;
        // Pure ASCII lines in a file that is not UTF-16 skip decoding into a QString; all other
        // lines are decoded in the file's text form first.
        if (!reader.IsUtf16() && IsAscii(bytes)) {
            RestoreAsciiLine(bytes, extended, out.Buffer());
        } else {
            QString line = DecodeText(reader.Form(), bytes);
            // The byte-order mark heads the first line of a UTF-16 file; it is not content.
            if (lines == 0 && reader.IsUtf16() && line.startsWith(QChar(0xFEFF)))
                line.remove(0, 1);
            RestoreLine(line, extended, out.Buffer());
        }
        out.MaybeFlush();
        ++lines;
        // Here the interval counts lines, while the progress itself is reported in bytes read
        // against the file size.
        if (lines % interval == 0 && !ProgressStep(state, progress, reader.BytesRead(), size))
            break;
    }
    out.Close();
    return lines;
}

// Restores from lines fetched one at a time by number, always passing true as the extended flag.
int64_t RestoreFromLines(AppState& state, LineNumber lineCount, int64_t fileSize,
                         const LineFetch& fetchLine, const QString& target,
                         const ProgressFn& progress)
{
    BlockOutput out(target);
    const int64_t interval = RestoreProgressInterval(fileSize);
    LineNumber line = 1;
    for (; line <= lineCount; ++line) {
        RestoreLine(fetchLine(line), true, out.Buffer());
        out.MaybeFlush();
        // This loop does not check BusyFlag; instead, after each yield it checks whether the
        // document still has lines. If the document is gone, the throw skips Close, so the target
        // is never committed.
        if (line % interval == 0) {
            if (progress)
                progress(line, lineCount);
            YieldToEventLoop();
            // The document was closed meanwhile.
            if (state.doc.LineCount == 0)
                throw RuntimeError(Err::BadFileNameOrNumber);
        }
    }
    out.Close();
    // line ends one past the last restored line, so a full run returns lineCount.
    return line - 1;
}

}  // namespace kolbran
