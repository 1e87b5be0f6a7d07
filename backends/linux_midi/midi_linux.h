#pragma once
// The Linux MIDI output: an ALSA sequencer synth port, else the built-in
// General MIDI synth, else another sequencer port, else no device; or what the
// player asked for on the command line.
#include <memory>
#include <string>

#include "console/midi_out.h"

namespace qv {

struct MidiChoice {
    enum class Kind { Automatic, None, Builtin, Port };
    Kind kind = Kind::Automatic;
    std::string port;       // Port: CLIENT:PORT, the client by number or by name
    std::string soundfont;  // the built-in synth's only soundfont; "" tries the usual ones
};

// The choice named by a --midi value ("", "none", "builtin" or CLIENT:PORT).
MidiChoice midi_choice(const std::string& midi, bool mute, const std::string& soundfont);

std::unique_ptr<MidiOut> make_linux_midi_out(const MidiChoice& choice = {});
}  // namespace qv
