#pragma once
// The MIDI output the collision notes go to: the three things the game needs of
// a platform's MIDI service, a platform interface beside Host. The real one
// (ALSA sequencer or the built-in synth) lives in present/midi_linux.*; tests
// use RecordingMidiOut.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qv {

class MidiOut {
public:
    virtual ~MidiOut() = default;
    // Number of output devices; only whether it is zero matters.
    virtual unsigned num_devs() = 0;
    // Opens the default output and stores its handle.
    virtual void open(std::int32_t* handle) = 0;
    // Sends one packed short message: status, data 1, data 2 from the low byte up.
    virtual void short_msg(std::int32_t handle, std::uint32_t msg) = 0;
};

// Thrown by a MidiOut whose platform library, or one of its functions, cannot
// be found by name when the game first calls it: the game then ends with the
// console's error report under that error number (kErrFileNotFound,
// kErrNoEntryPoint), as it has no path of its own for it.
struct MidiUnavailable {
    int error_number = 0;
    std::string what;  // which library or function
};

// Keeps every message sent, for tests and the throw tool.
class RecordingMidiOut : public MidiOut {
public:
    explicit RecordingMidiOut(unsigned devices = 1) : devices_(devices) {}
    unsigned num_devs() override { return devices_; }
    void open(std::int32_t* handle) override { *handle = 1; opened = true; }
    void short_msg(std::int32_t, std::uint32_t msg) override {
        sent.push_back(msg);
        if (on_send) on_send(msg);
    }
    std::vector<std::uint32_t> sent;
    bool opened = false;
    std::function<void(std::uint32_t)> on_send;

private:
    unsigned devices_;
};

}  // namespace qv
