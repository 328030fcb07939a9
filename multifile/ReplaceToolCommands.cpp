/*
 * Registers the "multi-replace" tool command, which replaces a string, or makes half-width
 * katakana or Latin letters full width, in the listed files of a folder and prints the log to
 * standard output. RunMultiReplace checks that exactly one mode was given, then checks the folder
 * and the named files. It feeds each file to ReplaceInFile inside a ReplaceRun, whose log prints
 * through PrintLog. A read error or lack of memory ends the loop after the files done so far are
 * committed. Any note, skipped file or failure makes the exit code 1.
 */
#include "core/AppState.h"
#include "core/FileFacade.h"
#include "core/Guards.h"
#include "core/RuntimeError.h"
#include "core/ToolRegistry.h"
#include "core/ToolProgress.h"
#include "core/ToolStop.h"
#include "multifile/FileSet.h"
#include "multifile/MultiReplace.h"
#include "viewer/LineLoader.h"

#include <QDir>
#include <QFileInfo>

#include <new>
#include <optional>

namespace kolbran {

namespace {

// The last string is the usage line: the three modes are given one at a time.
const ToolSyntax kReplaceSyntax{
    {{"FOLDER", "the folder of the files"},
     {"NAME", "the files of the list to change (default: all)", ToolArgument::Any}},
    {{{"from"}, "S", "the string to replace (exact, case-sensitive)"},
     {{"to"}, "R", "the string put in its place (default empty)"},
     {{"kana"}, {}, "make half-width katakana full width"},
     {{"latin"}, {}, "make the letters A-Z a-z full width"},
     {{"pattern"}, "P", "the files listed (default *.txt)", false, true},
     {{"backup"}, {}, "keep each file's previous version as a backup"}},
    "FOLDER [NAME...] (--from S [--to R] | --kana | --latin) [--pattern P] [--backup]"};

// The log text has CR LF ends and standard output breaks lines at LF, so each CR LF becomes LF
// before printing.
void PrintLog(const QString& text)
{
    QString out = text;
    out.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    ToolPrint(out);
}

int RunMultiReplace(ToolContext& context, const ToolArguments& a)
{
    QStringList positional = a.Positionals();
    // Kept optional so an empty --from is told apart from none. The empty one gets the message
    // below; a --to without --from is a usage error.
    const std::optional<QString> from =
        a.IsSet("from") ? std::optional<QString>(a.Value("from")) : std::nullopt;
    const QString to = a.Value("to");
    const int mode = a.IsSet("kana")    ? ReplaceMode::Kana
                     : a.IsSet("latin") ? ReplaceMode::Latin
                                        : ReplaceMode::String;
    const QString pattern = a.Value("pattern", QStringLiteral("*.txt"));
    const bool backup = a.IsSet("backup");
    // Counts the modes given: --from with --kana counts 2 and none counts 0, and both are refused.
    if (int(a.IsSet("from")) + int(a.IsSet("kana")) + int(a.IsSet("latin")) != 1)
        throw ToolUsageError(QStringLiteral("give one of --from S, --kana and --latin"));
    if (a.IsSet("to") && !from)
        throw ToolUsageError(QStringLiteral("--to goes with --from"));
    if (from && from->isEmpty()) {
        ToolPrintError(QStringLiteral(u"置換文字列が指定されていません。"));
        return 1;
    }

    AppState& state = context.state;
    // takeFirst removes the folder, so positional keeps only the NAME arguments passed to
    // ChooseFromSet.
    const QString folder = FromNativeSeparators(positional.takeFirst());
    if (!QFileInfo(folder).isDir()) {
        ToolPrintError(QStringLiteral(u"「") + folder + QStringLiteral(u"」ﾌｫﾙﾀﾞはありません。"));
        return 1;
    }
    QStringList unlisted;
    const QStringList names =
        ChooseFromSet(FileSetNames(folder, pattern, FileSetUse::Replace), positional, &unlisted);
    if (!unlisted.isEmpty()) {
        // Nothing is changed when a named file is not in the list (missing, read-only, other
        // pattern).
        for (const QString& name : unlisted)
            ToolPrintError(QStringLiteral(u"「") + name + QStringLiteral(u"」は対象ﾌｧｲﾙの一覧にありません。"));
        return 1;
    }
    if (names.isEmpty()) {
        ToolPrintError(QStringLiteral(u"対象ファイルがありません。"));
        return 1;
    }

    // The backup choice goes through the shared settings for the replacing code to read.
    state.settings.NoBackup = !backup;
    // The kana and Latin modes have no --from, so the search string is then empty.
    const LineReplacer replacer(mode, from.value_or(QString()), to);
    ReplaceRun run(state, PrintLog);
    ReplaceLog& log = run.Log();
    int exitCode = 0;
    ToolFilesProgress progress(context, names.size());
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QString& name = names[i];
        progress.File(i);
        log.BeginFile(name);
        if (!QFileInfo(QDir(folder).filePath(name)).isFile()) {
            // A FIFO or device is skipped with its line: reading it could hang or never end.
            log.Note(QStringLiteral(u"※ 通常のﾌｧｲﾙではありません（変更していません）"));
            log.EndFile();
            exitCode = 1;
            continue;
        }
        try {
            const FileReplaceResult result = ReplaceInFile(state, QDir(folder).filePath(name),
                                                           replacer, log, progress.Going(), run.Batch());
            // An empty note means the file came through without remark. A note is logged and sets
            // exit code 1, but the loop goes on with the next file.
            const QString note = OutcomeNote(result);
            if (!note.isEmpty()) {
                log.Note(note);
                exitCode = 1;
            }
            log.EndFile();
        } catch (const RuntimeError& e) {
            log.Note(QStringLiteral(u"※ ") + e.Description() + QStringLiteral(u"（変更していません）"));
            log.EndFile();
            // The files before it take their places first (or the first of them that cannot
            // is the one reported).
            if (run.Commit())
                ReportError(state, e, 0);
            exitCode = 1;
            break;
        } catch (const std::bad_alloc&) {
            log.EndFile();
            if (run.Commit())
                ReportError(state, Err::OutOfMemory, 0);
            exitCode = 1;
            break;
        }
        // When FileDone reports false, the remaining files are left unread and the exit code is 1.
        if (!run.FileDone()) {
            exitCode = 1;
            break;
        }
    }
    // Runs on every way out of the loop, so files finished before a break still take their places.
    if (!run.Commit())
        exitCode = 1;
    log.Finish();
    // The document state is reset only after the log is finished.
    ResetDocumentState(state);
    return exitCode;
}

}  // namespace

void RegisterMultiReplaceToolCommands(ToolRegistry& registry)
{
    registry.Add("multi-replace",
                 "replaces a string (or half-width katakana or Latin letters by full width) in the "
                 "listed files of "
                 "FOLDER; the log on standard output",
                 kReplaceSyntax, RunMultiReplace, false);
}

}  // namespace kolbran
