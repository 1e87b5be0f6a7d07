#pragma once
// The Linux MIDI output: an ALSA sequencer synth port, else the built-in
// General MIDI synth, else another sequencer port, else no device.
#include <memory>
#include "present/midi_out.h"

namespace qv {
std::unique_ptr<MidiOut> make_linux_midi_out();
}  // namespace qv
