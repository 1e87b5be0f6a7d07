// Drives the Linux MIDI output the way the game does, for the output tests:
//   midi_probe [--measure] [NOTE@MS]... [end@MS]
// asks for the device count, opens the default output when there is one, and
// sends each note's pair of messages MS milliseconds after the open, then waits
// until end@MS. With --measure it also prints the cost of choosing the output.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#include "present/midi_linux.h"

namespace {

using Clock = std::chrono::steady_clock;

long resident_kb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    }
    return -1;
}

// Frames SDL's disk driver has written so far, or -1 without one: where in
// the file a note sent now would start if it sounded at once.
long disk_frames() {
    const char* path = std::getenv("SDL_DISKAUDIOFILE");
    std::ifstream f(path ? path : "", std::ios::binary | std::ios::ate);
    return f ? static_cast<long>(f.tellg()) / 4 : -1;
}

double ms_since(Clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

void sleep_until_ms(Clock::time_point t0, long ms) {
    std::this_thread::sleep_until(t0 + std::chrono::milliseconds(ms));
}

}  // namespace

int main(int argc, char** argv) {
    const bool measure = argc > 1 && std::strcmp(argv[1], "--measure") == 0;
    const long rss_before = resident_kb();
    const auto t_choose = Clock::now();
    auto out = qv::make_linux_midi_out();
    const unsigned devs = out->num_devs();
    const double choose_ms = ms_since(t_choose);
    std::printf("devs=%u\n", devs);
    if (measure) std::printf("choose_ms=%.1f rss_added_kb=%ld\n", choose_ms, resident_kb() - rss_before);
    if (devs == 0) return 0;
    std::int32_t handle = 0;
    out->open(&handle);
    const auto t0 = Clock::now();
    for (int i = measure ? 2 : 1; i < argc; ++i) {
        const char* at = std::strchr(argv[i], '@');
        if (!at) continue;
        sleep_until_ms(t0, std::strtol(at + 1, nullptr, 10));
        if (std::strncmp(argv[i], "end", 3) == 0) break;
        const auto n = static_cast<std::int16_t>(std::strtol(argv[i], nullptr, 10));
        const long frames_before = measure ? disk_frames() : -1;
        out->short_msg(handle, static_cast<std::uint32_t>(8338576 + 256 * std::int32_t{n}));
        out->short_msg(handle, static_cast<std::uint32_t>(15504 + 256 * std::int32_t{n}));
        std::printf("sent %d at %.1f", n, ms_since(t0));
        if (measure) std::printf(" disk_frames=%ld", frames_before);
        std::printf("\n");
    }
    std::fflush(stdout);
    return 0;
}
