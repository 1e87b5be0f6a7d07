// The text grid through PRINT: placement, colours, segments, the row-79 rules,
// scrolling and the double-byte markers.

#include <string>

#include "console/cp932.h"
#include "console/font.h"
#include "fixture.h"

namespace qv::test {
namespace {

using TextTest = ConsoleTest;

std::string row_text(const ConsoleState& s, int row) {
    std::string out;
    for (const Cell& c : s.text[static_cast<std::size_t>(row)]) out.push_back(static_cast<char>(c.ch));
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

TEST_F(TextTest, PlayerLabelLandsOnItsPixels) {
    con.LOCATE(66, 1);
    con.PRINT("Player:", false);
    Region cells{528, 18, 583, 35};  // world y 666..683
    EXPECT_EQ(count_outside(kWhite, cells), 0);
    const std::string label = "Player:";
    for (std::size_t i = 0; i < label.size(); ++i) {
        const std::uint8_t* bits = font::half(static_cast<std::uint8_t>(label[i]));
        for (int r = 0; r < 18; ++r)
            for (int x = 0; x < 8; ++x) {
                bool ink = r >= 1 && r <= 16 && (bits[r - 1] & (0x80 >> x));
                ASSERT_EQ(screen(528 + 8 * static_cast<int>(i) + x, 18 + r), ink ? kWhite : kBlack)
                    << label[i] << " row " << r << " col " << x;
            }
    }
    EXPECT_EQ(s().col, 73);
    EXPECT_EQ(s().row, 1);
}

// Text colours 0..7 draw glyph pixels in their colour code over the graphics;
// 8..15 fill the cell with code t - 8 and draw the glyph in palette entry 0.
TEST_F(TextTest, EveryTextColour) {
    const std::uint32_t grey = rgb(128, 128, 128);
    con.LINE(0, 0, 639, 701, 1, LineKind::FilledBox);
    int ink = 0;
    for (int r = 0; r < font::kGlyphRows; ++r) ink += __builtin_popcount(font::half('W')[r]);
    const int area = kCellW * kCellH;
    for (int t = 0; t < 16; ++t) {
        con.COLOR(t);
        con.LOCATE(t, 0);
        con.PRINT("W", false);
        Region cell{8 * t, 0, 8 * t + 7, 17};
        if (t < 8) {
            EXPECT_EQ(count_in(kColourCodes[t], cell), ink) << t;
            EXPECT_EQ(count_in(grey, cell), area - ink) << t;
        } else if (t == 8) {
            EXPECT_EQ(count_in(kBlack, cell), area);  // black glyph on a black cell
        } else {
            EXPECT_EQ(count_in(kColourCodes[t - 8], cell), area - ink) << t;
            EXPECT_EQ(count_in(kBlack, cell), ink) << t;
        }
        EXPECT_EQ(s().text[0][static_cast<std::size_t>(t)].color, t);
    }
}

TEST_F(TextTest, BlanksRemoveTextOrShowReverseCells) {
    con.LINE(0, 0, 639, 701, 9, LineKind::FilledBox);
    con.LOCATE(0, 2);
    con.PRINT("HELLO", false);
    con.LOCATE(0, 2);
    con.PRINT("     ", false);
    EXPECT_TRUE(screen_equals_graphics());
    con.COLOR(15);
    con.LOCATE(10, 4);
    con.PRINT("   ", false);
    Region cells{80, 72, 103, 89};
    EXPECT_EQ(count_in(kWhite, cells), 3 * 8 * 18);
    EXPECT_EQ(count_outside(kWhite, cells), 0);
}

TEST_F(TextTest, DoubleByteCharacterFromColumn79MovesToTheNextRow) {
    con.COLOR(15);
    con.PRINT(std::string(79, 'a') + cp932("あい"), false);
    const auto& t = s().text;
    EXPECT_EQ(t[0][79], (Cell{' ', 15, 0}));
    EXPECT_EQ(t[1][0].dbcs, 1);
    EXPECT_EQ(t[1][1].dbcs, 2);
    EXPECT_EQ(t[1][2].dbcs, 1);
    EXPECT_EQ(t[1][3].dbcs, 2);
    EXPECT_EQ(s().col, 4);
    EXPECT_EQ(s().row, 1);
    // Column 79 is a white reverse-video blank; the pushed glyph is 16 pixels wide.
    EXPECT_EQ(count_in(kWhite, {632, 0, 639, 17}), 8 * 18);
    EXPECT_GT(count_in(kBlack, {8, 18, 15, 35}), 0);
    EXPECT_GT(count_in(kBlack, {0, 18, 7, 35}), 0);
}

TEST_F(TextTest, LineBreaksAndSegments) {
    struct Case {
        int col, row;
        std::string text;
        bool newline;
        int end_col, end_row;
    };
    const Case cases[] = {
        {75, 0, "abcdef", false, 6, 1},              // does not fit: break first
        {75, 0, "abcde", false, 80 - 80, 1},         // ends on column 79: the column reaches 80
        {0, 0, std::string(200, 'x'), false, 40, 2},  // segments over three rows
        {0, 2, std::string(80, 'y'), true, 0, 4},     // ends on column 79: a blank row follows
        {40, 2, std::string(40, 'y'), true, 0, 4},
        {40, 2, std::string(39, 'y'), true, 0, 3},
        {10, 5, "", true, 0, 6},
        {10, 5, "", false, 10, 5},
        {10, 37, "", true, 0, 38},                  // a break from row 37 reaches the last row unscrolled
        {75, 37, "abcdef", false, 6, 38},
    };
    for (const Case& c : cases) {
        con.CLS(0);
        con.LOCATE(c.col, c.row);
        con.PRINT(c.text, c.newline);
        EXPECT_EQ(s().col, c.end_col) << c.text.size() << " bytes at " << c.col;
        EXPECT_EQ(s().row, c.end_row) << c.text.size() << " bytes at " << c.col;
    }
    con.CLS(0);
    con.LOCATE(0, 2);
    con.PRINT(std::string(80, 'y'), true);
    con.PRINT("next", true);
    EXPECT_EQ(row_text(s(), 2), std::string(80, 'y'));
    EXPECT_EQ(row_text(s(), 3), "");
    EXPECT_EQ(row_text(s(), 4), "next");
}

TEST_F(TextTest, LastRowScrollsTheTextButNotTheGraphics) {
    con.LINE(0, 0, 639, 701, 2, LineKind::FilledBox);
    auto graphics_before = s().graphics.px;
    for (int row = 0; row < kRows; ++row) {
        con.LOCATE(0, row);
        con.PRINT("row " + std::to_string(row), false);
    }
    // The pixels of cell row 38 before the scroll.
    std::vector<std::uint32_t> last(s().screen.px.end() - kCellH * kWidth, s().screen.px.end());
    con.LOCATE(0, 38);
    con.PRINT("", true);
    EXPECT_EQ(row_text(s(), 0), "row 1");
    EXPECT_EQ(row_text(s(), 37), "row 38");
    EXPECT_EQ(row_text(s(), 38), "");
    EXPECT_EQ(s().row, 38);
    EXPECT_EQ(s().col, 0);
    EXPECT_EQ(s().graphics.px, graphics_before);
    std::vector<std::uint32_t> moved(s().screen.px.end() - 2 * kCellH * kWidth,
                                     s().screen.px.end() - kCellH * kWidth);
    EXPECT_EQ(moved, last);
    EXPECT_EQ(count_in(rgb(0, 0, 128), {0, 684, 639, 701}), 640 * 18);

    // A long text printed on the last row scrolls as often as it wraps.
    con.PRINT(std::string(170, 'z'), false);
    EXPECT_EQ(row_text(s(), 36), std::string(80, 'z'));
    EXPECT_EQ(row_text(s(), 38), std::string(10, 'z'));
    EXPECT_EQ(s().row, 38);
    EXPECT_EQ(s().col, 10);
}

TEST_F(TextTest, MarkersStayPairedWhatever) {
    struct Case {
        std::string first;   // printed at column 10
        int col;             // then `second` printed here
        std::string second;
        std::string cells;   // columns 9..13 afterwards
        std::string markers;
    };
    const std::string a = cp932("あ");
    const Case cases[] = {
        {a, 11, "x", "  x  ", "00000"},          // the trail overwritten: the lead becomes a blank
        {a, 10, "x", " x   ", "00000"},          // the lead overwritten: the trail becomes a blank
        {a + a, 11, a, "  " + a + " ", "00120"},  // straddling two pairs
        {"ab\x82", 20, "", "ab\x82", "000"},     // a lone lead byte at the end
        {"\x82 c", 20, "", "\x82 c", "000"},     // a lead byte before a byte that is no trail
    };
    for (const Case& c : cases) {
        con.CLS(0);
        con.LOCATE(10, 0);
        con.PRINT(c.first, false);
        con.LOCATE(c.col, 0);
        con.PRINT(c.second, false);
        std::string cells, markers;
        int from = c.col == 20 ? 10 : 9;
        for (int col = from; col < from + static_cast<int>(c.cells.size()); ++col) {
            cells.push_back(static_cast<char>(s().text[0][static_cast<std::size_t>(col)].ch));
            markers.push_back(static_cast<char>('0' + s().text[0][static_cast<std::size_t>(col)].dbcs));
        }
        EXPECT_EQ(cells, c.cells);
        EXPECT_EQ(markers, c.markers);
        // The screen matches a full rebuild from the grid.
        auto shown = s().screen.px;
        con.repaint();
        EXPECT_EQ(s().screen.px, shown);
    }
}

// Lead bytes are 0x81..0x9F and 0xE0..0xFC: at each bound a byte with a trail
// after it makes one double-width character, and just outside two single ones.
TEST_F(TextTest, LeadByteRangesEndExactlyAtTheirBounds) {
    const struct {
        unsigned char first;
        bool lead;
    } cases[] = {{0x80, false}, {0x81, true}, {0x9F, true}, {0xA0, false},
                 {0xDF, false}, {0xE0, true}, {0xFC, true}, {0xFD, false}};
    for (const auto& c : cases) {
        con.CLS(0);
        con.PRINT(std::string{static_cast<char>(c.first), '\x40'}, false);
        const auto& row = s().text[0];
        EXPECT_EQ(row[0].dbcs, c.lead ? 1 : 0) << std::hex << int(c.first);
        EXPECT_EQ(row[1].dbcs, c.lead ? 2 : 0) << std::hex << int(c.first);
        EXPECT_EQ(s().col, 2) << std::hex << int(c.first);
    }
}

TEST_F(TextTest, LoneLeadByteShowsThePlaceholder) {
    con.PRINT("\x82", false);
    EXPECT_GT(count_in(kWhite, {0, 0, 7, 17}), 10);
    EXPECT_EQ(count_outside(kWhite, {0, 0, 7, 17}), 0);
}

}  // namespace
}  // namespace qv::test
