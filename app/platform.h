#pragma once
// What the game's program does in each platform's own way, one file for each:
// platform_linux.cpp (the SDL window, the ALSA sequencer or the built-in
// synth) and platform_windows.cpp (the Win32 window, winmm, the console of a
// windowed program). main.cpp is the same everywhere.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/options.h"
#include "backends/sdl/window_settings.h"
#include "console/host.h"
#include "console/midi_out.h"

namespace qv::platform {

// Called once the command line asks for the window: begins on a thread of
// its own what the window will need and the system takes long to make ready
// (on Windows, the window system), while the program reads its settings.
// Nothing where there is nothing so.
void prepare_window();

// The command line, argv[0] first, each argument in UTF-8.
std::vector<std::string> arguments(int argc, char** argv);

// Standard output and standard error reach the console the program was
// started from, where it was started from one (a windowed Windows program
// has none of its own).
void use_console();

// A line for the player on standard error ("quorvindelle: LINE"), through
// the console the program was started from where it has no output of its own.
void say(const std::string& line);

// A line the player must see as the program ends without its window: said,
// or shown in a message box where nothing would show it.
void fail(const std::string& line);

struct Window {
    std::unique_ptr<Host> host;  // none: the window could not be opened
    // Takes the window off the screen at once; the host stays usable.
    std::function<void()> close;
    std::string why;  // what kept it from opening, as one line
};

// The window as settings has it: at the top-left, black, with the keyboard
// focus. Its video_started is called once the window system is up and
// before the window is made (other threads may run from then on).
Window open_window(const WindowSettings& settings);

// The MIDI output the options ask for, made in the window's video_started,
// so that an output that loads slowly loads while the window comes up.
std::unique_ptr<MidiOut> make_midi_out(const Options& options);

}  // namespace qv::platform
