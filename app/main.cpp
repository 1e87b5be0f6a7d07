// The game in its real window: the command line, the console on the SDL host,
// the Linux MIDI output, and the game's start-up, which runs until the
// program ends.

#include <cstdio>
#include <memory>
#include <vector>

#include "app/options.h"
#include "console/console.h"
#include "console/journal.h"
#include "console/sdl_host.h"
#include "console/top_level.h"
#include "game/flow.h"
#include "game/game.h"
#include "present/midi_linux.h"

namespace {

// What the command line asks of the run beyond the window: a journal to
// write or one to play, each opened before the window so that a bad one is
// reported and nothing runs.
struct Journals {
    int record_fd = -1;
    std::vector<qv::journal::Item> replay;
};

int run(qv::SdlHost& window, const qv::Options& options, const Journals& journals) {
    qv::Host* host = &window;
    std::unique_ptr<qv::journal::RecordingHost> recorder;
    std::unique_ptr<qv::journal::ReplayHost> replayer;
    if (journals.record_fd >= 0) {
        recorder = std::make_unique<qv::journal::RecordingHost>(window, journals.record_fd, options.record);
        host = recorder.get();
    } else if (!options.replay.empty()) {
        replayer = std::make_unique<qv::journal::ReplayHost>(window, journals.replay);
        host = replayer.get();
    }
    qv::Console console(*host);
    std::unique_ptr<qv::MidiOut> midi =
        qv::make_linux_midi_out(qv::midi_choice(options.midi, options.mute, options.soundfont));
    auto game = std::make_unique<qv::Game>(console, *midi);
    try {
        qv::start_up(*game);
    } catch (const qv::ProgramEnd& end) {
        // The window goes first, so that it disappears at once while the
        // MIDI output and the game are taken down behind it.
        window.close_window();
        if (recorder) recorder->finish(end.status);
        return end.status;
    }
}

// Returns false after saying what is wrong.
bool open_journals(const qv::Options& options, Journals& out) {
    try {
        if (!options.record.empty()) out.record_fd = qv::journal::RecordingHost::create_file(options.record);
        if (!options.replay.empty()) out.replay = qv::journal::read_file(options.replay);
    } catch (const qv::journal::Error& e) {
        std::fprintf(stderr, "quorvindelle: %s\n", e.what());
        return false;
    }
    return true;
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
    Journals journals;
    if (!open_journals(parsed.options, journals)) return 2;
    return qv::run_main("quorvindelle", [&] {
        try {
            qv::SdlHost host;
            return run(host, parsed.options, journals);
        } catch (const qv::WindowError& e) {
            std::fprintf(stderr, "quorvindelle: cannot open a window: %s\n", e.what());
            return 1;
        }
    });
}
