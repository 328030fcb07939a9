// The result list's entries: the table's limit only in literal mode, texts read from the
// document on demand, and the save written a chunk at a time in the old format.
#include "viewer/ResultList.h"
#include "common/SearchFixture.h"
#include "core/CodePage.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace kolbran;
using kolbran::test::SearchFixture;

namespace {

// Returns the file's bytes, or an empty array when it cannot be opened, since the result of open
// is not checked.
QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// `count` lines "NNNNNNN 検索\r\n" in Shift_JIS, every one holding the search text.
QByteArray MatchingLines(int count)
{
    QByteArray bytes;
    // Each generated line is 7 digits plus these 7 bytes (space, two double-byte characters, CR
    // LF), giving 14 bytes, the size the save test checks.
    const QByteArray word = ToSjis(QStringLiteral(u" 検索\r\n"));
    bytes.reserve(qsizetype(count) * (8 + word.size()));
    for (int n = 1; n <= count; ++n)
        bytes += QByteArray::number(n).rightJustified(7, '0') + word;
    return bytes;
}

}  // namespace

TEST(ResultListModelTest, TheTableLimitHoldsOnlyInLiteralMode)
{
    // noLimit turns the line limit off. hits is the number of matching lines, entries the count
    // expected in the list, and message whether the limit notice appears.
    struct Case {
        bool noLimit;
        int hits;
        int64_t entries;
        bool message;
    };
    // In literal mode 65533 hits all fit, while 70000 stop at 65532 with the notice. With no
    // limit, even 200000 are all kept.
    const Case cases[] = {
        {false, 65533, 65533, false},
        {false, 70000, 65532, true},
        {true, 65534, 65534, false},
        {true, 200000, 200000, false},
    };
    for (const Case& c : cases) {
        SearchFixture f;
        SetNoLineLimit(f.state.settings, c.noLimit);
        ASSERT_TRUE(f.Open(MatchingLines(c.hits)));
        f.state.SearchString = QStringLiteral(u"検索");
        const std::unique_ptr<ResultList> list = NewResultList(f.state);
        // Only the list of literal mode keeps the texts.
        EXPECT_EQ(list->KeepsTexts(), !c.noLimit);
        int64_t told = 0;
        const SearchResults r =
            FillResultList(f.state, f.view, *list, [&](LineNumber, const QString&) { ++told; });
        EXPECT_EQ(list->Count(), c.entries) << c.hits;
        EXPECT_EQ(told, c.entries) << c.hits;
        EXPECT_EQ(r.full, c.message) << c.hits;
        EXPECT_EQ(r.heading, ResultHeading(QStringLiteral(u"検索"), c.entries)) << c.hits;
        EXPECT_EQ(f.prompter.Messages(),
                  c.message ? QStringList{QStringLiteral(u" 65532行以上は扱えません。")}
                            : QStringList())
            << c.hits;
        EXPECT_EQ(list->Line(0), 1);
        EXPECT_EQ(list->Line(list->Count() - 1), c.entries);
        EXPECT_EQ(list->ShownText(f.state, list->Count() - 1),
                  QString::number(c.entries).rightJustified(7, u'0') + QStringLiteral(u" 検索"));
        EXPECT_TRUE(f.state.settings.SearchListOpen);
        EXPECT_EQ(f.state.doc.TopLine, 1);
        // Line numbers only: a few bytes an entry, not the texts.
        if (c.noLimit) {
            EXPECT_LT(list->MemoryBytes(), size_t(3 * c.entries)) << c.hits;
        }
    }
}

TEST(ResultListModelTest, TextsReadOnDemandEqualTheTextsTheSearchFound)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        int displayCode;
        QString needle;
    };
    const Case cases[] = {
        {"Shift_JIS CR LF", ToSjis(QStringLiteral(u"一 検索\r\nなし\r\nｶﾅ 検索 検索\r\n最後 検索")),
         0, QStringLiteral(u"検索")},
        {"UTF-8 LF", QStringLiteral(u"一 検索\nなし\n二 検索\n最後 検索").toUtf8(), 0,
         QStringLiteral(u"検索")},
        {"UTF-8 CR LF with a mark",
         QByteArray("\xEF\xBB\xBF") + QStringLiteral(u"検索 一\r\nなし\r\n二 検索\r\n").toUtf8(), 0,
         QStringLiteral(u"検索")},
        {"EUC-JP under code 1",
         QByteArray("1 \xB8\xA1\xBA\xF7\r\n2 \xB9\xD4\r\n3 \x8E\xB6\x8E\xC5 \xB8\xA1\xBA\xF7\r\n"),
         1, QStringLiteral(u"検索")},
        {"UTF-16",
         QByteArray("\xFF\xFE", 2) +
             QByteArray(reinterpret_cast<const char*>(u"ab\r\ncd\r\nab"), 20),
         0, QStringLiteral("ab")},
        {"case ignored", QByteArray("Word\r\nnone\r\nWORD word\r\n"), 0, QStringLiteral("word")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SearchFixture f;
        ASSERT_TRUE(f.Open(c.bytes));
        f.state.doc.DisplayCode = c.displayCode;
        f.state.SearchString = c.needle;
        // The texts the table of the literal list keeps are the reference.
        ResultList kept(true);
        FillResultList(f.state, f.view, kept);
        // false makes the list keep only line numbers and read each text from the document when
        // asked.
        ResultList onDemand(false);
        FillResultList(f.state, f.view, onDemand);
        ASSERT_GE(kept.Count(), 2);
        ASSERT_EQ(onDemand.Count(), kept.Count());
        // ResultTexts reads the texts of onDemand in entry order and is checked against the same
        // references.
        ResultTexts inOrder(f.state, onDemand);
        for (int64_t i = 0; i < kept.Count(); ++i) {
            EXPECT_EQ(onDemand.Line(i), kept.Line(i)) << i;
            EXPECT_EQ(onDemand.Text(f.state, i), kept.Text(f.state, i)) << i;
            EXPECT_EQ(inOrder.Text(i), kept.Text(f.state, i)) << i;
            EXPECT_EQ(onDemand.ShownText(f.state, i), kept.ShownText(f.state, i)) << i;
        }
        // A line the document no longer has reads empty.
        EXPECT_EQ(onDemand.Text(f.state, onDemand.Count()), QString());
    }
}

TEST(ResultListModelTest, SavingWritesTheOldFormatAChunkAtATime)
{
    // 3 hits make a single chunk and 100000 hits make four.
    for (const int hits : {3, 100000}) {
        SearchFixture f;
        ASSERT_TRUE(f.Open(hits == 3
                               ? ToSjis(QStringLiteral(u"一 検索\r\nなし\r\n二 検索\r\n最後 検索"))
                               : MatchingLines(hits)));
        f.state.SearchString = QStringLiteral(u"検索");
        ResultList onDemand(false);
        FillResultList(f.state, f.view, onDemand);

        // The file the list of kept texts always wrote (the texts read on demand equal
        // the kept ones, above).
        QStringList texts;
        // The reference file comes from the overload that takes the texts themselves.
        for (int64_t i = 0; i < onDemand.Count(); ++i)
            texts.append(onDemand.Text(f.state, i));
        const QString old = f.dir.filePath(QStringLiteral("old.txt"));
        ASSERT_TRUE(SaveResultList(f.state, old, texts));
        const QString path = f.dir.filePath(QStringLiteral("new.txt"));
        QList<int> shares;
        // The callback records each percentage and returns true to keep going.
        EXPECT_EQ(SaveResultList(f.state, path, onDemand,
                                 [&](int percent) {
                                     shares.append(percent);
                                     return true;
                                 }),
                  ResultSave::Saved);
        EXPECT_EQ(ReadAll(path), ReadAll(old)) << hits;
        // The large file is 14 bytes an entry. The small one is 27 bytes: two 9-byte lines with CR
        // LF, and a last line of 9 bytes that has no line end in the document.
        EXPECT_EQ(ReadAll(path).size(), hits == 3 ? 27 : qsizetype(hits) * 14);
        // 100,000 entries of 12 characters are four chunks: the share is told between them.
        EXPECT_EQ(shares, hits == 3 ? QList<int>() : (QList<int>{25, 50, 75})) << hits;
        // new.txt does not exist yet, so no overwrite question is asked.
        EXPECT_TRUE(f.prompter.prompts.isEmpty());
    }
}

TEST(ResultListModelTest, ACancelledSaveLeavesTheOldFile)
{
    SearchFixture f;
    ASSERT_TRUE(f.Open(MatchingLines(60000)));
    f.state.SearchString = QStringLiteral(u"検索");
    ResultList list(false);
    FillResultList(f.state, f.view, list);
    // keep.txt already exists, so the save asks whether to overwrite it, and the queued Yes
    // answers.
    const QString path = f.Write(QStringLiteral("keep.txt"), "old content");
    f.prompter.answers.enqueue(MsgAnswer::Yes);  // overwrite
    // The callback returns false at its first call, which cancels the save.
    EXPECT_EQ(SaveResultList(f.state, path, list, [](int) { return false; }),
              ResultSave::Cancelled);
    EXPECT_EQ(ReadAll(path), QByteArray("old content"));
    // Only doc.txt and keep.txt remain, hidden files included, so the cancelled save leaves no
    // other file in the folder.
    EXPECT_EQ(QDir(f.dir.path()).entryList(QDir::Files | QDir::Hidden),
              (QStringList{QStringLiteral("doc.txt"), QStringLiteral("keep.txt")}));

    // Refused by the save-as checks: nothing asked further, nothing written.
    f.prompter.answers.enqueue(MsgAnswer::No);
    // The queued No answers the overwrite question and gives Refused.
    EXPECT_EQ(SaveResultList(f.state, path, list), ResultSave::Refused);
    EXPECT_EQ(ReadAll(path), QByteArray("old content"));
}
