// The game in its real window: the command line, the console on the SDL host,
// the Linux MIDI output, and the game's start-up, which runs until the
// program ends.

#include <cstdio>
#include <memory>

#include "app/options.h"
#include "console/console.h"
#include "console/sdl_host.h"
#include "console/top_level.h"
#include "game/flow.h"
#include "game/game.h"
#include "present/midi_linux.h"

namespace {

int run(qv::SdlHost& host, const qv::Options& options) {
    qv::Console console(host);
    std::unique_ptr<qv::MidiOut> midi =
        qv::make_linux_midi_out(qv::midi_choice(options.midi, options.mute, options.soundfont));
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

// The game reads no environment of its own; without options it starts as it
// always has.
int main(int argc, char** argv) {
    const qv::ParseResult parsed = qv::parse_options(argc, argv);
    if (!parsed.error.empty()) {
        std::fprintf(stderr, "quorvindelle: %s\n", parsed.error.c_str());
        return 2;
    }
    if (parsed.options.help) {
        std::fputs(qv::usage_text().c_str(), stdout);
        return 0;
    }
    if (parsed.options.version) {
        std::printf("quorvindelle %s\n", QV_VERSION);
        return 0;
    }
    return qv::run_main("quorvindelle", [&] {
        try {
            qv::SdlHost host;
            return run(host, parsed.options);
        } catch (const qv::WindowError& e) {
            std::fprintf(stderr, "quorvindelle: cannot open a window: %s\n", e.what());
            return 1;
        }
    });
}
