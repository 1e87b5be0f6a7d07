#include "present/sound.h"

#include "console/cp932.h"

namespace qv {

namespace {

// The MIDI output's library or one of its functions cannot be found: the
// console's error report, which ends the program.
template <typename F>
void calling_midi(Game& g, F call) {
    try {
        call();
    } catch (const MidiUnavailable& e) {
        g.con.error(e.error_number);
    }
}

}  // namespace

void MOPEN(Game& g) {
    unsigned devices = 0;
    calling_midi(g, [&] { devices = g.midi.num_devs(); });
    if (devices == 0) {
        g.con.PRINT(cp932("midi---no"));
        g.con.PAUSE(0);  // shown, if only until the title clears the screen
        g.MidiOk = -1;
        return;
    }
    g.MidiOk = 1;
    // The open's result is not examined: a failed open leaves every later
    // send to fail quietly on its own.
    calling_midi(g, [&] { g.midi.open(&g.MidiHandle); });
}

void MON(Game& g, std::int16_t n) {
    // Note-on at full velocity, then at once the same note with velocity 0
    // (a note-off): the note lasts as long as the device takes for the pair.
    const std::int32_t note = 256 * static_cast<std::int32_t>(n);
    calling_midi(g, [&] {
        g.midi.short_msg(g.MidiHandle, static_cast<std::uint32_t>(8338576 + note));
        g.midi.short_msg(g.MidiHandle, static_cast<std::uint32_t>(15504 + note));
    });
}

}  // namespace qv
