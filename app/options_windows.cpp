#include "app/options_platform.h"

namespace qv {
namespace {

// A device number, or none; whether the device exists is the system's to
// say when the game opens it.
std::string set_midi(Options& o, std::string_view v) {
    int n = 0;
    if (v != "none" && !parse_int(v, 0, 255, n)) return "'" + std::string(v) + "' is no MIDI output (a device number N, or none)";
    o.midi = v;
    return {};
}

}  // namespace

std::vector<OptionRow> sound_option_rows() {
    return {
        OptionRow{"--midi", "N|none", "MIDI output: device N (0 the first) or none; without it the system's default",
                  set_midi},
    };
}

std::string_view keep_best_help() { return "keep the best 20 and the name in %APPDATA%\\Quorvindelle\\"; }

std::string_view settings_place() { return "%APPDATA%\\Quorvindelle\\settings"; }

std::string_view settings_sound_lines() {
    return "# midi = 0            MIDI output: device N (0 the first) or none; without it the system's default\n";
}

}  // namespace qv
