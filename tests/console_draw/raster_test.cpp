// Pixel rules of the raster on bare pictures: rounding, inclusive boxes, line
// end pixels, closed ellipses, clipping.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <set>
#include <utility>
#include <vector>

#include "console/raster.h"

namespace qv::raster {
namespace {

// Draws boxes, lines and ellipses into blank in-memory pictures and compares the pixels that took
// the ink colour with rules worked out separately. The usual path is a fresh Pictures, a draw call
// on its target(), then inked(), which turns the buffer into a set of (column, row) pairs. Shape
// properties are checked on that set: connectivity by components8, enclosure by flood4, and
// clipping by comparing with the same shape drawn elsewhere and moved back. Sets are ordered by
// column first, so their first and last elements give the leftmost and rightmost columns but not
// the top and bottom rows.
constexpr std::uint32_t kInk = 0xABCDEF;

using Pixel = std::pair<long, long>;  // column, row
using PixelSet = std::set<Pixel>;

// Two zero-filled buffers that a draw call receives together. The helpers read only a, so tests
// compare a with b to show that both got the same pixels. target() hands out the vectors' own
// storage, so the Pictures object must outlive any use of it.
struct Pictures {
    std::vector<std::uint32_t> a = std::vector<std::uint32_t>(kWidth * kHeight, 0);
    std::vector<std::uint32_t> b = std::vector<std::uint32_t>(kWidth * kHeight, 0);
    Target target() { return {a.data(), b.data()}; }
    // There is no bounds check: callers keep col below kWidth and row below kHeight.
    std::uint32_t at(long col, long row) const { return a[static_cast<std::size_t>(row * kWidth + col)]; }
    PixelSet inked() const {
        PixelSet s;
        for (long row = 0; row < kHeight; ++row)
            for (long col = 0; col < kWidth; ++col)
                if (at(col, row) == kInk) s.insert({col, row});
        return s;
    }
};

PixelSet shifted(const PixelSet& s, long dc) {
    PixelSet out;
    for (auto [c, r] : s) out.insert({c + dc, r});
    return out;
}

// Counts the groups of pixels that touch by side or corner, so a diagonal step does not split a
// line. An empty set gives 0.
int components8(const PixelSet& s) {
    PixelSet left = s;
    int n = 0;
    while (!left.empty()) {
        ++n;
        std::vector<Pixel> stack{*left.begin()};
        // A pixel leaves the set when it is pushed, not when it is popped, so none is stacked
        // twice and the loop ends.
        left.erase(left.begin());
        while (!stack.empty()) {
            auto [c, r] = stack.back();
            stack.pop_back();
            for (long dc = -1; dc <= 1; ++dc)
                for (long dr = -1; dr <= 1; ++dr) {
                    auto it = left.find({c + dc, r + dr});
                    if (it != left.end()) { stack.push_back(*it); left.erase(it); }
                }
        }
    }
    return n;
}

// The pixels a 4-connected fill from `seed` reaches without crossing `wall`,
// within the picture.
PixelSet flood4(const PixelSet& wall, Pixel seed) {
    // The seed is taken without testing it against the wall, so callers must pass one that is off
    // the wall. Moving only by sides keeps the fill from slipping through the diagonal joints of
    // an outline.
    PixelSet seen{seed};
    std::vector<Pixel> stack{seed};
    while (!stack.empty()) {
        auto [c, r] = stack.back();
        stack.pop_back();
        for (Pixel n : {Pixel{c + 1, r}, Pixel{c - 1, r}, Pixel{c, r + 1}, Pixel{c, r - 1}}) {
            if (n.first < 0 || n.first >= kWidth || n.second < 0 || n.second >= kHeight) continue;
            if (wall.count(n) || seen.count(n)) continue;
            seen.insert(n);
            stack.push_back(n);
        }
    }
    return seen;
}

TEST(CoordinateRule, RoundsHalvesToEvenAndTurnsYDown) {
    struct Case { double x, y; long col, row; };
    // Halves go to the even neighbour: 1.5 and 2.5 both give column 2. Rows are 701 minus the
    // rounded y, so y = 1.5 gives 701 - 2 = 699, and y = 800 gives -99, which is left unclipped.
    const Case cases[] = {
        {0.5, 0, 0, 701},   {1.5, 0, 2, 701},   {2.5, 0, 2, 701},   {-0.5, 0, 0, 701},
        {-1.5, 0, -2, 701}, {0.49, 0, 0, 701},  {0, 0.5, 0, 701},   {0, 1.5, 0, 699},
        {0, 701, 0, 0},     {639, 701.4f, 639, 0}, {800, 800, 800, -99},
    };
    for (const Case& c : cases) {
        Point p;
        ASSERT_TRUE(to_pixel(c.x, c.y, p));
        EXPECT_EQ(p.col, c.col) << "x = " << c.x;
        EXPECT_EQ(p.row, c.row) << "y = " << c.y;
    }
    Point p;
    EXPECT_FALSE(to_pixel(std::nan(""), 0, p));
    // Huge finite values still succeed and must land far off the picture on the correct side; the
    // very negative y becomes a large positive row.
    EXPECT_TRUE(to_pixel(1e300, -1e300, p));
    EXPECT_GT(p.col, 100000);
    EXPECT_GT(p.row, 100000);
}

TEST(Box, InclusiveOnAllEdgesInEitherCornerOrder) {
    const std::pair<Point, Point> corners[] = {
        {{297, 165}, {303, 171}}, {{303, 171}, {297, 165}}, {{303, 165}, {297, 171}}};
    for (auto [a, b] : corners) {
        Pictures p;
        Damage d = fill_box(p.target(), a, b, kInk);
        PixelSet s = p.inked();
        EXPECT_EQ(s.size(), 49u);
        // Columns 297 to 303 and rows 165 to 171 make 7 x 7 = 49 pixels. With that count, the
        // first and last elements pin the top left and bottom right corners.
        EXPECT_EQ(*s.begin(), Pixel(297, 165));
        EXPECT_EQ(*s.rbegin(), Pixel(303, 171));
        EXPECT_EQ(d.row0, 165);
        // row1 is one past the last row drawn: rows 165 to 171 give 172.
        EXPECT_EQ(d.row1, 172);
        // A pixel counts once here although it is written to both buffers.
        EXPECT_EQ(d.pixels, 49u);
        EXPECT_EQ(p.a, p.b);
    }
}

TEST(Box, ClipsSilentlyAndReportsNothingOutside) {
    Pictures p;
    Damage d = fill_box(p.target(), {0, 701}, {800, -99}, kInk);
    EXPECT_EQ(p.inked().size(), static_cast<std::size_t>(kWidth * kHeight));
    EXPECT_EQ(d.pixels, static_cast<std::uint64_t>(kWidth * kHeight));
    Pictures q;
    Damage none = fill_box(q.target(), {-50, 10}, {-1, 20}, kInk);
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(none.pixels, 0u);
    EXPECT_TRUE(q.inked().empty());
}

TEST(Line, SetsBothEndsAndOnePixelPerStep) {
    const std::pair<Point, Point> lines[] = {
        {{78, 71}, {522, 71}}, {{522, 71}, {78, 71}}, {{10, 10}, {10, 300}}, {{5, 5}, {100, 40}},
        {{100, 40}, {5, 5}},   {{0, 0}, {639, 701}},  {{300, 300}, {300, 300}}, {{20, 400}, {60, 10}},
        // Shallow slopes, drawn as runs of a row each: the last run ends on the end pixel.
        {{10, 20}, {300, 27}}, {{300, 27}, {10, 20}}, {{10, 60}, {200, 50}}, {{0, 1}, {9, 0}}};
    for (auto [a, b] : lines) {
        Pictures p;
        draw_line(p.target(), a, b, kInk);
        PixelSet s = p.inked();
        // The longer axis sets the length: (10,20) to (300,27) has 290 steps and so 291 pixels. A
        // single point has 0 steps and 1 pixel.
        long steps = std::max(std::labs(b.col - a.col), std::labs(b.row - a.row));
        EXPECT_TRUE(s.count({a.col, a.row}) && s.count({b.col, b.row})) << a.col << "," << a.row;
        EXPECT_EQ(s.size(), static_cast<std::size_t>(steps + 1));
        EXPECT_EQ(components8(s), 1);
        EXPECT_EQ(p.a, p.b);
    }
}

TEST(Line, ClippedLinesKeepTheirVisiblePixels) {
    // The same line moved 100 columns to the right sets the same pixels.
    Pictures cut, whole;
    draw_line(cut.target(), {-60, 20}, {200, 90}, kInk);
    draw_line(whole.target(), {40, 20}, {300, 90}, kInk);
    PixelSet expected;
    for (auto [c, r] : shifted(whole.inked(), -100))
        if (c >= 0) expected.insert({c, r});
    // Equality holds only if clipping leaves the rounding along the line alone; restarting the
    // line from a cut end at column 0 could shift its steps.
    EXPECT_EQ(cut.inked(), expected);

    // A line millions of pixels long costs its visible part only.
    Pictures row, col;
    draw_line(row.target(), {-16000000, 350}, {16000000, 350}, kInk);
    draw_line(col.target(), {320, -9000000}, {320, 9000000}, kInk);
    EXPECT_EQ(row.inked().size(), static_cast<std::size_t>(kWidth));
    EXPECT_EQ(row.inked().begin()->second, 350);
    EXPECT_EQ(col.inked().size(), static_cast<std::size_t>(kHeight));
    EXPECT_EQ(col.inked().begin()->first, 320);
}

// Outline properties for boxes of odd and even sizes, round and flat.
TEST(Ellipse, OutlineIsClosedSymmetricAndTouchesItsBox) {
    // Sizes are differences between inclusive corners, so {0, 0} is a single pixel and {7, 4}
    // spans 8 by 5 pixels.
    const std::pair<long, long> sizes[] = {{30, 30}, {32, 16}, {40, 20}, {31, 30}, {7, 4},
                                           {3, 11},  {100, 1}, {2, 2},   {60, 59}, {200, 100},
                                           {0, 0},   {4, 4},   {40, 40}, {8, 8},   {1, 1}};
    for (auto [w, h] : sizes) {
        SCOPED_TRACE(testing::Message() << "box " << w << " x " << h);
        Point a{200, 200}, b{200 + w, 200 + h};
        Pictures outline, filled;
        draw_ellipse(outline.target(), a, b, kInk, false);
        // The corners are passed in reverse, so this also checks that their order does not matter.
        draw_ellipse(filled.target(), b, a, kInk, true);
        PixelSet o = outline.inked(), f = filled.inked();
        EXPECT_EQ(o.begin()->first, a.col);
        EXPECT_EQ(o.rbegin()->first, b.col);
        long top = kHeight, bottom = 0;
        for (auto [c, r] : o) { top = std::min(top, r); bottom = std::max(bottom, r); }
        EXPECT_EQ(top, a.row);
        EXPECT_EQ(bottom, b.row);
        for (auto [c, r] : o) {
            // Mirrored columns add up to a.col + b.col, which works for odd sizes too: with
            // columns 200 and 207, column 203 pairs with 204.
            EXPECT_TRUE(o.count({a.col + b.col - c, r}) && o.count({c, a.row + b.row - r})) << c << "," << r;
        }
        EXPECT_EQ(components8(o), 1);
        // Closed: a fill from the middle stays inside; filled = inside + outline.
        Pixel mid{(a.col + b.col) / 2, (a.row + b.row) / 2};
        PixelSet inside;
        // In very flat or small boxes the middle lies on the outline itself. The inside then stays
        // empty and the filled shape must equal the outline.
        if (!o.count(mid)) inside = flood4(o, mid);
        for (auto [c, r] : inside) ASSERT_TRUE(c > a.col && c < b.col && r > a.row && r < b.row);
        PixelSet expected = o;
        expected.insert(inside.begin(), inside.end());
        EXPECT_EQ(f, expected);
        EXPECT_EQ(outline.a, outline.b);
    }
}

TEST(Ellipse, CircleOfRadius15LooksRound) {
    Pictures p;
    draw_ellipse(p.target(), {100, 100}, {130, 130}, kInk, false);
    // Every pixel lies within half a pixel or so of the true circle.
    for (auto [c, r] : p.inked()) {
        // The box from 100 to 130 has its centre at 115 and a radius of 15.
        double d = std::hypot(double(c - 115), double(r - 115));
        EXPECT_NEAR(d, 15.0, 0.75) << c << "," << r;
    }
    EXPECT_GT(p.inked().size(), 80u);
    EXPECT_LT(p.inked().size(), 100u);
}

TEST(Ellipse, ClippedEllipsesKeepTheirVisiblePixels) {
    for (bool fill : {false, true}) {
        Pictures cut, whole;
        draw_ellipse(cut.target(), {-20, 680}, {30, 720}, kInk, fill);
        // This is the same box moved 100 columns right and 100 rows up, where it fits whole; the
        // loop below moves its pixels back and drops those off the picture.
        draw_ellipse(whole.target(), {80, 580}, {130, 620}, kInk, fill);
        PixelSet expected;
        for (auto [c, r] : whole.inked())
            if (c - 100 >= 0 && r + 100 < kHeight) expected.insert({c - 100, r + 100});
        EXPECT_EQ(cut.inked(), expected) << "filled " << fill;
    }
    Pictures away;
    Damage d = draw_ellipse(away.target(), {-100, 100}, {-31, 130}, kInk, false);
    EXPECT_TRUE(d.empty());
    EXPECT_EQ(d.pixels, 0u);
}

TEST(Ellipse, HugeEllipsesStayClosedOnThePicture) {
    Pictures p;
    draw_ellipse(p.target(), {100, 50}, {100 + 9000, 650}, kInk, false);
    PixelSet o = p.inked();
    EXPECT_TRUE(o.count({100, 350}));
    EXPECT_EQ(components8(o), 1);
    // The right part of the ellipse lies beyond the picture, so its outline is open there. The
    // fill stops at the picture's edge and can only leak through a gap in the visible arc.
    PixelSet inside = flood4(o, {400, 350});
    for (auto [c, r] : inside) ASSERT_TRUE(c > 100 && r > 50 && r < 650) << c << "," << r;
    Pictures f;
    draw_ellipse(f.target(), {-9000, -9000}, {9000, 9000}, kInk, true);
    // The picture's farthest corner is about 949 pixels from the centre at (0, 0), well within the
    // radius of 9000, so the filled shape covers everything and the outline below shows nothing.
    EXPECT_EQ(f.inked().size(), static_cast<std::size_t>(kWidth * kHeight));
    Pictures ring;
    draw_ellipse(ring.target(), {-9000, -9000}, {9000, 9000}, kInk, false);
    EXPECT_TRUE(ring.inked().empty());
}

}  // namespace
}  // namespace qv::raster
