#pragma once
// The whole program on a headless console, for tests that play it from the
// title to the end: a host that can watch every servicing, and a runner.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include "console/console.h"
#include "backends/headless/headless_host.h"
#include "console/midi_out.h"
#include "game/flow.h"
#include "state/game.h"

namespace qv::test {

// A headless host that calls a hook at every servicing, before the queue is
// looked at, so a test can check invariants or add events on the spot.
// Setting close_now makes that servicing report a close before anything else.
class WatchedHost : public HeadlessHost {
public:
    std::function<void(bool idle)> on_service;
    bool close_now = false;
    void poll_events(std::vector<HostEvent>& out, int wait_ms) override {
        if (on_service) on_service(wait_ms != 0);
        if (close_now) {
            HostEvent e;
            e.kind = HostEvent::Kind::Close;
            out.push_back(e);
            return;
        }
        HeadlessHost::poll_events(out, wait_ms);
    }
};

struct Session {
    WatchedHost host;
    Console con{host};
    RecordingMidiOut midi;
    std::unique_ptr<Game> game = std::make_unique<Game>(con, midi);

    // Runs the program from its start; returns the status it ended with.
    int run() {
        try {
            start_up(*game);
        } catch (const ProgramEnd& e) {
            return e.status;
        }
        return -1;  // start_up never returns
    }
};

// Pixel position of a world / mouse point: mouse y = 702 - pixel row.
inline int row_of(int y) { return kHeight - y; }

}  // namespace qv::test
