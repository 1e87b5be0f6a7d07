// The ball glyphs, the strike zoom, the ring and the palette rotation.

#include <cmath>
#include <functional>
#include <vector>

#include "present/anim.h"
#include "tests/game/fixture.h"

namespace qv::test {
namespace {

class AnimTest : public GameFixture {
protected:
    AnimTest() { host.wait_ms(1000000); }
};

// Colour codes by name.
constexpr int kBlue = 1, kRed = 2, kMagenta = 3, kGreen = 4, kCyan = 5, kYellow = 6, kWhite = 7;

// The colours the ring's glyphs show, by pass and by k mod 7.
constexpr int kPassColours[3][7] = {
    {kBlue, kGreen, kCyan, kRed, kMagenta, kYellow, kWhite},
    {kGreen, kCyan, kRed, kMagenta, kYellow, kWhite, kBlue},
    {kCyan, kRed, kMagenta, kYellow, kWhite, kBlue, kGreen},
};

TEST_F(AnimTest, EachPassRotatesTheSevenColoursByOne) {
    for (int pass = 1; pass <= 3; ++pass) {
        if (pass == 1) PALET0(g);
        else PALET1(g, pass - 1);
        for (int m = 0; m < 7; ++m) {
            const int x = 60 + 80 * m;
            MOSX(g, g.ColorTable(m + 1), x, 300, 20);
            EXPECT_EQ(pixel(x, 300), kColourCodes[kPassColours[pass - 1][m]]) << "pass " << pass << ", k mod 7 = " << m;
        }
    }
}

TEST_F(AnimTest, RotationByOneStep) {
    PALET1(g, 1);
    EXPECT_EQ(con.state().palette[15], kColourCodes[kBlue]);   // entry ColorTable(7) takes PaletteCycle(1)
    EXPECT_EQ(con.state().palette[3], kColourCodes[kGreen]);   // entry ColorTable(1) takes PaletteCycle(2)
    PALET1(g, 3);
    PALET0(g);
    EXPECT_EQ(con.state().palette, kInitialPalette);
}

// After the ring the glyphs show the third pass's colours and the palette is
// the initial one again; each of the 135 glyphs is followed by 10 ms.
TEST_F(AnimTest, RingEndsWithTheThirdPassAndTheInitialPalette) {
    const std::int64_t t0 = host.virtual_us();
    DEMOS(g);
    EXPECT_EQ(host.virtual_us() - t0, 1350000);
    EXPECT_EQ(con.state().palette, kInitialPalette);
    for (int k = 0; k < 7; ++k) {
        const double a = Single((k * -8) * 3.14159f / 180);
        const long x = std::lround(double(Single(110 * std::cos(a) + 300)));
        const long y = std::lround(double(Single(110 * std::sin(a) + 473)));
        EXPECT_EQ(pixel(static_cast<int>(x), static_cast<int>(y)), kColourCodes[kPassColours[2][k]]) << "k = " << k;
    }
}

// Every zoom step is redrawn in colour 0: on black only the final glyph and
// the caption remain.
TEST_F(AnimTest, StrikeZoomLeavesTheFinalGlyphAndCaption) {
    const std::int64_t t0 = host.virtual_us();
    FZMMS(g, 15, "Strike");
    EXPECT_EQ(host.virtual_us() - t0, 660000);
    EXPECT_EQ(cells(36, 12, 6), "Strike");
    EXPECT_EQ(cell_color(36, 12), 7);

    HeadlessHost other_host;
    Console other{other_host};
    Game other_game{other, midi};
    fill_tables(other_game);
    MOSX2(other_game, 15, 300, 473, 70);
    EXPECT_TRUE(con.state().graphics.px == other.state().graphics.px);
}

// Each of the eight growing outlines is on the picture as its pause begins,
// with the radius of its step (the erase after the pause leaves no trace of a
// wrong one at the end).
TEST_F(AnimTest, StrikeZoomShowsEveryStepDuringItsPause) {
    HeadlessHost zoom_host;
    Console zoom{zoom_host};
    Game zoom_game{zoom, midi};
    fill_tables(zoom_game);
    using Picture = decltype(zoom.state().graphics.px);
    std::vector<Picture> seen;
    for (int k = 1; k <= 8; ++k) zoom_host.at_pause(20, [&] { seen.push_back(zoom.state().graphics.px); });
    zoom_host.wait_ms(1000000);
    FZMMS(zoom_game, 15, "Strike");
    ASSERT_EQ(seen.size(), 8u);
    for (int k = 1; k <= 8; ++k) {
        HeadlessHost ref_host;
        Console ref{ref_host};
        Game ref_game{ref, midi};
        fill_tables(ref_game);
        MOSX1(ref_game, 15, 300, 203 + ref_game.YOffset, 14 + 8 * (k - 1));
        EXPECT_TRUE(seen[static_cast<std::size_t>(k - 1)] == ref.state().graphics.px) << "step " << k;
    }
}

struct GlyphCase {
    const char* name;
    std::function<void(Game&, const Single&, const Single&, const Single&, const Single&)> draw;
    bool body_filled;
    std::uint32_t hole_centre;  // colour at the middle of both holes
};

TEST_F(AnimTest, GlyphFamily) {
    const std::uint32_t c = kInitialPalette[13];
    const GlyphCase cases[] = {
        {"MOSX", MOSX, true, 0},
        {"MOSX1", MOSX1, false, 0},
        {"MOSX2", MOSX2, false, c},
    };
    for (const GlyphCase& gc : cases) {
        con.CLS(0);
        gc.draw(g, 13, 320, 300, 20);
        EXPECT_EQ(pixel(320, 300), gc.body_filled ? c : 0u) << gc.name;
        EXPECT_EQ(pixel(340, 300), c) << gc.name << ": right end of the body";
        EXPECT_EQ(pixel(300, 300), c) << gc.name << ": left end of the body";
        EXPECT_EQ(pixel(320, 310), c) << gc.name << ": top of the body";
        EXPECT_EQ(pixel(320, 311), 0u) << gc.name;
        EXPECT_EQ(pixel(308, 296), gc.hole_centre) << gc.name << ": lower hole";
        EXPECT_EQ(pixel(308, 304), gc.hole_centre) << gc.name << ": upper hole";
        EXPECT_EQ(pixel(332, 296), gc.body_filled ? c : 0u) << gc.name << ": no hole on the right";
    }
}

}  // namespace
}  // namespace qv::test
