// The picture in the window: scaling by the zoom, centring, the way back from
// window to picture pixels, a screen smaller than the picture, the factor a
// window starts at, and an input method's composition over a cell.
#include <gtest/gtest.h>

#include <vector>

#include "console/font.h"
#include "backends/sdl/window_view.h"

namespace qv {
namespace {

constexpr int kW = 640, kH = 702;

std::vector<std::uint32_t> numbered_picture() {
    std::vector<std::uint32_t> p(static_cast<std::size_t>(kW) * kH);
    for (std::size_t i = 0; i < p.size(); ++i) p[i] = static_cast<std::uint32_t>(i * 2654435761u) & 0xFFFFFF;
    return p;
}

TEST(WindowView, EachPicturePixelBecomesAZoomSquareAndNothingElseIsWritten) {
    const auto pic = numbered_picture();
    for (int z : {1, 2, 3}) {
        WindowView v(kW, kH);
        v.set_windowed(z);
        const int ww = kW * z + 5, wh = kH * z + 3;
        std::vector<std::uint32_t> win(static_cast<std::size_t>(ww) * wh, 0xABCDEFu);
        v.draw_rows(pic.data(), 10, 12, win.data(), ww, ww, wh);  // two rows only
        for (int y = 0; y < wh; ++y)
            for (int x = 0; x < ww; ++x) {
                const bool in = x < kW * z && y >= 10 * z && y < 12 * z;
                const std::uint32_t want = in ? pic[static_cast<std::size_t>(y / z) * kW + x / z] : 0xABCDEFu;
                ASSERT_EQ(win[static_cast<std::size_t>(y) * ww + x], want) << "zoom " << z << " at " << x << "," << y;
            }
    }
}

TEST(WindowView, AWindowSmallerThanThePictureGetsItsTopLeftPart) {
    const auto pic = numbered_picture();
    WindowView v(kW, kH);
    v.set_windowed(3);
    const int ww = 100, wh = 50;
    std::vector<std::uint32_t> win(static_cast<std::size_t>(ww) * wh, 1);
    v.draw_rows(pic.data(), 0, kH, win.data(), ww, ww, wh);
    EXPECT_EQ(win[0], pic[0]);
    EXPECT_EQ(win[static_cast<std::size_t>(49) * ww + 99], pic[static_cast<std::size_t>(16) * kW + 33]);
}

TEST(WindowView, FullscreenIsTheLargestZoomThatFitsCentredAndMapsBack) {
    struct Case {
        int w, h, zoom, ox, oy;
    } cases[] = {{1920, 1080, 1, 640, 189}, {2560, 1440, 2, 640, 18}, {3840, 2160, 3, 960, 27},
                 {1400, 1450, 2, 60, 23},   {8000, 8000, 6, 2080, 1894}};
    for (const Case& c : cases) {
        WindowView v(kW, kH);
        v.set_centred(c.w, c.h);
        EXPECT_EQ(v.zoom(), c.zoom) << c.w << "x" << c.h;
        EXPECT_EQ(v.offset_x(), c.ox) << c.w << "x" << c.h;
        EXPECT_EQ(v.offset_y(), c.oy) << c.w << "x" << c.h;
    }
    WindowView v(kW, kH);
    v.set_centred(1400, 1450);
    int px = 0, py = 0;
    EXPECT_TRUE(v.to_picture(60, 23, px, py));
    EXPECT_EQ(px, 0);
    EXPECT_EQ(py, 0);
    EXPECT_TRUE(v.to_picture(60 + 1279, 23 + 1403, px, py));
    EXPECT_EQ(px, 639);
    EXPECT_EQ(py, 701);
    for (auto [x, y] : {std::pair{59, 100}, {100, 22}, {60 + 1280, 100}, {100, 23 + 1404}})
        EXPECT_FALSE(v.to_picture(x, y, px, py)) << x << "," << y;
    const PixelRect r = v.to_window({8, 18, 16, 18});
    EXPECT_EQ(r.x, 76);
    EXPECT_EQ(r.y, 59);
    EXPECT_EQ(r.w, 32);
    EXPECT_EQ(r.h, 36);
}

// The composition is white on black in the caret's cell row, underlined,
// cut at the picture's edge; the picture itself is never written, and once
// the composition ends the same rows show the picture again.
TEST(WindowView, CompositionIsDrawnOverTheCellRowAndGoesAway) {
    const auto pic = numbered_picture();
    const auto before = pic;
    WindowView v(kW, kH);
    const auto covered = v.set_composition({632, 36, 8, 18}, "A\x93\xfa");  // "A" and a kanji, cut at the edge
    EXPECT_EQ(covered, std::make_pair(36, 54));
    std::vector<std::uint32_t> win(pic.size(), 7);
    v.draw_rows(pic.data(), 0, kH, win.data(), kW, kW, kH);
    EXPECT_EQ(pic, before);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            std::uint32_t want = pic[static_cast<std::size_t>(y) * kW + x];
            if (y >= 36 && y < 54 && x >= 632) {
                const int gy = y - 36 - font::kGlyphTop;
                const bool ink = y == 53 || (gy >= 0 && gy < 16 && ((font::half('A')[gy] >> (7 - (x - 632))) & 1));
                want = ink ? 0xFFFFFF : 0;
            }
            ASSERT_EQ(win[static_cast<std::size_t>(y) * kW + x], want) << x << "," << y;
        }
    EXPECT_EQ(v.set_composition({632, 36, 8, 18}, ""), std::make_pair(36, 54));
    v.draw_rows(pic.data(), 36, 54, win.data(), kW, kW, kH);
    EXPECT_EQ(win, pic);
}

// Sharp fullscreen fills the side that binds (on today's screens the height)
// and keeps the aspect, centred; the pointer maps back through the scale.
TEST(WindowView, SharpFullscreenFillsTheHeightCentred) {
    struct Case {
        int w, h, sw, sh, ox, oy;
    } cases[] = {{1920, 1080, 985, 1080, 467, 0},  {3840, 2160, 1969, 2160, 935, 0}, {1400, 1450, 1322, 1450, 39, 0},
                 {1280, 2000, 1280, 1404, 0, 298}, {640, 702, 640, 702, 0, 0},
                 {8000, 8000, 3840, 4212, 2080, 1894}};
    for (const Case& c : cases) {
        WindowView v(kW, kH);
        v.set_centred(c.w, c.h, Scaling::Sharp);
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        EXPECT_EQ(v.scaled_w(), c.sw);
        EXPECT_EQ(v.scaled_h(), c.sh);
        EXPECT_EQ(v.offset_x(), c.ox);
        EXPECT_EQ(v.offset_y(), c.oy);
    }
    WindowView v(kW, kH);
    v.set_centred(1920, 1080, Scaling::Sharp);
    int px = 0, py = 0;
    EXPECT_TRUE(v.to_picture(914, 26, px, py));
    EXPECT_EQ(std::make_pair(px, py), std::make_pair(290, 17));
    EXPECT_TRUE(v.to_picture(467 + 984, 1079, px, py));
    EXPECT_EQ(std::make_pair(px, py), std::make_pair(639, 701));
    for (auto [x, y] : {std::pair{466, 100}, {467 + 985, 100}, {500, 1080}})
        EXPECT_FALSE(v.to_picture(x, y, px, py)) << x << "," << y;
    // Picture rows 18..36 (one text row) reach window rows 27..56 only.
    EXPECT_EQ(v.window_rows(18, 36), std::make_pair(27, 56));
}

// Drawing at a fraction writes the scaled picture at its place and nothing
// beside it; a whole factor given as a fraction is today's nearest neighbour.
TEST(WindowView, SharpDrawingKeepsToItsRowsAndPlace) {
    const auto pic = numbered_picture();
    WindowView v(kW, kH);
    v.set_centred(1920, 1080, Scaling::Sharp);
    std::vector<std::uint32_t> win(static_cast<std::size_t>(1920) * 1080, 0xABCDEFu);
    v.draw_rows(pic.data(), 18, 36, win.data(), 1920, 1920, 1080);
    const ScaleAxis ax(kW, 985), ay(kH, 1080);
    for (int y = 0; y < 1080; ++y)
        for (int x = 0; x < 1920; ++x) {
            const std::uint32_t got = win[static_cast<std::size_t>(y) * 1920 + x];
            const bool in = x >= 467 && x < 467 + 985 && y >= 27 && y < 56;
            if (!in) {
                ASSERT_EQ(got, 0xABCDEFu) << x << "," << y;
            } else if (ax.weight(x - 467) == 256 && ay.weight(y) == 256) {
                ASSERT_EQ(got, pic[static_cast<std::size_t>(ay.first(y)) * kW + ax.first(x - 467)]) << x << "," << y;
            }
        }
    WindowView whole(kW, kH), plain(kW, kH);
    whole.set_windowed(2.0, Scaling::Sharp);
    plain.set_windowed(2);
    EXPECT_EQ(whole.zoom(), 2);
    EXPECT_TRUE(whole == plain);
    WindowView integer(kW, kH);
    integer.set_windowed(2.9, Scaling::Integer);
    EXPECT_EQ(integer.zoom(), 2);
}

// A screen smaller than the picture (800x600, the 800x480 of a 7-inch panel)
// shows it whole, scaled down to fit and centred, whichever the scaling (no
// whole factor fits), with the pointer mapped back through the scale; the
// picture drawn there is the scaler's own, every row of it on screen.
TEST(WindowView, ASmallScreenShowsThePictureWholeScaledDown) {
    struct Case {
        int w, h, sw, sh, ox, oy;
    } cases[] = {{800, 600, 547, 600, 126, 0}, {800, 480, 438, 480, 181, 0}, {600, 600, 547, 600, 26, 0},
                 {480, 800, 480, 527, 0, 136}};
    const auto pic = numbered_picture();
    for (Scaling s : {Scaling::Sharp, Scaling::Integer})
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << (s == Scaling::Sharp ? " sharp" : " integer"));
            WindowView v(kW, kH);
            v.set_centred(c.w, c.h, s);
            EXPECT_EQ(v.scaled_w(), c.sw);
            EXPECT_EQ(v.scaled_h(), c.sh);
            EXPECT_EQ(v.offset_x(), c.ox);
            EXPECT_EQ(v.offset_y(), c.oy);
            int px = -1, py = -1;
            EXPECT_TRUE(v.to_picture(c.ox, c.oy, px, py));
            EXPECT_EQ(std::make_pair(px, py), std::make_pair(0, 0));
            EXPECT_TRUE(v.to_picture(c.ox + c.sw - 1, c.oy + c.sh - 1, px, py));
            EXPECT_EQ(std::make_pair(px, py), std::make_pair(kW - 1, kH - 1));
            EXPECT_FALSE(v.to_picture(c.ox + c.sw, c.oy, px, py));
            EXPECT_FALSE(v.to_picture(c.ox, c.oy + c.sh, px, py));
            EXPECT_EQ(v.window_rows(0, kH), std::make_pair(c.oy, c.oy + c.sh));

            std::vector<std::uint32_t> win(static_cast<std::size_t>(c.w) * c.h, 0xABCDEFu);
            v.draw_rows(pic.data(), 0, kH, win.data(), c.w, c.w, c.h);
            std::vector<std::uint32_t> want(static_cast<std::size_t>(c.sw) * c.sh);
            sharp_scale_rows(
                ScaleAxis(kW, c.sw), ScaleAxis(kH, c.sh),
                [&](int r) { return pic.data() + static_cast<std::size_t>(r) * kW; }, 0, c.sh, want.data(), c.sw, c.sw);
            for (int y = 0; y < c.h; ++y)
                for (int x = 0; x < c.w; ++x) {
                    const bool in = x >= c.ox && x < c.ox + c.sw && y >= c.oy && y < c.oy + c.sh;
                    const std::uint32_t w =
                        in ? want[static_cast<std::size_t>(y - c.oy) * c.sw + x - c.ox] : 0xABCDEFu;
                    ASSERT_EQ(win[static_cast<std::size_t>(y) * c.w + x], w) << x << "," << y;
                }
        }
    // Windowed at a factor below 1 (the window shrunk to fit such a screen),
    // either scaling.
    for (Scaling s : {Scaling::Sharp, Scaling::Integer}) {
        WindowView v(kW, kH);
        v.set_windowed(0.81, s);
        EXPECT_EQ(std::make_pair(v.scaled_w(), v.scaled_h()), std::make_pair(518, 569));
        EXPECT_EQ(std::make_pair(v.offset_x(), v.offset_y()), std::make_pair(0, 0));
    }
}

// The factor a window starts at: the one asked for (auto: the largest that
// fits), never larger than what fits the screen, and whether it was cut.
TEST(WindowView, AStartNeverOpensLargerThanTheScreen) {
    struct Case {
        double asked;
        bool automatic;
        double fit;
        Scaling s;
        double factor;
        bool cut;
    } cases[] = {
        {3, false, 1.05, Scaling::Sharp, 1.05, true},    {1.5, false, 1.05, Scaling::Sharp, 1.05, true},
        {1, false, 1.05, Scaling::Sharp, 1, false},      {1, true, 1.05, Scaling::Sharp, 1.05, false},
        {1, false, 0.81, Scaling::Sharp, 0.81, true},    {2, false, 2.06, Scaling::Sharp, 2, false},
        {3, false, 1, Scaling::Integer, 1, true},        {2, false, 2, Scaling::Integer, 2, false},
        {2.5, false, 6, Scaling::Integer, 2, false},     {1, false, 0.81, Scaling::Integer, 0.81, true},
        {1, true, 0.81, Scaling::Integer, 0.81, false},  {6, false, 6, Scaling::Sharp, 6, false},
    };
    for (const Case& c : cases) {
        const StartZoom z = start_zoom(c.asked, c.automatic, c.fit, c.s);
        EXPECT_DOUBLE_EQ(z.factor, c.factor) << c.asked << (c.automatic ? " auto" : "") << ", fit " << c.fit;
        EXPECT_EQ(z.cut, c.cut) << c.asked << (c.automatic ? " auto" : "") << ", fit " << c.fit;
    }
    // An 800x600 screen under a 1-pixel frame with a 20-row title and a
    // 5-row bottom edge: 798x575 is left, 0.81 either scaling.
    EXPECT_DOUBLE_EQ(factor_to_fit(798, 575, kW, kH, Scaling::Sharp), 0.81);
    EXPECT_DOUBLE_EQ(factor_to_fit(798, 575, kW, kH, Scaling::Integer), 0.81);
    // 1366x768 under the same frame: 1.05.
    EXPECT_DOUBLE_EQ(factor_to_fit(1364, 743, kW, kH, Scaling::Sharp), 1.05);
}

TEST(WindowView, ZoomStepsArePredictableAndStopAtTheLargestThatFits) {
    struct Case {
        double from;
        int dir;
        double fit;
        Scaling s;
        double to;
    } cases[] = {
        {1, +1, 6, Scaling::Sharp, 1.5},      {1.5, +1, 6, Scaling::Sharp, 2},       {1.45, +1, 6, Scaling::Sharp, 1.5},
        {1, +1, 1.45, Scaling::Sharp, 1.45},  {1.45, +1, 1.45, Scaling::Sharp, 1.45}, {2, +1, 2.06, Scaling::Sharp, 2.06},
        {6, +1, 6, Scaling::Sharp, 6},        {2, -1, 6, Scaling::Sharp, 1.5},       {1.45, -1, 6, Scaling::Sharp, 1},
        {2.06, -1, 6, Scaling::Sharp, 2},     {1, -1, 6, Scaling::Sharp, 1},         {1, +1, 6, Scaling::Integer, 2},
        {2, +1, 2.06, Scaling::Integer, 2},   {2, +1, 3, Scaling::Integer, 3},       {3, -1, 6, Scaling::Integer, 2},
        {1, +1, 1.45, Scaling::Integer, 1},   {4.5, +1, 6, Scaling::Sharp, 5},       {5.5, +1, 6, Scaling::Sharp, 6},
        {3, +1, 2, Scaling::Sharp, 3},  // already past what fits (a larger screen before): no step up
        // A screen smaller than the picture: the window is as small as it
        // goes, and neither step makes it larger than the screen.
        {0.81, +1, 0.81, Scaling::Sharp, 0.81}, {0.81, -1, 0.81, Scaling::Sharp, 0.81},
        {0.81, +1, 0.81, Scaling::Integer, 0.81}, {0.81, -1, 0.81, Scaling::Integer, 0.81},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(step_zoom(c.from, c.dir, c.fit, c.s), c.to)
            << c.from << (c.dir > 0 ? " up" : " down") << ", fit " << c.fit;
    // A 1080-row screen, a 24-row panel and a 30-row title bar: 1.45.
    EXPECT_DOUBLE_EQ(factor_to_fit(1920, 1080 - 24 - 30, kW, kH, Scaling::Sharp), 1.46);
    EXPECT_DOUBLE_EQ(factor_to_fit(1920, 1080 - 24 - 30, kW, kH, Scaling::Integer), 1);
    EXPECT_DOUBLE_EQ(factor_to_fit(1400, 1450, kW, kH, Scaling::Sharp), 2.06);
    EXPECT_DOUBLE_EQ(factor_to_fit(100, 100, kW, kH, Scaling::Sharp), 0.14);
    EXPECT_DOUBLE_EQ(factor_to_fit(9000, 9000, kW, kH, Scaling::Sharp), 6);
    for (double f : {1.0, 1.45, 1.46, 2.06, 3.08})
        EXPECT_LE(scaled_size(kH, f), int(kH * f + 0.5)) << f;
}

}  // namespace
}  // namespace qv
