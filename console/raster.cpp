#include "console/raster.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace qv::raster {
namespace {

// Shapes larger than this many pixels take the row-by-row paths, whose cost
// depends on the picture, not on the size of the shape.
constexpr std::int64_t kWalkLimit = 4096;

struct Box {
    std::int64_t c0, r0, c1, r1;  // inclusive, c0 <= c1 and r0 <= r1
    bool outside() const { return c1 < 0 || c0 >= kWidth || r1 < 0 || r0 >= kHeight; }
    bool inside() const { return c0 >= 0 && c1 < kWidth && r0 >= 0 && r1 < kHeight; }
};

Box box_of(Point a, Point b) {
    return {std::min(a.col, b.col), std::min(a.row, b.row), std::max(a.col, b.col), std::max(a.row, b.row)};
}

Damage damage_of(const Box& b, std::uint64_t pixels) {
    Damage d;
    d.row0 = static_cast<int>(std::max<std::int64_t>(b.r0, 0));
    d.row1 = static_cast<int>(std::min(b.r1 + 1, static_cast<std::int64_t>(kHeight)));
    d.pixels = pixels;
    return d;
}

// Four pixels at once: a plain 16-byte store on every target, no
// machine-specific code.
using Quad = std::uint32_t __attribute__((vector_size(16)));

// Sets n >= 1 pixels from offset i on in both pictures with as few stores as
// it takes: four pixels at a time, the last four overlapping the ones before
// when n is not a multiple of four; two or three pixels as two overlapping
// pairs; one pixel alone. Both pictures are written in the same pass, which
// halves the loop overhead against the stores.
inline void fill_runs(std::uint32_t* a, std::uint32_t* b, std::size_t n, std::uint32_t colour) {
    if (n >= 4) {
        const Quad q = {colour, colour, colour, colour};
        std::size_t last = n - 4;
        for (std::size_t i = 0; i < last; i += 4) {
            std::memcpy(a + i, &q, sizeof q);
            std::memcpy(b + i, &q, sizeof q);
        }
        std::memcpy(a + last, &q, sizeof q);
        std::memcpy(b + last, &q, sizeof q);
    } else if (n >= 2) {
        const std::uint64_t pair = colour * 0x100000001ULL;
        std::memcpy(a, &pair, sizeof pair);
        std::memcpy(b, &pair, sizeof pair);
        std::memcpy(a + n - 2, &pair, sizeof pair);
        std::memcpy(b + n - 2, &pair, sizeof pair);
    } else {
        *a = colour;
        *b = colour;
    }
}

// Writes pixels known to lie inside the picture. The drawing walks take and
// give back their writer by value, so that its fields stay in registers: a
// pixel store through a reference could be taken to change the colour.
struct Writer {
    std::uint32_t* first;
    std::uint32_t* second;
    std::uint32_t colour;
    std::uint64_t count = 0;

    void put(std::int64_t x, std::int64_t y) {
        std::size_t i = static_cast<std::size_t>(y) * kWidth + static_cast<std::size_t>(x);
        first[i] = colour;
        second[i] = colour;
        ++count;
    }
    // A pixel that a walk meets twice in a row: one store, two counted.
    void put_twice(std::int64_t x, std::int64_t y) {
        put(x, y);
        ++count;
    }
    void span(std::int64_t x0, std::int64_t x1, std::int64_t y) {
        std::size_t i = static_cast<std::size_t>(y) * kWidth + static_cast<std::size_t>(x0);
        auto n = static_cast<std::size_t>(x1 - x0 + 1);
        fill_runs(first + i, second + i, n, colour);
        count += n;
    }
};

// Writes only the pixels that fall inside the picture.
struct ClippedWriter : Writer {
    void put(std::int64_t x, std::int64_t y) {
        if (x >= 0 && x < kWidth && y >= 0 && y < kHeight) Writer::put(x, y);
    }
    void put_twice(std::int64_t x, std::int64_t y) {
        if (x >= 0 && x < kWidth && y >= 0 && y < kHeight) Writer::put_twice(x, y);
    }
    void span(std::int64_t x0, std::int64_t x1, std::int64_t y) {
        if (y < 0 || y >= kHeight) return;
        x0 = std::max<std::int64_t>(x0, 0);
        x1 = std::min(x1, static_cast<std::int64_t>(kWidth - 1));
        if (x0 <= x1) Writer::span(x0, x1, y);
    }
};

template <class W>
W walk_line(Point a, Point b, W w) {
    std::int64_t dx = std::llabs(b.col - a.col), sx = a.col < b.col ? 1 : -1;
    std::int64_t dy = -std::llabs(b.row - a.row), sy = a.row < b.row ? 1 : -1;
    std::int64_t err = dx + dy;
    for (std::int64_t x = a.col, y = a.row;;) {
        w.put(x, y);
        if (x == b.col && y == b.row) return w;
        std::int64_t e2 = 2 * err;
        if (e2 >= dy) { err += dy; x += sx; }
        if (e2 <= dx) { err += dx; y += sy; }
    }
}

// A line at least four times as wide as tall, as one span per row: the same
// pixels as walk_line. Such a line steps a column every step of the walk, and
// a row at the first step k with 2 * (err + k * dy) <= dx; k is estimated in
// floating point and made exact with whole numbers.
template <class W>
W run_line(Point a, Point b, W w) {
    std::int64_t dx = std::llabs(b.col - a.col), sx = a.col < b.col ? 1 : -1;
    std::int64_t dy = -std::llabs(b.row - a.row), sy = a.row < b.row ? 1 : -1;
    auto run = [&](std::int64_t x0, std::int64_t x1, std::int64_t y) { w.span(std::min(x0, x1), std::max(x0, x1), y); };
    if (dy == 0) {
        run(a.col, b.col, a.row);
        return w;
    }
    const double per_step = 1.0 / double(-2 * dy);
    std::int64_t err = dx + dy;
    for (std::int64_t x = a.col, y = a.row;;) {
        std::int64_t over = 2 * err - dx;
        std::int64_t k = over > 0 ? static_cast<std::int64_t>(double(over) * per_step) : 0;
        while (k > 0 && 2 * (err + (k - 1) * dy) <= dx) --k;
        while (2 * (err + k * dy) > dx) ++k;
        if (k >= std::llabs(b.col - x)) {
            run(x, b.col, y);
            return w;
        }
        run(x, x + k * sx, y);
        x += (k + 1) * sx;
        y += sy;
        err += (k + 1) * dy + dx;
    }
}

template <class W>
W line_with(Point a, Point b, W w) {
    return std::llabs(b.col - a.col) >= 4 * std::llabs(b.row - a.row) ? run_line(a, b, w) : walk_line(a, b, w);
}

// Cuts a std::int64_t line to the part near the picture (one pixel of margin), so
// that its cost does not grow with its length. Returns false when no part of
// it comes near.
bool clip_line(Point& a, Point& b) {
    double x0 = double(a.col), y0 = double(a.row), dx = double(b.col - a.col), dy = double(b.row - a.row);
    double t0 = 0, t1 = 1;
    auto edge = [&](double p, double q) {  // keeps the part where p * t <= q
        if (p == 0) return q >= 0;
        double r = q / p;
        if (p < 0) t0 = std::max(t0, r); else t1 = std::min(t1, r);
        return t0 <= t1;
    };
    if (!edge(-dx, x0 + 1) || !edge(dx, kWidth - x0) || !edge(-dy, y0 + 1) || !edge(dy, kHeight - y0))
        return false;
    Point c{std::llround(x0 + t0 * dx), std::llround(y0 + t0 * dy)};
    Point d{std::llround(x0 + t1 * dx), std::llround(y0 + t1 * dy)};
    a = c;
    b = d;
    return true;
}

// The midpoint walk of an ellipse inscribed in a pixel box of any size, odd or
// even, from the middle rows out to the top and bottom tips (after Zingl's
// rectangle form). The shape gets the four mirrored points of every step; new_row
// says the walk just reached a new pair of rows, at their widest.
template <class Shape>
Shape walk_ellipse(const Box& box, Shape shape) {
    std::int64_t x0 = box.c0, x1 = box.c1, a = box.c1 - box.c0, b = box.r1 - box.r0, b1 = b & 1;
    std::int64_t dx = 4 * (1 - a) * b * b, dy = 4 * (b1 + 1) * a * a;
    std::int64_t err = dx + dy + b1 * a * a;
    std::int64_t y0 = box.r0 + (b + 1) / 2, y1 = y0 - b1;
    std::int64_t a8 = 8 * a * a, b8 = 8 * b * b;
    bool new_row = true;
    do {
        shape.quad(x0, x1, y0, y1, new_row);
        std::int64_t e2 = 2 * err;
        new_row = false;
        if (e2 <= dy) { ++y0; --y1; err += dy += a8; new_row = true; }
        if (e2 >= dx || 2 * err > dy) { ++x0; --x1; err += dx += b8; }
    } while (x0 <= x1);
    // A very flat ellipse stops early: finish its tips straight up and down.
    for (; y0 - y1 <= b; ++y0, --y1) shape.quad(x0 - 1, x1 + 1, y0, y1, true);
    shape.finish();
    return shape;
}

template <class W>
struct Outline {
    W w;
    void quad(std::int64_t x0, std::int64_t x1, std::int64_t y0, std::int64_t y1, bool) {
        w.put(x1, y0);
        w.put(x0, y0);
        w.put(x0, y1);
        w.put(x1, y1);
    }
    void finish() {}
};

template <class W>
struct Filled {
    W w;
    void quad(std::int64_t x0, std::int64_t x1, std::int64_t y0, std::int64_t y1, bool new_row) {
        if (!new_row) return;  // the first visit of a row is its widest
        w.span(x0, x1, y0);
        if (y1 != y0) w.span(x0, x1, y1);
    }
    void finish() {}
};

// Large ellipses, row by row over the rows of the picture only. Each row of
// the outline runs from its outer edge to one pixel short of the narrower
// neighbouring row, which keeps it closed and 8-connected.
void rows_ellipse(const Box& box, bool filled, ClippedWriter& w) {
    double cx = (box.c0 + box.c1) / 2.0, cy = (box.r0 + box.r1) / 2.0;
    double a = (box.c1 - box.c0) / 2.0, b = (box.r1 - box.r0) / 2.0;
    std::int64_t sum = box.c0 + box.c1;
    auto left = [&](std::int64_t y) {
        double d = b > 0 ? (double(y) - cy) / b : 0.0;
        std::int64_t x = std::llround(cx - a * std::sqrt(std::max(0.0, 1.0 - d * d)));
        return std::min(x, sum - x);
    };
    std::int64_t y_end = std::min(box.r1, static_cast<std::int64_t>(kHeight - 1));
    for (std::int64_t y = std::max<std::int64_t>(box.r0, 0); y <= y_end; ++y) {
        std::int64_t xl = left(y);
        if (filled) { w.span(xl, sum - xl, y); continue; }
        std::int64_t inner = (y == box.r0 || y == box.r1) ? sum / 2 : std::max(left(y - 1), left(y + 1)) - 1;
        inner = std::clamp(inner, xl, static_cast<std::int64_t>(std::floor(cx)));
        w.span(xl, inner, y);
        w.span(sum - inner, sum - xl, y);
    }
}

// A circle whose box has an odd number of pixels a side (a whole-pixel centre)
// takes the eight-way midpoint walk: half the steps of the ellipse walk, and
// balls are drawn thousands of times a throw. The first step (y = 0) and a
// last one on the diagonal (x = y) meet each of their pixels twice: those are
// stored once and counted twice.
template <class W>
W circle_outline(const Box& box, W w) {
    std::int64_t r = (box.c1 - box.c0) / 2, cx = box.c0 + r, cy = box.r0 + r;
    std::int64_t x = r, y = 0, err = 1 - r;
    auto step = [&] {
        ++y;
        if (err < 0) {
            err += 2 * y + 1;
        } else {
            --x;
            err += 2 * (y - x) + 1;
        }
    };
    w.put_twice(cx + x, cy), w.put_twice(cx - x, cy), w.put_twice(cx, cy + x), w.put_twice(cx, cy - x);
    step();
    while (x > y) {
        w.put(cx + x, cy + y), w.put(cx - x, cy + y), w.put(cx + x, cy - y), w.put(cx - x, cy - y);
        w.put(cx + y, cy + x), w.put(cx - y, cy + x), w.put(cx + y, cy - x), w.put(cx - y, cy - x);
        step();
    }
    if (x == y) w.put_twice(cx + x, cy + y), w.put_twice(cx - x, cy + y), w.put_twice(cx + x, cy - y), w.put_twice(cx - x, cy - y);
    return w;
}

template <class W>
W circle_filled(const Box& box, W w) {
    std::int64_t r = (box.c1 - box.c0) / 2, cx = box.c0 + r, cy = box.r0 + r;
    std::int64_t x = r, y = 0, err = 1 - r;
    bool pending = false;  // rows cy +- x have points not yet filled across
    auto fill_x_rows = [&] {
        w.span(cx - (y - 1), cx + (y - 1), cy + x);
        if (x != 0) w.span(cx - (y - 1), cx + (y - 1), cy - x);
    };
    while (x >= y) {
        w.span(cx - x, cx + x, cy + y);
        if (y != 0) w.span(cx - x, cx + x, cy - y);
        ++y;
        if (err < 0) {
            err += 2 * y + 1;
            pending = true;
            continue;
        }
        // x is about to change: rows cy +- x are at their widest now.
        fill_x_rows();
        pending = false;
        --x;
        err += 2 * (y - x) + 1;
    }
    if (pending) fill_x_rows();
    return w;
}

template <class W>
W ellipse_with(const Box& box, bool filled, W w) {
    bool circle = box.c1 - box.c0 == box.r1 - box.r0 && (box.c1 - box.c0) % 2 == 0;
    if (circle) return filled ? circle_filled(box, w) : circle_outline(box, w);
    return filled ? walk_ellipse(box, Filled<W>{w}).w : walk_ellipse(box, Outline<W>{w}).w;
}

}  // namespace

Damage fill_box(Target t, Point a, Point b, std::uint32_t colour) {
    Box box = box_of(a, b);
    if (box.outside()) return {};
    Box clip{std::max<std::int64_t>(box.c0, 0), std::max<std::int64_t>(box.r0, 0), std::min(box.c1, std::int64_t(kWidth - 1)),
             std::min(box.r1, std::int64_t(kHeight - 1))};
    // One row is filled pixel by pixel; every other row is a copy of it.
    auto at = [](std::uint32_t* img, std::int64_t col, std::int64_t row) { return img + row * kWidth + col; };
    auto n = static_cast<std::size_t>(clip.c1 - clip.c0 + 1);
    std::uint32_t* model = at(t.first, clip.c0, clip.r0);
    std::fill_n(model, n, colour);
    for (std::int64_t y = clip.r0; y <= clip.r1; ++y) {
        if (y != clip.r0) std::memcpy(at(t.first, clip.c0, y), model, n * sizeof(std::uint32_t));
        std::memcpy(at(t.second, clip.c0, y), model, n * sizeof(std::uint32_t));
    }
    return damage_of(clip, n * static_cast<std::uint64_t>(clip.r1 - clip.r0 + 1));
}

Damage draw_line(Target t, Point a, Point b, std::uint32_t colour) {
    Box box = box_of(a, b);
    if (box.outside()) return {};
    if (box.inside()) {
        Writer w = line_with(a, b, Writer{t.first, t.second, colour});
        return damage_of(box, w.count);
    }
    if (box.c1 - box.c0 > kWalkLimit || box.r1 - box.r0 > kWalkLimit) {
        if (!clip_line(a, b)) return {};
        box = box_of(a, b);
    }
    ClippedWriter w = line_with(a, b, ClippedWriter{{t.first, t.second, colour}});
    return w.count ? damage_of(box, w.count) : Damage{};
}

namespace {

// The drawing half of draw_ellipse, kept out of line so that a shape out of
// sight returns without setting up the walks.
[[gnu::noinline]] Damage ellipse_in_sight(Target t, const Box& box, std::uint32_t colour, bool filled) {
    if (box.inside()) {
        Writer w = ellipse_with(box, filled, Writer{t.first, t.second, colour});
        return damage_of(box, w.count);
    }
    ClippedWriter w{{t.first, t.second, colour}};
    if (box.c1 - box.c0 > kWalkLimit || box.r1 - box.r0 > kWalkLimit) rows_ellipse(box, filled, w);
    else w = ellipse_with(box, filled, w);
    return w.count ? damage_of(box, w.count) : Damage{};
}

}  // namespace

Damage draw_ellipse(Target t, Point a, Point b, std::uint32_t colour, bool filled) {
    Box box = box_of(a, b);
    if (box.outside()) return {};
    return ellipse_in_sight(t, box, colour, filled);
}

}  // namespace qv::raster
