// The menu trees of the help window: every item's explanation starts in the same column,
// as the fixed-width help font shows it (full-width characters two columns, half-width kana
// and the tree's lines one; an item's mark, △ ○ ▲, and its blank before the explanation).
#include "help/HelpTexts.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QStringList>

#include <set>

using namespace kolbran;

namespace {

int Columns(QStringView text)
{
    int n = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const bool narrow =
            u < 0x1100 || (u >= 0x2500 && u <= 0x257F) || (u >= 0xFF61 && u <= 0xFF9F);
        n += narrow ? 1 : 2;
    }
    return n;
}

}  // namespace

TEST(HelpTree, ExplanationsLineUpInEveryMenu)
{
    static const QRegularExpression row(QStringLiteral(u"^(\\s*[├└]─ .*?\\S)(\\s{2,})(\\S.*)$"));
    for (int menu = 0; menu <= 5; ++menu) {
        const QString text = MenuExplanationText(menu);
        ASSERT_FALSE(text.isEmpty()) << menu;
        std::set<int> starts;
        QStringList rows;
        for (const QString& line : text.split(u'\n')) {
            const QString l = line.endsWith(u'\r') ? line.chopped(1) : line;
            if (!l.contains(QRegularExpression(QStringLiteral(u"^\\s*[├└]"))))
                continue;
            const QRegularExpressionMatch m = row.match(l);
            ASSERT_TRUE(m.hasMatch()) << menu << ": " << l.toStdString();
            int start = Columns(m.captured(1)) + Columns(m.captured(2));
            if (QStringLiteral(u"△○▲").contains(m.captured(3).front()))
                start += 2;
            starts.insert(start);
            rows << l;
        }
        EXPECT_EQ(starts.size(), 1u) << "menu " << menu << ":\n" << rows.join(u'\n').toStdString();
    }
}
