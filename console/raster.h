#pragma once
// Pixel rules of boxes, lines and ellipses on 640x702 pictures. Every shape is
// clipped against the picture by its bounding box first: a shape fully outside
// returns at once, a shape fully inside is drawn without per-pixel checks.

#include <algorithm>
#include <cstdint>

#include "console/screen.h"

namespace qv::raster {

// Where drawing goes: two pictures (0x00RRGGBB, rows from the top) written
// alike, the graphics image and the screen image. Give the same picture twice
// to draw into one.
struct Target {
    std::uint32_t* first;
    std::uint32_t* second;
};

// A pixel position: column from the left, row from the top.
struct Point {
    std::int64_t col = 0;
    std::int64_t row = 0;
};

// What a drawing changed: pixel rows [row0, row1) and the number of pixel
// writes inside the picture (a pixel set twice by one shape may count twice).
struct Damage {
    int row0 = kHeight;
    int row1 = 0;
    std::uint64_t pixels = 0;
    bool empty() const { return row0 >= row1; }
};

namespace detail {

// World values beyond this are pulled in: every product of the raster stays
// exact in 64 bits and nothing visible changes.
inline constexpr double kFar = 1 << 24;

// Rounds to the nearest integer, halves to even, as std::nearbyint does in
// the default rounding mode, without a library call: adding and taking away
// 1.5 * 2^52 leaves no fraction bits, so the addition itself rounds. Exact for
// |v| < 2^51; callers clamp first.
inline std::int64_t round_half_even(double v) {
    constexpr double kShift = 6755399441055744.0;
    double shifted = v + kShift;
    return static_cast<std::int64_t>(shifted - kShift);
}

// Not for NaN, which to_pixel turns away first.
inline double pulled_in(double v) { return std::max(-kFar, std::min(v, kFar)); }

}  // namespace detail

// The coordinate rule: world x and y (y upwards) round halves to even; the
// column is X and the row is 701 - Y. Far-off values are pulled in to a range
// where every computation stays exact, which changes nothing visible. Returns
// false for a value that is not a number. Inline: every ball drawn takes two.
inline bool to_pixel(double x, double y, Point& p) {
    if (x != x || y != y) return false;
    p = {detail::round_half_even(detail::pulled_in(x)), (kHeight - 1) - detail::round_half_even(detail::pulled_in(y))};
    return true;
}

// Every pixel from the smaller to the larger column and row, all edges included.
Damage fill_box(Target t, Point a, Point b, std::uint32_t colour);

// A one-pixel line; both end pixels are set.
Damage draw_line(Target t, Point a, Point b, std::uint32_t colour);

// The ellipse inscribed in the pixel box with corners a and b (any order): a
// closed, gap-free, 8-connected outline one pixel wide, or the outline and its
// inside when filled.
Damage draw_ellipse(Target t, Point a, Point b, std::uint32_t colour, bool filled);

}  // namespace qv::raster
