#pragma once
// The Windows MIDI output: the system's multimedia library, winmm, loaded at
// run time and its three functions looked up by name, the device count under
// the library name "WINMM", opening and sending under "winmm.dll". The
// default output is opened once, without a callback, and released with the
// program.

#include <memory>

#include "console/midi_out.h"

namespace qv {

struct WinmmChoice {
    // No sound: as if there were no MIDI device (winmm is not even loaded).
    bool none = false;
    // The output opened: -1 the system's default (the MIDI mapper), else a
    // device number.
    int device = -1;
};

std::unique_ptr<MidiOut> make_winmm_midi_out(const WinmmChoice& choice = {});

}  // namespace qv
