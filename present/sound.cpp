#include "present/sound.h"

#include "console/cp932.h"

namespace qv {

void MOPEN(Game& g) {
    if (g.midi.num_devs() == 0) {
        g.con.PRINT(cp932("midi---no"));
        g.con.PAUSE(0);  // shown, if only until the title clears the screen
        g.MidiOk = -1;
        return;
    }
    g.MidiOk = 1;
    // The open's result is not examined: a failed open leaves every later
    // send to fail quietly on its own.
    g.midi.open(&g.MidiHandle);
}

void MON(Game& g, std::int16_t n) {
    // Note-on at full velocity, then at once the same note with velocity 0
    // (a note-off): the note lasts as long as the device takes for the pair.
    const std::int32_t note = 256 * static_cast<std::int32_t>(n);
    g.midi.short_msg(g.MidiHandle, static_cast<std::uint32_t>(8338576 + note));
    g.midi.short_msg(g.MidiHandle, static_cast<std::uint32_t>(15504 + note));
}

}  // namespace qv
