#include "present/midi_linux.h"

#include <optional>

#include "present/midi_linux_seq.h"
#include "present/midi_linux_synth.h"

namespace qv {

namespace {

constexpr std::int32_t kHandle = 1;

// The default output, chosen once: a synth port on the sequencer, else the
// built-in synth, else any other usable sequencer port, else none. With an
// output, the game's own sequencer port stays whenever the sequencer exists,
// so that a player can route the notes elsewhere with aconnect.
class LinuxMidiOut : public MidiOut {
public:
    unsigned num_devs() override {
        choose();
        return (dest_ || builtin_.running()) ? 1 : 0;
    }

    void open(std::int32_t* handle) override {
        choose();
        if (dest_) seq_.connect(*dest_);
        builtin_.play();
        opened_ = true;
        *handle = kHandle;
    }

    void short_msg(std::int32_t handle, std::uint32_t msg) override {
        if (!opened_ || handle != kHandle) return;
        const unsigned status = msg & 0xFF;
        const unsigned key = (msg >> 8) & 0xFF;
        const unsigned velocity = (msg >> 16) & 0xFF;
        // A data byte with its top bit set is no MIDI message: it is dropped,
        // like every kind of message other than the two notes.
        if (key > 127 || velocity > 127) return;
        const int channel = static_cast<int>(status & 0x0F);
        if ((status & 0xF0) == 0x90) note(true, channel, static_cast<int>(key), static_cast<int>(velocity));
        if ((status & 0xF0) == 0x80) note(false, channel, static_cast<int>(key), static_cast<int>(velocity));
    }

private:
    seq::Sequencer seq_;
    synth::BuiltinSynth builtin_;
    std::optional<seq::Port> dest_;
    bool chosen_ = false;
    bool opened_ = false;

    void choose() {
        if (chosen_) return;
        chosen_ = true;
        std::vector<seq::Port> ports;
        if (seq_.open()) {
            seq_.create_port();
            ports = seq_.ports();
        }
        if (const seq::Port* p = seq::best_port(ports, seq::Rank::Synth)) {
            dest_ = *p;
            return;
        }
        if (builtin_.start()) return;
        if (const seq::Port* p = seq::best_port(ports, seq::Rank::Other)) {
            dest_ = *p;
            return;
        }
        // No output: nothing will ever be sent, so the game's port goes away.
        seq_.close();
    }

    // A note-on with velocity 0 stays a note-on: every receiver reads it as
    // the note's end, and it is what the game sent.
    void note(bool on, int channel, int key, int velocity) {
        seq_.note(on, channel, key, velocity);
        if (on) builtin_.note_on(channel, key, velocity);
        else builtin_.note_off(channel, key);
    }
};

}  // namespace

std::unique_ptr<MidiOut> make_linux_midi_out() { return std::make_unique<LinuxMidiOut>(); }

}  // namespace qv
