// The search engines, the placing of a found line and the menu searches.
#include "common/SearchFixture.h"
#include "core/CodePage.h"
#include "core/LongRun.h"
#include "core/TextForm.h"
#include "viewer/SearchScanner.h"

#include <QRandomGenerator>

#include <functional>

#include <gtest/gtest.h>

using namespace kolbran;
using kolbran::test::SearchFixture;

namespace {

// Shorthand for ToSjis so the case lines stay short.
QByteArray Sjis(const QString& text)
{
    return ToSjis(text);
}

}  // namespace

TEST(SearchMatcherTest, ComparesAsTheLineTextDoes)
{
    // position is the one-based character position of the hit in the line, or 0 for none. "Hello"
    // starts at index 4 of "abc Hello", so 5. Mode 1 folds letter case and mode 0 compares
    // exactly.
    struct Case {
        const char* what;
        QString line;     // the line's text, written in Shift_JIS
        QString needle;
        int mode;
        int position;     // expected SearchHit
    };
    // The line end counts as text: "d\r\n" starts at index 2 of "end\r\n", which is position 3.
    // Each half-width katakana is one character, so "ﾀｶ" is at position 2.
    const Case cases[] = {
        {"text mode ignores letter case", QStringLiteral("abc Hello\r\n"), QStringLiteral("hELLo"), 1, 5},
        {"binary mode is exact", QStringLiteral("abc Hello\r\n"), QStringLiteral("hello"), 0, 0},
        {"binary mode finds the exact text", QStringLiteral("abc Hello\r\n"), QStringLiteral("Hello"), 0, 5},
        {"full-width letters fold too", QStringLiteral(u"ＡＢＣ\r\n"), QStringLiteral(u"ａｂｃ"), 1, 1},
        {"Japanese text", QStringLiteral(u"今日は晴れです\r\n"), QStringLiteral(u"晴れ"), 0, 4},
        {"a trail byte is no letter", QStringLiteral(u"アイウ\r\n"), QStringLiteral("A"), 1, 0},
        {"a trail byte is no backslash", QStringLiteral(u"ソ表\r\n"), QStringLiteral("\\"), 0, 0},
        {"the line end is part of the line", QStringLiteral("end\r\n"), QStringLiteral("d\r\n"), 0, 3},
        {"a character the code page lacks", QStringLiteral("cafe\r\n"), QStringLiteral(u"é"), 1, 0},
        {"half-width katakana", QStringLiteral(u"ｶﾀｶﾅ\r\n"), QStringLiteral(u"ﾀｶ"), 0, 2},
        // The forms input methods type find the bytes Shift_JIS has for them (81 60 …).
        {"a typed wave dash", QStringLiteral(u"波～線\r\n"), QStringLiteral(u"〜線"), 0, 2},
        {"typed − ‖ ¢ £ ¬", QStringLiteral(u"a－∥￠￡￢\r\n"), QStringLiteral(u"−‖¢£¬"), 1, 2},
        {"the full-width forms still", QStringLiteral(u"a－∥\r\n"), QStringLiteral(u"－∥"), 0, 2},
    };
    for (const Case& c : cases) {
        SearchFixture f;
        ASSERT_TRUE(f.Open(Sjis(c.line)));
        f.state.SearchString = c.needle;
        f.state.SearchCompareMode = c.mode;
        f.state.doc.TopLine = 1;
        EXPECT_EQ(SearchForward(f.state), c.position) << c.what;
        EXPECT_EQ(f.state.SearchHit, c.position) << c.what;
    }
}

TEST(SearchMatcherTest, FindsCharactersWithTwoEncodings)
{
    // EE F9 is the second encoding of the sign that 81 CA also encodes.
    SearchFixture f;
    ASSERT_TRUE(f.Open(QByteArray("x\xEE\xF9y\r\n")));
    // The two-byte character after "x" counts as one character, so the sign is at position 2
    // whichever form is searched.
    f.state.SearchString = QString(QChar(0xFFE2));
    f.state.SearchCompareMode = 0;
    EXPECT_EQ(SearchForward(f.state), 2);
    f.state.SearchString = QString(QChar(0x00AC));  // ¬ as typed
    // TopLine goes back to 1 so the second search starts where the first did.
    f.state.doc.TopLine = 1;
    EXPECT_EQ(SearchForward(f.state), 2);
}

TEST(SearchMatcherTest, SearchesUtf16Documents)
{
    SearchFixture f;
    ASSERT_TRUE(f.Open(QByteArray("\xFF\xFE", 2) + ToUtf16Le(QStringLiteral(u"一行目\r\nＨｅｌｌｏ 世界\r\n"))));
    ASSERT_EQ(f.state.doc.LineCount, 2);
    f.state.SearchString = QStringLiteral(u"ｈｅｌｌｏ");
    EXPECT_EQ(SearchForward(f.state), 1);
    EXPECT_EQ(f.state.doc.TopLine, 2);
    f.state.SearchCompareMode = 0;
    f.state.doc.TopLine = 1;
    EXPECT_EQ(SearchForward(f.state), 0);
}

TEST(SearchEngineTest, ForwardAndBackwardMoveTheCursor)
{
    SearchFixture f;
    ASSERT_TRUE(f.Open(SearchFixture::Lines(50, {10, 20, 20}, "word")));
    f.state.SearchString = QStringLiteral("WORD");

    f.state.doc.TopLine = 11;
    EXPECT_EQ(SearchForward(f.state), 9);  // "line 20 word"
    EXPECT_EQ(f.state.doc.TopLine, 20);
    EXPECT_EQ(f.state.doc.LineBuffer, QStringLiteral("line 20 word\r\n"));

    f.state.doc.TopLine = 21;
    EXPECT_EQ(SearchForward(f.state), 0);
    // A forward miss leaves TopLine one past the last line, 51 for 50 lines. A backward miss
    // leaves it at 0.
    EXPECT_EQ(f.state.doc.TopLine, 51);  // past the searched range

    f.state.doc.TopLine = 19;
    EXPECT_EQ(SearchBackward(f.state), 9);
    EXPECT_EQ(f.state.doc.TopLine, 10);

    f.state.doc.TopLine = 9;
    EXPECT_EQ(SearchBackward(f.state), 0);
    EXPECT_EQ(f.state.doc.TopLine, 0);

    f.state.SearchString.clear();
    // An empty search text returns -1 in both directions.
    EXPECT_EQ(SearchForward(f.state), -1);
    EXPECT_EQ(SearchBackward(f.state), -1);
}

TEST(SearchEngineTest, BackwardSearchInAShortDocumentLooksAtEveryLine)
{
    // Fewer lines than a screen: an upward search from line 5 still finds line 2.
    SearchFixture f;
    ASSERT_TRUE(f.Open(SearchFixture::Lines(8, {2}, "word")));
    f.state.SearchString = QStringLiteral("word");
    f.state.doc.TopLine = 5;
    EXPECT_GT(SearchBackward(f.state), 0);
    EXPECT_EQ(f.state.doc.TopLine, 2);
}

TEST(SearchEngineTest, SearchesAcrossManyBlocks)
{
    // About 1.3 MB: the hits lie in different read blocks, both directions.
    QByteArray bytes;
    const QByteArray filler(120, 'x');
    for (int n = 1; n <= 10000; ++n)
        bytes += (n == 2345 || n == 9876 ? QByteArray("needle ") : QByteArray()) + filler + "\r\n";
    SearchFixture f;
    ASSERT_TRUE(f.Open(bytes));
    f.state.SearchString = QStringLiteral("NEEDLE");
    f.state.doc.TopLine = 1;
    EXPECT_EQ(SearchForward(f.state), 1);
    EXPECT_EQ(f.state.doc.TopLine, 2345);
    // Starting one past the first hit skips it. The backward search from 9875 then runs back to
    // 2345.
    f.state.doc.TopLine = 2346;
    EXPECT_EQ(SearchForward(f.state), 1);
    EXPECT_EQ(f.state.doc.TopLine, 9876);
    f.state.doc.TopLine = 9875;
    EXPECT_EQ(SearchBackward(f.state), 1);
    EXPECT_EQ(f.state.doc.TopLine, 2345);
}

TEST(PlaceFoundLineTest, ShowsTheFoundLineAtTheResultRow)
{
    // row is SearchResultRow, found is the hit's line, and top is the expected TopLine.
    struct Case {
        const char* what;
        int lines;
        int row;
        int found;
        int64_t top;
    };
    const Case cases[] = {
        {"row 5, hit in line 3", 100, 5, 3, 1},
        {"row 5, hit in line 50", 100, 5, 50, 46},
        {"row 1, last line", 100, 1, 100, 69},
        {"row 1, last line of a long document", 40000, 1, 40000, 39969},
        {"row out of range counts as 1", 100, 25, 50, 50},
        {"document shorter than a screen", 10, 3, 9, 1},
    };
    for (const Case& c : cases) {
        SearchFixture f;
        ASSERT_TRUE(f.Open(SearchFixture::Lines(c.lines, {}, "")));
        f.state.settings.SearchResultRow = int16_t(c.row);
        PlaceFoundLine(f.state, f.view, c.found);
        EXPECT_EQ(f.state.doc.TopLine, c.top) << c.what;
    }
}

TEST(MenuSearchTest, EmptySearchTextDoesNothing)
{
    SearchFixture f;
    ASSERT_TRUE(f.Open(SearchFixture::Lines(100, {50}, "word")));
    f.view.ScrollTo(10);
    // With no search text, neither menu search moves the view, redraws or prompts.
    MenuSearchDown(f.state, f.view);
    MenuSearchUp(f.state, f.view);
    EXPECT_EQ(f.state.doc.TopLine, 10);
    EXPECT_EQ(f.view.redraws, 0);
    EXPECT_TRUE(f.prompter.prompts.isEmpty());
}

TEST(MenuSearchTest, DownSelectsALaterHitOnTheScreenWithoutScrolling)
{
    SearchFixture f;
    ASSERT_TRUE(f.Open(SearchFixture::Lines(100, {3, 7, 60}, "word")));
    f.state.SearchString = QStringLiteral("word");
    MenuSearchDown(f.state, f.view);
    EXPECT_EQ(f.view.selStart, f.view.text.indexOf(QStringLiteral("line 3 word")) + 7);
    EXPECT_EQ(f.view.selLength, 4);
    MenuSearchDown(f.state, f.view);
    EXPECT_EQ(f.view.selStart, f.view.text.indexOf(QStringLiteral("line 7 word")) + 7);
    EXPECT_EQ(f.view.redraws, 0);
    EXPECT_EQ(f.state.doc.TopLine, 1);

    // No further hit on the screen: the search goes on below it.
    MenuSearchDown(f.state, f.view);
    EXPECT_EQ(f.state.doc.TopLine, 60);
    EXPECT_EQ(f.view.redraws, 1);
    EXPECT_EQ(f.view.text.mid(f.view.selStart, 4), QStringLiteral("word"));
    EXPECT_EQ(f.view.selStart, 8);
    EXPECT_TRUE(f.prompter.prompts.isEmpty());
}

TEST(MenuSearchTest, DownStartsBelowTheScreenAndReportsNothingFound)
{
    // Line 20 is on the screen but before the selection; the search below the screen
    // finds nothing and everything stays as it was.
    SearchFixture f;
    ASSERT_TRUE(f.Open(SearchFixture::Lines(100, {20}, "word")));
    f.state.SearchString = QStringLiteral("word");
    f.view.Select(f.view.text.indexOf(QStringLiteral("line 25")), 2);
    MenuSearchDown(f.state, f.view);
    EXPECT_EQ(f.state.doc.TopLine, 1);
    EXPECT_EQ(f.view.redraws, 0);
    EXPECT_EQ(f.prompter.Messages(), QStringList{QStringLiteral(u"「word」は見つかりませんでした。")});
    // The menu's not-found message carries the information icon.
    EXPECT_EQ(f.prompter.prompts[0].icon, MsgIcon::Information);
    EXPECT_EQ(f.view.focused, 1);
}

TEST(MenuSearchTest, DownOnTheLastLineOfALongDocumentShowsTheLastPage)
{
    SearchFixture f;
    ASSERT_TRUE(f.Open(SearchFixture::Lines(40000, {40000}, "word")));
    f.state.SearchString = QStringLiteral("word");
    MenuSearchDown(f.state, f.view);
    EXPECT_EQ(f.state.doc.TopLine, 39969);
    EXPECT_EQ(f.view.scrollValue, 32767);
    EXPECT_TRUE(f.view.text.endsWith(QStringLiteral("line 40000 word\r\n")));
    EXPECT_EQ(f.view.text.mid(f.view.selStart, 4), QStringLiteral("word"));
}

TEST(MenuSearchTest, UpOnLineOneDoesNothingAndSaysNothing)
{
    SearchFixture f;
    ASSERT_TRUE(f.Open(SearchFixture::Lines(100, {}, "")));
    f.state.SearchString = QStringLiteral("absent");
    MenuSearchUp(f.state, f.view);
    EXPECT_TRUE(f.prompter.prompts.isEmpty());
    EXPECT_EQ(f.state.doc.TopLine, 1);
}

TEST(MenuSearchTest, UpSelectsTheOccurrenceInTheFoundLine)
{
    // Row 5 shows lines 8.. with hits in lines 10 and 12: the one of line 12 is selected.
    SearchFixture f;
    ASSERT_TRUE(f.Open(SearchFixture::Lines(100, {10, 12}, "word")));
    f.state.settings.SearchResultRow = 5;
    f.state.SearchString = QStringLiteral("word");
    f.view.ScrollTo(30);
    MenuSearchUp(f.state, f.view);
    EXPECT_EQ(f.state.doc.TopLine, 8);
    EXPECT_EQ(f.view.selStart, f.view.text.indexOf(QStringLiteral("line 12 word")) + 8);

    // Nothing above: the message, and the view stays.
    f.view.ScrollTo(5);
    f.state.SearchString = QStringLiteral("absent");
    // The miss leaves TopLine at 5 and gives the not-found message.
    MenuSearchUp(f.state, f.view);
    EXPECT_EQ(f.state.doc.TopLine, 5);
    EXPECT_EQ(f.prompter.Messages(), QStringList{QStringLiteral(u"「absent」は見つかりませんでした。")});
}

TEST(MenuSearchTest, UpSelectsInTheFoundLineOfAJapaneseDocument)
{
    // Double-byte lines before the found line: the byte distance becomes characters.
    QByteArray bytes;
    for (int n = 1; n <= 40; ++n)
        bytes += Sjis(n == 6 || n == 8 ? QStringLiteral(u"日本語の行 検索語\r\n") : QStringLiteral(u"日本語の行\r\n"));
    SearchFixture f;
    ASSERT_TRUE(f.Open(bytes));
    f.state.settings.LinesPerScreen = 22;
    f.state.settings.SearchResultRow = 4;
    f.state.SearchString = QStringLiteral(u"検索語");
    f.view.ScrollTo(15);
    MenuSearchUp(f.state, f.view);
    EXPECT_EQ(f.state.doc.TopLine, 5);
    EXPECT_EQ(f.view.selStart, 7 + 11 + 7 + 6);  // lines 5..7 come before it
}

TEST(DialogSearchTest, SearchesRelativeToTheCaretLine)
{
    SearchFixture f;
    ASSERT_TRUE(f.Open(SearchFixture::Lines(100, {5, 9, 40}, "word")));
    f.state.SearchString = QStringLiteral("word");
    f.view.caretLine = 5;
    EXPECT_EQ(DialogSearchDown(f.state, f.view), 8);
    EXPECT_EQ(f.state.doc.TopLine, 9);
    EXPECT_EQ(f.view.caretLine, 9);
    EXPECT_EQ(f.view.text.mid(f.view.selStart, 12), QStringLiteral("word\r\nline 1"));

    f.view.caretLine = 40;
    EXPECT_EQ(DialogSearchUp(f.state, f.view), 8);
    EXPECT_EQ(f.state.doc.TopLine, 9);

    f.view.caretLine = 1;
    EXPECT_EQ(DialogSearchUp(f.state, f.view), std::nullopt);

    f.view.caretLine = 41;
    EXPECT_EQ(DialogSearchDown(f.state, f.view), 0);
    EXPECT_EQ(f.state.doc.TopLine, 9);
    EXPECT_EQ(f.prompter.Messages().last(), QStringLiteral(u"「word」見つかりませんでした。"));
    EXPECT_EQ(f.prompter.prompts.last().icon, MsgIcon::None);
}

TEST(SearchMatcherTest, FindsTheBytesAtEveryOffset)
{
    // Every start offset and length around the 16-byte steps of the scan.
    const QString needles[] = {QStringLiteral("q"), QStringLiteral("Needle"), QStringLiteral(u"検索語")};
    for (const QString& needle : needles)
        for (int mode : {0, 1}) {
            const SearchMatcher matcher(needle, mode, false);
            const QByteArray encoded = ToSjis(needle);
            // Lengths start at the needle's own byte size and grow to 40, and the needle is placed
            // at each offset that fits.
            for (int length = int(encoded.size()); length <= 40; ++length)
                for (int at = 0; at + encoded.size() <= length; ++at) {
                    QByteArray bytes(length, 'x');
                    // The filler is all "x", which none of the needles holds, so the quick check
                    // must say no before the needle is written in.
                    EXPECT_FALSE(matcher.MayContain(bytes.constData(), bytes.size()));
                    bytes.replace(at, encoded.size(), encoded);
                    // FindCandidate from offset 0 must return the byte offset where the needle was
                    // put.
                    EXPECT_EQ(matcher.FindCandidate(bytes.constData(), bytes.size(), 0), at)
                        << needle.toStdString() << " " << length << " " << at;
                }
        }
}

// Where the bytes of a UTF-8 line decide (exact case), they hold the byte pattern exactly
// when the line's text holds the needle: random lines of characters, line ends and bytes of
// no character, and needles cut from such lines.
TEST(SearchMatcherTest, Utf8BytesDecideAsTheTextDoes)
{
    const QByteArray pieces[] = {"a",
                                 "N",
                                 "e",
                                 "\n",
                                 "\r",
                                 "\xE6\xA4\x9C",
                                 "\xE7\xB4\xA2",
                                 "\xF0\x9F\x98\x80",
                                 "\xEF\xBF\xBD",
                                 "\xE6",
                                 "\xA4",
                                 "\x9C",
                                 "\xC0\xAF",
                                 "\xED\xA0\x80",
                                 "\xFF"};
    TextForm form;
    form.encoding = TextEncoding::Utf8;
    // A fixed seed makes every run draw the same lines.
    QRandomGenerator random(31);
    int decided = 0, held = 0;
    for (int round = 0; round < 20000; ++round) {
        QByteArray line;
        const int count = int(random.bounded(1, 24));
        for (int i = 0; i < count; ++i)
            line += pieces[random.bounded(int(std::size(pieces)))];
        const qsizetype from = random.bounded(line.size());
        // The needle is 1 to 7 bytes cut from the line and then decoded, so it may start or end
        // inside a character. An empty decode is skipped.
        const QString needle = DecodeText(form, line.mid(from, random.bounded(1, 8)));
        if (needle.isEmpty())
            continue;
        const SearchMatcher matcher(needle, 0, TextEncoding::Utf8);
        // Only needles whose bytes decide the match are checked and counted.
        if (!matcher.BytesDecide())
            continue;
        ++decided;
        // other puts one more piece before the line, so the line's first bytes meet a different
        // preceding byte.
        const QByteArray other = pieces[random.bounded(int(std::size(pieces)))] + line;
        for (const QByteArray& bytes : {line, other}) {
            const bool holds = DecodeText(form, bytes).contains(needle);
            held += holds;
            // MayContain must agree with contains() on the decoded text, in both directions.
            ASSERT_EQ(matcher.MayContain(bytes.constData(), bytes.size()), holds)
                << bytes.toHex(' ').toStdString() << " / " << needle.toStdString();
        }
    }
    // The counts ensure that many needles were checked and that many lines held them.
    EXPECT_GT(decided, 1000);
    EXPECT_GT(held, 1000);
}

TEST(MenuSearchTest, UpSelectsInTheFoundLineOfAUtf16Document)
{
    QString text;
    for (int n = 1; n <= 60; ++n)
        text += n == 20 || n == 22 ? QStringLiteral(u"行 検索語\r\n") : QStringLiteral(u"行\r\n");
    SearchFixture f;
    ASSERT_TRUE(f.Open(QByteArray("\xFF\xFE", 2) + ToUtf16Le(text)));
    f.state.settings.SearchResultRow = 4;
    f.state.SearchString = QStringLiteral(u"検索語");
    f.view.ScrollTo(28);
    MenuSearchUp(f.state, f.view);
    EXPECT_EQ(f.state.doc.TopLine, 19);
    EXPECT_EQ(f.view.selStart, 3 + 7 + 3 + 2);  // lines 19, 20 and 21 come before it
}

namespace {

// 20,000 lines of about 120 bytes (some ten read blocks), "needle" on the lines given.
QByteArray ManyBlocks(const std::function<bool(int)>& hit)
{
    QByteArray bytes;
    const QByteArray filler(120, 'x');
    for (int n = 1; n <= 20000; ++n)
        bytes += (hit(n) ? QByteArray("needle ") : QByteArray()) + filler + "\r\n";
    return bytes;
}

}  // namespace

// A search over many blocks tells how far it got; panel 1 gets its text back afterwards.
// Without a run going (kolbran-tool), nothing cancels it.
TEST(SearchProgressTest, SharesGrowAndTheStatusComesBack)
{
    SearchFixture f;
    ASSERT_TRUE(f.Open(ManyBlocks([](int n) { return n == 19999; })));
    f.state.SearchString = QStringLiteral("needle");
    f.view.status = QStringLiteral("UTF-8");
    f.state.BusyFlag = false;  // cleared, but no run goes on: nothing to cancel
    MenuSearchDown(f.state, f.view);
    EXPECT_EQ(f.state.doc.TopLine, 20000 - 32 + 1);  // the last screen shows line 19,999
    ASSERT_GE(f.view.progress.size(), 5);
    // Each reported share lies in 0..99 and grows strictly from one report to the next.
    for (qsizetype i = 0; i < f.view.progress.size(); ++i) {
        EXPECT_GE(f.view.progress[i], 0);
        EXPECT_LE(f.view.progress[i], 99);
        if (i > 0) {
            EXPECT_GT(f.view.progress[i], f.view.progress[i - 1]);
        }
    }
    EXPECT_GE(f.view.progress.back(), 90);
    // Panel 1's text, set to "UTF-8" before the search, is back afterwards.
    EXPECT_EQ(f.view.status, QStringLiteral("UTF-8"));

    // The list counts its share from line 1, across its many searches.
    f.view.progress.clear();
    const SearchResults r = BuildResultList(f.state, f.view);
    EXPECT_EQ(r.lines, std::vector<LineNumber>{19999});
    EXPECT_FALSE(r.cancelled);
    EXPECT_GE(f.view.progress.back(), 90);
}

// A cancel (BusyFlag cleared while the search's run goes on) stops every search at its next
// step: the view stays where it was and nothing is said; the list keeps the lines found so
// far and its heading says it was stopped.
TEST(SearchProgressTest, CancelStopsTheSearches)
{
    SearchFixture f;
    // Every tenth line holds the needle: 2,000 hits in all if nothing stops the list.
    ASSERT_TRUE(f.Open(ManyBlocks([](int n) { return n % 10 == 0; })));
    f.state.doc.TopLine = 1;
    f.view.status = QStringLiteral("UTF-8");
    // The LongRun keeps a run going, so a cleared BusyFlag now counts as a cancel.
    LongRun run(f.state);
    // The first progress report clears BusyFlag, which stops the search at its next step.
    f.view.onProgress = [&](int) { f.state.BusyFlag = false; };

    // A text found nowhere: not found would be said, a cancel says nothing.
    f.state.SearchString = QStringLiteral("absent");
    for (int i = 0; i < 2; ++i) {
        // BusyFlag and TopLine are set back before each search, because the previous search
        // cleared the flag.
        f.state.BusyFlag = true;
        f.view.progress.clear();
        f.state.doc.TopLine = 1;
        if (i == 0)
            MenuSearchDown(f.state, f.view);
        else
            EXPECT_EQ(DialogSearchDown(f.state, f.view), std::nullopt);
        EXPECT_FALSE(f.view.progress.isEmpty());
        EXPECT_EQ(f.state.doc.TopLine, 1);
        EXPECT_EQ(f.view.status, QStringLiteral("UTF-8"));
    }
    EXPECT_TRUE(f.prompter.Messages().isEmpty());

    f.state.SearchString = QStringLiteral("needle");
    f.state.BusyFlag = true;
    const SearchResults r = BuildResultList(f.state, f.view);
    EXPECT_TRUE(r.cancelled);
    EXPECT_FALSE(r.lines.empty());
    // Fewer than all 2,000 hits are kept, and those kept are the first ones in order: 10, 20, 30
    // and on.
    EXPECT_LT(r.lines.size(), size_t(2000));
    for (size_t i = 0; i < r.lines.size(); ++i)
        EXPECT_EQ(r.lines[i], LineNumber(10 * (i + 1)));
    // The heading is the usual one for the count kept, followed by the stopped suffix.
    EXPECT_EQ(r.heading, ResultHeading(QStringLiteral("needle"), qint64(r.lines.size())) +
                             QStringLiteral(u"（検索を中止しました）"));
}
