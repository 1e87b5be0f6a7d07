// What presenting costs on the real window: the whole picture, one text row
// (18 pixel rows), and one pixel row; one event poll with nothing pending; and
// how late a paced step wakes from its 2 ms sleep.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "console/console.h"
#include "backends/sdl/sdl_host.h"

namespace {

// One window at a time, opened again when a benchmark wants another zoom.
qv::SdlHost& host(int zoom = 1) {
    static std::unique_ptr<qv::SdlHost> h;
    static int h_zoom = 0;
    if (h == nullptr || h_zoom != zoom) {
        if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr)
            setenv("SDL_VIDEODRIVER", "dummy", 1);
        h.reset();
        qv::WindowSettings settings;
        settings.zoom = zoom;
        h = std::make_unique<qv::SdlHost>(settings);
        h_zoom = zoom;
        std::printf("video driver: %s, zoom %d\n", std::getenv("SDL_VIDEODRIVER") ? std::getenv("SDL_VIDEODRIVER") : "default",
                    zoom);
    }
    return *h;
}

std::vector<std::uint32_t>& picture() {
    static std::vector<std::uint32_t> px = [] {
        std::vector<std::uint32_t> v(static_cast<std::size_t>(qv::kWidth) * qv::kHeight);
        for (std::size_t i = 0; i < v.size(); ++i) v[i] = static_cast<std::uint32_t>(i * 2654435761u) & 0xFFFFFF;
        return v;
    }();
    return px;
}

void present_rows(benchmark::State& state, int rows, int zoom = 1) {
    qv::SdlHost& h = host(zoom);
    std::vector<std::uint32_t>& px = picture();
    int row0 = 0;
    for (auto _ : state) {
        h.present(px.data(), row0, row0 + rows);
        row0 = (row0 + rows) % (qv::kHeight - rows + 1);
    }
    state.SetItemsProcessed(state.iterations() * rows);
}

void BM_PresentWholePicture(benchmark::State& s) { present_rows(s, qv::kHeight); }
void BM_PresentTextRow(benchmark::State& s) { present_rows(s, qv::kCellH); }
void BM_PresentOneRow(benchmark::State& s) { present_rows(s, 1); }
// The same at zoom 3: each picture row becomes three window rows of 1920 pixels.
void BM_PresentWholePictureZoom3(benchmark::State& s) { present_rows(s, qv::kHeight, 3); }
void BM_PresentTextRowZoom3(benchmark::State& s) { present_rows(s, qv::kCellH, 3); }

void BM_PollNothingPending(benchmark::State& state) {
    qv::SdlHost& h = host();
    std::vector<qv::HostEvent> out;
    for (auto _ : state) {
        out.clear();
        h.poll_events(out, 0);
    }
}

// A paced step sleeps until a deadline 2 ms ahead: how late does it wake?
void BM_SleepUntil2ms(benchmark::State& state) {
    qv::SdlHost& h = host();
    std::int64_t late_sum = 0, late_max = 0;
    for (auto _ : state) {
        const std::int64_t deadline = h.now_us() + 2000;
        h.sleep_until_us(deadline);
        const std::int64_t late = h.now_us() - deadline;
        late_sum += late;
        late_max = std::max(late_max, late);
    }
    state.counters["late_avg_us"] = double(late_sum) / double(state.iterations());
    state.counters["late_max_us"] = double(late_max);
    state.counters["refresh_us"] = h.refresh_interval_us();
}

BENCHMARK(BM_PresentWholePicture)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PresentTextRow)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PresentWholePictureZoom3)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PresentTextRowZoom3)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PresentOneRow)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PollNothingPending)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SleepUntil2ms)->Unit(benchmark::kMicrosecond)->Iterations(2000);

}  // namespace
