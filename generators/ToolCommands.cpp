/*
 * Registers three command-line tools: album, calendar and csv. Each pairs a syntax of positional
 * arguments and options with a run function that returns 0 on success and 1 on failure. The run
 * functions take their defaults from the stored viewer settings and build a request for the
 * generator code. They then either print the result with bare line feeds or, when the o option
 * names a file, check the target and write it. Errors thrown while checking or writing are
 * reported through ReportError and become status 1. After PrOpen leaves a file open, the csv tool
 * resets the document state on each way out.
 */
#include "generators/ToolCommands.h"

#include "core/AppState.h"
#include "core/CodePage.h"
#include "core/FileFacade.h"
#include "core/FileListing.h"
#include "core/Guards.h"
#include "core/JapaneseCodes.h"
#include "core/LostCharacters.h"
#include "core/Numbers.h"
#include "core/OutputFile.h"
#include "core/Prompter.h"
#include "core/Settings.h"
#include "core/TextForm.h"
#include "core/ToolRegistry.h"
#include "generators/Album.h"
#include "generators/Calendar.h"
#include "generators/CsvTable.h"
#include "viewer/LineLoader.h"
#include "viewer/ViewerHost.h"

#include <QDir>
#include <QFileInfo>

#include <optional>

namespace kolbran {

namespace {

// The type and pattern defaults fall back to the stored settings, as the album dialog does; the
// shared output options are appended with +.
const ToolSyntax kAlbumSyntax{
    {{"FOLDER", "the folder of the pictures"}},
    ToolOptions{
        {{"type"}, "0..4", "the page's type (default: the stored one)"},
        {{"rows"}, "N", "rows of the grid, corrected as the dialog corrects its box"},
        {{"columns"}, "N", "columns of the grid, likewise"},
        {{"pattern"}, "'*.jpg'|'*.gif'|'*.*'", "the files shown (default: the stored choice)"},
        {{"folder-name"}, {}, "add the folder's name"},
        {{"folder-text"}, "TEXT", "the folder text (default: the file URL of FOLDER)"}} +
        OutputOptions()};
const ToolSyntax kCalendarSyntax{
    {{"YEAR", "1 to 32767"}, {"MONTH", "1 to 12"}},
    {{{"width"}, "3|4", "the width of a day (default 4)"},
     {{"lines"}, "5|6", "lines per week (default 5)"},
     {{"era"}, {}, "add the era of the stored era table to the title"}}};
const ToolSyntax kCsvSyntax{
    {{"FILE", "the delimited text file"}},
    ToolOptions{{{"delimiter"}, "comma|semicolon|tab", "the delimiter (default comma)"},
                DisplayCodeOption()} +
        OutputOptions()};

// Turns every CRLF pair into a single LF before printing, e.g. "a\r\nb" becomes "a\nb"; a lone CR
// is left as it is.
QString WithLf(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text;
}

// The output guard of the window's save: true when `path` may be written.
bool MayWrite(AppState& state, const QString& path)
{
    // A RuntimeError thrown by the check is reported and counts as a refusal, so callers only test
    // the bool.
    try {
        return CheckSaveTarget(state, path) == SaveTarget::Allowed;
    } catch (const RuntimeError& e) {
        ReportError(state, e, 1);
        return false;
    }
}

int RunAlbum(ToolContext& context, const ToolArguments& a)
{
    AppState& state = context.state;
    const ViewerSettings& s = state.settings;
    QString folder = a.Positional(0);
    const QString output = a.Value("o");
    // A stored type outside 0..4 falls back to 0, so the default always lies in the range the
    // option accepts.
    const int type =
        int(a.Number("type", 0, 4, s.AlbumOption >= 0 && s.AlbumOption <= 4 ? s.AlbumOption : 0));
    // The same guard applies to the index into AlbumPatterns(); e.g. a stored 7 selects index 0.
    const int patternIndex = s.AlbumFileType >= 0 && s.AlbumFileType <= 2 ? s.AlbumFileType : 0;
    const QString pattern = AlbumPatterns()[a.Word("pattern", AlbumPatterns(), patternIndex)];
    // Rows and columns stay text here, because CorrectAlbumGrid parses and corrects them the way
    // the dialog's boxes are corrected, with the stored grid as the fallback.
    const QString rowsText = a.Value("rows", QString::number(s.AlbumGridA));
    const QString columnsText = a.Value("columns", QString::number(s.AlbumGridB));
    // The stored choice can turn the folder name on, but the flag cannot turn it off.
    const bool addFolderName = a.IsSet("folder-name") || s.AlbumAddFolderName != 0;
    // The optional tells an absent --folder-text from an empty one, so --folder-text '' gives an
    // empty text rather than the default.
    const std::optional<QString> folderText =
        a.IsSet("folder-text") ? std::optional<QString>(a.Value("folder-text")) : std::nullopt;
    // A relative FOLDER resolves against the current directory; anything that is not a directory
    // ends the run with PathNotFound before any listing.
    folder = QFileInfo(FromNativeSeparators(folder)).absoluteFilePath();
    if (!QFileInfo(folder).isDir()) {
        ReportError(state, Err::PathNotFound, 1);
        return 1;
    }
    const AlbumGrid grid = CorrectAlbumGrid(rowsText, columnsText, s.AlbumGridA, s.AlbumGridB);
    AlbumRequest request;
    request.type = type;
    request.rows = grid.rows;
    request.columns = grid.columns;
    request.addFolderName = addFolderName;
    // The default folder text is derived from the absolute folder in native separators, the same
    // way the dialog fills its folder box.
    request.folderText = folderText.value_or(FolderTran(ToNativeSeparators(folder)));
    request.folder = folder;
    // All five attribute flags are set, the same filter the dialog's file list uses.
    const AttributeFilter all{true, true, true, true, true};
    for (const FileEntry& e : ListFiles(folder, pattern, all))
        request.names << e.name;
    const QString page = BuildAlbumHtml(request);
    // An empty page is treated as no matching files: nothing is printed or written.
    if (page.isEmpty()) {
        state.prompter.Message(QStringLiteral(u"対象ファイルがありません。"), MsgIcon::Warning);
        return 1;
    }
    if (output.isEmpty()) {
        ToolPrint(WithLf(page));
        return 0;
    }
    // The target is checked only when -o is given; write failures are reported and give status 1.
    if (!MayWrite(state, output))
        return 1;
    try {
        WriteAlbumPage(output, page);
    } catch (const RuntimeError& e) {
        ReportError(state, e, 1);
        return 1;
    }
    return 0;
}

int RunCalendar(ToolContext& context, const ToolArguments& a)
{
    CalendarRequest request;
    const bool era = a.IsSet("era");
    request.year = int(a.PositionalNumber(0, 1, 32767));
    request.month = int(a.PositionalNumber(1, 1, 12));
    request.wide = a.NumberOf("width", {3, 4}, 4) == 4;
    request.sixLines = a.NumberOf("lines", {5, 6}, 5) == 6;
    if (era) {
        // Settings without eras hold the default ones, as after loading.
        const QList<EraEntry>& stored = context.state.settings.EraTable;
        request.era = EraText(stored.isEmpty() ? DefaultEraTable() : stored, request.year, request.month);
    }
    ToolPrint(WithLf(CalendarText(request)));
    return 0;
}

int RunCsv(ToolContext& context, const ToolArguments& a)
{
    AppState& state = context.state;
    const QString file = a.Positional(0);
    const QString output = a.Value("o");
    // Index 0, 1 or 2 selects comma, semicolon or tab and is passed to CsvDelimiter.
    const int delimiter = a.Word("delimiter", {"comma", "semicolon", "tab"}, 0);
    // Without --code a document keeps the code its form was found in.
    const bool codeGiven = a.IsSet("code");
    // The code is read here but applied only when --code was given.
    const int code = a.DisplayCode();

    ViewerHost host;
    // PrOpen loads FILE into state.doc through the host; if no file is open afterwards, the run
    // ends with 1 and has nothing to reset.
    PrOpen(state, host, file);
    if (!state.doc.HasFile())
        return 1;
    // An empty file is refused with a message, and the document is reset.
    if (state.doc.FileLength == 0) {
        state.prompter.Message(QStringLiteral(u"ファイルサイズが０のため処理できません。"), MsgIcon::Warning,
                               MsgButtons::Ok, QStringLiteral(u"CSV処理"));
        ResetDocumentState(state);
        return 1;
    }
    // A UTF-16 document keeps its code even when --code is given.
    if (codeGiven && !state.doc.IsUtf16)
        state.doc.DisplayCode = code;
    // The same-as-source test comes first, so such a target is refused before the save check runs;
    // either refusal resets the document.
    if (!output.isEmpty() &&
        (RefuseSameAsSource(state, file, output) || !MayWrite(state, output))) {
        ResetDocumentState(state);
        return 1;
    }

    CsvLayout layout(CsvDelimiter(delimiter), DetectsTextForm(state.settings));
    CsvRecordEnd recordEnd;
    const CsvLineSource source = DocumentLineSource(state, &recordEnd);
    // The tool never cancels: its step callback always says go on.
    const auto always = [](qint64) { return true; };
    const qint64 lines = state.doc.LineCount;
    // The measure pass runs over all lines into layout before the table pass builds rows from it.
    CsvMeasurePass(layout, lines, source, always, recordEnd);
    CsvTableProgress progress;
    int status = 0;
    qint64 lost = 0;  // characters Shift_JIS lacks, written as "?"
    try {
        if (output.isEmpty()) {
            // Each chunk of rows the pass produces is printed as it comes.
            CsvTablePass(layout, lines, source, always, [](const QString& rows) { ToolPrint(WithLf(rows)); },
                         progress, recordEnd);
        } else {
            OutputFile out(FromNativeSeparators(output));
            // The file is opened unbuffered; a short write of any chunk throws DeviceIo and stops
            // the pass.
            if (!out.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
                ThrowFileError(out, Err::PathFileAccess);
            CsvTablePass(layout, lines, source, always,
                         [&out, &lost, &layout](const QString& rows) {
                             // Each chunk is converted with CsvTableBytes, which adds to lost the
                             // characters that could not be written.
                             const QByteArray bytes = CsvTableBytes(rows, layout.DisplayColumns(), &lost);
                             if (out.write(bytes) != bytes.size())
                                 ThrowFileError(out, Err::DeviceIo);
                         },
                         progress, recordEnd);
            // A failed commit is a DeviceIo error; the lost-character warning is shown only after
            // a successful commit.
            if (!out.commit())
                ThrowFileError(out, Err::DeviceIo);
            if (lost > 0)
                state.prompter.Message(LostCharactersText(QFileInfo(output).fileName(), lost), MsgIcon::Warning);
        }
    } catch (const RuntimeError& e) {
        ReportError(state, e, 1);
        status = 1;
    } catch (const std::bad_alloc&) {
        // Running out of memory is reported with the line the table pass had reached.
        state.prompter.Message(CsvOutOfMemoryMessage(progress.line));
        status = 1;
    }
    // The document state is reset whatever the status.
    ResetDocumentState(state);
    return status;
}

}  // namespace

// Only album is added with true as the last argument.
void RegisterGeneratorsToolCommands(ToolRegistry& registry)
{
    registry.Add("album", "writes the HTML album page of the pictures in a folder", kAlbumSyntax,
                 RunAlbum, true);
    registry.Add("calendar", "prints the calendar of one month", kCalendarSyntax, RunCalendar,
                 false);
    registry.Add("csv", "writes the fixed-width table of a delimited text file", kCsvSyntax, RunCsv,
                 false);
}

}  // namespace kolbran
