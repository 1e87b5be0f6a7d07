// Costs of the console's drawing and printing, with a plain midpoint circle
// into one framebuffer as the yardstick for the circle outline (the console
// writes every pixel into two images, the graphics and the screen).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "console/console.h"
#include "backends/headless/headless_host.h"

namespace {

struct Fixture {
    qv::HeadlessHost host;
    qv::Console con{host};
};

// Centres wander over a few pixels so that no two calls draw the very same thing.
double wander(int i) { return static_cast<double>(i & 7); }

void BM_CircleOutlineR15(benchmark::State& st) {
    Fixture f;
    int i = 0;
    for (auto _ : st) {
        f.con.CIRCLE(300 + wander(i), 350 + wander(i >> 3), 15, 1 + (i & 7), 1, false);
        ++i;
    }
    benchmark::DoNotOptimize(f.con.state().screen.px.data());
}
BENCHMARK(BM_CircleOutlineR15);

void BM_CircleOutlineR15PartlyOutside(benchmark::State& st) {
    Fixture f;
    int i = 0;
    for (auto _ : st) {
        f.con.CIRCLE(5 + wander(i), 350, 15, 1 + (i & 7), 1, false);
        ++i;
    }
}
BENCHMARK(BM_CircleOutlineR15PartlyOutside);

void BM_CircleOutlineR15OutOfSight(benchmark::State& st) {
    Fixture f;
    int i = 0;
    for (auto _ : st) {
        f.con.CIRCLE(300 + wander(i), -500, 15, 1, 1, false);
        ++i;
    }
}
BENCHMARK(BM_CircleOutlineR15OutOfSight);

// The yardsticks: the classic eight-way midpoint circle writing one image, or
// the same pixels into two images as the console must, without clipping.
template <int Images>
void BM_PlainMidpointR15(benchmark::State& st) {
    std::vector<std::uint32_t> px(640 * 702), px2(640 * 702);
    auto set = [&](int x, int y, std::uint32_t c) {
        auto i = static_cast<std::size_t>(y) * 640 + static_cast<std::size_t>(x);
        px[i] = c;
        if (Images == 2) px2[i] = c;
    };
    int i = 0;
    for (auto _ : st) {
        int cx = 300 + (i & 7), cy = 350 + ((i >> 3) & 7), x = 15, y = 0, err = 1 - x;
        auto c = static_cast<std::uint32_t>(i);
        while (x >= y) {
            set(cx + x, cy + y, c), set(cx - x, cy + y, c), set(cx + x, cy - y, c), set(cx - x, cy - y, c);
            set(cx + y, cy + x, c), set(cx - y, cy + x, c), set(cx + y, cy - x, c), set(cx - y, cy - x, c);
            ++y;
            if (err < 0) {
                err += 2 * y + 1;
            } else {
                --x;
                err += 2 * (y - x) + 1;
            }
        }
        ++i;
        benchmark::DoNotOptimize(px.data());
        benchmark::DoNotOptimize(px2.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PlainMidpointR15<1>)->Name("BM_PlainMidpointR15OneImage");
BENCHMARK(BM_PlainMidpointR15<2>)->Name("BM_PlainMidpointR15TwoImages");

void BM_FilledEllipseR20Aspect05(benchmark::State& st) {
    Fixture f;
    int i = 0;
    for (auto _ : st) {
        f.con.CIRCLE(300 + wander(i), 350, 20, 1 + (i & 7), 0.5, true);
        ++i;
    }
}
BENCHMARK(BM_FilledEllipseR20Aspect05);

void BM_Box0To800(benchmark::State& st) {
    Fixture f;
    int i = 0;
    for (auto _ : st) f.con.LINE(0, 0, 800, 800, 2 + (i++ & 1), qv::LineKind::FilledBox);
}
BENCHMARK(BM_Box0To800);

// Nearly level: the far end wanders up to seven rows, so up to eight spans.
void BM_ThrowLine(benchmark::State& st) {
    Fixture f;
    int i = 0;
    for (auto _ : st) f.con.LINE(78, 630 - wander(i++), 522, 630, 8, qv::LineKind::Line);
}
BENCHMARK(BM_ThrowLine);

// The lane's own lines are level: one span per picture.
void BM_LevelLine444(benchmark::State& st) {
    Fixture f;
    int i = 0;
    for (auto _ : st) {
        double y = 630 - wander(i++);
        f.con.LINE(78, y, 522, y, 8, qv::LineKind::Line);
    }
}
BENCHMARK(BM_LevelLine444);

void BM_Print80Bytes(benchmark::State& st) {
    Fixture f;
    const std::string text(80, 'W');
    for (auto _ : st) {
        f.con.LOCATE(0, 5);
        f.con.PRINT(text, false);
    }
}
BENCHMARK(BM_Print80Bytes);

void BM_Print80BytesDoubleByte(benchmark::State& st) {
    Fixture f;
    std::string text;
    for (int k = 0; k < 40; ++k) text += "\x82\xA0";  // a hiragana "a", 40 times
    for (auto _ : st) {
        f.con.LOCATE(0, 5);
        f.con.PRINT(text, false);
    }
}
BENCHMARK(BM_Print80BytesDoubleByte);

// One simulation step of a full rack at its worst: 22 outlines erased and drawn.
void BM_StepOf22Balls(benchmark::State& st) {
    Fixture f;
    int i = 0;
    for (auto _ : st) {
        for (int b = 0; b < 22; ++b) {
            double x = 60 + 25 * b, y = 200 + wander(i);
            f.con.CIRCLE(x, y, 13, 0, 1, false);
            f.con.CIRCLE(x, y + 1, 13, 1 + (b & 7), 1, false);
        }
        ++i;
    }
}
BENCHMARK(BM_StepOf22Balls);

}  // namespace

BENCHMARK_MAIN();
