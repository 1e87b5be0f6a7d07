#include <sys/stat.h>

#include "app/options_platform.h"
#include "backends/linux_midi/soundfont_head.h"

namespace qv {
namespace {

// CLIENT:PORT, where CLIENT is a number or a client's name; the port must
// exist only when the game starts, so here only the shape is checked.
std::string set_midi(Options& o, std::string_view v) {
    const auto colon = v.rfind(':');
    int n = 0;
    const bool port_shape =
        colon != std::string_view::npos && colon > 0 && parse_int(v.substr(colon + 1), 0, 255, n) &&
        (v.substr(0, colon).find_first_not_of("0123456789") != std::string_view::npos ||
         parse_int(v.substr(0, colon), 0, 255, n));
    if (v != "builtin" && v != "none" && !port_shape)
        return "'" + std::string(v) + "' is no MIDI port (CLIENT:PORT, builtin or none)";
    o.midi = v;
    return {};
}

// What the file is, is known before it is opened: a named pipe or a device
// would keep the game waiting.
std::string set_soundfont(Options& o, std::string_view v) {
    const std::string path(v);
    const SoundfontHead head = read_soundfont_head(path.c_str());
    using Kind = SoundfontHead::Kind;
    if (head.kind == Kind::NotAFile && !S_ISDIR(head.mode))
        return "cannot read the soundfont '" + path + "': it " + head.why;
    if (v.empty() || head.kind == Kind::Unreadable || head.kind == Kind::NotAFile)
        return "cannot read the soundfont '" + path + "'";
    // Said here, before the synth would turn anything else away with a
    // message of its own.
    if (head.kind != Kind::Soundfont) return "'" + path + "' is not a soundfont (no SoundFont header)";
    o.soundfont = v;
    return {};
}

}  // namespace

std::vector<OptionRow> sound_option_rows() {
    return {
        OptionRow{"--midi", "PORT", "MIDI output: a sequencer port CLIENT:PORT, builtin or none", set_midi},
        OptionRow{"--soundfont", "FILE", "the soundfont of the built-in synth", set_soundfont},
    };
}

std::string_view keep_best_help() { return "keep the best 20 and the name in $XDG_STATE_HOME/quorvindelle/"; }

std::string_view settings_place() { return "$XDG_CONFIG_HOME/quorvindelle/settings"; }

std::string_view settings_sound_lines() {
    return "# midi = builtin      MIDI output: a sequencer port CLIENT:PORT, builtin or none\n"
           "# soundfont = FILE    the soundfont of the built-in synth\n";
}

}  // namespace qv
