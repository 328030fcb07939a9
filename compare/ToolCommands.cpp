/*
 * Runs the file compare as the command-line tool "compare". It checks the OLD and NEW paths and
 * the width and context numbers, opens OUT when one is named, and calls CompareFiles with hooks
 * that drive the progress meter and hand the listing to a ListingSink. With OUT, the listing
 * arrives as Shift_JIS bytes and goes straight to the file, which replaces OUT only when committed
 * after a complete run that found differences. Without OUT, the text is gathered and printed with
 * LF line ends. Refusals and failures return 1; every other run returns 0.
 */
#include "compare/Compare.h"
#include "core/AppState.h"
#include "core/CodePage.h"
#include "core/FileFacade.h"
#include "core/Guards.h"
#include "core/Numbers.h"
#include "core/OutputFile.h"
#include "core/Prompter.h"
#include "core/ToolProgress.h"
#include "core/ToolRegistry.h"
#include "core/TextForm.h"
#include "core/ToolStop.h"

#include <cerrno>
#include <memory>

namespace kolbran {

namespace {

// The listing on its way out: Shift_JIS with CR LF into a file that takes OUT's place only
// when complete, or UTF-8 with LF on standard output.
class ListingSink {
public:
    // file_ may be null; only AppendSjis uses it, and Compare installs that hook only when OUT was
    // opened.
    explicit ListingSink(OutputFile* file) : file_(file) {}
    void Append(const QString& text)
    {
        // Text is held until 64 Ki characters have gathered, so standard output gets large pieces
        // rather than one print per listing line; the remainder goes out in the final Flush.
        pending_ += text;
        if (pending_.size() >= 64 * 1024)
            Flush();
    }
    void AppendSjis(QByteArrayView bytes)
    {
        // After the first short write ok_ stays false and every later piece is dropped; Flush then
        // returns false and Compare does not commit the file.
        if (ok_ && file_->write(bytes.data(), bytes.size()) != bytes.size())
            ok_ = false;
    }
    // false when the file could not be written.
    bool Flush()
    {
        // ok_ is returned even when nothing is pending, so the final call still reports a failed
        // file write.
        if (pending_.isEmpty())
            return ok_;
        // The listing is built with CR LF; standard output gets LF only.
        pending_.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        ToolPrint(pending_);
        pending_.clear();
        return ok_;
    }

private:
    OutputFile* file_;
    QString pending_;
    bool ok_ = true;
};

// Numbers outside their ranges are not refused here; ReadCompareNumbers clamps them as the window
// does.
const ToolSyntax kCompareSyntax{
    {{"OLD", "the old file"}, {"NEW", "the new file"}},
    ToolOptions{
        {{"width"},
         "N",
         "the listing's width, 42 to 120 (default 72; numbers outside are taken as the bound)"},
        {{"context"}, "N", "the lines shown around a change, 5 to 20 (default 5; likewise)"},
        {{"minimal"}, "", "pair the lines so that the fewest are listed as added or deleted"}} +
        OutputOptions()};

int Compare(ToolContext& context, const ToolArguments& a)
{
    const QStringList files = a.Positionals();
    const QString output = a.Value("o");
    // The numbers are taken as the window's boxes take them (clamped), but must be numbers.
    const QString width = a.Value("width", QString::number(kCompareWidthDefault));
    const QString contextLines = a.Value("context", QString::number(kCompareContextDefault));
    // ReadCompareNumbers takes the width first; valid is false when either text is not a number,
    // and context is named only when width is numeric, e.g. --width 80 --context x names context.
    const CompareNumbers numbers = ReadCompareNumbers(width, contextLines);
    if (!numbers.valid)
        a.InvalidValue(IsNumeric(width) ? "context" : "width", QStringLiteral("a number"));

    AppState& state = context.state;
    for (const QString& f : files) {
        // A special file first goes to CheckFileExists so it can be reported as such; if that lets
        // it pass, CompareSourceExists still refuses it with the missing-file message.
        if (GetFileAttributes(f).special && CheckFileExists(state, f))  // a FIFO or a device
            return 1;
        if (!CompareSourceExists(f)) {
            state.prompter.Message(CompareMissingText(f), MsgIcon::Warning);
            return 1;
        }
    }
    std::unique_ptr<OutputFile> out;
    if (!output.isEmpty()) {
        if (RefuseSameAsSource(state, files[0], output) ||
            RefuseSameAsSource(state, files[1], output))
            return 1;
        if (CheckSaveTarget(state, output) != SaveTarget::Allowed)
            return 1;
        out = std::make_unique<OutputFile>(FromNativeSeparators(output));
        // errno is cleared so that ReportWriteFailure sees only what this open set.
        errno = 0;
        if (!out->open(QIODevice::WriteOnly)) {
            ReportWriteFailure(state, *out, output, Err::PathFileAccess);
            return 1;
        }
    }

    ListingSink sink(out.get());
    CompareOptions options;
    options.width = numbers.width;
    options.context = numbers.context;
    options.tabWidth = state.settings.TabWidth;
    options.diagnostics = IsDebugFlag(state.settings, 1) != 0;
    options.minimal = a.IsSet("minimal");
    options.detect = DetectsTextForm(state.settings);
    CompareHooks hooks;
    // The progress line in lines: those read (of both files, no total yet), then the old
    // lines paired, then the new lines listed.
    ToolProgress* meter = context.progress;
    int shownPhase = -1;
    qint64 readBefore = 0, readLast = 0;
    // Without a meter ToolGoing() alone decides whether to go on; with one, every step returns
    // true.
    hooks.step = [&](ComparePhase phase, qint64 done, qint64 total) {
        if (!meter)
            return ToolGoing();
        if (int(phase) != shownPhase) {
            shownPhase = int(phase);
            // The reading phase has no total yet, so the meter starts without one; matching and
            // listing begin with their totals.
            meter->Begin(phase == ComparePhase::Reading ? 0 : total, ToolProgress::Unit::Lines);
        }
        if (phase == ComparePhase::Reading) {
            // done counts lines within one file, so a drop marks the new file's first step and the
            // old file's last count is carried over: old file last at 9,000, new file at 3,000
            // shows 12,000.
            if (done < readLast)  // the new file's lines start
                readBefore += readLast;
            readLast = done;
            done += readBefore;
        }
        meter->Step(done, total);
        return true;
    };
    // With OUT only appendSjis is set, so the core converts to Shift_JIS itself and no text
    // reaches pending_ or standard output.
    if (out)
        hooks.appendSjis = [&sink](QByteArrayView bytes) { sink.AppendSjis(bytes); };
    else
        hooks.append = [&sink](const QString& text) { sink.Append(text); };
    hooks.diagnostic = [&state](const QString& text) { state.prompter.Message(text); };
    const CompareResult result = CompareFiles(files[0], files[1], options, hooks);

    // On failure nothing is flushed or committed, so an existing OUT stays as it was; a failure
    // while reading also shows how far each file's line count got.
    if (result.failure) {
        ReportError(state, result.failure->error, 1);
        if (result.failure->phase == ComparePhase::Reading)
            state.prompter.Message(QStringLiteral("RecNum1=") + StrNumber(qint64(result.oldCount)) +
                                   state.settings.LineBreak + QStringLiteral("RecNum2=") +
                                   StrNumber(qint64(result.newCount)));
        return 1;
    }
    const bool written = sink.Flush();
    // The limit warning is shown whether or not the compared lines differ; it takes the place of
    // the same-file message.
    if (result.cut)
        state.prompter.Message(CompareLimitText(), MsgIcon::Warning, MsgButtons::Ok, kCompareLimitTitle);
    if (result.Same()) {
        // Nothing to list: OUT is left as it was.
        if (!result.cut)
            state.prompter.Message(kCompareSameText, MsgIcon::Information);
        return 0;
    }
    // A differing listing is committed only when every write succeeded; a failed write or commit
    // is reported as a full disk, with errno cleared first so it reflects only the commit.
    errno = 0;
    if (out && (!written || !out->commit())) {
        ReportWriteFailure(state, *out, output, Err::DiskFull);
        return 1;
    }
    return 0;
}

}  // namespace

void RegisterCompareToolCommands(ToolRegistry& registry)
{
    registry.Add("compare",
                 "lists the lines deleted, added and changed from OLD to NEW, as the file compare "
                 "window does "
                 "(width 42 to 120, default 72; context 5 to 20, default 5)",
                 kCompareSyntax, Compare, false);
}

}  // namespace kolbran
