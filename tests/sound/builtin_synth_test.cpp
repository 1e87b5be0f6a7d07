// The built-in synth end to end: SDL's disk driver writes what the audio
// callback renders, and the notes must be in the file at their pitch and at
// the level the gain was set for. No sequencer is offered, so the built-in
// synth is the output on any machine. The probe keeps every open of the
// device in one file, with the time it was closed as silence: the first two
// notes share one open, the third comes after a long silence. The first note
// comes late enough for the soundfont, which loads behind the open as it does
// behind the game's title, to be ready.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <sstream>
#include <vector>

#include "tests/sound/probe_run.h"

namespace {

constexpr double kRate = 44100;

// The file as mono samples in [-1, 1]: 16-bit stereo, as the device was opened.
std::vector<double> read_mono(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::vector<double> out;
    std::int16_t lr[2];
    while (f.read(reinterpret_cast<char*>(lr), sizeof lr)) out.push_back((lr[0] + lr[1]) / 65536.0);
    return out;
}

double peak_dbfs(const std::vector<double>& x) {
    double peak = 0;
    for (double v : x) peak = std::max(peak, std::abs(v));
    return 20 * std::log10(peak);
}

// First sample at or after `from` whose magnitude exceeds `level`, or size().
std::size_t onset(const std::vector<double>& x, std::size_t from, double level) {
    for (std::size_t i = from; i < x.size(); ++i) {
        if (std::abs(x[i]) > level) return i;
    }
    return x.size();
}

// Power at one frequency over a Hann-windowed stretch (Goertzel), in dB.
double power_db(const std::vector<double>& x, std::size_t from, std::size_t n, double freq) {
    const double w = 2 * std::numbers::pi * freq / kRate;
    const double coeff = 2 * std::cos(w);
    double s1 = 0, s2 = 0;
    for (std::size_t i = 0; i < n && from + i < x.size(); ++i) {
        const double hann = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * double(i) / double(n - 1));
        const double s0 = x[from + i] * hann + coeff * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    return 10 * std::log10(s1 * s1 + s2 * s2 - coeff * s1 * s2 + 1e-30);
}

double note_hz(int note) { return 440.0 * std::pow(2.0, (note - 69) / 12.0); }

class BuiltinSynth : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        const std::string path = probe::temp_path("sound_builtin_e2e.raw");
        std::filesystem::remove(path);
        result_ = probe::run({{"LD_LIBRARY_PATH", QV_FAKE_ASOUND_DIR},
                              {"SDL_AUDIODRIVER", "disk"},
                              {"PROBE_AUDIO_OUT", path}},
                             {"0@600", "7@1200", "0@4100", "end@5700"});
        samples_ = read_mono(path);
        std::filesystem::remove(path);
        std::istringstream lines(result_.out);
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind("device_open at ", 0) == 0) opens_.push_back(std::stoul(line.substr(15)));
        }
    }
    static probe::Result result_;
    static std::vector<double> samples_;
    static std::vector<std::size_t> opens_;  // where each open of the device begins
};
probe::Result BuiltinSynth::result_;
std::vector<double> BuiltinSynth::samples_;
std::vector<std::size_t> BuiltinSynth::opens_;

TEST_F(BuiltinSynth, PeakLevelIsNearMinus12dBFS) {
    ASSERT_EQ(result_.status, 0);
    ASSERT_NE(result_.out.find("MidiOk=1"), std::string::npos) << result_.out;
    ASSERT_GT(samples_.size(), kRate);
    const double peak = peak_dbfs(samples_);
    EXPECT_GT(peak, -15.0);
    EXPECT_LT(peak, -9.0);
}

// Each note is strongest at its own fundamental, well above the neighbouring
// semitones and the other note; the immediate note-off still leaves a blip.
TEST_F(BuiltinSynth, NotesSoundAtTheirPitch) {
    const std::size_t n = static_cast<std::size_t>(0.2 * kRate);
    const std::size_t first = onset(samples_, 0, 0.01);
    ASSERT_LT(first, samples_.size());
    // The second note starts 600 ms after the first; the first has died away by then.
    const std::size_t second = onset(samples_, first + static_cast<std::size_t>(0.45 * kRate), 0.05);
    ASSERT_LT(second, samples_.size());
    const std::size_t third = onset(samples_, second + static_cast<std::size_t>(2.0 * kRate), 0.05);
    ASSERT_LT(third, samples_.size());
    const struct {
        std::size_t at;
        int note, other;
    } notes[] = {{first, 60, 67}, {second, 67, 60}, {third, 60, 67}};
    for (const auto& c : notes) {
        SCOPED_TRACE(c.note);
        const double own = power_db(samples_, c.at, n, note_hz(c.note));
        EXPECT_GT(own, power_db(samples_, c.at, n, note_hz(c.note - 1)) + 10);
        EXPECT_GT(own, power_db(samples_, c.at, n, note_hz(c.note + 1)) + 10);
        EXPECT_GT(own, power_db(samples_, c.at, n, note_hz(c.other)) + 10);
    }
    RecordProperty("onset_gap_ms", std::to_string(double(second - first) / kRate * 1000));
}

// The synth stops rendering once nothing sounds: that must come after the
// reverb has died away, not cut it off. The last tenth of a second before the
// final non-zero sample is far below the notes, and the file ends in silence.
TEST_F(BuiltinSynth, TailDiesAwayBeforeTheSynthFallsSilent) {
    ASSERT_GT(samples_.size(), 2 * kRate);
    std::size_t last = samples_.size();
    while (last > 0 && samples_[last - 1] == 0) --last;
    ASSERT_GT(last, kRate) << "no sound";
    ASSERT_LT(last, samples_.size() - static_cast<std::size_t>(0.1 * kRate)) << "still sounding at the end";
    const std::size_t window = static_cast<std::size_t>(0.1 * kRate);
    const std::vector<double> tail(samples_.begin() + long(last - window), samples_.begin() + long(last));
    EXPECT_LT(peak_dbfs(tail), -70.0);
}

// Nothing runs while nothing sounds: the device closed in the long silence
// and the third note opened it again. It closed only after a stretch of pure
// silence, the new stream starts from silence, so neither end clicks, and the
// note sounds within the first buffer of the new stream.
TEST_F(BuiltinSynth, DeviceStopsInSilenceAndTheNextNoteStartsItAtOnce) {
    ASSERT_EQ(opens_.size(), 2u) << result_.out;
    const std::size_t restart = opens_[1];
    ASSERT_GT(restart, static_cast<std::size_t>(2 * kRate));
    ASSERT_LT(restart + 512, samples_.size());
    constexpr std::size_t kBuffer = 512;
    for (std::size_t i = restart - 4 * kBuffer; i < restart; ++i) ASSERT_EQ(samples_[i], 0.0) << "before the stop, " << i;
    EXPECT_EQ(samples_[restart], 0.0);
    // SDL opens a device paused and its thread plays silence until it is
    // started, so on a busy machine one silent buffer may come first.
    EXPECT_LT(onset(samples_, restart, 0.0), restart + 2 * kBuffer);
    EXPECT_GT(peak_dbfs({samples_.begin() + long(restart), samples_.begin() + long(restart + 8 * kBuffer)}), -30.0);
}

}  // namespace
