#pragma once
// Shared pieces of the fuzz targets: a console on a headless host, a byte
// reader, and the invariants every console state must keep.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "console/console.h"
#include "console/cp932.h"
#include "backends/headless/headless_host.h"

namespace qv::fuzz {

class Bytes {
public:
    Bytes(const std::uint8_t* data, std::size_t size) : p_(data), end_(data + size) {}
    bool empty() const { return p_ == end_; }
    std::uint8_t next() { return empty() ? 0 : *p_++; }
    std::string_view take(std::size_t n) {
        std::size_t room = static_cast<std::size_t>(end_ - p_);
        if (n > room) n = room;
        std::string_view s(reinterpret_cast<const char*>(p_), n);
        p_ += n;
        return s;
    }

private:
    const std::uint8_t* p_;
    const std::uint8_t* end_;
};

// The text grid never holds half a character: a lead byte's cell is followed
// by its trail byte's cell on the same row, and a trail cell follows a lead.
inline void check_grid(const ConsoleState& s) {
    if (s.col < 0 || s.col >= kCols || s.row < 0 || s.row >= kRows) std::abort();
    if (s.text_color < 0 || s.text_color > 15) std::abort();
    for (const auto& row : s.text) {
        for (int c = 0; c < kCols; ++c) {
            const Cell& cell = row[static_cast<std::size_t>(c)];
            if (cell.color > 15 || cell.dbcs > 2) std::abort();
            if (cell.dbcs == 1 && (c == kCols - 1 || row[static_cast<std::size_t>(c) + 1].dbcs != 2)) std::abort();
            if (cell.dbcs == 2 && (c == 0 || row[static_cast<std::size_t>(c) - 1].dbcs != 1)) std::abort();
        }
    }
    if (s.mouse_x < 0 || s.mouse_x > kWidth - 1 || s.mouse_y < 0 || s.mouse_y > kHeight) std::abort();
    if (s.keys.size() > 255) std::abort();
}

// Building a console fills two 640x702 images, which under coverage
// instrumentation costs more than a whole run. The targets keep one console
// for the process and give it a fresh headless host and a fresh text state
// for every input; no decision of the console depends on the pixels left
// behind by the previous input.
class ProxyHost : public Host {
public:
    HeadlessHost* target = nullptr;
    void poll_events(std::vector<HostEvent>& out, int wait_ms) override { target->poll_events(out, wait_ms); }
    void present(const std::uint32_t* screen, int row0, int row1) override { target->present(screen, row0, row1); }
    int refresh_interval_us() const override { return target->refresh_interval_us(); }
    void sleep_ms(int ms) override { target->sleep_ms(ms); }
    std::int64_t now_us() override { return target->now_us(); }
    bool paced() const override { return target->paced(); }
    void sleep_until_us(std::int64_t t) override { target->sleep_until_us(t); }
    LocalTime local_time() override { return target->local_time(); }
    void beep() override { target->beep(); }
};

inline Console& shared_console() {
    static ProxyHost proxy;
    static Console console(proxy);
    return console;
}

// One run's rig: a fresh host, and the shared console pointed at it with the
// last run's text state forgotten.
struct Rig {
    HeadlessHost host;
    Console& con = shared_console();

    Rig() {
        static_cast<ProxyHost&>(con.host()).target = &host;
        ConsoleState& s = con.mutable_state();
        for (auto& row : s.text) row.fill(Cell{});
        s.col = s.row = 0;
        s.text_color = 7;
        s.palette = kInitialPalette;
        s.keys = KeyBuffer{};
        s.mouse_x = s.mouse_y = 0;
        s.held = {};
        s.tick = 0;
        s.caret_visible = false;
    }
    Rig(const Rig&) = delete;
    Rig& operator=(const Rig&) = delete;
};

}  // namespace qv::fuzz
