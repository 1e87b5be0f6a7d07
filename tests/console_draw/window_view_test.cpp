// The picture in the window: scaling by the zoom, centring, the way back from
// window to picture pixels, and an input method's composition over a cell.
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
                 {1400, 1450, 2, 60, 23},   {600, 600, 1, 0, 0},      {8000, 8000, 6, 2080, 1894}};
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

}  // namespace
}  // namespace qv
