#pragma once
// Pixel rules of boxes, lines and ellipses on 640x702 pictures. Every shape is
// clipped against the picture by its bounding box first: a shape fully outside
// returns at once, a shape fully inside is drawn without per-pixel checks.

#include <cstdint>

namespace qv::raster {

inline constexpr int kPictureW = 640;
inline constexpr int kPictureH = 702;

// Where drawing goes: two pictures (0x00RRGGBB, rows from the top) written
// alike, the graphics image and the screen image. Give the same picture twice
// to draw into one.
struct Target {
    std::uint32_t* first;
    std::uint32_t* second;
};

// A pixel position: column from the left, row from the top.
struct Point {
    long col = 0;
    long row = 0;
};

// What a drawing changed: pixel rows [row0, row1) and the number of pixel
// writes inside the picture (a pixel set twice by one shape may count twice).
struct Damage {
    int row0 = kPictureH;
    int row1 = 0;
    std::uint64_t pixels = 0;
    bool empty() const { return row0 >= row1; }
};

// The coordinate rule: world x and y (y upwards) round halves to even; the
// column is X and the row is 701 - Y. Far-off values are pulled in to a range
// where every computation stays exact, which changes nothing visible. Returns
// false for a value that is not a number.
bool to_pixel(double x, double y, Point& p);

// Every pixel from the smaller to the larger column and row, all edges included.
Damage fill_box(Target t, Point a, Point b, std::uint32_t colour);

// A one-pixel line; both end pixels are set.
Damage draw_line(Target t, Point a, Point b, std::uint32_t colour);

// The ellipse inscribed in the pixel box with corners a and b (any order): a
// closed, gap-free, 8-connected outline one pixel wide, or the outline and its
// inside when filled.
Damage draw_ellipse(Target t, Point a, Point b, std::uint32_t colour, bool filled);

}  // namespace qv::raster
