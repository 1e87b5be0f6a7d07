// How the built-in synth's start is decided and what follows it, through
// midi_probe and fake FluidSynth libraries: whether it can play is known
// from the files before anything loads; a library that passes every check and
// still does not load leaves silence and one line on stderr; a note sent while
// the synth is still loading waits for it and then sounds, in order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/sound/probe_run.h"

namespace {

// stderr without SDL's disk driver announcing itself (the test's own choice).
std::vector<std::string> game_lines(const std::string& err) {
    std::vector<std::string> lines;
    std::istringstream in(err);
    for (std::string l; std::getline(in, l);)
        if (l.rfind("CRITICAL:", 0) != 0) lines.push_back(l);
    return lines;
}

void write_file(const std::string& path, const std::string& bytes) {
    std::ofstream f(path, std::ios::binary);
    f << bytes;
}

std::string libs(const char* fluid_dir) { return std::string(fluid_dir) + ":" + QV_FAKE_ASOUND_DIR; }

struct Refused {
    const char* name;
    std::string lib_path;   // LD_LIBRARY_PATH
    std::string soundfont;  // --soundfont, or "" for the usual ones
    std::string why;        // what the one line on stderr names
};

void PrintTo(const Refused& c, std::ostream* os) { *os << c.name; }

class RefusedSynth : public ::testing::TestWithParam<Refused> {};

// Each of these is found out from the files: no device opens, the game says
// midi---no, and one line on stderr says why.
TEST_P(RefusedSynth, SaysMidiNoWithoutOpeningADevice) {
    const Refused& c = GetParam();
    const std::string disk = probe::temp_path(std::string("synth_refused_") + c.name + ".raw");
    const std::string wave = probe::temp_path("synth_refused_wave.sf2");
    const std::string stub = probe::temp_path("synth_refused_stub.sf2");
    // A RIFF file of another form, and one too short for a form at all.
    write_file(wave, std::string("RIFF\x24\0\0\0WAVEfmt ", 16) + std::string(28, '\0'));
    write_file(stub, std::string("RIFF\x04\0\0\0", 8));
    std::filesystem::remove(disk);
    std::vector<std::string> args = {"0@0"};
    if (c.soundfont == "wave") args.push_back("--soundfont=" + wave);
    if (c.soundfont == "stub") args.push_back("--soundfont=" + stub);
    if (c.soundfont == "missing") args.push_back("--soundfont=" + probe::temp_path("synth_refused_missing.sf2"));
    const probe::Result r = probe::run(
        {{"LD_LIBRARY_PATH", c.lib_path}, {"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", disk}}, args);
    std::filesystem::remove(wave);
    std::filesystem::remove(stub);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "MidiOk=-1\ntext=midi---no\n");
    EXPECT_FALSE(std::filesystem::exists(disk)) << "an audio device opened";
    const auto lines = game_lines(r.err);
    ASSERT_EQ(lines.size(), 1u) << r.err;
    EXPECT_NE(lines[0].find(std::string("the built-in synth cannot play: ") + c.why), std::string::npos) << lines[0];
    std::filesystem::remove(disk);
}

INSTANTIATE_TEST_SUITE_P(
    Files, RefusedSynth,
    ::testing::Values(Refused{"library_lacks_one_function", libs(QV_FLUID_LACKING_DIR), "",
                              std::string("libfluidsynth.so.3 at ") + QV_FLUID_LACKING_DIR +
                                  "/libfluidsynth.so.3 lacks fluid_synth_noteoff"},
                      Refused{"soundfont_of_another_riff_form", QV_FAKE_ASOUND_DIR, "wave",
                              "no soundfont: " + probe::temp_path("synth_refused_wave.sf2") +
                                  " is a RIFF file of the form WAVE, not a soundfont"},
                      Refused{"soundfont_without_a_form", QV_FAKE_ASOUND_DIR, "stub",
                              "no soundfont: " + probe::temp_path("synth_refused_stub.sf2") +
                                  " is too short for a soundfont"},
                      Refused{"soundfont_missing", QV_FAKE_ASOUND_DIR, "missing",
                              "no soundfont: " + probe::temp_path("synth_refused_missing.sf2") + " is missing"}),
    [](const auto& info) { return std::string(info.param.name); });

// The library passes every check of its files, so the output opens; the load
// then fails. The game goes on in silence: the notes are sent and dropped,
// the probe ends normally, and stderr has one line naming the library.
TEST(SynthLoad, LibraryThatPassesTheChecksButCannotLoadIsSilence) {
    const std::string disk = probe::temp_path("synth_tls.raw");
    const probe::Result r = probe::run({{"LD_LIBRARY_PATH", libs(QV_FLUID_TLS_DIR)},
                                        {"SDL_AUDIODRIVER", "disk"},
                                        {"SDL_DISKAUDIOFILE", disk}},
                                       {"0@0", "7@0", "end@100"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.rfind("MidiOk=1\ntext=\n", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("sent 7 at"), std::string::npos) << r.out;
    const auto lines = game_lines(r.err);
    ASSERT_EQ(lines.size(), 1u) << r.err;
    EXPECT_EQ(lines[0].rfind("quorvindelle: no sound: the built-in synth cannot play: libfluidsynth.so.3 cannot be "
                             "loaded: ",
                             0),
              0u)
        << lines[0];
    // Silence: whatever the device wrote is zeros.
    std::ifstream f(disk, std::ios::binary);
    std::int16_t s = 0;
    while (f.read(reinterpret_cast<char*>(&s), sizeof s)) ASSERT_EQ(s, 0);
    std::filesystem::remove(disk);
}

// The load is held (the fake's soundfont load waits for a file) until the
// probe has said it is sending the first note; the notes then reach the synth
// after the load, every one and in the order sent, and the first is rendered.
TEST(SynthLoad, FirstNoteSentWhileLoadingSoundsOnceLoadedInOrder) {
    const std::string log = probe::temp_path("synth_gate.log");
    const std::string gate = probe::temp_path("synth_gate.open");
    const std::string audio = probe::temp_path("synth_gate.raw");
    std::filesystem::remove(log);
    std::filesystem::remove(gate);
    bool gate_opened_at_first_note = false;
    const probe::Result r = probe::run({{"LD_LIBRARY_PATH", libs(QV_FLUID_GATE_DIR)},
                                        {"SDL_AUDIODRIVER", "disk"},
                                        {"PROBE_AUDIO_OUT", audio},
                                        {"FAKE_FLUID_LOG", log},
                                        {"FAKE_FLUID_GATE", gate}},
                                       {"0@0", "7@0", "end@300"}, [&](const std::string& line) {
                                           if (line == "sending 0" && !gate_opened_at_first_note) {
                                               write_file(gate, "");
                                               gate_opened_at_first_note = true;
                                           }
                                       });
    std::filesystem::remove(gate);
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_TRUE(gate_opened_at_first_note) << r.out;
    EXPECT_TRUE(game_lines(r.err).empty()) << r.err;
    std::vector<std::string> calls = probe::lines_of(log);
    std::filesystem::remove(log);
    // A render may come between any two notes; the first note's comes after it.
    const auto first_note = std::find(calls.begin(), calls.end(), "noteon 0 60 127");
    ASSERT_NE(first_note, calls.end()) << "the first note never reached the synth";
    EXPECT_NE(std::find(first_note, calls.end(), "render note"), calls.end()) << "the note was never rendered";
    calls.erase(std::remove(calls.begin(), calls.end(), "render note"), calls.end());
    EXPECT_EQ(calls, (std::vector<std::string>{"sfload begin", "sfload end", "noteon 0 60 127", "noteon 0 60 0",
                                               "noteon 0 67 127", "noteon 0 67 0"}));
    // And the rendered note is in the audio the device played.
    std::ifstream f(audio, std::ios::binary);
    std::int16_t s = 0;
    bool heard = false;
    while (!heard && f.read(reinterpret_cast<char*>(&s), sizeof s)) heard = s != 0;
    EXPECT_TRUE(heard);
    std::filesystem::remove(audio);
}

}  // namespace
