// The UTF-8 verdict of the detection, a block of 16 or 32 bytes at a time, against a plain
// reading of the rules on random samples that are nearly UTF-8: every kind of fault, at every
// offset and across the blocks' edges and the early stops every 1,024 bytes.
#include "core/TextForm.h"
#include "core/TextFormUtf8.h"

#include <QByteArray>

#include <gtest/gtest.h>

#include <random>

using namespace kolbran;

namespace {

// Valid UTF-8 with at least one multi-byte sequence; a sequence the end cuts is no fault.
bool ReadsAsUtf8(const QByteArray& s)
{
    const auto* p = reinterpret_cast<const uint8_t*>(s.constData());
    const qsizetype n = s.size();
    bool multi = false;
    for (qsizetype i = 0; i < n;) {
        const uint8_t b = p[i];
        if (b < 0x80) {
            ++i;
            continue;
        }
        int len = 0;
        uint32_t cp = 0;
        if (b >= 0xC2 && b <= 0xDF) {
            len = 2;
            cp = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            len = 3;
            cp = b & 0x0F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            len = 4;
            cp = b & 0x07;
        } else {
            return false;
        }
        // The second byte's range rules out overlong forms, surrogates and values above U+10FFFF
        // as soon as it is there.
        if (i + 1 < n) {
            const uint8_t c = p[i + 1];
            if ((b == 0xE0 && c < 0xA0) || (b == 0xED && c > 0x9F) || (b == 0xF0 && c < 0x90) ||
                (b == 0xF4 && c > 0x8F))
                return false;
        }
        for (int k = 1; k < len; ++k) {
            if (i + k >= n)
                return multi;  // cut by the end: no verdict against it
            if ((p[i + k] & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        multi = true;
        i += len;
    }
    return multi;
}

TEST(TextFormUtf8Check, BlocksAgreeWithTheRules)
{
    std::mt19937 random(28);
    const QByteArray pieces[] = {"a",          "\n",           "\xC3\xA9",     "\xE3\x81\x82", "\xE6\x97\xA5",
                                 "\xF0\x9F\x98\x80", "\xEF\xBF\xBD", "\xED\x9F\xBF", "\xEE\x80\x80", "\xF4\x8F\xBF\xBF"};
    const uint8_t faults[] = {0x80, 0xBF, 0xC0, 0xC1, 0xE0, 0xED, 0xF0, 0xF4, 0xF5, 0xFF, 0xC2, 0xE3, 0xA0, 0x9F};
    int utf8 = 0;
    for (int round = 0; round < 20000; ++round) {
        QByteArray s;
        const int target = int(random() % (round % 10 == 0 ? 3000 : 300)) + 1;
        while (s.size() < target)
            s += pieces[random() % std::size(pieces)];
        // Some samples get a fault or two: a byte replaced, or cut short at the end.
        const int kind = int(random() % 4);
        if (kind >= 1)
            s[qsizetype(random() % s.size())] = char(faults[random() % std::size(faults)]);
        if (kind == 2)
            s[qsizetype(random() % s.size())] = char(faults[random() % std::size(faults)]);
        if (kind == 3)
            s.chop(qsizetype(random() % 3));
        if (s.isEmpty() || uint8_t(s[0]) == 0xEF || uint8_t(s[0]) == 0xFF)
            continue;  // a mark decides by itself
        // Valid throughout, a cut at the end included, exactly when decoding gives it back.
        ASSERT_EQ(IsValidUtf8(s), FromUtf8Strict(s).toUtf8() == s) << s.toHex(' ').toStdString();
        const bool expected = ReadsAsUtf8(s);
        utf8 += expected;
        ASSERT_EQ(DetectTextForm(s).encoding == TextEncoding::Utf8, expected) << s.toHex(' ').toStdString();
    }
    EXPECT_GT(utf8, 1000);  // both verdicts were met
}

}  // namespace
