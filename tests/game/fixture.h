#pragma once
// A fresh game on a headless console: built-in tables and start values, no
// title sequence and no layouts. Keys and gates go into host's queue before
// the routine under test runs; an empty queue ends it with a close, so a test
// that only draws keeps a long wait in the queue.

#include <gtest/gtest.h>

#include <string>

#include "console/console.h"
#include "console/cp932.h"
#include "backends/headless/headless_host.h"
#include "console/midi_out.h"
#include "game/flow.h"
#include "state/game.h"

namespace qv::test {

class GameFixture : public ::testing::Test {
protected:
    GameFixture() {
        fill_tables(g);
        set_defaults(g);
    }

    // The text of cells [col, col + len) of a row, as CP932 bytes.
    std::string cells(int col, int row, int len) const {
        std::string s;
        for (int c = col; c < col + len; ++c) s += static_cast<char>(con.state().text[row][c].ch);
        return s;
    }
    int cell_color(int col, int row) const { return con.state().text[row][col].color; }

    // The screen pixel at world point (x, y): y upwards, pixel row 701 - y.
    std::uint32_t pixel(int x, int y) const { return con.state().screen.at(x, 701 - y); }

    // Runs f until the program ends (the host closes once the queue is empty).
    template <typename F>
    int run_to_end(F f) {
        try {
            f();
        } catch (const ProgramEnd& e) {
            return e.status;
        }
        return -1;
    }

    HeadlessHost host;
    Console con{host};
    RecordingMidiOut midi;
    Game g{con, midi};
};

}  // namespace qv::test
