#pragma once
// A fresh game on the headless console with the built-in tables and the start
// values, frame 1 of level 4 laid out and its lane set.

#include <gtest/gtest.h>

#include <cstdint>

#include "console/console.h"
#include "backends/headless/headless_host.h"
#include "console/midi_out.h"
#include "game/flow.h"
#include "state/game.h"
#include "game/lane.h"

namespace qv::test {

class SimTest : public ::testing::Test {
protected:
    SimTest() : con(host), midi(1), g(con, midi) {
        fill_tables(g);
        set_defaults(g);
        g.MidiOk = 1;
        g.MidiHandle = 1;
        g.Frame = 1;
        SETGRD(g, g.Level);
        SETLANE(g);
    }

    // Ball k at (x, y) with velocity (vx, vy) and the given state.
    void put(int k, double x, double y, double vx, double vy, int state = 1) {
        g.BallX(k) = x;
        g.BallY(k) = y;
        g.BallVX(k) = vx;
        g.BallVY(k) = vy;
        g.BallState(k) = state;
    }

    // Keeps only balls 1..n on the lane, all at rest far apart, with no
    // contact flags left from an earlier pass.
    void only_balls(int n) {
        g.BallsThisFrame = n;
        for (int i = 0; i <= 20; ++i) {
            g.WallHit(i, 1) = g.WallHit(i, 2) = 0;
            for (int j = 0; j <= 20; ++j) g.PairHit(i, j) = 0;
        }
        for (int k = 1; k <= n; ++k) put(k, 100 + 40 * k, 400, 0, 0, 0);
    }

    // Keeps the headless queue from running dry (which closes the window)
    // while the game polls or computes without drawing.
    void keep_open() { host.wait_ms(3600 * 1000); }

    // Screen pixel at world (x, y).
    std::uint32_t pixel(int x, int y) const { return con.state().screen.at(x, 701 - y); }

    // The gestures of one throw. Each button change waits for a servicing of
    // its own (a gate on the virtual clock, which only a polling wait
    // advances), so that the poll sees the button held before it is released.
    void step_gate() { host.wait_ms(1); }
    void queue_place(int x, int y, int button = 0) {
        host.move(x, 702 - y);
        host.down(button);
        step_gate();
        host.up(button);
        step_gate();
    }
    void queue_drag(int x0, int y0, int x1, int y1) {
        host.move(x0, 702 - y0);
        host.down(0);
        step_gate();
        host.move(x1, 702 - y1);
        host.up(0);
        keep_open();
    }

    HeadlessHost host;
    Console con;
    RecordingMidiOut midi;
    Game g;
};

inline std::uint32_t colour(int n) { return kInitialPalette[static_cast<std::size_t>(n)]; }

}  // namespace qv::test
