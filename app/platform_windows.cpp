// The game's program on Windows: the Win32 window, the system's MIDI output
// through winmm, and the manners of a windowed program that was started from
// a console (it prints there) or from the desktop (a message box).

#include <cstdio>

#include "app/platform.h"
#include "backends/win32/win32_console.h"
#include "backends/win32/win32_host.h"
#include "backends/win32/winmm_midi.h"

namespace qv::platform {

void prepare_window() { win32_start_window_system(); }

// The wide command line, so that a file name in any script reaches the game whole.
std::vector<std::string> arguments(int argc, char** argv) {
    std::vector<std::string> args = win32_arguments();
    if (args.empty()) args.assign(argv, argv + argc);
    return args;
}

void use_console() { win32_use_parent_console(); }

void say(const std::string& line) {
    use_console();
    std::fprintf(stderr, "quorvindelle: %s\n", line.c_str());
    std::fflush(stderr);
}

void fail(const std::string& line) {
    use_console();
    if (win32_has_stderr()) say(line);
    else win32_message_box(line);
}

Window open_window(const WindowSettings& settings) {
    // Nothing of the window system needs to be alone when it starts.
    if (settings.video_started) settings.video_started();
    Window w;
    try {
        auto host = std::make_unique<Win32Host>(settings);
        Win32Host* win = host.get();
        w.close = [win] { win->close_window(); };
        w.host = std::move(host);
    } catch (const WindowError& e) {
        w.why = std::string("cannot open a window: ") + e.what();
    }
    return w;
}

std::unique_ptr<MidiOut> make_midi_out(const Options& options) {
    WinmmChoice choice;
    choice.none = options.mute || options.midi == "none";
    if (!choice.none && !options.midi.empty()) choice.device = std::stoi(options.midi);
    return make_winmm_midi_out(choice);
}

}  // namespace qv::platform
