// The generated font table: Shift-JIS to JIS arithmetic, presence against
// blank, the placeholder and the chosen half-width glyphs.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>

#include "console/cp932.h"
#include "console/font.h"

namespace qv::font {
namespace {

bool blank(const std::uint16_t* g) { return std::all_of(g, g + kGlyphRows, [](std::uint16_t r) { return r == 0; }); }

// Every double-byte code the system converter knows in JIS X 0208 rows 1..94
// (outside the NEC and IBM extension rows) has a glyph, and two different
// characters almost never share one (a few really look alike: Ａ and Α, ○ and
// 〇): the row and cell arithmetic is right.
TEST(Font, EveryJisCharacterOfCp932HasItsOwnGlyph) {
    int present = 0, missing = 0, alike = 0;
    std::map<std::string, std::string> by_shape;
    for (int lead = 0x81; lead <= 0xEF; ++lead) {
        if (lead >= 0xA0 && lead <= 0xDF) continue;
        if (lead == 0x87 || lead == 0xED || lead == 0xEE) continue;
        for (int trail = 0x40; trail <= 0xFC; ++trail) {
            if (trail == 0x7F) continue;
            std::string code{static_cast<char>(lead), static_cast<char>(trail)};
            if (cp932_to_utf8(code).find("\xEF\xBF\xBD") != std::string::npos) continue;
            auto l = static_cast<std::uint8_t>(lead), t = static_cast<std::uint8_t>(trail);
            if (!has_full(l, t)) { ++missing; continue; }
            ++present;
            const std::uint16_t* g = full(l, t);
            std::string shape(reinterpret_cast<const char*>(g), 2 * kGlyphRows);
            if (!blank(g)) alike += !by_shape.emplace(shape, code).second;
        }
    }
    EXPECT_EQ(missing, 0);
    EXPECT_EQ(present, 6879);
    EXPECT_LT(alike, 40);
}

TEST(Font, IdeographicSpaceIsPresentAndBlank) {
    EXPECT_TRUE(has_full(0x81, 0x40));
    EXPECT_TRUE(blank(full(0x81, 0x40)));
    EXPECT_TRUE(has_half(' '));
}

TEST(Font, CodesNoFontHasDrawTheHollowBox) {
    const std::uint16_t* box = full(0xF0, 0x40);  // a user-defined row
    EXPECT_FALSE(has_full(0xF0, 0x40));
    EXPECT_FALSE(blank(box));
    EXPECT_EQ(box[1], 0x7FFE);
    EXPECT_EQ(full(0x82, 0x20), box);  // not a trail byte
    for (std::uint8_t b : {0x80, 0xA0, 0x81, 0xE0, 0xFD, 0xFF}) {
        EXPECT_FALSE(has_half(b)) << int(b);
        EXPECT_EQ(half(b)[1], 0x7E) << int(b);
    }
}

TEST(Font, HalfWidthBytesComeFromTheRightFont) {
    for (int b = 0x20; b < 0x7F; ++b) EXPECT_TRUE(has_half(static_cast<std::uint8_t>(b))) << b;
    for (int b = 0xA1; b <= 0xDF; ++b) EXPECT_TRUE(has_half(static_cast<std::uint8_t>(b))) << b;
    // 0x5C is the yen sign: two diagonal strokes meeting above a stem, not the
    // single stroke of a backslash, so its top row is inked at both sides.
    const std::uint8_t* yen = half(0x5C);
    int top = 0;
    while (top < kGlyphRows && yen[top] == 0) ++top;
    ASSERT_LT(top, kGlyphRows);
    EXPECT_TRUE((yen[top] & 0xE0) && (yen[top] & 0x07)) << std::hex << int(yen[top]);
}

TEST(Font, CharacterLengthsKeepPairsWhole) {
    const std::string a = cp932("あ");
    struct Case { std::string text; std::size_t at, length; };
    const Case cases[] = {{a, 0, 2}, {"x" + a, 1, 2}, {"\x82", 0, 1}, {"\x82 ", 0, 1},
                          {"\x82\x7F", 0, 1}, {"\xFC\xFC", 0, 2}, {"\xA1\x40", 0, 1}, {"\xFD\x40", 0, 1}};
    for (const Case& c : cases) EXPECT_EQ(char_length(c.text, c.at), c.length) << c.text;
}

TEST(Font, ExtensionRowsFromTheUnicodeFont) {
    // NEC row 13 (circled digits) and the IBM rows are drawn when efont is there.
    if (!has_full(0x87, 0x40)) GTEST_SKIP() << "built without the Unicode font";
    EXPECT_FALSE(blank(full(0x87, 0x40)));
    EXPECT_TRUE(has_full(0xFA, 0x40));  // small roman numeral one
    EXPECT_EQ(0, std::memcmp(full(0xFA, 0x40), full(0xEE, 0xEF), 32));  // its NEC-selected twin
}

}  // namespace
}  // namespace qv::font
