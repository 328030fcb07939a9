// kolbran-tool subcommands of the multi-file conversion and line deletion.
#include "core/AppState.h"
#include "core/FileFacade.h"
#include "core/Guards.h"
#include "core/Prompter.h"
#include "core/RuntimeError.h"
#include "core/ToolProgress.h"
#include "core/ToolRegistry.h"
#include "core/ToolStop.h"
#include "multifile/FileRewrite.h"
#include "multifile/FileSet.h"
#include "multifile/MultiConvert.h"
#include "multifile/MultiDelete.h"
#include "viewer/DeleteRules.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

#include <functional>
#include <optional>

namespace kolbran {

namespace {

const ToolArgument kFolder{"FOLDER", "the folder of the files"};
const ToolArgument kNames{"NAME", "the files of the list to rewrite (default: all)",
                          ToolArgument::Any};
const ToolOptions kListOptions{{{"pattern"}, "P", "the files listed (default *.txt)", false, true},
                               {{"backup"}, {}, "keep each file's previous version as a backup"}};
const ToolSyntax kConvertSyntax{
    {{"KIND", "the conversion, 0 to 11"}, kFolder, kNames},
    ToolOptions{{{"keyword"}, "K", "convert only the files whose first line begins with K"},
                {{"wrap-width"},
                 "W",
                 "the width of the word wrap (kind 7), 2 to 256 (default: the stored width)"}} +
        kListOptions};
const ToolSyntax kDeleteSyntax{{kFolder, kNames}, ToolOptions{DeleteRuleOption()} + kListOptions};

// The files of the run: FOLDER's list under the pattern, the NAMEs chosen from it. Empty
// (with the message written) when the folder is missing, the list is empty or a NAME is not
// in it; nothing is then rewritten.
std::optional<QStringList> ChooseFiles(const QString& folder, const QStringList& chosen, const QString& pattern,
                                       FileSetUse use)
{
    if (!IsFolder(folder)) {
        ToolPrintError(QStringLiteral(u"「") + folder + QStringLiteral(u"」") + ErrorDescription(Err::PathNotFound));
        return std::nullopt;
    }
    QStringList unlisted;
    const QStringList names = ChooseFromSet(FileSetNames(folder, pattern, use), chosen, &unlisted);
    for (const QString& name : unlisted)
        ToolPrintError(QStringLiteral(u"「") + name + QStringLiteral(u"」は対象ファイルの一覧にありません。"));
    if (!unlisted.isEmpty())
        return std::nullopt;
    if (names.isEmpty()) {
        ToolPrintError(QStringLiteral(u"対象ファイルがありません。"));
        return std::nullopt;
    }
    return names;
}

// Every file through `one`, which returns its status word and whether it is a warning; a
// failure is reported as the window reports it and the run goes on. 1 when any file was
// refused, failed or warned.
// Runs `one` on each file and prints "NAME: word" for it. With `batch`, the files whose new
// versions wait in the batch are put in place a batch at a time, and the lines are held back
// until their files are in place: when one cannot be, the lines of the files before it go
// out, it is reported failed, and the run stops there with the files after it as they were.
int RunFiles(AppState& state, const QString& folder, const QStringList& names,
             const std::function<std::pair<QString, bool>(const QString& name, const QString& path)>& one,
             ToolFilesProgress& progress, RewriteBatch* batch = nullptr)
{
    int status = 0;
    QList<std::pair<QString, QString>> held;  // names and words not yet printed
    QList<qsizetype> waitingEnds;             // for each waiting file, the held lines up to its own
    // A backup that could not take the usual name (a.txt and a.csv both back up to a.bak) is
    // named on its file's line.
    QHash<QString, QString> movedBackups;
    const BackupRunScope backups([&](const QString& document, const QString& backup) {
        movedBackups.insert(QFileInfo(document).fileName(), FileNamePart(backup));
    });
    const auto print = [&](const QString& name, const QString& word) {
        const QString backup = movedBackups.take(name);
        ToolPrint(name + QStringLiteral(": ") + word +
                  (backup.isEmpty() ? QString() : QStringLiteral(" (backup ") + backup + u')') +
                  u'\n');
    };
    const auto commit = [&]() {
        qsizetype placed = 0;
        try {
            if (batch)
                batch->Commit(&placed);
        } catch (const RuntimeError& e) {
            const qsizetype failed = waitingEnds.value(placed, held.size()) - 1;
            for (qsizetype i = 0; i < failed; ++i)
                print(held[i].first, held[i].second);
            ReportError(state, e, 0);
            if (failed >= 0 && failed < held.size())
                print(held[failed].first, QStringLiteral("failed"));
            held.clear();
            waitingEnds.clear();
            return false;
        }
        for (const auto& [name, word] : held)
            print(name, word);
        held.clear();
        waitingEnds.clear();
        return true;
    };
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QString& name = names[i];
        progress.File(i);
        QString word;
        try {
            const auto [w, warning] = one(name, QDir(folder).filePath(name));
            word = w;
            if (warning)
                status = 1;
        } catch (const RuntimeError& e) {
            ReportError(state, e, 0);
            word = QStringLiteral("failed");
            status = 1;
        }
        held.append({name, word});
        if (batch && waitingEnds.size() < batch->Waiting())
            waitingEnds.append(held.size());
        if ((!batch || batch->Full() || batch->Waiting() == 0) && !commit())
            return 1;
    }
    return commit() ? status : 1;
}

std::pair<QString, bool> Refused(const QString& name, const QString& reason)
{
    ToolPrintError(QStringLiteral(u"「") + name + QStringLiteral(u"」") + reason);
    return {QStringLiteral("refused"), true};
}

int RunConvert(ToolContext& c, const ToolArguments& a)
{
    const int kind = int(a.PositionalNumber(0, 0, ConvertKind::Count - 1));
    AppState& state = c.state;
    const int stored = state.settings.WrapWidth;
    ConvertOptions options;
    options.kind = kind;
    options.keyword = a.Value("keyword");
    options.wrapWidth =
        int(a.Number("wrap-width", 2, 256, stored >= 2 && stored <= 256 ? stored : 80));
    const QString folder = a.Positional(1);
    const auto names =
        ChooseFiles(folder, a.PositionalsFrom(2), a.Value("pattern", QStringLiteral("*.txt")),
                    FileSetUse::Convert);
    if (!names)
        return 1;
    state.settings.NoBackup = !a.IsSet("backup");
    ToolFilesProgress progress(c, names->size());
    return RunFiles(state, folder, *names,
                    [&](const QString& name, const QString& path) -> std::pair<QString, bool> {
                        QString reason;
                        switch (ConvertFile(state, path, options, progress.Going(), &reason)) {
                        case ConvertOutcome::Converted: return {QStringLiteral("converted"), false};
                        case ConvertOutcome::Unchanged: return {QStringLiteral("unchanged"), false};
                        case ConvertOutcome::Utf16Kept:
                            ToolPrintError(Utf16KeptText(name));
                            return {QStringLiteral("unchanged (UTF-16)"), true};
                        case ConvertOutcome::NotText:
                            ToolPrintError(reason);
                            return {QStringLiteral("unchanged (not text)"), true};
                        case ConvertOutcome::Lossy:
                            ToolPrintError(reason);
                            return {QStringLiteral("converted with ?"), true};
                        case ConvertOutcome::Cancelled: return {QStringLiteral("cancelled"), true};
                        case ConvertOutcome::Refused: return Refused(name, reason);
                        }
                        return {QString(), true};
                    },
                    progress);
}

int RunDeleteLines(ToolContext& c, const ToolArguments& a)
{
    AppState& state = c.state;
    const QList<DeleteRule> given = DeleteRuleArguments(a);
    const QList<DeleteRule> rules = given.isEmpty() ? CurrentDeleteRules(state) : given;
    if (rules.isEmpty()) {
        ToolPrintError(QStringLiteral(u"削除行が設定されていません。"));
        return 1;
    }
    const QString folder = a.Positional(0);
    const auto names =
        ChooseFiles(folder, a.PositionalsFrom(1), a.Value("pattern", QStringLiteral("*.txt")),
                    FileSetUse::DeleteLines);
    if (!names)
        return 1;
    state.settings.NoBackup = !a.IsSet("backup");
    // The new versions are synced a batch at a time: one flush of the disk for many files.
    RewriteBatch batch(state);
    ToolFilesProgress progress(c, names->size());
    return RunFiles(
        state, folder, *names,
        [&](const QString& name, const QString& path) -> std::pair<QString, bool> {
            QString reason;
            // Without --rule the stored rules are read again for every file, as the window does.
            const QList<DeleteRule> now = given.isEmpty() ? CurrentDeleteRules(state) : given;
            switch (DeleteLinesInFile(state, path, now, progress.Going(), &reason, &batch)) {
            case DeleteOutcome::Rewritten: return {QStringLiteral("rewritten"), false};
            case DeleteOutcome::Unchanged: return {QStringLiteral("unchanged"), false};
            case DeleteOutcome::Cancelled: return {QStringLiteral("cancelled"), true};
            case DeleteOutcome::Refused: return Refused(name, reason);
            }
            return {QString(), true};
        },
        progress, &batch);
}

}  // namespace

void RegisterMultiConvertToolCommands(ToolRegistry& registry)
{
    registry.Add("multi-convert",
                 "converts every file of FOLDER's list (or the NAMEs) by conversion kind 0..9",
                 kConvertSyntax, ReportingRuntimeErrors(RunConvert), false);
    registry.Add("multi-delete-lines",
                 "deletes the lines that start with a rule's key in every file of FOLDER's list",
                 kDeleteSyntax, ReportingRuntimeErrors(RunDeleteLines), false);
}

}  // namespace kolbran
