#pragma once
// What the command line says in each platform's own way: the sound's options
// (the MIDI output, and on Linux the built-in synth's soundfont) and where
// the settings and the kept table live. One file for each platform,
// options_linux.cpp and options_windows.cpp; options.cpp is the rest.

#include <string>
#include <string_view>
#include <vector>

#include "app/options.h"

namespace qv {

struct OptionRow {
    std::string_view name;
    std::string_view value;  // the value's name in the help, "" for a flag
    std::string_view help;
    // Stores the option; returns what is wrong with its value, or "".
    std::string (*apply)(Options&, std::string_view value);
};

// The sound's rows, which --help lists after --mute.
std::vector<OptionRow> sound_option_rows();

// --keep-best's line of help, and where --help says the settings file is.
std::string_view keep_best_help();
std::string_view settings_place();
// The sound's lines of the settings file's header: its keys as this
// platform takes them.
std::string_view settings_sound_lines();

// A whole decimal number in [lo, hi], nothing around it.
bool parse_int(std::string_view s, int lo, int hi, int& out);

}  // namespace qv
