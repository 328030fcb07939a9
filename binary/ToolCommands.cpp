/*
 * Registers four command-line tools that write the binary view's files without the window: a dump
 * file, a binary display file, an extended binary display file, and a restore from either display
 * file. Each handler runs PrepareRun to check the source and choose the output, sets the busy
 * flag, then calls the matching writer with a progress hook. A RuntimeError becomes a message and
 * exit status 1; success returns 0.
 */
#include "binary/BinaryFormats.h"
#include "binary/BinaryRuns.h"
#include "binary/DumpFormat.h"
#include "core/AppState.h"
#include "core/FileFacade.h"
#include "core/Guards.h"
#include "core/JapaneseCodes.h"
#include "core/Prompter.h"
#include "core/RuntimeError.h"
#include "core/ToolProgress.h"
#include "core/ToolRegistry.h"

#include <QFileInfo>

namespace kolbran {

namespace {

const ToolArgument kFile{"FILE", "the source file"};

const ToolSyntax kDumpSyntax{
    {kFile},
    ToolOptions{
        {{"bytes-per-line"}, "16|32", "bytes on a line (default 16)"},
        {{"page"}, "512|1024", "bytes on a page (default 512)"},
        {{"chars"},
         "sjis|utf16|ebcdik|utf8",
         "the characters shown beside the bytes (default sjis)"}} +
        OutputOptions()};
const ToolSyntax kBinSyntax{{kFile}, OutputOptions()};
const ToolSyntax kExtSyntax{
    {kFile},
    ToolOptions{{{"width"},
                 "100|110|120|130|140",
                 "the line length (default: the stored setting, 100 when unset)"}} +
        OutputOptions()};
const ToolSyntax kRestoreSyntax{
    {{"FILE", "the binary display file"}},
    ToolOptions{{{"extended"}, {}, "FILE is an extended binary display file"}} + OutputOptions()};

// The source must exist and hold bytes; the output must pass the same-name refusal and the
// overwrite guard. Returns the output path, or empty after a refusal.
QString PrepareRun(ToolContext& context, const ToolArguments& a, const QString& extension)
{
    AppState& state = context.state;
    const QString file = a.Positional(0);
    if (!FileExists(file)) {
        state.prompter.Message(QStringLiteral(u"「") + file +
                                   QStringLiteral(u"」ﾌｧｲﾙはありません。"),
                               MsgIcon::Warning);
        return {};
    }
    // A zero-length source is refused with the shared empty-file message before any output is
    // chosen.
    if (QFileInfo(FromNativeSeparators(file)).size() == 0) {
        state.prompter.Message(kEmptyFileMessage, MsgIcon::Warning);
        return {};
    }
    // The output is the -o value, or the source name with the tool's extension.
    const QString target = a.Value("o", DefaultOutputName(file, extension));
    return AcceptOutputPath(state, file, target, MsgIcon::Warning) ? target : QString();
}

int Dump(ToolContext& context, const ToolArguments& a)
{
    // The index order matches both the --chars words and DumpCharCode's values, so the word's
    // position selects the code; Word falls back to index 0, Shift_JIS.
    static const DumpCharCode codes[] = {DumpCharCode::ShiftJis, DumpCharCode::Utf16,
                                         DumpCharCode::Ebcdik, DumpCharCode::Utf8};
    DumpLayout layout;
    layout.bytesPerLine = int(a.NumberOf("bytes-per-line", {16, 32}, 16));
    layout.pageBytes = int(a.NumberOf("page", {512, 1024}, 512));
    layout.code = codes[a.Word("chars", {"sjis", "utf16", "ebcdik", "utf8"}, 0)];
    const QString target = PrepareRun(context, a, QStringLiteral(".DMP"));
    if (target.isEmpty())
        return 1;
    // Set only after PrepareRun accepted the run; the EBCDIK column reads it and the other codes
    // ignore it.
    layout.ebcdikTable = EbcdikTable(DisplayCode::EbcdikBinary).data();
    context.state.BusyFlag = true;
    try {
        // The record count sets the progress interval; the file size is read again, after
        // PrepareRun confirmed the file holds bytes.
        const int64_t records =
            DumpRecordCount(QFileInfo(FromNativeSeparators(a.Positional(0))).size());
        WriteDumpFile(context.state, a.Positional(0), target, layout, DumpProgressInterval(records),
                      ToolProgressHook(context, a.Positional(0)));
    } catch (const RuntimeError& e) {
        // Dump errors go to ReportError; the other tools first offer the error to
        // ReportOutputProblem and fall back to a coded message.
        ReportError(context.state, e, 0);
        return 1;
    }
    return 0;
}

int Bin(ToolContext& context, const ToolArguments& a)
{
    const QString target = PrepareRun(context, a, QStringLiteral(".B"));
    if (target.isEmpty())
        return 1;
    context.state.BusyFlag = true;
    try {
        WriteBinaryDisplayFile(context.state, a.Positional(0), target,
                               ToolProgressHook(context, a.Positional(0)));
    } catch (const RuntimeError& e) {
        if (!ReportOutputProblem(context.state, e, target))
            context.state.prompter.Message(EncodeErrorMessage(e.Number()), MsgIcon::Warning);
        return 1;
    }
    return 0;
}

int Ext(ToolContext& context, const ToolArguments& a)
{
    // The stored line length, passed through ValidExtendedLineLength, is the default when --width
    // is absent.
    const int width =
        int(a.NumberOf("width", {100, 110, 120, 130, 140},
                       ValidExtendedLineLength(context.state.settings.DumpExtendedLineLength)));
    const QString target = PrepareRun(context, a, QStringLiteral(".K"));
    if (target.isEmpty())
        return 1;
    context.state.BusyFlag = true;
    try {
        WriteExtendedFile(context.state, a.Positional(0), target, width, 32,
                          ToolProgressHook(context, a.Positional(0)));
    } catch (const RuntimeError& e) {
        if (!ReportOutputProblem(context.state, e, target))
            context.state.prompter.Message(EncodeErrorMessage(e.Number()), MsgIcon::Warning);
        return 1;
    }
    return 0;
}

int Restore(ToolContext& context, const ToolArguments& a)
{
    // Restore takes .XXX as the extension of its default output name.
    const QString target = PrepareRun(context, a, QStringLiteral(".XXX"));
    if (target.isEmpty())
        return 1;
    context.state.BusyFlag = true;
    try {
        // --extended selects the extended display format for reading FILE.
        RestoreFromFile(context.state, a.Positional(0), target, a.IsSet("extended"),
                        ToolProgressHook(context, a.Positional(0)));
    } catch (const RuntimeError& e) {
        if (!ReportOutputProblem(context.state, e, target))
            context.state.prompter.Message(RestoreErrorMessage(e.Number()), MsgIcon::Warning,
                                           MsgButtons::Ok, kRestoreDialogTitle);
        return 1;
    }
    return 0;
}

}  // namespace

// Each tool is registered with its name, description, syntax and handler, all with false as the
// last argument.
void RegisterBinaryToolCommands(ToolRegistry& registry)
{
    registry.Add(
        "dump",
        "writes the dump file (default 16 bytes per line, 512-byte pages, Shift_JIS characters)",
        kDumpSyntax, Dump, false);
    registry.Add("bin", "writes the binary display file", kBinSyntax, Bin, false);
    registry.Add("ext",
                 "writes the extended binary display file (default width: the stored setting, 100 "
                 "when unset)",
                 kExtSyntax, Ext, false);
    registry.Add(
        "restore",
        "restores the bytes from a binary display file, or from an extended one with --extended",
        kRestoreSyntax, Restore, false);
}

}  // namespace kolbran
