// Which output the Linux MIDI layer picks, through the fake libasound: the
// ports are what FAKE_SEQ_PORTS lists; the built-in synth is kept out by an
// audio driver that does not exist, or let in by SDL's disk driver.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "tests/sound/probe_run.h"

namespace {

const std::string kSystem = "0:0:0x63:0:System:Timer;0:1:0x61:0:System:Announce";
const std::string kThrough = "14:0:0x63:0xa0002:Midi Through:Midi Through Port-0";
const std::string kHardware = "20:0:0x7f:0x90002:USB MIDI Interface:USB MIDI Interface MIDI 1";
const std::string kSynth = "128:0:0x62:0x160004:FLUID Synth (4242):Synth input port (4242-0)";
// Synth-typed ports the game must not take: unexported, not subscribable,
// and a loopback that calls itself a synthesizer.
const std::string kHiddenSynth = "130:0:0xc2:0x40004:Hidden Synth:Hidden";
const std::string kPrivateSynth = "131:0:0x02:0x40004:Private Synth:Private";
const std::string kThroughAsSynth = "15:0:0x63:0x40404:Midi Through:Midi Through Port-1";
// A second port of the same rank as kSynth and kHardware, listed after it.
const std::string kSecondSynth = "132:0:0x62:0x160004:TiMidity:TiMidity port 0";
const std::string kSecondHardware = "24:0:0x7f:0x90002:MIDI Keyboard:MIDI Keyboard MIDI 1";

std::string join(std::initializer_list<std::string> parts) {
    std::string s;
    for (const auto& p : parts) s += (s.empty() ? "" : ";") + p;
    return s;
}

struct Case {
    const char* name;
    std::string ports;  // empty: no sequencer at all
    const char* audio;  // SDL audio driver
    unsigned devs;
    const char* connect;  // expected connection line, or "" for none
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class OutputChoice : public ::testing::TestWithParam<Case> {
protected:
    std::string log = probe::temp_path(std::string("sound_seq_") + GetParam().name + ".log");
    std::string disk = probe::temp_path(std::string("sound_disk_") + GetParam().name + ".raw");
    ~OutputChoice() override {
        std::filesystem::remove(log);
        std::filesystem::remove(disk);
    }

    probe::Result run_case() {
        std::filesystem::remove(log);
        std::map<std::string, std::string> env = {{"LD_LIBRARY_PATH", QV_FAKE_ASOUND_DIR},
                                                  {"SDL_AUDIODRIVER", GetParam().audio},
                                                  {"SDL_DISKAUDIOFILE", disk},
                                                  {"FAKE_SEQ_LOG", log}};
        if (!GetParam().ports.empty()) env["FAKE_SEQ_PORTS"] = GetParam().ports;
        return probe::run(env, {"0@0", "7@0"});
    }
};

TEST_P(OutputChoice, PicksTheBestOutput) {
    const Case& c = GetParam();
    const probe::Result r = run_case();
    ASSERT_EQ(r.status, 0) << r.out;
    const std::string expected = c.devs ? "MidiOk=1\ntext=\n" : "MidiOk=-1\ntext=midi---no\n";
    EXPECT_EQ(r.out.substr(0, expected.size()), expected);
    const auto lines = probe::lines_of(log);
    const auto connects = std::count_if(lines.begin(), lines.end(),
                                        [](const std::string& l) { return l.rfind("connect", 0) == 0; });
    if (*c.connect) {
        EXPECT_EQ(connects, 1);
        EXPECT_NE(std::find(lines.begin(), lines.end(), c.connect), lines.end()) << c.connect;
    } else {
        EXPECT_EQ(connects, 0);
    }
    // Without an output the game's own sequencer client does not stay around.
    if (c.devs == 0 && !c.ports.empty()) {
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), "close");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Ports, OutputChoice,
    ::testing::Values(
        Case{"synth_port_first", join({kSystem, kThrough, kHardware, kSynth}), "none", 1,
             "connect 129:0 -> 128:0"},
        Case{"synth_port_over_builtin", join({kSystem, kThrough, kHardware, kSynth}), "disk", 1,
             "connect 129:0 -> 128:0"},
        Case{"system_and_through_only", join({kSystem, kThrough, kThroughAsSynth}), "none", 0, ""},
        Case{"hardware_without_builtin", join({kSystem, kThrough, kHardware}), "none", 1,
             "connect 129:0 -> 20:0"},
        Case{"builtin_over_hardware", join({kSystem, kThrough, kHardware}), "disk", 1, ""},
        Case{"unusable_synths_skipped", join({kHiddenSynth, kPrivateSynth, kHardware}), "none", 1,
             "connect 129:0 -> 20:0"},
        Case{"first_of_two_synths", join({kSystem, kSynth, kSecondSynth}), "none", 1, "connect 129:0 -> 128:0"},
        Case{"first_of_two_hardware", join({kSystem, kHardware, kSecondHardware}), "none", 1,
             "connect 129:0 -> 20:0"},
        Case{"no_sequencer_builtin", "", "disk", 1, ""},
        Case{"no_sequencer_no_audio", "", "none", 0, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// What the player asks for on the command line overrides the order above.
TEST(AskedOutput, CommandLineOverridesTheChoice) {
    const std::string all = join({kSystem, kThrough, kHardware, kSynth});
    struct Asked {
        const char* arg;
        std::string ports;
        const char* audio;
        unsigned devs;
        const char* connect;
    };
    const Asked cases[] = {
        {"--mute", all, "disk", 0, ""},
        {"--midi=none", all, "disk", 0, ""},
        {"--midi=20:0", all, "disk", 1, "connect 129:0 -> 20:0"},
        {"--midi=USB MIDI Interface:0", all, "disk", 1, "connect 129:0 -> 20:0"},
        {"--midi=14:0", all, "none", 1, "connect 129:0 -> 14:0"},  // even Midi Through, when named
        {"--midi=21:0", all, "disk", 0, ""},                       // no such port: silence, not a guess
        {"--midi=20:0", "", "disk", 0, ""},                        // no sequencer at all
        {"--midi=builtin", all, "disk", 1, ""},
        {"--midi=builtin", all, "none", 0, ""},  // the built-in synth cannot play: silence
        {"--soundfont=/nonexistent.sf2", join({kSystem, kHardware}), "disk", 1, "connect 129:0 -> 20:0"},
    };
    const std::string log = probe::temp_path("sound_seq_asked.log");
    const std::string disk = probe::temp_path("sound_disk_asked.raw");
    for (const Asked& c : cases) {
        SCOPED_TRACE(std::string(c.arg) + " with ports " + c.ports + " and audio " + c.audio);
        std::filesystem::remove(log);
        std::map<std::string, std::string> env = {{"LD_LIBRARY_PATH", QV_FAKE_ASOUND_DIR},
                                                  {"SDL_AUDIODRIVER", c.audio},
                                                  {"SDL_DISKAUDIOFILE", disk},
                                                  {"FAKE_SEQ_LOG", log}};
        if (!c.ports.empty()) env["FAKE_SEQ_PORTS"] = c.ports;
        const probe::Result r = probe::run(env, {c.arg, "0@0"});
        ASSERT_EQ(r.status, 0) << r.out;
        const std::string expected = c.devs ? "MidiOk=1\ntext=\n" : "MidiOk=-1\ntext=midi---no\n";
        EXPECT_EQ(r.out.substr(0, expected.size()), expected);
        const auto lines = probe::lines_of(log);
        std::vector<std::string> connects;
        std::copy_if(lines.begin(), lines.end(), std::back_inserter(connects),
                     [](const std::string& l) { return l.rfind("connect", 0) == 0; });
        EXPECT_EQ(connects, *c.connect ? std::vector<std::string>{c.connect} : std::vector<std::string>{});
    }
    std::filesystem::remove(log);
    std::filesystem::remove(disk);
}

// The notes go out as the game's messages say: note-on 60 at velocity 127,
// then note-on 60 at velocity 0, direct, to the game port's subscribers. A note
// beyond 127 is no MIDI message and is not sent at all.
TEST(SequencerEvents, EachMessageIsOneDirectNoteEvent) {
    const std::string log = probe::temp_path("sound_seq_events.log");
    const probe::Result r = probe::run({{"LD_LIBRARY_PATH", QV_FAKE_ASOUND_DIR},
                                        {"SDL_AUDIODRIVER", "none"},
                                        {"FAKE_SEQ_LOG", log},
                                        {"FAKE_SEQ_PORTS", join({kSystem, kSynth})}},
                                       {"0@0", "7@0", "68@0"});
    ASSERT_EQ(r.status, 0);
    const auto lines = probe::lines_of(log);
    std::filesystem::remove(log);
    std::vector<std::string> events;
    for (const auto& l : lines) {
        if (l.rfind("event", 0) == 0) events.push_back(l);
    }
    const std::string common = "event type=6 flags=0 queue=253 source=0 dest=254:253 channel=0 ";
    EXPECT_EQ(events, (std::vector<std::string>{common + "note=60 velocity=127", common + "note=60 velocity=0",
                                                common + "note=67 velocity=127", common + "note=67 velocity=0"}));
    EXPECT_NE(std::find(lines.begin(), lines.end(), "error_handler set"), lines.end());
    // Output only, and never blocking the game.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "open default streams=1 mode=1"), lines.end());
}

// A library that lacks one of the functions counts as no sequencer, and a
// synth library without its functions as no built-in synth: no device, no crash.
TEST(MissingLibraries, CountAsNoDevice) {
    const probe::Result r = probe::run({{"LD_LIBRARY_PATH", QV_BROKEN_LIBS_DIR},
                                        {"SDL_AUDIODRIVER", "disk"},
                                        {"SDL_DISKAUDIOFILE", probe::temp_path("sound_broken.raw")},
                                        {"FAKE_SEQ_PORTS", join({kSynth, kHardware})}},
                                       {"0@0"});
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "MidiOk=-1\ntext=midi---no\n");
}

}  // namespace
