// The console's shapes against two yardsticks, on a 640x702 picture:
//   - SDL2_gfx primitives on an SDL software renderer (a well-kept peer);
//   - a plain midpoint / fill loop written here, which writes each pixel once
//     into one framebuffer: the floor any rasteriser can reach.
// Run bench_peer and compare the "ours" figures with the other two.

#include <SDL.h>
#include <SDL2_gfxPrimitives.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "console/console.h"
#include "backends/headless/headless_host.h"

namespace {

// The host is declared first because members are built in declaration order and the console is
// constructed from it.
struct Ours {
    qv::HeadlessHost host;
    qv::Console con{host};
};

// The software renderer draws straight into the surface's memory, so no window is needed. It
// depends on that surface and is therefore destroyed before it.
struct Peer {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 640, 702, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    ~Peer() {
        SDL_DestroyRenderer(renderer);
        SDL_FreeSurface(surface);
    }
};

// A framebuffer and the plain loops.
struct Plain {
    // Braces around the size would make a vector of one element, hence the parentheses; the pixels
    // start at zero.
    std::vector<std::uint32_t> px = std::vector<std::uint32_t>(640 * 702);
    // Clips pixel by pixel. Without the x test, x = 640 would land on the first pixel of the next
    // row.
    void set(int x, int y, std::uint32_t c) {
        if (x >= 0 && x < 640 && y >= 0 && y < 702) px[static_cast<std::size_t>(y) * 640 + x] = c;
    }
    // Walks one eighth of the circle and mirrors it. For r = 15, err runs -14, -11, -6, 1, so x
    // stays 15 for y = 0 to 3 and drops to 14 at y = 4.
    void circle(int cx, int cy, int r, std::uint32_t c) {
        int x = r, y = 0, err = 1 - r;
        while (x >= y) {
            set(cx + x, cy + y, c); set(cx - x, cy + y, c); set(cx + x, cy - y, c); set(cx - x, cy - y, c);
            set(cx + y, cy + x, c); set(cx - y, cy + x, c); set(cx + y, cy - x, c); set(cx - y, cy - x, c);
            // Both updates of err use the y already advanced.
            ++y;
            if (err < 0) err += 2 * y + 1; else { --x; err += 2 * (y - x) + 1; }
        }
    }
    // Both ends are inclusive. A span wholly off one side ends up with x0 > x1 after clipping and
    // draws nothing; the row is tested first because the pointer is formed from it.
    void span(int x0, int x1, int y, std::uint32_t c) {
        if (y < 0 || y >= 702) return;
        if (x0 < 0) x0 = 0;
        if (x1 > 639) x1 = 639;
        std::uint32_t* row = &px[static_cast<std::size_t>(y) * 640];
        for (int x = x0; x <= x1; ++x) row[x] = c;
    }
    // Each row's half-width comes from the ellipse equation: with rx = 20 and ry = 10, dy = 6
    // gives sqrt(256) = 16, and dy = 10 gives 0, a single pixel. ry must not be zero.
    void filled_ellipse(int cx, int cy, int rx, int ry, std::uint32_t c) {
        const long rx2 = static_cast<long>(rx) * rx, ry2 = static_cast<long>(ry) * ry;
        for (int dy = -ry; dy <= ry; ++dy) {
            const double left = static_cast<double>(rx2 * ry2 - static_cast<long>(dy) * dy * rx2) / ry2;
            const int w = static_cast<int>(std::sqrt(left));
            span(cx - w, cx + w, cy + dy, c);
        }
    }
    // Corners are inclusive and must come in ascending order, or nothing is drawn.
    void box(int x0, int y0, int x1, int y1, std::uint32_t c) {
        for (int y = y0; y <= y1; ++y) span(x0, x1, y, c);
    }
    void hline(int x0, int x1, int y, std::uint32_t c) { span(x0, x1, y, c); }
};

// Positions vary a little so that nothing is cached between iterations.
int jitter(std::int64_t i) { return static_cast<int>(i & 7); }

void BM_CircleR15_Ours(benchmark::State& st) {
    Ours o;
    std::int64_t i = 0;
    for (auto _ : st) o.con.CIRCLE(300 + jitter(i++), 400, 15, 9, 1, false);
}
void BM_CircleR15_SdlGfx(benchmark::State& st) {
    Peer p;
    std::int64_t i = 0;
    for (auto _ : st) circleRGBA(p.renderer, static_cast<Sint16>(300 + jitter(i++)), 300, 15, 0, 255, 0, 255);
}
void BM_CircleR15_Plain(benchmark::State& st) {
    Plain p;
    std::int64_t i = 0;
    // ClobberMemory makes the compiler treat the pixels as read after each pass, which keeps it
    // from dropping the repeated stores.
    for (auto _ : st) { p.circle(300 + jitter(i++), 300, 15, 0xff00); benchmark::ClobberMemory(); }
}

void BM_FilledEllipse20x10_Ours(benchmark::State& st) {
    Ours o;
    std::int64_t i = 0;
    // Radius 20 with aspect 0.5 gives the 20 by 10 half-axes the two yardsticks are passed
    // directly.
    for (auto _ : st) o.con.CIRCLE(300 + jitter(i++), 400, 20, 9, 0.5, true);
}
void BM_FilledEllipse20x10_SdlGfx(benchmark::State& st) {
    Peer p;
    std::int64_t i = 0;
    for (auto _ : st) filledEllipseRGBA(p.renderer, static_cast<Sint16>(300 + jitter(i++)), 300, 20, 10, 0, 255, 0, 255);
}
void BM_FilledEllipse20x10_Plain(benchmark::State& st) {
    Plain p;
    std::int64_t i = 0;
    for (auto _ : st) { p.filled_ellipse(300 + jitter(i++), 300, 20, 10, 0xff00); benchmark::ClobberMemory(); }
}

void BM_Box800_Ours(benchmark::State& st) {
    Ours o;
    std::int64_t i = 0;
    // The far corner lies outside the picture, so clipping is part of the cost; the colour
    // alternates between 2 and 3.
    for (auto _ : st) o.con.LINE(0, 0, 800, 800, static_cast<double>(2 + (i++ & 1)), qv::LineKind::FilledBox);
}
void BM_Box800_SdlGfx(benchmark::State& st) {
    Peer p;
    for (auto _ : st) boxRGBA(p.renderer, 0, 0, 800, 800, 0, 0, 128, 255);
}
void BM_Box800_Plain(benchmark::State& st) {
    Plain p;
    // The corners are already cut to the picture here: 640 x 702 pixels per pass.
    for (auto _ : st) { p.box(0, 0, 639, 701, 0x80); benchmark::ClobberMemory(); }
}

void BM_Line444_Ours(benchmark::State& st) {
    Ours o;
    std::int64_t i = 0;
    // The left end rises by 0 to 7 rows, so this line is level only once in eight passes, while
    // both yardsticks draw a level one.
    for (auto _ : st) o.con.LINE(78, 630 - jitter(i++), 522, 630, 8, qv::LineKind::Line);
}
void BM_Line444_SdlGfx(benchmark::State& st) {
    Peer p;
    for (auto _ : st) lineRGBA(p.renderer, 78, 72, 522, 72, 0, 128, 0, 255);
}
void BM_Line444_Plain(benchmark::State& st) {
    Plain p;
    for (auto _ : st) { p.hline(78, 522, 72, 0x8000); benchmark::ClobberMemory(); }
}

BENCHMARK(BM_CircleR15_Ours);
BENCHMARK(BM_CircleR15_SdlGfx);
BENCHMARK(BM_CircleR15_Plain);
BENCHMARK(BM_FilledEllipse20x10_Ours);
BENCHMARK(BM_FilledEllipse20x10_SdlGfx);
BENCHMARK(BM_FilledEllipse20x10_Plain);
BENCHMARK(BM_Box800_Ours);
BENCHMARK(BM_Box800_SdlGfx);
BENCHMARK(BM_Box800_Plain);
BENCHMARK(BM_Line444_Ours);
BENCHMARK(BM_Line444_SdlGfx);
BENCHMARK(BM_Line444_Plain);

}  // namespace

// Stays outside the unnamed namespace because it defines main.
BENCHMARK_MAIN();
