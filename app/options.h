#pragma once
// The game's command line. Each option is one row of a table (options.cpp):
// its name, the name of its value if it takes one, a line of help, and what it
// stores. Parsing never touches the window or the sound; main() acts on the
// result.

#include <string>
#include <string_view>
#include <vector>

namespace qv {

struct Options {
    // The window: every picture pixel becomes zoom x zoom window pixels (any
    // factor from 1 to 6; whole ones only with integer scaling); with
    // zoom_auto, the largest factor whose window fits the screen. Sharp
    // scaling blends the pixels along block edges, integer scaling does not.
    double zoom = 1;
    bool zoom_auto = false;
    // The zoom was given (on the command line or in the settings file);
    // otherwise a window may follow the system's scale for its windows.
    bool zoom_chosen = false;
    bool fullscreen = false;
    bool integer_scale = false;

    // The MIDI output: "" chooses as usual, "none" plays silently; on Linux
    // "builtin" takes the built-in synth and anything else is a sequencer
    // port CLIENT:PORT (a client number or name), on Windows a number is an
    // output device. mute is "none" whatever midi says.
    bool mute = false;
    std::string midi;
    std::string soundfont;  // Linux: the built-in synth's soundfont; "" tries the usual ones

    // A journal of the run to write, or one to play back in the window;
    // "" for neither. Never both.
    std::string record;
    std::string replay;
    // Keep the best-20 table and the name across runs.
    bool keep_best = false;

    bool help = false;
    bool version = false;

    // The options the command line gave, by name ("--zoom"), so that the
    // settings file fills in only the others.
    std::vector<std::string> given;
};

struct ParseResult {
    Options options;
    std::string error;  // one line without the program name; empty when parsing succeeded
};

// argv[0] is the program and is skipped. "--name VALUE" and "--name=VALUE"
// are the same; a later option overrides an earlier one.
ParseResult parse_options(const std::vector<std::string_view>& args);
ParseResult parse_options(int argc, char** argv);

// Stores one option's value as the command line would ("--zoom", "2"; a flag
// takes ""); returns what is wrong with the value, or "". The settings file
// reads its values through this.
std::string apply_option(Options& o, std::string_view name, std::string_view value);

// One line about a zoom the window cannot show as asked (a zoom between two
// whole ones with integer scaling, which opens at the whole one below), or "".
std::string zoom_note(const Options& o);

// The text --help prints.
std::string usage_text();

}  // namespace qv
