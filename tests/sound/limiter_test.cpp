// The built-in synth's limiter: one blip passes untouched, a burst of notes is
// held under the threshold, and the level comes back afterwards.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "backends/linux_midi/midi_linux_synth.h"

namespace qv::synth {
namespace {

// Interleaved stereo sine of the given amplitude for each stretch in turn.
std::vector<float> stretches(std::initializer_list<std::pair<float, double>> parts) {
    std::vector<float> s;
    for (const auto& [amplitude, seconds] : parts) {
        const int frames = static_cast<int>(seconds * kSampleRate);
        for (int i = 0; i < frames; ++i) {
            const double t = double(s.size() / 2) / kSampleRate;
            const float v = static_cast<float>(amplitude * std::sin(2 * std::numbers::pi * 261.63 * t));
            s.push_back(v);
            s.push_back(-v);
        }
    }
    return s;
}

std::vector<std::int16_t> limit(const std::vector<float>& in) {
    PeakLimiter limiter;
    std::vector<std::int16_t> out(in.size());
    // In device-sized buffers, as the audio callback hands them over.
    for (std::size_t at = 0; at < in.size(); at += 2 * kBufferFrames) {
        const int frames = static_cast<int>(std::min<std::size_t>(kBufferFrames, (in.size() - at) / 2));
        limiter.process(in.data() + at, out.data() + at, frames);
    }
    return out;
}

int peak(const std::vector<std::int16_t>& s, double from, double to) {
    int p = 0;
    for (std::size_t i = static_cast<std::size_t>(from * kSampleRate) * 2;
         i < std::min(s.size(), static_cast<std::size_t>(to * kSampleRate) * 2); ++i)
        p = std::max(p, std::abs(int(s[i])));
    return p;
}

TEST(PeakLimiter, QuietSignalPassesUnchanged) {
    const auto in = stretches({{0.25f, 0.3}});
    const auto out = limit(in);
    for (std::size_t i = 0; i < in.size(); ++i) ASSERT_EQ(out[i], std::lrint(in[i] * 32767.0f)) << i;
}

TEST(PeakLimiter, BurstStaysUnderTheThresholdAndRecovers) {
    const auto out = limit(stretches({{0.25f, 0.2}, {3.0f, 0.2}, {0.25f, 1.5}}));
    const int threshold = static_cast<int>(PeakLimiter::kThreshold * 32767.0f) + 1;
    EXPECT_LE(peak(out, 0.2, 0.4), threshold);
    EXPECT_GT(peak(out, 0.2, 0.4), threshold - 200);  // turned down, not silenced
    // A second after the burst the quiet signal is back at its own level.
    EXPECT_NEAR(peak(out, 1.4, 1.9), 0.25 * 32767, 0.01 * 32767);
}

}  // namespace
}  // namespace qv::synth
