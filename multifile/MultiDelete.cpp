/*
 * Deletes from one file every line that begins with a rule's key, rewriting it through RewriteFile
 * so that the file is replaced only when the writer callback succeeds. When the settings ask for
 * text-form detection and the detected form is not the literal one, FileLines streams the lines
 * and each is compared as decoded text. Otherwise the byte-level DeleteLines transform of
 * RunTransform works on the raw file. Both paths report progress through the step callback, and
 * OutcomeOf turns RewriteFile's result and the cancel flag into a DeleteOutcome.
 */
#include "multifile/MultiDelete.h"

#include "core/AppState.h"
#include "core/FileFacade.h"
#include "core/RuntimeError.h"
#include "core/TextForm.h"
#include "multifile/FileLines.h"
#include "viewer/Transforms.h"

#include <QFile>
#include <QFileDevice>

#include <memory>

namespace kolbran {

QList<DeleteRule> CurrentDeleteRules(const AppState& state)
{
    // A count of zero or less means no rules are registered, so the settings file is not read at
    // all.
    if (state.settings.DeleteRuleCount <= 0)
        return {};
    return UsableRules(ReadDeleteRules(state.settings.SettingsPath, state.settings.DeleteRuleCount));
}

QString DeleteLinesQuestion(const AppState& state, const QString& name)
{
    return QStringLiteral(u"「") + name + QStringLiteral(u"」を変換します！") + state.settings.LineBreak +
           QStringLiteral(u"(削除行実行)");
}

namespace {

// A file in a detected form other than the literal one: each line's text (without its line
// end) compared with the keys, the kept lines written as they were read, mark included.
bool DeleteFormLines(FileLines& lines, const QList<DeleteRule>& rules, QIODevice& out, const DeleteStep& step)
{
    const TextForm& form = lines.Form();
    QByteArray buffer;
    const auto flush = [&] {
        if (out.write(buffer) != buffer.size()) {
            if (auto* f = qobject_cast<QFileDevice*>(&out))
                ThrowFileError(*f, Err::DiskFull);
            throw RuntimeError(Err::DiskFull);
        }
        buffer.clear();
    };
    // The mark is written back only when the form has one and the file holds at least its three
    // bytes.
    if (form.bom && lines.Size() >= 3)
        buffer.append("\xEF\xBB\xBF");
    // Lines still to drop after a matched line; they are not tested against the keys. A rule with
    // count 3 drops the match and the two lines after it.
    int skip = 0;
    QByteArrayView line;
    while (lines.Next(&line)) {
        if (skip > 0) {
            --skip;
        } else {
            // Only the content before the line end is decoded and compared, so a key never has to
            // match a CR or LF.
            const QString text = lines.Text(line.first(lines.EndStart(line)), 0);
            bool deleted = false;
            for (const DeleteRule& rule : rules)
                if (text.startsWith(rule.key)) {
                    skip = rule.count - 1;
                    deleted = true;
                    break;
                }
            if (!deleted)
                buffer.append(line);
        }
        // Output goes out in 1 MiB batches, which keeps memory bounded however large the file is.
        if (buffer.size() >= (1 << 20))
            flush();
        // The step is asked every 256 lines (low eight bits of the line number zero). A false
        // return skips the final flush and reports a cancel.
        if ((lines.LineNumber() & 0xFF) == 0 && step && !step(lines.Position(), lines.Size()))
            return false;
    }
    flush();
    return true;
}

// What became of a file whose rewrite ended in `result`, `cancelled` by the user or not.
DeleteOutcome OutcomeOf(RewriteResult result, bool cancelled)
{
    // A refused rewrite counts as Refused even if the user also cancelled.
    if (result == RewriteResult::Refused)
        return DeleteOutcome::Refused;
    if (cancelled)
        return DeleteOutcome::Cancelled;
    // Kept without a cancel means nothing took the file's place (Unchanged); every other result is
    // Rewritten.
    return result == RewriteResult::Kept ? DeleteOutcome::Unchanged : DeleteOutcome::Rewritten;
}

}  // namespace

DeleteOutcome DeleteLinesInFile(AppState& state, const QString& path, const QList<DeleteRule>& rules,
                                const DeleteStep& step, QString* reason, RewriteBatch* batch)
{
    state.doc.DocumentName = path;  // errors name the file
    if (DetectsTextForm(state.settings)) {
        auto lines = std::make_unique<FileLines>(path, FileLines::Cut::Pieces, true);
        if (!lines->Form().IsLiteral()) {
            // The rules are filtered here again, so a caller may pass rules that UsableRules has
            // not yet checked.
            const QList<DeleteRule> usable = UsableRules(rules);
            bool cancelled = false;
            const RewriteResult result = RewriteFile(
                state, path,
                [&](QIODevice& out) {
                    cancelled = !DeleteFormLines(*lines, usable, out, step);
                    return !cancelled;
                },
                reason, batch);
            return OutcomeOf(result, cancelled);
        }
    }
    // The literal form, or no detection: the byte transform runs on the raw file, told only
    // whether it is UTF-16.
    TransformOptions t;
    t.kind = TransformKind::DeleteLines;
    t.utf16 = FileIsUtf16(path);
    t.rules = UsableRules(rules);
    bool cancelled = false;
    const RewriteResult result = RewriteFile(
        state, path,
        [&](QIODevice& out) {
            // The input is opened inside the writer, so it is released when the writer returns and
            // before RewriteFile replaces the file.
            const std::unique_ptr<QFile> in = OpenFile(path, QIODevice::ReadOnly, FileShare::Shared);
            const bool done = RunTransform(t, *in, in->size(), out, [&](int64_t d, int64_t total) {
                return !step || step(d, total);
            });
            cancelled = !done;
            return done;
        },
        reason, batch);
    return OutcomeOf(result, cancelled);
}

}  // namespace kolbran
