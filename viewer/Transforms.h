#pragma once

#include "core/LineIndex.h"
#include "core/LostCharacters.h"
#include "core/Settings.h"
#include "core/TextForm.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <cstdint>
#include <functional>

class QFile;
class QIODevice;

namespace kolbran {

struct AppState;

// The whole-file transforms of the Trans menu. Every one streams the document's bytes
// from its start (never through the line index, so no line limit applies) and writes a
// new file; bytes a transform does not change are copied as they are.
enum class TransformKind {
    DeleteLines,     // drop lines that start with a rule's key, with the lines after them
    RightTrim,       // blanks (U+0020) before each CR LF and at the end
    WordWrap,        // lines cut into pieces of at most WrapWidth bytes
    ToCrLf,          // every LF written as CR LF
    ToLf,            // CR LF written as LF
    RemoveLineEnds,  // every CR and LF dropped
    SaveCode,        // each line converted by the display code
};

struct TransformOptions {
    TransformKind kind = TransformKind::RightTrim;
    // The display code: the line transforms write each line as the viewer converts it
    // (codes 1, 2, 3, 9; Shift_JIS out). Not used for UTF-16 documents.
    int code = 0;
    // The document begins with FF FE: lines end at CR 00 LF 00, blanks are 20 00.
    bool utf16 = false;
    int wrapWidth = 80;        // 2..256
    QList<DeleteRule> rules;   // as UsableRules returns them
    // The document's text form. Shift_JIS with CR LF (and UTF-16) keep the rules above;
    // another form is read and written in its own encoding, line end and byte-order mark:
    // keys are matched as text, pieces are cut on its character boundaries, and only a
    // display code other than the one the form was found in converts the lines. SaveCode
    // of a UTF-8 document writes Shift_JIS.
    TextForm form;
    // (SaveCode of a UTF-8 document) where to count the characters written as "?".
    int64_t* lostCharacters = nullptr;
};

// The rules a run uses: empty keys (which would match every line) skipped, counts limited
// to 1..20, keys without their trailing blanks.
QList<DeleteRule> UsableRules(const QList<DeleteRule>& stored);

// One display-code line conversion: the bytes of a line without its CR LF, converted
// whole from the converter's initial state (a lone CR or LF inside stays as it is).
// Code 0 and unknown codes return the bytes unchanged.
QByteArray ConvertLineContent(int code, QByteArrayView content);

// Called at the run's steps with the bytes read so far and the total; false stops the run.
using TransformStep = std::function<bool(int64_t done, int64_t total)>;

// Streams `size` bytes of `in` (read from its start with positioned reads, so that other
// readers of the same handle do no harm) through the transform into `out`. Returns false
// when `step` stopped it. Throws RuntimeError on a read or write failure.
bool RunTransform(const TransformOptions& options, QIODevice& in, int64_t size, QIODevice& out,
                  const TransformStep& step);

// Whether a line-end transform (ToCrLf, ToLf, RemoveLineEnds) would write the `size` bytes of
// `in` as they are: the file is already in that form. Reads from the start up to the first
// byte the transform would change. Throws RuntimeError on a read failure.
bool LineEndsChangeNothing(TransformKind kind, QIODevice& in, int64_t size);

// How TempOutput::Commit leaves the data: as written (the file is not to replace another),
// on the disk, or on its way there (the caller syncs it, with others, before it replaces a file).
enum class CommitSync { None, Now, Later };

// A new file being written beside `target` under a unique name (`prefix` + six characters):
// buffered, every write checked (a full disk is error 61); every 8 MiB written go on to the
// disk while the writing goes on, so that a final sync has little left to wait for. Deleted
// unless Commit() was reached.
class TempOutput {
public:
    explicit TempOutput(const QString& target, const QString& prefix = QStringLiteral(".kolbran-"));
    ~TempOutput();
    TempOutput(const TempOutput&) = delete;
    TempOutput& operator=(const TempOutput&) = delete;

    QIODevice& Device();
    QFile& File();
    QString Path() const;
    // Flushes and closes the file (synced as `sync` says); it stays on disk. Throws
    // RuntimeError (the file then deleted).
    QString Commit(CommitSync sync = CommitSync::None);

private:
    struct Impl;
    Impl* impl_;
};

// The options of a command on the open document: its display code, UTF-16 flag and
// wrap width, and for DeleteLines the stored rules of KOLBRAN.DAT.
TransformOptions DocumentTransformOptions(const AppState& state, TransformKind kind);

// Rewrites the open document (its handle open, for example locked by LockDocument):
// the transform into a temporary file beside it, then ReplaceWithBackup. Returns false
// when `step` stopped the run: the temporary file is deleted, the document untouched.
// Throws RuntimeError (the document then as ReplaceWithBackup leaves it).
// `unchanged` (when given) tells whether the new bytes were the old ones (nothing replaced).
bool RewriteDocument(AppState& state, const TransformOptions& options, const TransformStep& step,
                     bool* unchanged = nullptr);

// The transform of `source` into `output` (a new file beside it, then one rename that
// replaces an existing `output`). Returns false when stopped. Throws RuntimeError.
bool TransformFileTo(const QString& source, const QString& output, const TransformOptions& options,
                     const TransformStep& step);

// Whether `path` begins with the UTF-16 byte-order mark FF FE.
bool FileIsUtf16(const QString& path);

}  // namespace kolbran
