#include "backends/linux_midi/midi_linux.h"

#include <charconv>
#include <cstdio>
#include <optional>
#include <utility>

#include "backends/linux_midi/midi_linux_seq.h"
#include "console/ahead.h"
#include "backends/linux_midi/midi_linux_synth.h"

namespace qv {

namespace {

constexpr std::int32_t kHandle = 1;

// The default output, chosen once: a synth port on the sequencer, else the
// built-in synth, else any other usable sequencer port, else none. With an
// output, the game's own sequencer port stays whenever the sequencer exists,
// so that a player can route the notes elsewhere with aconnect.
class LinuxMidiOut : public MidiOut {
public:
    // What the choice needs is found out at once, on a thread of its own
    // while the window comes up: the sequencer opened (ALSA reads its
    // configuration files for it, about a millisecond) and its ports listed,
    // and whether the built-in synth, where it may be the output, can play.
    // The synth loads only once it is chosen.
    explicit LinuxMidiOut(MidiChoice choice) : choice_(std::move(choice)) {
        if (!choice_.soundfont.empty()) builtin_.use_soundfont(choice_.soundfont);
        if (choice_.kind == MidiChoice::Kind::None) return;
        ahead_ = Ahead([this] {
            look_at_sequencer();
            if (choice_.kind == MidiChoice::Kind::Automatic || choice_.kind == MidiChoice::Kind::Builtin)
                builtin_.check();
        });
    }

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
    MidiChoice choice_;
    seq::Sequencer seq_;
    synth::BuiltinSynth builtin_;
    std::optional<seq::Port> dest_;
    bool chosen_ = false;
    bool opened_ = false;
    // Written by the look ahead (on its thread, or in choose()); read after it.
    bool have_seq_ = false;
    std::vector<seq::Port> ports_;
    Ahead ahead_;  // last: it goes first, before what it uses

    void look_at_sequencer() {
        have_seq_ = seq_.open();
        if (have_seq_) {
            seq_.create_port();
            ports_ = seq_.ports();
        }
    }

    void choose() {
        if (chosen_) return;
        chosen_ = true;
        using Kind = MidiChoice::Kind;
        if (choice_.kind == Kind::None) return;
        ahead_.wait();
        const bool have_seq = have_seq_;
        const std::vector<seq::Port>& ports = ports_;
        if (choice_.kind == Kind::Builtin) {
            if (builtin_.start()) return;
            std::fprintf(stderr, "quorvindelle: no sound: the built-in synth cannot play: %s\n", builtin_.why_not().c_str());
            seq_.close();
            return;
        }
        if (choice_.kind == Kind::Port) {
            choose_named(ports);
            return;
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
        // A player who started the game from a terminal learns what is missing.
        std::fprintf(stderr, "quorvindelle: no sound: %s, and the built-in synth cannot play: %s\n",
                     have_seq ? "no synth or MIDI port on the ALSA sequencer" : "no ALSA sequencer",
                     builtin_.why_not().c_str());
        seq_.close();
    }

    // The port the player named, by client number or client name.
    void choose_named(const std::vector<seq::Port>& ports) {
        const auto colon = choice_.port.rfind(':');
        const std::string client = choice_.port.substr(0, colon);
        int client_no = -1, port_no = -1;
        std::from_chars(client.data(), client.data() + client.size(), client_no);
        std::from_chars(choice_.port.data() + colon + 1, choice_.port.data() + choice_.port.size(), port_no);
        for (const seq::Port& p : ports) {
            if (p.port == port_no && (p.client == client_no || p.client_name == client)) {
                dest_ = p;
                return;
            }
        }
        std::fprintf(stderr, "quorvindelle: no MIDI port %s on the sequencer; no sound\n", choice_.port.c_str());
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

MidiChoice midi_choice(const std::string& midi, bool mute, const std::string& soundfont) {
    MidiChoice c;
    c.soundfont = soundfont;
    if (mute || midi == "none") c.kind = MidiChoice::Kind::None;
    else if (midi == "builtin") c.kind = MidiChoice::Kind::Builtin;
    else if (!midi.empty()) {
        c.kind = MidiChoice::Kind::Port;
        c.port = midi;
    }
    return c;
}

std::unique_ptr<MidiOut> make_linux_midi_out(const MidiChoice& choice) {
    return std::make_unique<LinuxMidiOut>(choice);
}

}  // namespace qv
