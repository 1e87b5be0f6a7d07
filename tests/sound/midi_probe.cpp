// Drives the Linux MIDI output the way the game does, for the output tests:
//   midi_probe [--measure] [--midi=PORT] [--mute] [--soundfont=FILE] [NOTE@MS]... [end@MS]
// runs MOPEN on a headless console and prints MidiOk and the first text row;
// with an output it plays MON(NOTE) MS milliseconds after the open (printing
// "sending NOTE" before and "sent NOTE at MS" after), then waits until end@MS. With --measure it also prints the cost of choosing the output
// and, under SDL's disk driver, how much audio was written at each send.
//
// The built-in synth closes its device while nothing sounds, and SDL's disk
// driver starts its file afresh at each open. With PROBE_AUDIO_OUT=FILE the
// probe hands the driver a pipe instead and keeps the whole run in FILE: each
// open of the device appends what it wrote, after zeros for the time it was
// closed, and prints "device_open at FRAME" where that open's sound begins.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "console/console.h"
#include "backends/headless/headless_host.h"
#include "state/game.h"
#include "backends/linux_midi/midi_linux.h"
#include "present/sound.h"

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

// Collects what the disk driver writes into a pipe over every open of the
// device; the writer's open blocks until this side has opened too.
class AudioCollector {
public:
    AudioCollector(const std::string& out, const std::string& fifo) : fifo_(fifo) {
        out_ = std::fopen(out.c_str(), "wb");
        thread_ = std::thread([this] { run(); });
    }
    // Waits until the device, closed for good, has handed over its last bytes.
    void finish() {
        stop_ = true;
        // Ends the reader's wait for another writer: an open and a close with
        // nothing written, until the reader has seen it.
        while (!done_) {
            const int fd = open(fifo_.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) close(fd);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        thread_.join();
        std::fclose(out_);
    }

private:
    void run() {
        Clock::time_point closed_at{};
        long frames = 0;
        bool any = false;  // an open has written
        while (!stop_) {
            const int fd = open(fifo_.c_str(), O_RDONLY);
            if (fd < 0) break;
            const auto opened = Clock::now();
            long got = 0;
            char buf[8192];
            for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0; got += n) {
                if (got == 0 && any) {
                    const double gap_s = std::chrono::duration<double>(opened - closed_at).count();
                    const long zeros = static_cast<long>(gap_s * 44100);
                    const std::vector<std::int16_t> silence(2 * static_cast<std::size_t>(zeros));
                    std::fwrite(silence.data(), sizeof(std::int16_t), silence.size(), out_);
                    frames += zeros;
                }
                if (got == 0) std::printf("device_open at %ld\n", frames);
                std::fwrite(buf, 1, static_cast<size_t>(n), out_);
            }
            close(fd);
            frames += got / 4;
            if (got > 0) {
                closed_at = Clock::now();
                any = true;
            }
        }
        done_ = true;
    }
    std::string fifo_;
    std::FILE* out_ = nullptr;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> done_{false};
};

double ms_since(Clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

void sleep_until_ms(Clock::time_point t0, long ms) {
    std::this_thread::sleep_until(t0 + std::chrono::milliseconds(ms));
}

// The output the game's --midi, --mute and --soundfont options would choose.
qv::MidiChoice choice_from(int argc, char** argv) {
    std::string midi, soundfont;
    bool mute = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a.rfind("--midi=", 0) == 0) midi = a.substr(7);
        if (a.rfind("--soundfont=", 0) == 0) soundfont = a.substr(12);
        mute |= a == "--mute";
    }
    return qv::midi_choice(midi, mute, soundfont);
}

}  // namespace

int run(int argc, char** argv, bool measure);

int main(int argc, char** argv) {
    const bool measure = argc > 1 && std::strcmp(argv[1], "--measure") == 0;
    std::unique_ptr<AudioCollector> collector;
    if (const char* out = std::getenv("PROBE_AUDIO_OUT")) {
        const std::string fifo = std::string(out) + ".fifo";
        unlink(fifo.c_str());
        if (mkfifo(fifo.c_str(), 0600) != 0) return 2;
        setenv("SDL_DISKAUDIOFILE", fifo.c_str(), 1);
        collector = std::make_unique<AudioCollector>(out, fifo);
    }
    int status = run(argc, argv, measure);
    if (collector) {
        collector->finish();
        unlink((std::string(std::getenv("PROBE_AUDIO_OUT")) + ".fifo").c_str());
    }
    std::fflush(stdout);
    return status;
}

int run(int argc, char** argv, bool measure) {
    qv::HeadlessHost host;
    qv::Console con(host);
    const long rss_before = resident_kb();
    const auto t_choose = Clock::now();
    auto out = qv::make_linux_midi_out(choice_from(argc, argv));
    qv::Game g(con, *out);
    qv::MOPEN(g);
    const double choose_ms = ms_since(t_choose);
    const std::string text = qv::dump_text(con.state());
    std::printf("MidiOk=%d\ntext=%s\n", static_cast<int>(g.MidiOk), text.substr(0, text.find('\n')).c_str());
    if (measure) std::printf("choose_ms=%.1f rss_added_kb=%ld\n", choose_ms, resident_kb() - rss_before);
    if (g.MidiOk != 1) return 0;
    const auto t0 = Clock::now();
    for (int i = measure ? 2 : 1; i < argc; ++i) {
        const char* at = std::strchr(argv[i], '@');
        if (!at || argv[i][0] == '-') continue;
        sleep_until_ms(t0, std::strtol(at + 1, nullptr, 10));
        if (std::strncmp(argv[i], "end", 3) == 0) break;
        const auto n = static_cast<std::int16_t>(std::strtol(argv[i], nullptr, 10));
        const long frames_before = measure ? disk_frames() : -1;
        // Said before the send, which may wait for the built-in synth's load.
        std::printf("sending %d\n", n);
        std::fflush(stdout);
        qv::MON(g, n);
        std::printf("sent %d at %.1f", n, ms_since(t0));
        if (measure) std::printf(" disk_frames=%ld", frames_before);
        std::printf("\n");
    }
    std::fflush(stdout);
    return 0;
}
