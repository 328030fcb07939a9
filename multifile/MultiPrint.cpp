/*
 * Prints a list of files, each as a paint job of its own. For each file, PrintFiles counts the
 * lines with CountFileLines, asks hooks.BeginJob for a job, builds the options with
 * MultiPrintOptions, then streams the lines through PrintFileLines into PrintText, committing or
 * discarding the job according to the result. An error in one file is reported and the run goes on
 * with the next file; a cancel ends the run. The rest builds the message texts shown around a run.
 */
#include "multifile/MultiPrint.h"

#include "core/AppState.h"
#include "core/Numbers.h"
#include "core/PaintJob.h"
#include "core/RuntimeError.h"
#include "core/TextForm.h"
#include "multifile/FileLines.h"

#include <QDir>
#include <QFileInfo>

namespace kolbran {

TextPrintOptions MultiPrintOptions(const PrintAttributes& attributes, bool header, const QString& path,
                                   const QDate& date, int tabWidth)
{
    TextPrintOptions o = TextPrintOptionsFor(attributes, path, date, tabWidth);
    o.PageNumbering = header;
    // The header is the path with native separators and the date in ISO form, such as "C:\a\b.txt
    // 2024-01-31".
    o.HeaderText = QDir::toNativeSeparators(path) + u' ' + date.toString(QStringLiteral("yyyy-MM-dd"));
    o.StartPage = 1;
    o.NewPageKey = false;
    o.OnePageOnly = false;
    // Four lines of one line spacing each: Int(height × 4 ÷ 4 spacings) lines fit the page.
    o.MeasureText = QStringLiteral("1\nA\nB\n");
    o.MeasureFactor = 4;
    o.ColumnGap = 57;
    o.MaxPiece = 600;
    return o;
}

QString PdfFilesText(const QStringList& paths, const QString& lineBreak)
{
    if (paths.isEmpty())
        return {};
    constexpr int kShown = 20;
    QString text = QStringLiteral(u"プリンタがないため、PDFファイルに出力しました。(") +
                   QString::number(paths.size()) + QStringLiteral(u"件)");
    // At most 20 paths are listed. With 23 paths the text lists the first 20 and ends with "ほか3件".
    for (qsizetype k = 0; k < std::min<qsizetype>(paths.size(), kShown); ++k)
        text += lineBreak + QDir::toNativeSeparators(paths[k]);
    if (paths.size() > kShown)
        text += lineBreak + QStringLiteral(u"ほか") + QString::number(paths.size() - kShown) +
                QStringLiteral(u"件");
    return text;
}

QString LongLinesCutText(const QString& name, int64_t cuts)
{
    return QStringLiteral(u"「") + name + QStringLiteral(u"」の 4 MiB を超える行は、4 MiB ごとに分けて別の行として印刷しました（") +
           QString::number(cuts) + QStringLiteral(u" か所）。");
}

QString MultiPrintErrorText(int number)
{
    return QStringLiteral(u"印刷途中でエラーが発生しました。(") + StrNumber(number) + u')';
}

int64_t CountFileLines(const QString& path, const std::function<bool()>& going, bool detect)
{
    FileLines lines(path, FileLines::Cut::Pieces, detect);
    QByteArrayView line;
    while (lines.Next(&line))
        if ((lines.LineNumber() & 0xFFF) == 0 && going && !going())
            return -1;
    // After the last Next, the line number is the number of lines read, which is the count.
    return lines.LineNumber();
}

TextPrintResult PrintFileLines(PaintJob& job, const TextPrintOptions& options, const QString& path,
                               int64_t lineCount, int displayCode, const MultiPrintStep& step, bool detect,
                               int64_t* cuts)
{
    FileLines lines(path, FileLines::Cut::Pieces, detect);
    bool shrunk = false;  // the file lost lines since they were counted
    if (cuts != nullptr)
        *cuts = 0;
    // The engine asks for lines 1, 2, 3… once each, so they come straight from the stream.
    const PrintLineSource source = [&](int64_t) -> QString {
        QByteArrayView line;
        if (!lines.Next(&line)) {
            // Fewer lines than counted: an empty line is returned and the progress callback below
            // then stops the engine.
            shrunk = true;
            return {};
        }
        // A piece with no line end that is not at the end of the file is part of a cut long line.
        // A line cut into three pieces counts two cuts.
        if (cuts != nullptr && lines.EndStart(line) == line.size() && lines.Position() < lines.Size())
            ++*cuts;
        // In the literal form FileLineText decodes the whole piece, line end included.
        if (lines.Form().IsLiteral())
            return FileLineText(line, lines.IsUtf16(), displayCode);
        // The engine takes CR LF as the line end (and prints no other): an LF or CR line's
        // end is given to it as CR LF.
        const qsizetype content = lines.EndStart(line);
        QString text = lines.Text(line.first(content), displayCode);
        if (content < line.size())
            text += QStringLiteral("\r\n");
        return text;
    };
    TextPrintResult r = PrintText(job, options, 1, lineCount, source, [&](int64_t n) {
        if (shrunk)
            return false;
        return !step || step(n, lineCount);
    });
    // Stopping because the file shrank is not reported as a user cancel.
    if (shrunk)
        r.Cancelled = false;
    return r;
}

MultiPrintSummary PrintFiles(AppState& state, const QStringList& paths, const PrintAttributes& attributes,
                             bool header, const QDate& date, int displayCode, const MultiPrintHooks& hooks)
{
    MultiPrintSummary summary;
    for (const QString& path : paths) {
        // Going is checked before each file, so a cancel between files prints no further file.
        if (hooks.Going && !hooks.Going()) {
            summary.Cancelled = true;
            break;
        }
        std::unique_ptr<PaintJob> job;
        try {
            // Counted first, so that an unreadable file opens no job and the progress has its scale.
            const bool detect = DetectsTextForm(state.settings);
            const int64_t count = CountFileLines(path, hooks.Going, detect);
            if (count < 0) {
                summary.Cancelled = true;
                break;
            }
            // The job is opened only after the count succeeded, so an unreadable file never opens
            // a device.
            job = hooks.BeginJob(path);
            if (!job) {
                ++summary.Skipped;
                continue;
            }
            if (hooks.FileStarted)
                hooks.FileStarted(path, count);
            const TextPrintOptions o =
                MultiPrintOptions(attributes, header, path, date, state.settings.TabWidth);
            int64_t cuts = 0;
            const TextPrintResult r = PrintFileLines(*job, o, path, count, displayCode, hooks.Step, detect, &cuts);
            // A cancel with nothing printed, or with hooks that drop partial jobs, discards the
            // job and ends the run.
            if (r.Cancelled && (r.PrintedRows == 0 || !hooks.EndCancelledJob)) {
                job->Discard();
                summary.Cancelled = true;
                break;
            }
            // A cancelled job ends after its last row: what was printed comes out.
            job->Commit();
            ++summary.Printed;
            // The cut note is given only after the job is committed.
            if (cuts > 0)
                state.prompter.Message(LongLinesCutText(QFileInfo(path).fileName(), cuts), MsgIcon::Information);
            // A cancel after some rows: the job was committed above so its rows come out, and the
            // run stops.
            if (r.Cancelled) {
                summary.Cancelled = true;
                break;
            }
        } catch (const RuntimeError& e) {
            // The job is discarded only if it was opened before the error; the failure is counted
            // and the loop continues.
            if (job)
                job->Discard();
            ++summary.Failed;
            state.prompter.Message(MultiPrintErrorText(e.Number()), MsgIcon::None, MsgButtons::Ok);
        }
    }
    return summary;
}

}  // namespace kolbran
