#pragma once
// What the step benchmarks share: a fresh game on the headless console, and
// eleven balls spread over the lane.

#include "console/console.h"
#include "backends/headless/headless_host.h"
#include "console/midi_out.h"
#include "game/flow.h"
#include "state/game.h"
#include "game/lane.h"
#include "game/sim.h"
#include "present/playfield.h"

namespace qv::bench {

struct Setup {
    Setup() : con(host), midi(1), g(con, midi) {
        qv::fill_tables(g);
        qv::set_defaults(g);
        g.MidiOk = 1;
        g.Frame = 1;
        qv::SETGRD(g, g.Level);
        qv::SETLANE(g);
        qv::FRESH(g);
    }
    qv::HeadlessHost host;
    qv::Console con;
    qv::RecordingMidiOut midi;
    qv::Game g;
};

// Eleven balls spread over the lane, all moving sideways and upwards so that
// they stay in sight and apart for the whole measurement: every step draws 22
// outlines and tests all 55 pairs.
inline void spread_moving(qv::Game& g) {
    for (int k = 1; k <= 11; ++k) {
        g.BallX(k) = 120 + 33 * (k - 1);
        g.BallY(k) = 200 + 37 * (k % 4);
        g.BallVX(k) = (k % 2 ? 0.5 : -0.5);
        g.BallVY(k) = 0;
        g.BallState(k) = 1;
    }
}

}  // namespace qv::bench
