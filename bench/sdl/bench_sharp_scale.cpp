// What scaling the picture for the window costs on one core, without a
// display: the whole picture and one text row (18 picture rows) scaled
// sharply to fill a 1920x1080 screen (factor 1080/702 = 1.54) and a
// 3840x2160 one (3.08), beside today's integer zooms 1 and 3 in the same run,
// and scaled down to an 800x600 screen (0.85, the mean of each pixel's area).
// Goals: the whole picture at 3840x2160 in 4 ms at most, one text row in 0.3 ms.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "backends/sdl/window_view.h"
#include "console/screen.h"

namespace {

const std::vector<std::uint32_t>& picture() {
    static const std::vector<std::uint32_t> px = [] {
        std::vector<std::uint32_t> v(static_cast<std::size_t>(qv::kWidth) * qv::kHeight);
        for (std::size_t i = 0; i < v.size(); ++i) v[i] = static_cast<std::uint32_t>(i * 2654435761u) & 0xFFFFFF;
        return v;
    }();
    return px;
}

// screen_w x screen_h: fullscreen there, sharp; 0 x 0: windowed at zoom.
void scale_rows(benchmark::State& state, int rows, int screen_w, int screen_h, int zoom) {
    qv::WindowView view(qv::kWidth, qv::kHeight);
    if (screen_w > 0) {
        view.set_centred(screen_w, screen_h, qv::Scaling::Sharp);
    } else {
        view.set_windowed(zoom);
        screen_w = qv::kWidth * zoom;
        screen_h = qv::kHeight * zoom;
    }
    std::vector<std::uint32_t> window(static_cast<std::size_t>(screen_w) * screen_h);
    const std::uint32_t* px = picture().data();
    int row0 = 0;
    for (auto _ : state) {
        view.draw_rows(px, row0, row0 + rows, window.data(), screen_w, screen_w, screen_h);
        benchmark::DoNotOptimize(window.data());
        row0 = (row0 + rows) % (qv::kHeight - rows + 1);
    }
    const auto [y0, y1] = view.window_rows(0, rows);
    state.counters["out_px"] = double(view.scaled_w()) * (y1 - y0);
}

void BM_WholeSharp1_54(benchmark::State& s) { scale_rows(s, qv::kHeight, 1920, 1080, 0); }
void BM_WholeSharp3_08(benchmark::State& s) { scale_rows(s, qv::kHeight, 3840, 2160, 0); }
void BM_WholeShrunk0_85(benchmark::State& s) { scale_rows(s, qv::kHeight, 800, 600, 0); }
void BM_TextRowShrunk0_85(benchmark::State& s) { scale_rows(s, qv::kCellH, 800, 600, 0); }
void BM_WholeInteger1(benchmark::State& s) { scale_rows(s, qv::kHeight, 0, 0, 1); }
void BM_WholeInteger3(benchmark::State& s) { scale_rows(s, qv::kHeight, 0, 0, 3); }
void BM_TextRowSharp1_54(benchmark::State& s) { scale_rows(s, qv::kCellH, 1920, 1080, 0); }
void BM_TextRowSharp3_08(benchmark::State& s) { scale_rows(s, qv::kCellH, 3840, 2160, 0); }
void BM_TextRowInteger1(benchmark::State& s) { scale_rows(s, qv::kCellH, 0, 0, 1); }
void BM_TextRowInteger3(benchmark::State& s) { scale_rows(s, qv::kCellH, 0, 0, 3); }

BENCHMARK(BM_WholeSharp1_54)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WholeSharp3_08)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WholeShrunk0_85)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TextRowShrunk0_85)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WholeInteger1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WholeInteger3)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TextRowSharp1_54)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TextRowSharp3_08)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TextRowInteger1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TextRowInteger3)->Unit(benchmark::kMicrosecond);

}  // namespace
