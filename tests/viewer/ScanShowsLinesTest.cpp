// The scan that lets the window show the document while it goes on: from the first screen on
// LineCount grows with the scan, every line it counts has its start and end indexed, and the
// top line is the user's. With the line limit (literal) or a host that does not show the
// scan, the old rule holds: one first screen drawn, no count until the end.
#include "viewer/LoaderFixture.h"

#include "core/LineIndex.h"

using namespace kolbran;
using namespace kolbran::test;

namespace {

class ViewingHost : public RecordingViewerHost {
public:
    AppState* state = nullptr;
    bool shows = true;
    struct Step {
        bool first;
        int64_t count;
        FileOffset lastStart;  // entries LineCount and LineCount + 1 at the step
        FileOffset end;
    };
    QList<Step> steps;
    int64_t moveTopTo = 0;  // the user scrolls at the second step

    bool ShowsLinesWhileScanning() const override { return shows; }
    void ScanShowsLines(bool first) override
    {
        const int64_t n = state->doc.LineCount;
        steps.append({first, n, GetLineStart(*state, n), GetLineStart(*state, n + 1)});
        if (steps.size() == 2 && moveTopTo > 0)
            state->doc.TopLine = moveTopTo;
    }
};

class ScanShowsLinesTest : public LoaderFixture {
protected:
    ScanShowsLinesTest() { viewing.state = &state; }

    // 20,000 lines of changing lengths, a long one (past the 4,096-byte chunk, so cut into
    // pieces) among them.
    static QByteArray Lines(const QByteArray& end)
    {
        QByteArray bytes;
        for (int n = 1; n <= 20000; ++n) {
            bytes += "row " + QByteArray::number(n) + QByteArray(n % 37, 'x');
            if (n == 9000)
                bytes += QByteArray(6000, 'y');
            bytes += end;
        }
        return bytes;
    }

    ViewingHost viewing;
    // LineCount at each write of the count in panel 4.
    QList<int64_t> countsAtPanel4;
};

}  // namespace

TEST_F(ScanShowsLinesTest, CountGrowsWithTheScanAndEveryCountedLineIsIndexed)
{
    const struct {
        const char* name;
        QByteArray bytes;
    } forms[] = {
        {"LF", Lines("\n")},
        {"CR LF", Lines("\r\n")},
        {"UTF-16",
         [] {
             QByteArray b("\xFF\xFE", 2);
             for (const QChar c : QString::fromLatin1(Lines("\r\n")))
                 b += char(c.unicode() & 0xFF), b += char(c.unicode() >> 8);
             return b;
         }()},
    };
    for (const auto& form : forms) {
        SCOPED_TRACE(form.name);
        viewing.steps.clear();
        viewing.drawCount = 0;
        viewing.moveTopTo = 777;
        const QString path = Write(QStringLiteral("doc.txt"), form.bytes);
        PrOpen(state, viewing, path);
        const int64_t total = state.doc.LineCount;
        ASSERT_GT(total, 20000);
        ASSERT_GT(viewing.steps.size(), 10);
        EXPECT_TRUE(viewing.steps.first().first);
        EXPECT_EQ(viewing.steps.first().count, 56);
        EXPECT_EQ(viewing.drawCount, 0);  // the window draws the first screen itself
        int64_t before = 0;
        for (const auto& step : viewing.steps) {
            EXPECT_GE(step.count, before);
            EXPECT_LT(step.count, total);
            before = step.count;
            // The lines counted meanwhile have the starts and ends of the finished index.
            EXPECT_EQ(step.lastStart, GetLineStart(state, step.count));
            EXPECT_EQ(step.end, GetLineStart(state, step.count + 1));
        }
        for (qsizetype k = 1; k < viewing.steps.size(); ++k)
            EXPECT_FALSE(viewing.steps[k].first);
        // Where the user took the view, it stays.
        EXPECT_TRUE(state.doc.ShownWhileScanning);
        EXPECT_EQ(state.doc.TopLine, 777);
    }
}

TEST_F(ScanShowsLinesTest, LiteralOrNotShownKeepsTheOldFirstScreen)
{
    const QByteArray bytes = Lines("\r\n");
    const struct {
        const char* name;
        bool noLimit;
        bool shows;
    } cases[] = {{"line limit", false, true}, {"host that does not show", true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetNoLineLimit(state.settings, c.noLimit);
        viewing.shows = c.shows;
        viewing.steps.clear();
        viewing.drawCount = 0;
        countsAtPanel4.clear();
        QList<std::pair<int64_t, int64_t>> drawn;  // TopLine, LineCount at the first screen
        viewing.onDraw = [&] { drawn.append({state.doc.TopLine, state.doc.LineCount}); };
        viewing.onPanel = [&](int panel, const QString&) {
            if (panel == 4)
                countsAtPanel4.append(state.doc.LineCount);
        };
        const QString path = Write(QStringLiteral("doc.txt"), bytes);
        PrOpen(state, viewing, path);
        EXPECT_EQ(state.doc.LineCount, 20001);  // the long line is two pieces
        EXPECT_TRUE(viewing.steps.isEmpty());
        EXPECT_EQ(drawn, (QList<std::pair<int64_t, int64_t>>{{1, 56}}));
        ASSERT_GT(countsAtPanel4.size(), 10);
        // No count while the scan goes on; the final count once it has ended.
        for (qsizetype k = 0; k + 1 < countsAtPanel4.size(); ++k)
            EXPECT_EQ(countsAtPanel4[k], 0);
        EXPECT_FALSE(state.doc.ShownWhileScanning);
        EXPECT_EQ(state.doc.TopLine, 1);
        viewing.onDraw = nullptr;
        viewing.onPanel = nullptr;
    }
}
