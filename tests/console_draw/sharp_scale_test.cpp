// Sharp scaling on its own: at each factor a player meets (1, 1.45 under a
// panel on a 1080-row screen, 1.54 fullscreen there, 2, 2.25, 3.08 fullscreen
// at 3840x2160) and on small pictures, every output pixel inside a block has
// that block's colour, every pixel on an edge blends its neighbours by area,
// whole factors are nearest neighbour, a changed row touches only the output
// rows it should, and every output pixel maps back into a block that drew it.
// Made smaller, each output pixel is the mean of the picture it covers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "backends/sdl/sharp_scale.h"

namespace qv {
namespace {

struct Picture {
    int w, h;
    std::vector<std::uint32_t> px;
    std::uint32_t at(int x, int y) const { return px[static_cast<std::size_t>(y) * w + x]; }
};

// Neighbours differ in every channel, so that a blend shows in each.
Picture numbered(int w, int h) {
    Picture p{w, h, std::vector<std::uint32_t>(static_cast<std::size_t>(w) * h)};
    for (std::size_t i = 0; i < p.px.size(); ++i) p.px[i] = static_cast<std::uint32_t>(i * 2654435761u) & 0xFFFFFF;
    return p;
}

std::vector<std::uint32_t> scale(const Picture& p, const ScaleAxis& ax, const ScaleAxis& ay) {
    std::vector<std::uint32_t> out(static_cast<std::size_t>(ax.output_size()) * ay.output_size(), 0xDEADBEEF);
    sharp_scale_rows(
        ax, ay, [&](int r) { return p.px.data() + static_cast<std::size_t>(r) * p.w; }, 0, ay.output_size(), out.data(),
        ax.output_size(), ax.output_size());
    return out;
}

// How much of output pixel o (of m) lies in picture pixel i (of n), as a
// share of the output pixel, written out in doubles.
double share(int o, int m, int i, int n) {
    const double a = double(o) * n / m, b = double(o + 1) * n / m;
    return std::max(0.0, std::min(b, double(i + 1)) - std::max(a, double(i))) / (b - a);
}

const double kFactors[] = {1, 1.45, 1.54, 2, 2.25, 3.08};
const std::pair<int, int> kSizes[] = {{1, 1}, {2, 3}, {7, 5}, {16, 9}};

TEST(SharpScale, InteriorsAreExactAndEdgesBlendByArea) {
    for (double f : kFactors)
        for (auto [w, h] : kSizes) {
            SCOPED_TRACE(testing::Message() << "factor " << f << ", " << w << "x" << h);
            const Picture p = numbered(w, h);
            const ScaleAxis ax(w, static_cast<int>(std::lround(w * f))), ay(h, static_cast<int>(std::lround(h * f)));
            const auto out = scale(p, ax, ay);
            for (int y = 0; y < ay.output_size(); ++y)
                for (int x = 0; x < ax.output_size(); ++x) {
                    const std::uint32_t got = out[static_cast<std::size_t>(y) * ax.output_size() + x];
                    double want[3] = {0, 0, 0}, inside = 0;
                    for (int iy = 0; iy < h; ++iy)
                        for (int ix = 0; ix < w; ++ix) {
                            const double a = share(x, ax.output_size(), ix, w) * share(y, ay.output_size(), iy, h);
                            if (a == 0) continue;
                            inside = std::max(inside, a);
                            for (int c = 0; c < 3; ++c) want[c] += a * ((p.at(ix, iy) >> (8 * c)) & 0xFF);
                        }
                    if (inside > 1 - 1e-12) {
                        ASSERT_EQ(got, p.at(ax.first(x), ay.first(y))) << "inside a block at " << x << "," << y;
                        continue;
                    }
                    for (int c = 0; c < 3; ++c)
                        ASSERT_NEAR(double((got >> (8 * c)) & 0xFF), want[c], 2.0) << "edge at " << x << "," << y;
                }
        }
}

TEST(SharpScale, WholeFactorsAreNearestNeighbour) {
    for (int z : {1, 2, 3, 6})
        for (auto [w, h] : kSizes) {
            const Picture p = numbered(w, h);
            const auto out = scale(p, ScaleAxis(w, w * z), ScaleAxis(h, h * z));
            for (int y = 0; y < h * z; ++y)
                for (int x = 0; x < w * z; ++x)
                    ASSERT_EQ(out[static_cast<std::size_t>(y) * w * z + x], p.at(x / z, y / z))
                        << "zoom " << z << " at " << x << "," << y;
        }
}

// A changed picture row changes exactly the output rows outputs() names for
// it (its block and at most one shared row at each edge), and scaling only
// those rows gives what scaling everything again would.
TEST(SharpScale, AChangedRowTouchesOnlyItsOutputRows) {
    for (double f : kFactors) {
        const int w = 7, h = 9;
        const ScaleAxis ax(w, static_cast<int>(std::lround(w * f))), ay(h, static_cast<int>(std::lround(h * f)));
        Picture p = numbered(w, h);
        for (int r = 0; r < h; ++r) {
            SCOPED_TRACE(testing::Message() << "factor " << f << ", row " << r);
            const auto before = scale(p, ax, ay);
            Picture q = p;
            for (int x = 0; x < w; ++x) q.px[static_cast<std::size_t>(r) * w + x] ^= 0x808080;
            const auto after = scale(q, ax, ay);
            const auto [o0, o1] = ay.outputs(r, r + 1);
            EXPECT_LE(o1 - o0, static_cast<int>(std::ceil(f)) + 1);
            for (int o = 0; o < ay.output_size(); ++o) {
                const bool differs = !std::equal(before.begin() + o * ax.output_size(),
                                                 before.begin() + (o + 1) * ax.output_size(),
                                                 after.begin() + o * ax.output_size());
                EXPECT_EQ(differs, o >= o0 && o < o1) << "output row " << o;
            }
            auto partial = before;
            sharp_scale_rows(
                ax, ay, [&](int row) { return q.px.data() + static_cast<std::size_t>(row) * w; }, o0, o1,
                partial.data() + static_cast<std::size_t>(o0) * ax.output_size(), ax.output_size(), ax.output_size());
            EXPECT_EQ(partial, after);
        }
        EXPECT_EQ(ay.outputs(0, h), std::make_pair(0, ay.output_size()));
        EXPECT_EQ(ay.outputs(3, 3), std::make_pair(0, 0));
    }
}

// The pointer over any output pixel lands in a picture pixel that drew it:
// the block's own inside a block, one of the two on an edge.
TEST(SharpScale, EveryOutputPixelMapsBackIntoABlockThatDrewIt) {
    for (double f : kFactors)
        for (int n : {1, 5, 640, 702}) {
            const ScaleAxis a(n, static_cast<int>(std::lround(n * f)));
            for (int o = 0; o < a.output_size(); ++o) {
                const int i = a.picture(o);
                const bool drew = share(o, a.output_size(), i, n) > 0;
                ASSERT_TRUE(drew) << "factor " << f << ", n " << n << ", output " << o << " -> " << i;
                if (a.weight(o) == 256) {
                    ASSERT_EQ(i, a.first(o));
                }
                ASSERT_TRUE(i >= 0 && i < n);
            }
            EXPECT_EQ(a.picture(0), 0);
            EXPECT_EQ(a.picture(a.output_size() - 1), n - 1);
        }
}

// The scaler's figures, written out one output pixel at a time: along x each
// pixel is the picture pixel it starts in blended with the next by its
// weight, byte by byte (all four bytes, so that nothing above the colour
// changes either), and along y the same over two such x-scaled pixels. The
// fast path must give exactly this, bit for bit, at every factor and width,
// for a whole picture, a band of rows and a cut-off right edge.
std::uint32_t blend_bytes(std::uint32_t p, std::uint32_t q, unsigned w) {
    std::uint32_t r = 0;
    for (int k = 0; k < 32; k += 8) {
        const unsigned a = (p >> k) & 0xFF, b = (q >> k) & 0xFF;
        r |= ((a * w + b * (256 - w) + 128) >> 8) << k;
    }
    return r;
}

std::uint32_t reference_pixel(const Picture& p, const ScaleAxis& ax, const ScaleAxis& ay, int x, int y) {
    const auto along_x = [&](int r) {
        return blend_bytes(p.at(ax.first(x), r), p.at(ax.second(x), r), ax.weight(x));
    };
    const std::uint32_t top = along_x(ay.first(y));
    return ay.weight(y) == 256 ? top : blend_bytes(top, along_x(ay.second(y)), ay.weight(y));
}

// The middle third of the rows of p scaled by ax and ay, count pixels of
// each into a target 5 pixels wider than a row: they are those of want (the
// whole picture scaled), and the rest of the target is untouched.
void expect_band(const Picture& p, const ScaleAxis& ax, const ScaleAxis& ay, const std::vector<std::uint32_t>& want,
                 int count) {
    const int m_w = ax.output_size(), m_h = ay.output_size();
    const int o0 = m_h / 3, o1 = std::max(o0 + 1, 2 * m_h / 3), pitch = m_w + 5;
    std::vector<std::uint32_t> band(static_cast<std::size_t>(pitch) * (o1 - o0), 0xDEADBEEF);
    sharp_scale_rows(
        ax, ay, [&](int r) { return p.px.data() + static_cast<std::size_t>(r) * p.w; }, o0, o1, band.data(), pitch,
        count);
    for (int y = o0; y < o1; ++y)
        for (int x = 0; x < pitch; ++x)
            ASSERT_EQ(band[static_cast<std::size_t>(y - o0) * pitch + x],
                      x < count ? want[static_cast<std::size_t>(y) * m_w + x] : 0xDEADBEEFu)
                << "band pixel " << x << "," << y;
}

TEST(SharpScale, FastPathMatchesAPlainPerPixelReference) {
    struct Case {
        int w, h, m_w, m_h;
    };
    const Case cases[] = {
        {1, 1, 1, 1},     {1, 1, 6, 5},      {2, 3, 3, 4},      {7, 5, 7, 5},       {7, 5, 8, 9},
        {13, 11, 19, 16}, {13, 11, 20, 17},  {16, 9, 24, 20},   {16, 9, 25, 21},    {16, 9, 36, 27},
        {16, 9, 49, 28},  {33, 17, 65, 33},  {33, 17, 67, 35},  {33, 17, 101, 52},  {37, 19, 150, 77},
        {40, 23, 190, 111}, {40, 23, 240, 138}, {64, 18, 97, 28}, {64, 18, 197, 55}, {101, 7, 102, 8},
        // The picture's own width at 1920x1080 and 3840x2160 fullscreen.
        {640, 4, 985, 6}, {640, 4, 1969, 12},
    };
    std::mt19937 rng(21);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " to " << c.m_w << "x" << c.m_h);
        Picture p{c.w, c.h, std::vector<std::uint32_t>(static_cast<std::size_t>(c.w) * c.h)};
        for (auto& v : p.px) v = static_cast<std::uint32_t>(rng());
        const ScaleAxis ax(c.w, c.m_w), ay(c.h, c.m_h);
        std::vector<std::uint32_t> want(static_cast<std::size_t>(c.m_w) * c.m_h);
        for (int y = 0; y < c.m_h; ++y)
            for (int x = 0; x < c.m_w; ++x) want[static_cast<std::size_t>(y) * c.m_w + x] = reference_pixel(p, ax, ay, x, y);
        ASSERT_EQ(scale(p, ax, ay), want);

        // A band of rows, cut short on the right, into a wider target whose
        // margin must stay untouched.
        const int count = std::max(1, c.m_w - 3);
        expect_band(p, ax, ay, want, count);

        // One row along x alone, cut short too.
        std::vector<std::uint32_t> row(static_cast<std::size_t>(c.m_w) + 4, 0xDEADBEEF);
        const int r = c.h / 2;
        sharp_scale_row(ax, p.px.data() + static_cast<std::size_t>(r) * c.w, row.data(), count);
        for (int x = 0; x < c.m_w + 4; ++x) {
            const std::uint32_t at = blend_bytes(p.at(ax.first(std::min(x, c.m_w - 1)), r),
                                                 p.at(ax.second(std::min(x, c.m_w - 1)), r),
                                                 ax.weight(std::min(x, c.m_w - 1)));
            ASSERT_EQ(row[static_cast<std::size_t>(x)], x < count ? at : 0xDEADBEEFu) << "row pixel " << x;
        }
    }
}

// Made smaller (a screen smaller than the picture), each output pixel is the
// mean of the picture it covers, every picture pixel counted by the area it
// covers there, rounded to the nearest value (a half up). The reference counts
// that area cell by cell: with picture pixel i as m cells of an axis and
// output pixel o as n cells (n, m the two sizes), it adds each cell's colour,
// whatever pixel it lies in. Rows, bands and the way back are checked as for
// enlarging, at the factors of small screens (800x600 and 800x480
// fullscreen, 800x600 windowed under a frame) and on small pictures, a factor
// below 1 along one axis only included.
std::uint32_t cell_mean(const Picture& p, int m_w, int m_h, int x, int y) {
    const std::uint64_t cells = std::uint64_t(p.w) * p.h;
    std::uint32_t out = 0;
    for (int c = 0; c < 24; c += 8) {
        std::uint64_t sum = 0;
        for (int uy = y * p.h; uy < (y + 1) * p.h; ++uy)
            for (int ux = x * p.w; ux < (x + 1) * p.w; ++ux) sum += (p.at(ux / m_w, uy / m_h) >> c) & 0xFF;
        out |= static_cast<std::uint32_t>((sum + cells / 2) / cells) << c;
    }
    return out;
}

TEST(SharpScale, ShrinkingTakesTheMeanOfTheAreaEachPixelCovers) {
    struct Case {
        int w, h, m_w, m_h;
    };
    const Case cases[] = {
        {2, 2, 1, 1},  {3, 2, 2, 1},  {7, 5, 5, 4},  {7, 5, 6, 5},   {16, 9, 9, 5},  {16, 9, 15, 8},
        {13, 11, 4, 3}, {7, 5, 9, 3}, {7, 5, 3, 9},  {40, 23, 33, 19},
        // 800x600 fullscreen (0.855), 800x480 fullscreen (0.684) and an
        // 800x600 window at 0.81, over the picture's own width and four rows.
        {640, 4, 547, 3}, {640, 4, 438, 3}, {640, 4, 518, 3},
    };
    std::mt19937 rng(28);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " to " << c.m_w << "x" << c.m_h);
        Picture p{c.w, c.h, std::vector<std::uint32_t>(static_cast<std::size_t>(c.w) * c.h)};
        for (auto& v : p.px) v = static_cast<std::uint32_t>(rng()) & 0xFFFFFF;
        const ScaleAxis ax(c.w, c.m_w), ay(c.h, c.m_h);
        std::vector<std::uint32_t> want(static_cast<std::size_t>(c.m_w) * c.m_h);
        for (int y = 0; y < c.m_h; ++y)
            for (int x = 0; x < c.m_w; ++x)
                want[static_cast<std::size_t>(y) * c.m_w + x] = cell_mean(p, c.m_w, c.m_h, x, y);
        ASSERT_EQ(scale(p, ax, ay), want);

        // A band of rows cut short on the right: the rest of the target stays.
        expect_band(p, ax, ay, want, std::max(1, c.m_w - 2));

        // A changed picture row changes only the output rows outputs() names.
        const int r = c.h / 2;
        Picture q = p;
        for (int x = 0; x < c.w; ++x) q.px[static_cast<std::size_t>(r) * c.w + x] ^= 0x808080;
        const auto after = scale(q, ax, ay);
        const auto [r0, r1] = ay.outputs(r, r + 1);
        for (int o = 0; o < c.m_h; ++o) {
            const bool differs = !std::equal(want.begin() + o * c.m_w, want.begin() + (o + 1) * c.m_w,
                                             after.begin() + o * c.m_w);
            if (differs) {
                EXPECT_TRUE(o >= r0 && o < r1) << "output row " << o << " changed, outside " << r0 << ".." << r1;
            }
        }
    }
    // The pointer over an output pixel lands in a picture pixel it covers.
    for (auto [n, m] : {std::pair{702, 600}, {640, 547}, {702, 480}, {640, 438}, {5, 3}}) {
        const ScaleAxis a(n, m);
        for (int o = 0; o < m; ++o) {
            const int i = a.picture(o);
            ASSERT_GT(share(o, m, i, n), 0) << n << " to " << m << ", output " << o << " -> " << i;
        }
        EXPECT_EQ(a.picture(m - 1), n - 1);
        EXPECT_EQ(a.outputs(0, n), std::make_pair(0, m));
    }
}

TEST(SharpScale, BlendIsExactAtItsEnds) {
    for (std::uint32_t p : {0x000000u, 0xFFFFFFu, 0x12AB7Fu})
        for (std::uint32_t q : {0x000000u, 0xFFFFFFu, 0xFE0180u}) {
            EXPECT_EQ(blend_pixel(p, q, 256), p);
            EXPECT_EQ(blend_pixel(p, q, 0), q);
        }
    EXPECT_EQ(blend_pixel(0xFF00FF, 0x00FF00, 128), 0x808080u);
}

}  // namespace
}  // namespace qv
