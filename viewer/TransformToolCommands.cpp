// kolbran-tool subcommands of the whole-file transforms and the line-range dialog.
#include "core/AppState.h"
#include "core/FileFacade.h"
#include "core/Guards.h"
#include "core/JapaneseCodes.h"
#include "core/Numbers.h"
#include "core/Prompter.h"
#include "core/RuntimeError.h"
#include "core/ToolProgress.h"
#include "core/ToolRegistry.h"
#include "viewer/DeleteRules.h"
#include "viewer/LineLoader.h"
#include "viewer/LineRange.h"
#include "viewer/SpliceLines.h"
#include "viewer/Transforms.h"
#include "viewer/ViewerHost.h"

#include <QFile>
#include <QFileInfo>

#include <limits>
#include <optional>

namespace kolbran {

namespace {

const ToolArgument kFile{"FILE", "the file to rewrite (in place unless -o)"};
const ToolArgument kFrom{"FROM", "the first line"};
const ToolArgument kTo{"TO", "the last line (limited to the last line of the file)"};

const ToolSyntax kDeleteSyntax{
    {kFile}, ToolOptions{DeleteRuleOption(), DisplayCodeOption()} + OutputOptions()};
const ToolSyntax kTrimSyntax{{kFile}, ToolOptions{DisplayCodeOption()} + OutputOptions()};
const ToolSyntax kWrapSyntax{
    {kFile},
    ToolOptions{{{"width"},
                 "2..256",
                 "the longest piece in bytes (default: the stored wrap width, 80 when unset)"}} +
        OutputOptions()};
const ToolSyntax kPlainSyntax{{kFile}, OutputOptions()};
const ToolSyntax kSaveCodeSyntax{
    {kFile},
    ToolOptions{
        {{"code"},
         "1|2|3|9",
         "the code FILE is in: 1 EUC-JP, 2 ISO-2022-JP, 3 EBCDIK, 9 invalid bytes corrected "
         "(a UTF-8 file without it: written in Shift_JIS)"}} +
        OutputOptions(),
    "FILE [--code 1|2|3|9] [-o OUT] [--force]"};
const ToolSyntax kCopySyntax{{{"FILE", "the file to read"}, kFrom, kTo}, {DisplayCodeOption(), Hidden(ForceOption())}};
const ToolSyntax kLineDeleteSyntax{{kFile, kFrom, kTo}, OutputOptions()};

// The form of a regular file (the literal form when it cannot be read: the run then reports).
TextForm FormOfFile(const AppState& state, const QString& path)
{
    try {
        return ReadTextForm(path, DetectsTextForm(state.settings));
    } catch (const RuntimeError&) {
        return {};
    }
}

// The document as the main window holds it for a rewrite: named, open for reading,
// its form and UTF-16 flag known (`form`: the caller has read it already). false (with the
// message shown) when it cannot be used.
bool OpenForRewrite(AppState& state, const QString& file, const std::optional<TextForm>& form)
{
    if (CheckFileExists(state, file))
        return false;
    if (!QFileInfo(FromNativeSeparators(file)).isFile()) {
        state.prompter.Message(QStringLiteral(u"「") + file + QStringLiteral(u"」はファイルではありません。"), MsgIcon::Warning);
        return false;
    }
    state.doc.DocumentName = file;
    // One look at the head gives the form and the UTF-16 mark.
    state.doc.Form = form ? *form : FormOfFile(state, file);
    state.doc.IsUtf16 = state.doc.Form.IsUtf16();
    state.doc.File = OpenFile(file, QIODevice::ReadOnly, FileShare::Shared);
    state.doc.FileLength = state.doc.File->size();
    return true;
}

// -o OUT: refused when it is FILE; an existing OUT only with --force.
bool OutputAllowed(AppState& state, const QString& file, const QString& output)
{
    if (SamePath(file, output)) {
        state.prompter.Message(QStringLiteral(u"入力ファイルと同じ名前には出力できません。"), MsgIcon::Warning);
        return false;
    }
    return CheckSaveTarget(state, output) == SaveTarget::Allowed;
}

// The transform on FILE: in place (its guards and backup rule) or into OUT.
int RunOn(ToolContext& context, const QString& file, const QString& output,
          TransformOptions options, const std::optional<TextForm>& form = std::nullopt)
{
    AppState& state = context.state;
    if (!OpenForRewrite(state, file, form))
        return 1;
    options.utf16 = state.doc.IsUtf16;
    options.form = state.doc.Form;
    int64_t lost = 0;
    if (options.kind == TransformKind::SaveCode && options.form.IsUtf8())
        options.lostCharacters = &lost;
    const auto reportLost = [&] {
        if (lost > 0)
            state.prompter.Message(
                LostCharactersText(QFileInfo(FromNativeSeparators(file)).fileName(), lost),
                MsgIcon::Information);
    };
    if (output.isEmpty()) {
        if (RefuseProtected(state, true) != 0)
            return 1;
        if (options.kind == TransformKind::WordWrap && options.wrapWidth >= state.doc.FileLength)
            return 0;  // nothing longer than a piece: the file stays as it is
        bool unchanged = false;
        RewriteDocument(state, options, ToolProgressGoing(context, state.doc.FileLength), &unchanged);
        if (unchanged)
            ToolPrint(file +
                      QStringLiteral(": unchanged\n"));  // the file and its backup as they were
        reportLost();
        return 0;
    }
    state.doc.File.reset();
    if (!OutputAllowed(state, file, output))
        return 1;
    TransformFileTo(file, output, options,
                    ToolProgressGoing(context, QFileInfo(FromNativeSeparators(file)).size()));
    reportLost();
    return 0;
}

int RunDeleteLines(ToolContext& c, const ToolArguments& a)
{
    TransformOptions o;
    o.kind = TransformKind::DeleteLines;
    o.code = a.DisplayCode();
    o.rules = DeleteRuleArguments(a);
    if (o.rules.isEmpty() && c.state.settings.DeleteRuleCount > 0)
        o.rules = UsableRules(
            ReadDeleteRules(c.state.settings.SettingsPath, c.state.settings.DeleteRuleCount));
    if (o.rules.isEmpty()) {
        ToolPrintError(QStringLiteral(u"削除行が設定されていません。"));
        return 1;
    }
    return RunOn(c, a.Positional(0), a.Value("o"), o);
}

int RunSimple(ToolContext& c, const ToolArguments& a, TransformKind kind)
{
    TransformOptions o;
    o.kind = kind;
    if (kind == TransformKind::RightTrim || kind == TransformKind::SaveCode)
        o.code = a.DisplayCode();
    const int stored = c.state.settings.WrapWidth;
    o.wrapWidth = stored >= 2 && stored <= 256 ? stored : 80;
    if (kind == TransformKind::WordWrap)
        o.wrapWidth = int(a.Number("width", 2, 256, o.wrapWidth));
    // Without --code a UTF-8 file is written in Shift_JIS (its form, read here, is the one
    // the rewrite uses).
    if (kind == TransformKind::SaveCode && !a.IsSet(QStringLiteral("code"))) {
        std::optional<TextForm> form;
        try {
            form = ReadTextForm(a.Positional(0), DetectsTextForm(c.state.settings));
        } catch (const RuntimeError&) {
            // A file that cannot be read (missing, a folder, locked by another program) is
            // reported as the rewrite's own open reports it, not as a missing --code.
            if (!OpenForRewrite(c.state, a.Positional(0), TextForm{}))
                return 1;
            c.state.doc.File.reset();
        }
        if (form && form->IsUtf8())
            return RunOn(c, a.Positional(0), a.Value("o"), o, form);
    }
    if (kind == TransformKind::SaveCode && o.code == DisplayCode::Standard) {
        c.state.prompter.Message(QStringLiteral(u"標準値のままでは変換処理できません。"), MsgIcon::Warning,
                                 MsgButtons::Ok, QStringLiteral(u"変換処理"));
        return 1;
    }
    const bool byteLevel = kind == TransformKind::WordWrap || kind == TransformKind::ToCrLf ||
                           kind == TransformKind::ToLf || kind == TransformKind::RemoveLineEnds;
    if (byteLevel && FileIsUtf16(a.Positional(0))) {
        ToolPrintError(QStringLiteral(u"UTF-16 のファイルは変換できません。"));
        return 1;
    }
    return RunOn(c, a.Positional(0), a.Value("o"), o);
}

// FROM and TO: line numbers with FROM <= TO.
std::pair<LineNumber, LineNumber> LineArguments(const ToolArguments& a)
{
    constexpr LineNumber most = std::numeric_limits<LineNumber>::max();
    const auto from = LineNumber(a.PositionalNumber(1, 1, most));
    return {from, LineNumber(a.PositionalNumber(2, from, most))};
}

int RunLineCopy(ToolContext& c, const ToolArguments& a)
{
    const auto [from, to] = LineArguments(a);
    AppState& state = c.state;
    ViewerHost host;
    // Every line of the document, past the viewer's 1,000,000, as splice and replace reach.
    UseDiskIndexForNextOpen(state);
    PrOpen(state, host, a.Positional(0));
    if (!state.doc.HasFile())
        return 1;
    // Without --code a document keeps the code its form was found in.
    state.doc.DisplayCode = state.doc.IsUtf16 ? 0
                            : a.IsSet(QStringLiteral("code")) ? a.DisplayCode()
                                                              : state.doc.DisplayCode;
    const LineText collected = CollectLineText(state, from, to);
    QString text = collected.text;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (state.doc.Form.lineEnd == LineEnd::Cr && !state.doc.IsUtf16)
        text.replace(u'\r', u'\n');
    ToolPrint(text);
    ResetDocumentState(state);
    if (collected.stoppedAt != 0) {
        ToolPrintError(QStringLiteral(u"１度に処理できる限界を超えたため、\n") + StrNumber(qint64(collected.stoppedAt)) +
                       QStringLiteral(u"行目までしか処理できませんでした。"));
        return 1;
    }
    return 0;
}

int RunLineDelete(ToolContext& c, const ToolArguments& a)
{
    const auto [from, to] = LineArguments(a);
    const QString output = a.Value("o");
    AppState& state = c.state;
    ViewerHost host;
    UseDiskIndexForNextOpen(state);
    PrOpen(state, host, a.Positional(0));
    if (!state.doc.HasFile())
        return 1;
    SpliceIo io;
    if (output.isEmpty()) {
        if (RefuseProtected(state, true) != 0)
            return 1;
        LockDocument(state);
    } else {
        if (!OutputAllowed(state, a.Positional(0), output))
            return 1;
        io.output = output;
    }
    const bool unchanged = SpliceLines(state, from, std::min(to, state.doc.LineCount), std::nullopt, io);
    ResetDocumentState(state);
    if (unchanged)
        ToolPrint(a.Positional(0) + QStringLiteral(": unchanged\n"));  // the file and its backup as they were
    return 0;
}

ToolHandler Simple(TransformKind kind)
{
    return ReportingRuntimeErrors(
        [kind](ToolContext& c, const ToolArguments& a) { return RunSimple(c, a, kind); });
}

}  // namespace

void RegisterTransformToolCommands(ToolRegistry& registry)
{
    registry.Add("delete-lines",
                 "deletes the lines that start with a rule's key (stored rules unless --rule)",
                 kDeleteSyntax, ReportingRuntimeErrors(RunDeleteLines), false);
    registry.Add("right-trim", "removes the blanks at the end of every line", kTrimSyntax,
                 Simple(TransformKind::RightTrim), false);
    registry.Add("word-wrap",
                 "cuts lines into pieces of at most WIDTH bytes (default: the stored width)",
                 kWrapSyntax, Simple(TransformKind::WordWrap), false);
    registry.Add("to-crlf", "writes every LF as CR LF", kPlainSyntax, Simple(TransformKind::ToCrLf),
                 false);
    registry.Add("to-lf", "writes every CR LF as LF", kPlainSyntax, Simple(TransformKind::ToLf),
                 false);
    registry.Add("remove-line-ends", "removes every CR and LF", kPlainSyntax,
                 Simple(TransformKind::RemoveLineEnds), false);
    registry.Add("save-code", "writes FILE converted from display code N to Shift_JIS",
                 kSaveCodeSyntax, Simple(TransformKind::SaveCode), false);
    registry.Add("line-copy", "prints lines FROM..TO as the line copy puts them on the clipboard",
                 kCopySyntax, ReportingRuntimeErrors(RunLineCopy), false);
    registry.Add("line-delete", "deletes lines FROM..TO from FILE, as the line-range dialog does",
                 kLineDeleteSyntax, ReportingRuntimeErrors(RunLineDelete), false);
}

}  // namespace kolbran
