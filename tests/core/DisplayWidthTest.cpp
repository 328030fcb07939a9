#include "core/DisplayWidth.h"

#include <QString>

#include <gtest/gtest.h>

#include <vector>

using namespace kolbran;

namespace {

// Characters Shift_JIS holds take their bytes there (α and the box bar are two columns in a
// Japanese font though Unicode calls them ambiguous); others their East Asian width.
TEST(DisplayWidthTest, CharacterColumns)
{
    const struct {
        char32_t u;
        int columns;
    } cases[] = {
        {U'a', 1},
        {U'\t', 1},
        {0xFF71, 1} /* ｱ */,
        {0x3042, 2} /* あ */,
        {0x03B1, 2} /* α */,
        {0x2502, 2} /* │ */,
        {0x3000, 2} /* full-width space */,
        {0x301C, 2} /* 〜, written as its twin 81 60 */,
        {0x00E9, 1} /* é */,
        {0xD55C, 2} /* 한 */,
        {0x1100, 2} /* a leading jamo */,
        {0x1161, 0} /* a vowel jamo */,
        {0x4E02, 2} /* a CJK ideograph Shift_JIS lacks */,
        {0x20BB7, 2} /* 𠮷 */,
        {0x1F600, 2} /* 😀 */,
        {0x0301, 0} /* combining acute */,
        {0x200D, 0} /* ZWJ */,
        {0xFE0F, 0} /* variation selector */,
        {0xFFFD, 1},
        {0x10FFFF, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CharColumns(c.u), c.columns) << std::hex << uint32_t(c.u);
    }
}

TEST(DisplayWidthTest, TextColumnsAndPieces)
{
    EXPECT_EQ(TextColumns(u""), 0);
    EXPECT_EQ(TextColumns(u"한국어"), 6);
    EXPECT_EQ(TextColumns(u"ab\U0001F600"), 4);
    EXPECT_EQ(TextColumns(QString(QChar(0xD800))), 1);  // a lone surrogate
    EXPECT_EQ(TextColumns(u"cafe\u0301"), 4);

    struct Piece {
        qsizetype begin, size;
        int columns;
        bool operator==(const Piece&) const = default;
    };
    std::vector<Piece> pieces;
    ForEachColumnPiece(u"\u0301e\u0301\U0001F600x", [&](qsizetype b, qsizetype n, int w) {
        pieces.push_back({b, n, w});
    });
    // A mark with nothing before it stands alone; one after a letter goes with it.
    const std::vector<Piece> expected{{0, 1, 0}, {1, 2, 1}, {3, 2, 2}, {5, 1, 1}};
    EXPECT_TRUE(pieces == expected);
}

}  // namespace
