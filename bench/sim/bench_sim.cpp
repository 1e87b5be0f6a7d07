// The cost of one simulation step with eleven balls moving, drawing included,
// and of a whole throw, on the headless console (unpaced).

#include <benchmark/benchmark.h>

#include <memory>

#include "bench/sim/step_setup.h"
#include "console/console.h"
#include "backends/headless/headless_host.h"
#include "console/midi_out.h"
#include "game/flow.h"
#include "state/game.h"
#include "game/lane.h"
#include "game/sim.h"
#include "present/playfield.h"

namespace {

using qv::bench::Setup;
using qv::bench::spread_moving;

void BM_StepElevenMoving(benchmark::State& state) {
    Setup s;
    s.g.Dt = 0.002f;
    int n = 0;
    spread_moving(s.g);
    for (auto _ : state) {
        s.con.TICK();
        qv::BSTEP(s.g);
        s.con.pace_step(qv::StepPeriod);
        if (++n == 1000) {
            state.PauseTiming();
            spread_moving(s.g);
            n = 0;
            state.ResumeTiming();
        }
    }
    state.SetLabel("us per step");
}
BENCHMARK(BM_StepElevenMoving)->Unit(benchmark::kMicrosecond);

// Every ball gone: the step costs the fixed work per gone ball.
void BM_StepElevenGone(benchmark::State& state) {
    Setup s;
    s.host.wait_ms(2000000000);  // nothing is drawn: keep the headless window open
    for (int k = 1; k <= 11; ++k) s.g.BallState(k) = -1;
    for (auto _ : state) benchmark::DoNotOptimize(qv::BSTEP(s.g));
}
BENCHMARK(BM_StepElevenGone)->Unit(benchmark::kMicrosecond);

// A whole throw into the rack at the default speed, placement and drag included.
void BM_WholeThrow(benchmark::State& state) {
    int steps = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto s = std::make_unique<Setup>();
        s->host.move(290, 702 - 685);
        s->host.down(0);
        s->host.wait_ms(1);
        s->host.up(0);
        s->host.wait_ms(1);
        s->host.move(300, 702 - 400);
        s->host.down(0);
        s->host.wait_ms(1);
        s->host.move(310, 702 - 200);
        s->host.up(0);
        s->host.wait_ms(3600 * 1000);
        state.ResumeTiming();
        qv::BTHROW(s->g);
        steps = qv::steps_run(s->g);
        state.PauseTiming();
        s.reset();
        state.ResumeTiming();
    }
    state.counters["steps"] = steps;
}
BENCHMARK(BM_WholeThrow)->Unit(benchmark::kMillisecond);

}  // namespace
