/*
 * Searches the document line by line for SearchString, forwards or backwards from TopLine, and
 * places and selects what it finds in the viewer. LineSearch moves TopLine itself and a hit leaves
 * it on the found line, so each command saves TopLine first and puts it back when nothing is found
 * or the search is cancelled. Lines are tested through a block reader, with a byte prefilter that
 * skips runs of lines, when the document's form allows it, and through ReadLine otherwise.
 * SearchEveryLine repeats forward searches over the whole document to feed either the limited
 * result table or an unlimited count.
 */
#include "viewer/Search.h"

#include "core/AppState.h"
#include "core/CodePage.h"
#include "core/EventLoop.h"
#include "core/Guards.h"
#include "core/LongRun.h"
#include "core/Numbers.h"
#include "core/OutputFile.h"
#include "viewer/LineLoader.h"
#include "viewer/ScreenText.h"
#include "viewer/Viewport.h"


#include <algorithm>
#include <cstdlib>

namespace kolbran {

namespace {

Qt::CaseSensitivity Sensitivity(const AppState& state)
{
    // Compare mode 0 matches case exactly; every other mode ignores case in the lookups within the
    // screen text.
    return state.SearchCompareMode == 0 ? Qt::CaseSensitive : Qt::CaseInsensitive;
}

int64_t PossibleTop(const AppState& state)
{
    return PossibleTopLines(state.doc.LineCount, state.settings.LinesPerScreen);
}

// The pointer shows the hourglass for the lifetime of this object.
class BusyPointer {
public:
    explicit BusyPointer(SearchView& view) : view_(view) { view_.SetBusyCursor(true); }
    ~BusyPointer() { view_.SetBusyCursor(false); }
    BusyPointer(const BusyPointer&) = delete;
    BusyPointer& operator=(const BusyPointer&) = delete;

private:
    SearchView& view_;
};

// One search of a menu or dialog command, with the pointer and the progress shown meanwhile;
// status panel 1 gets its text back when the progress was shown.
struct CommandSearch {
    int hit = 0;
    bool cancelled = false;
};
CommandSearch RunCommandSearch(AppState& state, SearchView& view, bool forwards);

}  // namespace

// The needle, the matcher and the form it was built for are fixed here; UseBlock compares
// matcherUtf16_ and matcherEncoding_ with the document, so a form changed since then makes the
// search read line by line.
LineSearch::LineSearch(AppState& state, SearchView* progress)
    : state_(state), needle_(state.SearchString),
      matcher_(needle_, state.SearchCompareMode, ReadingForm(state.doc).encoding), reader_(state),
      matcherUtf16_(state.doc.IsUtf16), matcherEncoding_(ReadingForm(state.doc).encoding),
      progress_(progress)
{
}

bool LineSearch::Going(LineNumber line, LineNumber first, LineNumber last)
{
    if (progress_) {
        const int64_t span = std::abs(int64_t(last) - int64_t(first)) + 1;
        const int64_t done = std::min<int64_t>(std::abs(int64_t(line) - int64_t(first)), span);
        const int percent = int(std::min<int64_t>(99, done * 100 / span));
        if (percent != shownPercent_) {
            shownPercent_ = percent;
            progress_->ShowSearchProgress(percent);
        }
    }
    // The run stops when RunGoing holds and BusyFlag has been cleared; cancelled_ lets the
    // commands stay silent then.
    if (RunGoing(state_) && !state_.BusyFlag) {
        cancelled_ = true;
        return false;
    }
    return true;
}

bool LineSearch::UseBlock(LineNumber n, bool forwards)
{
    if (state_.doc.IsUtf16 != matcherUtf16_ || ReadingForm(state_.doc).encoding != matcherEncoding_)
        return false;
    if (reader_.Holds(n))
        return true;
    try {
        return reader_.Load(n, forwards);
    } catch (const RuntimeError&) {
        reader_.Drop();
        return false;  // read line by line, which reports what fails
    }
}

int LineSearch::TestLine(LineNumber n, bool forwards)
{
    OpenDocument& doc = state_.doc;
    try {
        if (UseBlock(n, forwards)) {
            const char* bytes = reader_.LineBytes(n);
            const qsizetype size = reader_.LineSize(n);
            // MayContain looks at the raw bytes, so a line that cannot hold the needle is passed
            // over without being decoded.
            if (!matcher_.MayContain(bytes, size))
                return 0;
            QString text = reader_.LineText(n);
            const int position = matcher_.Find(text);
            // A hit leaves its text in LineBuffer and LineLength, as the ReadLine path below does.
            if (position > 0) {
                doc.LineBuffer = text;
                doc.LineLength = int32_t(text.size());
                foundText_ = std::move(text);
            }
            return position;
        }
        ReadLine(state_, n);
        const QStringView text = QStringView(doc.LineBuffer).left(doc.LineLength);
        const int position = matcher_.Find(text);
        if (position > 0)
            foundText_ = text.toString();
        return position;
    } catch (const RuntimeError& e) {
        // A line that cannot be read is passed over.
        if (IsDebugFlag(state_.settings, 1) == 1)
            ReportError(state_, e, 1);
        return 0;
    }
}

int LineSearch::Forward()
{
    OpenDocument& doc = state_.doc;
    // An empty needle gives -1, told apart from 0 for nothing found.
    if (needle_.isEmpty())
        return state_.SearchHit = -1;
    state_.SearchHit = 0;
    cancelled_ = false;
    if (doc.TopLine < 1)
        doc.TopLine = 1;
    const LineNumber from = progressFrom_ > 0 ? progressFrom_ : LineNumber(doc.TopLine);
    while (doc.TopLine <= doc.LineCount) {
        const LineNumber n = LineNumber(doc.TopLine);
        if (UseBlock(n, true)) {
            // Lines of the block that cannot hold the text are passed over together.
            const LineNumber candidate = reader_.NextCandidate(n, matcher_);
            // A candidate no later than n leaves line n to TestLine; a later one moves TopLine
            // there, and one past LineCount ends the search.
            if (candidate > n) {
                doc.TopLine = candidate;
                if (doc.TopLine > doc.LineCount)
                    break;
                if (!reader_.Holds(candidate)) {
                    YieldToEventLoop();
                    if (!Going(candidate, from, doc.LineCount))
                        return state_.SearchHit = 0;
                }
                continue;
            }
        }
        // A hit returns with TopLine on the found line; with no hit TopLine is left past
        // LineCount, or on the next line after a cancel, and the commands restore their saved
        // value.
        const int hit = TestLine(n, true);
        if (hit > 0)
            return state_.SearchHit = hit;
        doc.TopLine = int64_t(n) + 1;
        if (doc.TopLine > doc.LineCount)
            break;
        // Within a block nothing outside the search can run; yield between blocks.
        if (!reader_.Holds(n + 1)) {
            YieldToEventLoop();
            if (!Going(n + 1, from, doc.LineCount))
                return state_.SearchHit = 0;
        }
    }
    return state_.SearchHit = 0;
}

int LineSearch::Backward()
{
    OpenDocument& doc = state_.doc;
    if (needle_.isEmpty())
        return state_.SearchHit = -1;
    // The search starts at the last line at most (it must not skip lines above it).
    if (doc.TopLine > doc.LineCount)
        doc.TopLine = doc.LineCount;
    state_.SearchHit = 0;
    cancelled_ = false;
    const LineNumber from = LineNumber(doc.TopLine);
    while (doc.TopLine > 0) {
        const LineNumber n = LineNumber(doc.TopLine);
        const int hit = TestLine(n, false);
        if (hit > 0)
            return state_.SearchHit = hit;
        doc.TopLine = int64_t(n) - 1;
        if (!reader_.Holds(n - 1)) {
            YieldToEventLoop();
            if (n > 1 && !Going(n - 1, from, 1))
                return state_.SearchHit = 0;
        }
    }
    doc.TopLine = 0;
    return state_.SearchHit = 0;
}

int SearchForward(AppState& state)
{
    // No progress view: no percent is shown, but Going still checks for a cancel.
    LineSearch search(state);
    return search.Forward();
}

int SearchBackward(AppState& state)
{
    LineSearch search(state);
    return search.Backward();
}

namespace {

CommandSearch RunCommandSearch(AppState& state, SearchView& view, bool forwards)
{
    // Taken before the search so it can be put back if the progress overwrote it.
    const QString status = view.StatusText();
    BusyPointer busy(view);
    LineSearch search(state, &view);
    CommandSearch result;
    result.hit = forwards ? search.Forward() : search.Backward();
    result.cancelled = search.Cancelled();
    if (search.ShowedProgress())
        view.SetStatusText(status);
    return result;
}

}  // namespace

int ResultRow(const AppState& state)
{
    const int r = state.settings.SearchResultRow;
    // A setting outside 1..20 falls back to row 1.
    return r >= 1 && r <= 20 ? r : 1;
}

int64_t FoundLineTop(int64_t foundLine, int row, int64_t possibleTopLines)
{
    int64_t top = foundLine - row + 1;
    if (top > possibleTopLines)
        top = possibleTopLines;
    if (top < 1)
        top = 1;
    return top;
}

void PlaceFoundLine(AppState& state, SearchView& view, LineNumber foundLine)
{
    const int64_t p = PossibleTop(state);
    const int64_t top = FoundLineTop(foundLine, ResultRow(state), p);
    state.doc.TopLine = top;
    const int value = ScrollValueForFoundLine(top, p);
    // One scroll position spans many lines of a long file, and the position's own top line
    // may leave the found line off the screen: the top line is then set exactly and the
    // scroll bar follows it.
    const int64_t shown = TopLineFromScrollMove(value, p);
    if (foundLine < shown || foundLine >= shown + std::max(1, int(state.settings.LinesPerScreen))) {
        view.ShowTopLine();
        return;
    }
    view.SetScrollValue(value);
}

void SelectHitFrom(AppState& state, SearchView& view, int k)
{
    const QString& needle = state.SearchString;
    if (needle.isEmpty())
        return;
    const QString text = view.Text();
    // A negative start becomes 0; a start past the text's end selects nothing.
    if (k < 0)
        k = 0;
    if (k > text.size())
        return;
    const qsizetype p = text.indexOf(needle, k, Sensitivity(state));
    if (p >= 0)
        view.Select(int(p), int(needle.size()));
}

int CharactersBeforeLine(const AppState& state, const QString& screenText, LineNumber foundLine)
{
    // d is the byte distance in the document from the top line to the found line; the screen text
    // is measured to match it in the form's own terms.
    const FileOffset d = GetLineStart(state, foundLine) - GetLineStart(state, state.doc.TopLine);
    if (d <= 0)
        return 0;
    // Other forms: the rows of the screen above the found line.
    if (!state.doc.IsUtf16 && !state.doc.Form.IsLiteral()) {
        // Passes `rows` LFs and stops just after the last: the found line two rows below the top
        // in "ab\r\ncd\r\nef" gives 8.
        int64_t rows = foundLine - state.doc.TopLine;
        qsizetype i = 0;
        for (; i < screenText.size() && rows > 0; ++i)
            if (screenText[i] == u'\n')
                --rows;
        return int(i);
    }
    // UTF-16 documents: the distance is two bytes per character of the screen text.
    if (state.doc.IsUtf16)
        return int(std::min<FileOffset>(d / 2, screenText.size()));
    // Literal forms: the first d bytes of the screen text in Shift_JIS are converted back and
    // counted, so a two-byte character counts once.
    const QByteArray bytes = ToSjis(screenText);
    return int(FromSjis(QByteArrayView(bytes).first(std::min<qsizetype>(d, bytes.size()))).size());
}

void SelectFromStart(AppState& state, SearchView& view)
{
    SelectHitFrom(state, view, 0);
}

void SelectFromFoundLine(AppState& state, SearchView& view, LineNumber foundLine)
{
    SelectHitFrom(state, view, CharactersBeforeLine(state, view.Text(), foundLine));
}

QString NotFoundMessage(const QString& text)
{
    return QStringLiteral(u"「") + text + QStringLiteral(u"」は見つかりませんでした。");
}

void MenuSearchDown(AppState& state, SearchView& view)
{
    const QString needle = state.SearchString;
    if (needle.isEmpty())
        return;
    const QString text = view.Text();
    // Looks first in the screen text after the current selection, so a repeat finds the next hit
    // on the same screen without a document search.
    const qsizetype from = qsizetype(view.SelStart()) + view.SelLength();
    if (from <= text.size()) {
        const qsizetype p = text.indexOf(needle, from, Sensitivity(state));
        if (p >= 0) {
            view.Select(int(p), int(needle.size()));
            return;
        }
    }
    OpenDocument& doc = state.doc;
    const int64_t saved = doc.TopLine;
    // The document search starts on the first line below the screen.
    doc.TopLine = saved + state.settings.LinesPerScreen;
    const CommandSearch search = RunCommandSearch(state, view, true);
    const int hit = search.hit;
    if (hit <= 0) {
        // The search moved TopLine; with nothing found the screen stays where it was.
        doc.TopLine = saved;
        if (search.cancelled)
            return;  // a cancel says nothing
        view.FocusText();
        state.prompter.Message(NotFoundMessage(needle), MsgIcon::Information);
        return;
    }
    PlaceFoundLine(state, view, LineNumber(doc.TopLine));
    SelectFromStart(state, view);
}

void MenuSearchUp(AppState& state, SearchView& view)
{
    OpenDocument& doc = state.doc;
    const QString needle = state.SearchString;
    if (needle.isEmpty() || doc.TopLine == 1)
        return;
    const int64_t saved = doc.TopLine;
    // The backward search starts one line above the screen's top line.
    doc.TopLine = saved - 1;
    const CommandSearch search = RunCommandSearch(state, view, false);
    const int hit = search.hit;
    if (hit <= 0) {
        doc.TopLine = saved;
        if (search.cancelled)
            return;
        view.FocusText();
        state.prompter.Message(NotFoundMessage(needle), MsgIcon::Information);
        return;
    }
    const LineNumber found = LineNumber(doc.TopLine);
    PlaceFoundLine(state, view, found);
    // The selection is searched from the found line's place in the screen text, so a hit on a row
    // above it is not taken.
    SelectFromFoundLine(state, view, found);
}

std::optional<int> DialogSearchDown(AppState& state, SearchView& view)
{
    const QString needle = state.SearchString;
    if (needle.isEmpty())
        return std::nullopt;
    OpenDocument& doc = state.doc;
    const int64_t saved = doc.TopLine;
    // The dialog searches from the line after the caret's line, not from the screen.
    doc.TopLine = int64_t(view.CaretLine()) + 1;
    const CommandSearch search = RunCommandSearch(state, view, true);
    const int hit = search.hit;
    if (hit <= 0) {
        doc.TopLine = saved;
        if (search.cancelled)
            return std::nullopt;
        state.prompter.Message(QStringLiteral(u"「") + needle + QStringLiteral(u"」見つかりませんでした。"));
        // hit is 0 here, because an empty needle returned earlier; nullopt means that nothing was
        // done or that the search was cancelled.
        return hit;
    }
    const LineNumber found = LineNumber(doc.TopLine);
    PlaceFoundLine(state, view, found);
    view.SetCaretLine(LineNumber(doc.TopLine));
    SelectFromFoundLine(state, view, found);
    return hit;
}

std::optional<int> DialogSearchUp(AppState& state, SearchView& view)
{
    const QString needle = state.SearchString;
    if (needle.isEmpty() || view.CaretLine() == 1)
        return std::nullopt;
    OpenDocument& doc = state.doc;
    const int64_t saved = doc.TopLine;
    // Starts one line above the caret's line.
    doc.TopLine = int64_t(view.CaretLine()) - 1;
    const CommandSearch search = RunCommandSearch(state, view, false);
    const int hit = search.hit;
    if (hit <= 0) {
        doc.TopLine = saved;
        if (search.cancelled)
            return std::nullopt;
        state.prompter.Message(NotFoundMessage(needle));
        return hit;
    }
    const LineNumber found = LineNumber(doc.TopLine);
    PlaceFoundLine(state, view, found);
    SelectFromFoundLine(state, view, found);
    return hit;
}

QString ResultHeading(const QString& text, qint64 count)
{
    return QStringLiteral(u"「") + text + QStringLiteral(u"」の検索結果は ") + FormatCount(count) +
           QStringLiteral(u"行発見しました。");
}

QString ResultLimitMessage()
{
    // One less than kResultTableSize, the most entries BuildResultList keeps once the table
    // overflows.
    return StrNumber(kResultTableSize - 1) + QStringLiteral(u"行以上は扱えません。");
}

namespace {

// What one search over the whole document for the list came to.
struct ListSearchRun {
    QString heading;
    bool cancelled = false;
};

// Searches every line once for the list: status panel 1 shows "検索中です。" meanwhile,
// `take` receives each found line with its text and returns false when the list cannot
// take it (then `whenFull` runs with TopLine given back), TopLine is restored and
// SearchListOpen set. `count` tells the heading how many lines the list holds.
ListSearchRun SearchEveryLine(AppState& state, SearchView& view,
                              const std::function<bool(LineNumber, const QString&)>& take,
                              const std::function<void()>& whenFull,
                              const std::function<qint64()>& count)
{
    ListSearchRun run;
    OpenDocument& doc = state.doc;
    view.SetTextDropEnabled(false);
    const int64_t savedTop = doc.TopLine;
    view.SetBusyCursor(true);
    const QString savedStatus = view.StatusText();
    view.SetStatusText(QStringLiteral(u"検索中です。"));
    // Lets the status text and the pointer show before the search holds the thread.
    YieldToEventLoopNow();

    LineSearch search(state, &view);
    search.CountProgressFrom(1);
    try {
        LineNumber line = 1;
        while (line <= doc.LineCount) {
            doc.TopLine = line;
            // Forward starts at `line` and a hit leaves TopLine on the found line; 0 means no
            // further hit or a cancel, told apart by Cancelled().
            if (search.Forward() <= 0) {
                run.cancelled = search.Cancelled();
                break;
            }
            const LineNumber found = LineNumber(doc.TopLine);
            if (!take(found, search.FoundText())) {
                doc.TopLine = savedTop;
                whenFull();
                break;
            }
            // Forward yields only between blocks, so with many hits in one block the run yields
            // here, at found lines whose number is a multiple of 100.
            if (found % 100 == 0) {
                YieldToEventLoop();
                if (!search.Going(found, 1, LineNumber(doc.LineCount))) {
                    run.cancelled = true;
                    break;
                }
            }
            // The next search starts below the found line, so a line is listed once however often
            // the text occurs in it.
            line = found + 1;
        }
    } catch (const RuntimeError& e) {
        // A read failure ends the run with what was gathered; its error number is shown only when
        // debug flags are set.
        if (state.settings.DebugFlags != 0)
            state.prompter.Message(QStringLiteral("KenIchi Load ! (") + StrNumber(e.Number()) +
                                       QStringLiteral(" )"),
                                   MsgIcon::Warning);
    }
    state.settings.SearchListOpen = true;
    doc.TopLine = savedTop;
    view.SetBusyCursor(false);
    // count() is read after the run, so the heading counts what the list finally holds.
    run.heading = ResultHeading(search.Needle(), count());
    if (run.cancelled)
        run.heading += QStringLiteral(u"（検索を中止しました）");
    view.SetStatusText(savedStatus);
    return run;
}

}  // namespace

SearchResults BuildResultList(AppState& state, SearchView& view,
                              const std::function<void(LineNumber, const QString&)>& onEntry)
{
    SearchResults results;
    const auto take = [&](LineNumber found, const QString& text) {
        if (int(results.lines.size()) == kResultTableSize) {
            // The table is full: the last line it took is given up with it, so that the
            // list and its heading agree.
            results.lines.pop_back();
            results.texts.pop_back();
            results.full = true;
            return false;
        }
        results.lines.push_back(found);
        results.texts.push_back(text);
        // The entry that fills the table is shown once it is known to stay.
        if (int(results.lines.size()) < kResultTableSize && onEntry)
            onEntry(found, text);
        return true;
    };
    const auto full = [&] { state.prompter.Message(ResultLimitMessage(), MsgIcon::Information); };
    const ListSearchRun run =
        SearchEveryLine(state, view, take, full, [&] { return qint64(results.lines.size()); });
    // The table-filling entry held back is shown only if no later hit removed it: with table size
    // T, exactly T hits end with all T shown; a T + 1st hit leaves T - 1 and the limit message.
    if (!results.full && int(results.lines.size()) == kResultTableSize && onEntry)
        onEntry(results.lines.back(), results.texts.back());
    results.heading = run.heading;
    results.cancelled = run.cancelled;
    return results;
}

SearchResults ListEveryFoundLine(AppState& state, SearchView& view,
                                 const std::function<void(LineNumber, const QString&)>& onEntry)
{
    qint64 count = 0;
    // Never refuses a line, so whenFull never runs and the count has no limit.
    const auto take = [&](LineNumber found, const QString& text) {
        ++count;
        if (onEntry)
            onEntry(found, text);
        return true;
    };
    const ListSearchRun run = SearchEveryLine(
        state, view, take, [] {}, [&] { return count; });
    SearchResults results;
    results.heading = run.heading;
    results.cancelled = run.cancelled;
    return results;
}

QString JoinedEntries(const QStringList& texts)
{
    // Joined without separators: each text carries its own line end.
    return texts.join(QString());
}

bool SaveResultList(AppState& state, const QString& path, const QStringList& texts)
{
    if (CheckSaveTarget(state, path) != SaveTarget::Allowed)
        return false;
    // Written beside the target and put in place once complete.
    OutputFile file(path);
    // Unbuffered, so that a write failing on a full disk is seen before commit().
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        ThrowFileError(file, Err::PathFileAccess);
    // The whole list is converted at once, unlike the chunked save of ResultList.cpp.
    const QByteArray bytes = ToSjis(JoinedEntries(texts));
    if (file.write(bytes) != bytes.size())
        ThrowFileError(file, Err::DiskFull);
    if (!file.commit())
        ThrowFileError(file, Err::DiskFull);
    return true;
}

}  // namespace kolbran
