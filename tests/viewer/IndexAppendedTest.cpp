// Indexing what was appended to the open document: the index and line count equal those of a
// fresh scan of the file as it is, whatever the cut between two appends.
#include "viewer/LoaderFixture.h"

#include "core/LineIndex.h"
#include "core/TextForm.h"

#include <random>

using namespace kolbran;
using namespace kolbran::test;

namespace {

class IndexAppendedTest : public LoaderFixture {
protected:
    void Append(const QByteArray& bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Append));
        ASSERT_EQ(f.write(bytes), bytes.size());
        written += bytes;
    }

    // The line starts of a fresh scan of the file, with this test's settings.
    std::vector<FileOffset> Fresh()
    {
        ScriptedPrompter otherPrompter;
        AppState other(otherPrompter);
        other.SettingsFolder = dir.path();
        other.settings = state.settings;
        RecordingViewerHost otherHost;
        PrOpen(other, otherHost, path);
        std::vector<FileOffset> entries;
        for (int64_t n = 1; n <= other.doc.LineCount + 1; ++n)
            entries.push_back(GetLineStart(other, n));
        ResetDocumentState(other);
        return entries;
    }

    void Open(const QByteArray& first)
    {
        path = Write(QStringLiteral("log.txt"), first);
        written = first;
        PrOpen(state, host, path);
        ASSERT_TRUE(state.doc.HasFile());
    }

    QString path;
    QByteArray written;
};

TEST_F(IndexAppendedTest, LinesCutAnywhereAreCompletedWhenTheirEndArrives)
{
    // A sample long enough that the form is decided: LF UTF-8, CR LF Shift_JIS, literal.
    struct Case {
        const char* name;
        bool detect;
        QByteArray head;
        std::vector<QByteArray> pieces;
    };
    const QByteArray utf8Head = QByteArray("\xe3\x81\x82 log line\n").repeated(7000);
    const QByteArray sjisHead = QByteArray("\x82\xa0 log line\r\n").repeated(7000);
    const std::vector<Case> cases = {
        {"LfLineWithoutItsEnd", true, utf8Head, {"partial", " more", "\nnext\n"}},
        {"Utf8CharacterCut", true, utf8Head, {"ab\xe3", "\x81", "\x84\n", "\xe3\x81\x82"}},
        {"CrLfCutBetweenCrAndLf", true, sjisHead, {"abc\r", "\n", "d\r", "\ne"}},
        {"ShiftJisCharacterCut", false, sjisHead, {"\x82", "\xa0\r\n\x82", "\xa2"}},
        // A line longer than a chunk, cut into pieces as it grows.
        {"LongLine", false, sjisHead, {QByteArray(3000, 'x'), QByteArray(3000, 'y'),
                                       QByteArray(5000, 'z') + "\r\n"}},
        {"EmptyAppends", false, "a\r\n", {"", "b", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetDetectsTextForm(state.settings, c.detect);
        Open(c.head);
        for (const QByteArray& piece : c.pieces) {
            Append(piece);
            const AppendResult result = IndexAppended(state, host);
            EXPECT_EQ(result, piece.isEmpty() ? AppendResult::Unchanged : AppendResult::Appended);
            EXPECT_EQ(Entries(), Fresh());
            EXPECT_EQ(state.doc.FileLength, written.size());
        }
    }
}

TEST_F(IndexAppendedTest, RandomAppendsEqualAFreshScan)
{
    // Text of short and long lines, CR LF, lone CR and LF, and multi-byte characters, appended
    // in random pieces; with detection on and off, over the line limit's neighbourhood too.
    const std::vector<QByteArray> tokens = {"a",   "log ", "\r",          "\n",
                                            "\r\n", "\x82\xa0", "\xe3\x81\x82", QByteArray(4100, 'w')};
    for (const bool detect : {false, true}) {
        SCOPED_TRACE(detect);
        std::mt19937 random(detect ? 7 : 11);
        SetDetectsTextForm(state.settings, detect);
        Open(QByteArray("first line\r\n").repeated(6000));
        QByteArray text;
        while (text.size() < 400'000)
            text += tokens[random() % (random() % 3 == 0 ? tokens.size() : tokens.size() - 1)];
        qsizetype at = 0;
        int appended = 0;
        while (at < text.size()) {
            const qsizetype piece = std::min<qsizetype>(text.size() - at, 1 + random() % 9000);
            Append(text.mid(at, piece));
            at += piece;
            const AppendResult result = IndexAppended(state, host);
            ASSERT_NE(result, AppendResult::Shrunk);
            if (result == AppendResult::Reopen)
                PrOpen(state, host, path);
            else
                ++appended;
            ASSERT_EQ(Entries(), Fresh()) << at;
        }
        EXPECT_GT(appended, 50);
    }
}

TEST_F(IndexAppendedTest, ShrinkingAndStillFilesAreTold)
{
    Open("one\r\ntwo\r\n");
    state.doc.TopLine = 2;
    EXPECT_EQ(IndexAppended(state, host), AppendResult::Unchanged);
    Append("three\r\n");
    EXPECT_EQ(IndexAppended(state, host), AppendResult::Appended);
    EXPECT_EQ(state.doc.LineCount, 3);
    EXPECT_EQ(state.doc.TopLine, 2);  // the screen stays where it was
    Write(QStringLiteral("log.txt"), "on");
    EXPECT_EQ(IndexAppended(state, host), AppendResult::Shrunk);
    EXPECT_EQ(state.doc.LineCount, 3);
    // Truncated and written again past the old length before anyone looked: not an append.
    Open("one\r\ntwo\r\n");
    Write(QStringLiteral("log.txt"), "ONE\r\nTWO\r\nthree\r\n");
    EXPECT_EQ(IndexAppended(state, host), AppendResult::Rewritten);
    ResetDocumentState(state);
    EXPECT_EQ(IndexAppended(state, host), AppendResult::Reopen);
}

TEST_F(IndexAppendedTest, TheLineLimitHoldsForAppendsToo)
{
    SetNoLineLimit(state.settings, false);
    Open(QByteArray("\r\n").repeated(999'999));
    Append("a\r\nb\r\nc");
    EXPECT_EQ(IndexAppended(state, host), AppendResult::Appended);
    EXPECT_EQ(state.doc.LineCount, 1'000'000);
    EXPECT_EQ(prompter.Messages(), QStringList{LineLimitMessage()});
    EXPECT_EQ(Entries(), Fresh());
}

}  // namespace
