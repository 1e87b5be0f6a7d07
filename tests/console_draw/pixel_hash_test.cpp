// A long fixed sequence of random shapes, hashed after every call: any change
// to a single pixel, a damaged row range or a pixel count of any shape shows
// up as a different hash. The expected values were taken from the
// straightforward step-by-step rasteriser; faster drawing paths must keep them.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "console/console.h"
#include "backends/headless/headless_host.h"
#include "console/raster.h"

namespace qv {
namespace {

// mt19937_64 is the same sequence everywhere; the conversions below are ours,
// not a library distribution's, so the shapes are the same on every system.
class Dice {
public:
    double unit() { return static_cast<double>(gen_() >> 11) * 0x1p-53; }
    double between(double lo, double hi) { return lo + (hi - lo) * unit(); }
    long whole(long lo, long hi) { return lo + static_cast<long>(gen_() % static_cast<std::uint64_t>(hi - lo + 1)); }
    bool chance(double p) { return unit() < p; }

private:
    std::mt19937_64 gen_{20240917};
};

// Eight interleaved FNV-style lanes over pairs of pixels, so that hashing a
// whole picture after each call stays cheap.
std::uint64_t hash_pixels(const std::uint32_t* px, std::size_t n, std::uint64_t seed) {
    constexpr std::uint64_t kPrime = 0x100000001b3ULL;
    std::uint64_t h[8];
    for (std::size_t k = 0; k < 8; ++k) h[k] = seed * 8 + k;
    for (std::size_t i = 0; i + 16 <= n; i += 16) {
        std::uint64_t two[8];
        std::memcpy(two, px + i, sizeof two);
        for (std::size_t k = 0; k < 8; ++k) h[k] = (h[k] ^ two[k]) * kPrime;
    }
    std::uint64_t all = 0;
    for (std::uint64_t lane : h) all = all * 0x9E3779B97F4A7C15ULL + lane;
    return all;
}

std::uint64_t mix(std::uint64_t h, std::uint64_t v) { return (h ^ v) * 0x9E3779B97F4A7C15ULL + (h >> 29); }

// A world coordinate: mostly on or near the picture, sometimes exactly on a
// half, far off, or not a number at all.
double coordinate(Dice& d, double lo, double hi) {
    double u = d.unit();
    if (u < 0.70) return d.between(lo - 350, hi + 350);
    if (u < 0.85) return static_cast<double>(d.whole(static_cast<long>(lo) - 40, static_cast<long>(hi) + 40)) + 0.5;
    if (u < 0.93) return static_cast<double>(d.whole(static_cast<long>(lo), static_cast<long>(hi)));
    if (u < 0.985) return (d.chance(0.5) ? -1 : 1) * d.between(1e3, 1e7);
    if (u < 0.995) return (d.chance(0.5) ? -1 : 1) * 1e30;
    return std::numeric_limits<double>::quiet_NaN();
}

double radius(Dice& d) {
    double u = d.unit();
    if (u < 0.60) return d.between(0, 300);
    if (u < 0.75) return static_cast<double>(d.whole(0, 40));
    if (u < 0.85) return static_cast<double>(d.whole(0, 300));
    if (u < 0.95) return static_cast<double>(d.whole(0, 60)) + 0.5;
    return d.between(1e3, 1e6);
}

double aspect(Dice& d) {
    double u = d.unit();
    if (u < 0.45) return 1;
    if (u < 0.85) return 0.5;
    return d.between(0, 3);
}

TEST(PixelHash, LongRandomSequenceOfCirclesAndLinesDrawsTheSamePixels) {
    HeadlessHost host;
    Console con{host};
    Dice d;
    const auto& s = con.state();
    const std::size_t n = s.screen.px.size();
    std::uint64_t h = 0;
    for (int call = 0; call < 3000; ++call) {
        double colour = static_cast<double>(d.whole(0, 15));
        if (d.chance(0.55)) {
            double x = coordinate(d, 0, kWidth - 1), y = coordinate(d, 0, kHeight - 1);
            double r = radius(d), asp = aspect(d);
            con.CIRCLE(x, y, r, colour, asp, d.chance(0.4));
        } else {
            double x1 = coordinate(d, 0, kWidth - 1), y1 = coordinate(d, 0, kHeight - 1);
            double x2 = d.chance(0.2) ? x1 : coordinate(d, 0, kWidth - 1);
            double y2 = d.chance(0.2) ? y1 : coordinate(d, 0, kHeight - 1);
            if (d.chance(0.15)) y2 = y1 + d.between(-8, 8);  // nearly level, like the throw line
            con.LINE(x1, y1, x2, y2, colour, d.chance(0.3) ? LineKind::FilledBox : LineKind::Line);
        }
        h = mix(h, hash_pixels(s.screen.px.data(), n, static_cast<std::uint64_t>(call)));
        if (call % 50 == 49) {
            ASSERT_EQ(0, std::memcmp(s.screen.px.data(), s.graphics.px.data(), n * sizeof(std::uint32_t))) << call;
        }
    }
    EXPECT_EQ(h, 11289874113619978120u);
}

// The same on bare pictures, with the rows and pixel counts each shape reports.
TEST(PixelHash, LongRandomSequenceOfRasterShapesReportsTheSameDamage) {
    using namespace raster;
    std::vector<std::uint32_t> a(kWidth * kHeight, 0), b(kWidth * kHeight, 0);
    Dice d;
    std::uint64_t h = 0;
    auto point = [&] {
        long span = d.chance(0.9) ? 400 : 6000;
        return Point{d.whole(-span, kWidth + span), d.whole(-span, kHeight + span)};
    };
    for (int call = 0; call < 20000; ++call) {
        auto colour = static_cast<std::uint32_t>(d.whole(1, 0xFFFFFF));
        Point p = point(), q = point();
        if (d.chance(0.3)) q.row = p.row + d.whole(-6, 6);
        if (d.chance(0.1)) q.col = p.col + d.whole(-6, 6);
        if (d.chance(0.3)) q = {p.col + 2 * d.whole(0, 40), p.row + 2 * d.whole(0, 40)};
        Damage dmg;
        switch (d.whole(0, 3)) {
            case 0: dmg = fill_box({a.data(), b.data()}, p, q, colour); break;
            case 1: dmg = draw_line({a.data(), b.data()}, p, q, colour); break;
            default: dmg = draw_ellipse({a.data(), b.data()}, p, q, colour, d.chance(0.5)); break;
        }
        h = mix(h, static_cast<std::uint64_t>(dmg.row0));
        h = mix(h, static_cast<std::uint64_t>(dmg.row1));
        h = mix(h, dmg.pixels);
        if (call % 20 == 19) h = mix(h, hash_pixels(a.data(), a.size(), static_cast<std::uint64_t>(call)));
    }
    EXPECT_EQ(0, std::memcmp(a.data(), b.data(), a.size() * sizeof(std::uint32_t)));
    EXPECT_EQ(h, 9466338608518797005u);
}

}  // namespace
}  // namespace qv
