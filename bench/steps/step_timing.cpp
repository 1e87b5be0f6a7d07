// The cost of a simulation step with eleven balls moving, drawing included,
// and of a whole throw, timed with a plain clock so that the same program
// runs natively and as WebAssembly under node (which has no benchmark library).
//
//   step_timing [STEPS]      prints "step_us X" and "throw_ms Y"

#include <chrono>
#include <cstdio>
#include <cstdlib>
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

double seconds_since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

int main(int argc, char** argv) {
    const long steps = argc > 1 ? std::atol(argv[1]) : 200000;
    double best_step = 1e9;
    for (int round = 0; round < 5; ++round) {
        Setup s;
        s.g.Dt = 0.002f;
        spread_moving(s.g);
        const auto t0 = std::chrono::steady_clock::now();
        for (long i = 0; i < steps / 5; ++i) {
            s.con.TICK();
            qv::BSTEP(s.g);
            s.con.pace_step(qv::StepPeriod);
            if (i % 1000 == 999) spread_moving(s.g);
        }
        const double us = seconds_since(t0) * 1e6 / static_cast<double>(steps / 5);
        if (us < best_step) best_step = us;
    }
    double best_throw = 1e9;
    for (int round = 0; round < 5; ++round) {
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
        const auto t0 = std::chrono::steady_clock::now();
        qv::BTHROW(s->g);
        const double ms = seconds_since(t0) * 1e3;
        if (ms < best_throw) best_throw = ms;
    }
    std::printf("step_us %.3f\nthrow_ms %.3f\n", best_step, best_throw);
    return 0;
}
