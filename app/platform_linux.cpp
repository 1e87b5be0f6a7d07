// The game's program on Linux: the SDL window and the Linux MIDI output.

#include <cstdio>
#include <cstdlib>

#include "app/platform.h"
#include "backends/linux_midi/midi_linux.h"
#include "backends/sdl/sdl_host.h"

namespace qv::platform {
namespace {

// " on DISPLAY=:1" (and the other variables SDL goes by), so that a failure
// names the display it tried; "" when the reason names it already or none was set.
std::string display_tried(const std::string& why) {
    std::string tried;
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}) {
        const char* v = std::getenv(name);
        if (v == nullptr || *v == '\0' || why.find(v) != std::string::npos) continue;
        tried += (tried.empty() ? " on " : ", ") + std::string(name) + "=" + v;
    }
    return tried;
}

}  // namespace

// SDL's video start must be alone: nothing begins before it.
void prepare_window() {}

std::vector<std::string> arguments(int argc, char** argv) { return {argv, argv + argc}; }

void use_console() {}

void say(const std::string& line) { std::fprintf(stderr, "quorvindelle: %s\n", line.c_str()); }

void fail(const std::string& line) { say(line); }

Window open_window(const WindowSettings& settings) {
    Window w;
    try {
        auto host = std::make_unique<SdlHost>(settings);
        SdlHost* sdl = host.get();
        w.close = [sdl] { sdl->close_window(); };
        w.host = std::move(host);
    } catch (const WindowError& e) {
        w.why = "cannot open a window" + display_tried(e.what()) + ": " + e.what();
    }
    return w;
}

std::unique_ptr<MidiOut> make_midi_out(const Options& options) {
    return make_linux_midi_out(midi_choice(options.midi, options.mute, options.soundfont));
}

}  // namespace qv::platform
