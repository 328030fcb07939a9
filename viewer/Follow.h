#pragma once

// Following a growing file by name, as `tail -F` does: the last lines first, then every line
// as it is completed, through rotation (a new file under the name), truncation, deletion and
// re-creation. Lines are read in the file's text form (core/TextForm) and given as UTF-8.

#include "core/TextForm.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>

namespace kolbran {

// A line without an end that grows past this is given in pieces of about this size, cut on a
// character boundary, so that a file without line ends never fills the memory.
inline constexpr int64_t kFollowLongLine = 1 << 20;
// The most bytes one step reads; the caller steps again at once while more are waiting.
inline constexpr int64_t kFollowReadLimit = 4 << 20;

// What one step found.
struct FollowStep {
    QByteArray text;      // the completed lines, UTF-8, each ended by LF
    int64_t lines = 0;    // how many lines `text` holds
    QStringList notices;  // what happened to the file by its name (truncated, replaced…)
    bool more = false;    // bytes are waiting that this step did not read
};

class FileFollower {
public:
    // `detect`: the text form is detected (the setting "文字コードと改行を自動判別する");
    // false reads Shift_JIS or UTF-16 with CR LF only.
    FileFollower(const QString& path, bool detect);
    ~FileFollower();
    FileFollower(const FileFollower&) = delete;
    FileFollower& operator=(const FileFollower&) = delete;

    // Opens the file and places the reading at the start of its last `lines` complete lines
    // (a last line without an end waits for it). Throws RuntimeError for a missing file, a
    // folder or anything that is not a regular file.
    // `progress` (optional) is told the bytes looked at, of the file's size, as the start of
    // the last lines is sought backwards.
    void Start(int64_t lines, const std::function<void(int64_t, int64_t)>& progress = {});
    // Looks at the name and reads what was added since the last step.
    FollowStep Step();

    const TextForm& Form() const { return form_; }

private:
    struct Identity {
        int64_t device = -1;
        int64_t node = -1;
        friend bool operator==(const Identity&, const Identity&) = default;
    };
    enum class NameState { Missing, NotRegular, Present };
    NameState LookAtName(Identity* id) const;
    void Open(const Identity& id);
    void Close();
    int64_t OpenSize() const;
    void DetectForm(int64_t size);
    // Reads up to `limit` bytes (all that is there for a negative limit).
    void Read(FollowStep& step, int64_t limit);
    void TakeLines(FollowStep& step);
    // The line being written is given as it stands: its file will not complete it.
    void GiveUnfinishedLine(FollowStep& step);
    void Emit(FollowStep& step, QByteArrayView bytes);

    QString path_;
    bool detect_;
    std::unique_ptr<QFile> file_;
    Identity id_;
    TextForm form_;
    bool formSettled_ = true;   // the form was decided on a full sample (or is not detected)
    int64_t readPos_ = 0;       // the next byte of the file to read (0-based)
    int64_t pendingStart_ = 0;  // the file position of pending_'s first byte
    QByteArray pending_;        // the line being written, from its start
    int64_t scanFrom_ = 0;      // where in pending_ the search for its end goes on
    uint8_t isoState_ = 0;      // ISO-2022-JP shift state at the start of a later piece of a line
    bool missingSaid_ = false;
};

// The 0-based position in `file` (its first `size` bytes) at which its last `lines` complete
// lines begin; a last line without an end is not counted. Reads backwards from `size`, so
// the cost is that of the lines asked for, not of the file.
int64_t LastLinesStart(QIODevice& file, const TextForm& form, int64_t size, int64_t lines,
                       const std::function<void(int64_t, int64_t)>& progress = {});

}  // namespace kolbran
