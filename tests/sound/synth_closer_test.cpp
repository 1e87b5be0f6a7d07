// The built-in synth's idle closer against a note that comes just as the
// device goes idle: the callback has said "close" for a count of notes, and a
// note arrives before the closer acts on it. That note must keep the device
// open (closing it would lose the note). A stand-in FluidSynth holds the
// callback at that moment, so the order is the same on every run.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "backends/linux_midi/midi_linux_synth.h"

extern "C" void fake_fluid_hold_at(int n);
extern "C" int fake_fluid_wait_holding(int seconds);

namespace {

TEST(SynthCloser, ANoteThatCameAfterTheIdleCallKeepsTheDeviceOpen) {
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
    const std::string font = (std::filesystem::temp_directory_path() / "qv_closer_test.sf2").string();
    std::ofstream(font, std::ios::binary) << std::string("RIFF\x04\0\0\0sfbk", 12);
    qv::synth::BuiltinSynth synth;
    synth.use_soundfont(font);
    ASSERT_TRUE(synth.start()) << synth.why_not();
    // The callback asks for the active voices once a buffer while idle; the
    // last of those buffers before it asks to close is held.
    fake_fluid_hold_at(qv::synth::kIdleBuffersBeforeClose);
    synth.play();
    ASSERT_TRUE(fake_fluid_wait_holding(20)) << "the callback never went idle";
    synth.note_on(0, 60, 100);  // lets the held callback go on, then counts the note
    // The device closes again only after as many idle buffers once more (a
    // second): well after this.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_TRUE(synth.device_open());
    std::filesystem::remove(font);
}

}  // namespace
