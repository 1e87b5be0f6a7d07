// The game in its real window: the console on the SDL host, the Linux MIDI
// output, and the game's start-up, which runs until the program ends.

#include <cstdio>
#include <memory>

#include "console/console.h"
#include "console/sdl_host.h"
#include "console/top_level.h"
#include "game/flow.h"
#include "game/game.h"
#include "present/midi_linux.h"

namespace {

int run(qv::SdlHost& host) {
    qv::Console console(host);
    std::unique_ptr<qv::MidiOut> midi = qv::make_linux_midi_out();
    auto game = std::make_unique<qv::Game>(console, *midi);
    try {
        qv::start_up(*game);
    } catch (const qv::ProgramEnd& end) {
        // The window goes first, so that it disappears at once while the
        // MIDI output and the game are taken down behind it.
        host.close_window();
        return end.status;
    }
}

}  // namespace

// The game takes no options and reads no environment of its own.
int main() {
    return qv::run_main("quorvindelle", [] {
        try {
            qv::SdlHost host;
            return run(host);
        } catch (const qv::WindowError& e) {
            std::fprintf(stderr, "quorvindelle: cannot open a window: %s\n", e.what());
            return 1;
        }
    });
}
