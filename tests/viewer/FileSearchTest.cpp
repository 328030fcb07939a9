// The one-pass search of a file's bytes against opening the file and building the result
// list: the same lines, texts, heading and messages, or no answer at all.
#include "common/ScriptedPrompter.h"
#include "core/AppState.h"
#include "core/CodePage.h"
#include "core/TextForm.h"
#include "viewer/FileSearch.h"
#include "viewer/LineLoader.h"
#include "viewer/Search.h"
#include "viewer/ViewerHost.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kolbran;
using kolbran::test::ScriptedPrompter;

namespace {

// Compared field by field through the defaulted ==; messages are the texts the prompter recorded.
struct Outcome {
    std::vector<LineNumber> lines;
    QStringList texts;
    QString heading;
    QStringList messages;
    bool operator==(const Outcome&) const = default;
};

// Google Test prints an Outcome through this on failure, showing counts and the heading instead of
// every line.
void PrintTo(const Outcome& o, std::ostream* os)
{
    *os << o.lines.size() << " lines, heading " << o.heading.toStdString() << ", messages "
        << o.messages.join(u'|').toStdString();
}

class FileSearchTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    bool literal = false;  // detection of the text form off

    bool lineLimit = false;  // the index's 1,000,000-line limit ("行数の制限なし" off)

    // Always the same name, truncated, so each case replaces the file of the previous one.
    QString Write(const QByteArray& bytes)
    {
        const QString path = dir.filePath(QStringLiteral("doc.txt"));
        QFile f(path);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(bytes);
        return path;
    }

    // The viewer's way: the whole index, then the list.
    Outcome Viewer(const QString& path, const QString& needle, int mode)
    {
        // A fresh prompter and state on every call, so messages from one search never mix with
        // another's.
        ScriptedPrompter prompter;
        AppState state(prompter);
        state.SettingsFolder = dir.path();
        // The fixture flags are negated here: literal true turns detection off, and lineLimit true
        // turns the no-limit setting off.
        SetDetectsTextForm(state.settings, !literal);
        SetNoLineLimit(state.settings, !lineLimit);
        ViewerHost host;
        // The whole index is built first, and BuildResultList then lists the hits from it.
        PrOpen(state, host, path);
        state.SearchString = needle;
        state.SearchCompareMode = mode;
        SearchView view;
        const SearchResults r = BuildResultList(state, view);
        return {r.lines, r.texts, r.heading, prompter.Messages()};
    }

    std::optional<Outcome> OnePass(const QString& path, const QString& needle, int mode,
                                   int64_t viewBytes = 0)
    {
        ScriptedPrompter prompter;
        AppState state(prompter);
        state.SettingsFolder = dir.path();
        SetDetectsTextForm(state.settings, !literal);
        SetNoLineLimit(state.settings, !lineLimit);
        // Runs the one-pass search twice, plainly and with form and found-bytes outputs. Both runs
        // must agree on whether an answer is given, and when there is none, nothing may have been
        // shown.
        const std::optional<SearchResults> r =
            FindInFileBytes(state, path, needle, mode, viewBytes);
        // A UTF-8 file's found lines kept as bytes: the same lines, each its text's bytes.
        ScriptedPrompter bytesPrompter;
        AppState bytesState(bytesPrompter);
        bytesState.SettingsFolder = dir.path();
        SetDetectsTextForm(bytesState.settings, !literal);
        SetNoLineLimit(bytesState.settings, !lineLimit);
        TextForm form;
        FoundLineBytes found;
        const std::optional<SearchResults> b =
            FindInFileBytes(bytesState, path, needle, mode, viewBytes, &form, &found);
        EXPECT_EQ(b.has_value(), r.has_value());
        if (!r) {
            EXPECT_TRUE(prompter.prompts.isEmpty());
            return std::nullopt;
        }
        // For UTF-8 the bytes run leaves texts empty and stores all found lines back to back in
        // found.bytes, with found.ends holding each line's end offset.
        if (b && form.IsUtf8()) {
            EXPECT_EQ(b->lines, r->lines);
            EXPECT_EQ(b->heading, r->heading);
            EXPECT_EQ(b->full, r->full);
            EXPECT_TRUE(b->texts.isEmpty());
            QStringList texts;
            for (size_t i = 0; i < found.ends.size(); ++i) {
                // With ends {3, 8}, the slices are [0,3) and [3,8); decoding each must give the
                // plain run's texts.
                const qsizetype from = i == 0 ? 0 : found.ends[i - 1];
                texts.append(DecodeText(
                    form, QByteArrayView(found.bytes.constData() + from, found.ends[i] - from)));
            }
            EXPECT_EQ(texts, r->texts);
        }
        // Messages come from the plain run only.
        return Outcome{r->lines, r->texts, r->heading, prompter.Messages()};
    }
};

TEST_F(FileSearchTest, AgreesWithTheViewerOrGivesNoAnswer)
{
    // A 5,000-byte line is far past what the pass answers.
    const QByteArray longLine = QByteArray(5000, 'x') + "abc\r\n";
    const QByteArray lineOf4094 = QByteArray(4094, 'y');
    struct Case {
        const char* name;
        QByteArray bytes;
        const char16_t* needle;
        int mode;
        bool answered;
    };
    const Case cases[] = {
        {"no candidate at all", "one\r\ntwo\r\n", u"qzx", 0, true},
        {"hits, case ignored", "abc\r\nx\r\nxABCx\r\nlast abc", u"abc", 1, true},
        {"hits, exact case", "abc\r\nx\r\nxABCx\r\nlast abc", u"ABC", 0, true},
        {"Shift_JIS text", ToSjis(QStringLiteral(u"日本語\r\n検索する\r\n表示")), u"検索", 1, true},
        {"a trail byte that looks like the text", "\x83" "abc\r\nabc\r\n", u"abc", 0, true},
        {"lone CR and LF are data", "a\rb\nabc\r\nc\r", u"abc", 0, true},
        {"the last line before a final lone CR", "x\r\nabc\r", u"abc", 0, true},
        {"a final lone CR alone", "abc\r\n\r", u"\r", 0, true},
        {"empty file", "", u"abc", 0, true},
        {"text that spans two lines", "ab\r\nc\r\n", u"b\r\nc", 0, true},
        {"the LF of a line end", "ab\r\ncd\ne\r\nf", u"\n", 0, true},
        {"a line end", "ab\r\ncd\ne\r\nf\r", u"\r\n", 0, true},
        {"a line of 4,094 bytes and its CR LF", lineOf4094 + "\r\nabc\r\n", u"abc", 0, true},
        {"a line of 4,095 bytes", lineOf4094 + "y\r\nabc\r\n", u"abc", 0, false},
        {"hit after a long line", longLine + "abc\r\n", u"abc", 0, false},
        {"a long line and no candidate", "x\r\n" + longLine + QByteArray("y\r\n").repeated(40),
         u"qzx", 0, false},
        {"last line over a chunk", "abc\r\n" + QByteArray(4096, 'z'), u"abc", 0, false},
        {"UTF-16", QByteArray("\xFF\xFE" "a\0b\0c\0\r\0\n\0", 12), u"abc", 0, false},
        {"empty search text", "abc\r\n", u"", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = Write(c.bytes);
        const QString needle = QString::fromUtf16(c.needle);
        const std::optional<Outcome> fast = OnePass(path, needle, c.mode);
        EXPECT_EQ(fast.has_value(), c.answered);
        if (fast) {
            // When the pass answers, lines, texts, heading and messages must all equal the
            // viewer's.
            EXPECT_EQ(*fast, Viewer(path, needle, c.mode));
        }
    }
}

// Text forms other than Shift_JIS with CR LF: UTF-8 and Shift_JIS with LF or CR line ends
// are answered as the viewer lists them; the forms the pass does not read are not answered,
// and detection off reads every file as Shift_JIS with CR LF, as it always did.
TEST_F(FileSearchTest, OtherTextFormsAgreeWithTheViewer)
{
    const QByteArray utf8 = QStringLiteral(u"日本語\n検索する\nＡＢＣ abc\n表示").toUtf8();
    QByteArray utf8Cr = utf8;
    utf8Cr.replace('\n', '\r');
    const QByteArray sjisLf = ToSjis(QStringLiteral(u"日本語\n検索する\nabc\n"));
    const QByteArray line4095 = QByteArray(4095, 'y') + "\n";
    struct Case {
        const char* name;
        QByteArray bytes;
        const char16_t* needle;
        int mode;
        bool literal;
        bool answered;
    };
    const Case cases[] = {
        {"UTF-8 LF, Japanese", utf8, u"検索", 1, false, true},
        {"UTF-8 LF, case ignored", utf8, u"ABC", 1, false, true},
        {"UTF-8 LF, found nowhere", utf8, u"qzx", 0, false, true},
        {"UTF-8 LF, the line end", utf8, u"\n", 0, false, true},
        {"UTF-8 CR", utf8Cr, u"検索", 1, false, true},
        {"UTF-8 CR LF", QStringLiteral(u"日本\r\n検索\r\nx\r").toUtf8(), u"検索", 0, false, true},
        {"UTF-8 with its mark", "\xEF\xBB\xBF" + utf8, u"日本", 0, false, true},
        {"UTF-8 mark only", "\xEF\xBB\xBF", u"x", 0, false, true},
        // Past the sample: an overlong form, an encoded surrogate and a cut sequence.
        {"UTF-8, bytes of no character after the sample",
         utf8 + "\n" + QByteArray("a\n").repeated(40000) +
             "\xC0\xAF\xE6\xA4\x9C\xE7\xB4\xA2\xED\xA0\x80\n\xE6\xA4\x9C\xE7\xB4\xA2\xE3\x81\n",
         u"検索", 0, false, true},
        {"Shift_JIS LF", sjisLf, u"検索", 1, false, true},
        {"LF, empty lines", "\n\nabc\n\n", u"abc", 0, false, true},
        {"LF, a line of 4,095 bytes and its LF", line4095 + "abc\n", u"abc", 0, false, true},
        {"LF, a line of 4,096 bytes", QByteArray(4096, 'y') + "\nabc\n", u"abc", 0, false, false},
        {"LF, last line of 4,095 bytes", "abc\n" + QByteArray(4095, 'z'), u"abc", 0, false, true},
        {"LF, last line over a chunk", "abc\n" + QByteArray(4096, 'z'), u"abc", 0, false, false},
        {"EUC-JP", "\xC6\xFC\xCB\xDC\xB8\xEC\n\xA4\xA2\xA4\xA4\n", u"日本", 0, false, false},
        {"literal mode, LF is data", utf8, u"検索", 0, true, true},
        {"literal mode, LF lines cut by chunks", line4095 + line4095, u"y", 0, true, false},
        {"literal mode, UTF-16", QByteArray::fromHex("fffe61000a00"), u"a", 0, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before OnePass and Viewer, which both read it.
        literal = c.literal;
        const QString path = Write(c.bytes);
        const QString needle = QString::fromUtf16(c.needle);
        const std::optional<Outcome> fast = OnePass(path, needle, c.mode);
        EXPECT_EQ(fast.has_value(), c.answered);
        if (fast) {
            EXPECT_EQ(*fast, Viewer(path, needle, c.mode));
        }
    }
}

TEST_F(FileSearchTest, LinesAcrossTheEdgesOfTheMappedViews)
{
    // Lines of every length up to a chunk, the text anywhere in them, in views of a few
    // kilobytes so that lines, line ends and hits fall on every kind of edge: Shift_JIS with
    // CR LF, UTF-8 with LF, Shift_JIS with CR.
    struct Form {
        const char* name;
        QByteArray lineEnd;
        bool utf8;
    };
    for (const Form& form : {Form{"CR LF", "\r\n", false}, Form{"UTF-8 LF", "\n", true},
                             Form{"Shift_JIS CR", "\r", false}}) {
        SCOPED_TRACE(form.name);
        // The same seed for every form, so the three files share one layout of line lengths and
        // inserted words.
        QRandomGenerator random(21);
        QByteArray bytes;
        const QString word = QStringLiteral(u"表Needle");
        while (bytes.size() < 200'000) {
            // About one line in eight is up to 4,000 bytes long; the rest are under 60.
            QByteArray line(int(random.bounded(random.bounded(8) == 0 ? 4000 : 60)), 'a');
            for (char& b : line)
                b = char('a' + random.bounded(3));
            // About one line in forty gets the word at a random place, encoded in the form under
            // test.
            if (random.bounded(40) == 0)
                line.insert(int(random.bounded(line.size() + 1)),
                            form.utf8 ? word.toUtf8() : ToSjis(word));
            bytes += line + form.lineEnd;
        }
        // The final "tail needle" has no line end. In mode 0 "needle" matches only there, since
        // elsewhere the word is spelled "Needle".
        const QString path = Write(bytes + "tail needle");
        // 5,000 is not a power of two, so view edges drift through lines. The value 0 is passed as
        // well, as the default argument does.
        for (const int64_t view : {int64_t(4096), int64_t(5000), int64_t(65536), int64_t(0)})
            for (const int mode : {0, 1}) {
                SCOPED_TRACE(view);
                const std::optional<Outcome> fast =
                    OnePass(path, QStringLiteral(u"表Needle"), mode, view);
                ASSERT_TRUE(fast.has_value());
                EXPECT_EQ(*fast, Viewer(path, QStringLiteral(u"表Needle"), mode));
                EXPECT_EQ(OnePass(path, QStringLiteral("needle"), mode, view),
                          Viewer(path, QStringLiteral("needle"), mode));
                EXPECT_EQ(OnePass(path, QStringLiteral("qzx"), mode, view),
                          Viewer(path, QStringLiteral("qzx"), mode));
            }
    }
}

TEST_F(FileSearchTest, LongLinesAndHitsAfterManyLinesWithoutOne)
{
    // Kilobytes of short lines first, so that the scan goes by whole stretches of lines when
    // it reaches the line that matters; shifted byte by byte across the stretches' edges.
    const QByteArray quiet = QByteArray("0123456789\r\n").repeated(700);
    struct Case {
        const char* name;
        QByteArray tail;
        bool answered;
    };
    const QByteArray quietLf = QByteArray("0123456789\n").repeated(700);
    const Case lfCases[] = {
        {"LF: a line of 4,095 bytes", QByteArray(4095, 'y') + "\n" + quietLf, true},
        {"LF: a line of 4,096 bytes", QByteArray(4096, 'y') + "\n" + quietLf, false},
        {"LF: a line of 6,000 bytes", QByteArray(6000, 'y') + "\n" + quietLf, false},
        {"LF: a hit", "xabc\n" + quietLf, true},
        {"LF: a hit at the end", quietLf + "zzabc", true},
    };
    for (const Case& c : lfCases)
        for (int shift = 0; shift < 1100; shift += 61) {
            SCOPED_TRACE(testing::Message() << c.name << ", shift " << shift);
            // The file is the quiet lines, then a filler line of shift bytes, then the case's
            // tail.
            const QString path = Write(quietLf + QByteArray(shift, 'p') + "\n" + c.tail);
            const std::optional<Outcome> fast = OnePass(path, QStringLiteral("abc"), 0);
            ASSERT_EQ(fast.has_value(), c.answered);
            if (fast) {
                EXPECT_EQ(*fast, Viewer(path, QStringLiteral("abc"), 0));
            }
        }
    const Case cases[] = {
        {"a line of 4,094 bytes", QByteArray(4094, 'y') + "\r\n" + quiet, true},
        {"a line of 4,095 bytes", QByteArray(4095, 'y') + "\r\n" + quiet, false},
        {"a line of 5,000 bytes", QByteArray(5000, 'y') + "\r\n" + quiet, false},
        {"a line of 6,000 bytes", QByteArray(6000, 'y') + "\r\n" + quiet, false},
        {"a hit", "xabc\r\n" + quiet, true},
        {"a hit cut by a line end", "xab\r\nc\r\n" + quiet + "ab", true},
        {"a hit at the end", quiet + "zzabc", true},
    };
    for (const Case& c : cases)
        for (int shift = 0; shift < 1100; shift += 61) {
            SCOPED_TRACE(testing::Message() << c.name << ", shift " << shift);
            // Same layout with CR LF, whose long-line edge is one byte lower than LF's.
            const QString path = Write(quiet + QByteArray(shift, 'p') + "\r\n" + c.tail);
            const std::optional<Outcome> fast = OnePass(path, QStringLiteral("abc"), 0);
            ASSERT_EQ(fast.has_value(), c.answered);
            if (fast) {
                EXPECT_EQ(*fast, Viewer(path, QStringLiteral("abc"), 0));
            }
        }
}

TEST_F(FileSearchTest, KeepsTheLimitsOfTheIndexAndTheList)
{
    // With the line limit, more than 1,000,000 lines: the warning, and the lines after it are
    // not searched; exactly 1,000,000: no warning. Without it every line is searched.
    // 70,000 hits: the list's limit.
    const QByteArray million = QByteArray("\r\n").repeated(999'999);
    const QByteArray millionLf = QByteArray("\n").repeated(999'999);
    struct Case {
        QByteArray bytes;
        int messages;         // with the limit
        int messagesNoLimit;  // without
    };
    const Case cases[] = {
        {million + "x\r\nx\r\n", 1, 0},
        {million + "x\r\n", 0, 0},
        {million + "x", 0, 0},
        {million + "x\r\n\r", 1, 0},
        {QByteArray("x\r\n").repeated(70'000), 1, 1},
        {millionLf + "x\nx\n", 1, 0},
        {millionLf + "x\n", 0, 0},
        {millionLf + "x", 0, 0},
        {QByteArray("x\n").repeated(70'000), 1, 1},
    };
    for (const bool limit : {true, false}) {
        lineLimit = limit;
        for (const Case& c : cases) {
            SCOPED_TRACE(limit);
            const QString path = Write(c.bytes);
            const std::optional<Outcome> fast = OnePass(path, QStringLiteral("x"), 0);
            ASSERT_TRUE(fast.has_value());
            EXPECT_EQ(fast->messages.size(), limit ? c.messages : c.messagesNoLimit);
            // The messages must also match the viewer's, so both warn in the same cases.
            EXPECT_EQ(*fast, Viewer(path, QStringLiteral("x"), 0));
        }
    }
}

}  // namespace
