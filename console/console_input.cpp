// The console's non-drawing half: servicing the window, the key buffer, the
// mouse, pauses, the tick, step pacing, the error report, date, time and the
// random numbers.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/keys.h"

namespace qv {
namespace {

// A pacing deadline missed by more than this is moved to now: a late step is
// not made up for by a burst of unpaced ones.
constexpr std::int64_t kPaceSlackUs = 5000;

bool inside_client(const HostEvent& e) { return e.x >= 0 && e.x < kWidth && e.y >= 0 && e.y < kHeight; }

std::string error_text(int number) {
    switch (number) {
        case kErrIllegalCall: return "Error 5: illegal function call";
        case kErrTypeMismatch: return "Error 13: type mismatch";
        case kErrFileNotFound: return "Error 53: file not found";
        case kErrNoEntryPoint: return "Error 453: function not found in its library";
        default: return "Error " + std::to_string(number);
    }
}

// The mixing function of splitmix64: every bit of the input reaches every bit
// of the output.
std::uint64_t mix64(std::uint64_t z) {
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

constexpr std::uint64_t kGolden = 0x9E3779B97F4A7C15ULL;

}  // namespace

Console::Console(Host& host) : host_(host) {}

Console::Console(Host& host, ConsoleState&& state) : host_(host), s_(std::move(state)) {}

void Console::put_key(int code) {
    if (code < 0 || code > 255) return;  // not a key the buffer can hold
    if (s_.keys.full()) {
        host_.beep();
        return;
    }
    s_.keys.ring[s_.keys.write] = static_cast<std::uint8_t>(code);
    ++s_.keys.write;
}

// The program waits for input when it read keys or the mouse since the last
// servicing and drew nothing: a menu, a key wait, the placement. A loop that
// only computes or turns the palette is not waiting and is not slowed down.
void Console::service() {
    // Events held back at the last servicing come first, and while there are
    // any the servicing does not wait for more.
    std::vector<HostEvent> events;
    events.swap(held_back_);
    const bool waiting = polled_since_service_ && !drew_since_service_ && events.empty();
    drew_since_service_ = false;
    polled_since_service_ = false;
    host_.poll_events(events, waiting ? idle_wait_ms() : 0);
    std::array<bool, 2> pressed{};
    for (std::size_t i = 0; i < events.size(); ++i) {
        const HostEvent& e = events[i];
        // A press and its release in one servicing would leave the button
        // never seen held (a quick tap, automation): the release and all that
        // came after it wait for the next servicing.
        if (e.kind == HostEvent::Kind::ButtonUp && (e.button == 0 || e.button == 1) &&
            pressed[static_cast<std::size_t>(e.button)]) {
            held_back_.assign(events.begin() + static_cast<std::ptrdiff_t>(i), events.end());
            break;
        }
        if (e.kind == HostEvent::Kind::ButtonDown && inside_client(e) && (e.button == 0 || e.button == 1))
            pressed[static_cast<std::size_t>(e.button)] = true;
        switch (e.kind) {
            case HostEvent::Kind::Key: put_key(e.code); break;
            case HostEvent::Kind::MouseMove:
                // Outside the client area the pointer is not seen: the
                // position keeps its last value inside.
                if (inside_client(e)) {
                    s_.mouse_x = e.x;
                    s_.mouse_y = kHeight - e.y;
                }
                break;
            case HostEvent::Kind::ButtonDown:
            case HostEvent::Kind::ButtonUp:
                // A button released outside stays held until the next button
                // event inside.
                if (inside_client(e) && (e.button == 0 || e.button == 1))
                    s_.held[static_cast<std::size_t>(e.button)] = e.kind == HostEvent::Kind::ButtonDown;
                break;
            case HostEvent::Kind::Repaint: repaint(); break;
            case HostEvent::Kind::Close: throw ProgramEnd{0};
        }
    }
    present_if_due(false);
}

// A program that only polls for input sleeps until an event arrives, or
// until the rows it drew last may go to the screen (a refresh after the last
// present); nothing else falls due while it waits.
int Console::idle_wait_ms() {
    if (dirty0_ >= dirty1_) return Host::kWaitForever;
    const std::int64_t due = last_present_us_ + host_.refresh_interval_us() - host_.now_us();
    return static_cast<int>(std::max<std::int64_t>((due + 999) / 1000, 1));
}

void Console::present_if_due(bool force) {
    if (dirty0_ >= dirty1_) return;
    const std::int64_t now = host_.now_us();
    if (!force && now - last_present_us_ < host_.refresh_interval_us()) return;
    host_.present(s_.screen.px.data(), dirty0_, dirty1_);
    last_present_us_ = now;
    dirty0_ = kHeight;
    dirty1_ = 0;
}

void Console::TICK() {
    if (s_.tick == 0) {
        s_.tick = 10;
        service();
    } else {
        --s_.tick;
    }
}

// The pause blocks everything, window included; what it drew is shown first.
void Console::PAUSE(double n) {
    const std::int64_t ticks = to_index(n);
    if (ticks < 0 || ticks > 65535) error(kErrIllegalCall);
    present_if_due(true);
    host_.sleep_ms(static_cast<int>(ticks) * 10);
}

std::string Console::INKEY() {
    polled_since_service_ = true;
    if (s_.keys.empty()) return "";
    const std::uint8_t c = s_.keys.ring[s_.keys.read];
    ++s_.keys.read;
    if (c == key::CtrlC) return "";  // Ctrl+C is taken out without being reported
    if (c == key::Delete) return std::string(1, static_cast<char>(key::DeleteReported));
    return std::string(1, static_cast<char>(c));
}

int Console::MOUSEBTN(double button) {
    const std::int64_t b = to_index(button);
    if (b != 0 && b != 1) error(kErrIllegalCall);
    polled_since_service_ = true;
    return s_.held[static_cast<std::size_t>(b)] ? -1 : 0;
}

int Console::MOUSEPOS(double axis) {
    const std::int64_t a = to_index(axis);
    if (a != 0 && a != 1) error(kErrIllegalCall);
    polled_since_service_ = true;
    return a == 0 ? s_.mouse_x : s_.mouse_y;
}

// With the console's fixed view, pixel to world is rounding, halves to even.
double Console::PMAP(double v, double kind) {
    const std::int64_t k = to_index(kind);
    if (k != 2 && k != 3) error(kErrIllegalCall);
    return static_cast<float>(std::nearbyint(v));
}

void Console::END() { throw ProgramEnd{0}; }

void Console::pace_step(int period_us) {
    if (visible_writes_ == paced_writes_) return;
    paced_writes_ = visible_writes_;
    if (!host_.paced()) return;
    const std::int64_t now = host_.now_us();
    pace_deadline_us_ += period_us;
    if (now - pace_deadline_us_ > kPaceSlackUs) {
        pace_deadline_us_ = now;
        return;
    }
    host_.sleep_until_us(pace_deadline_us_);
}

// The report waits for a fresh key: keys typed before the error do not end it.
// A close during the wait ends the program as a close always does (status 0):
// the report did not finish.
void Console::error(int number) {
    line_break();
    write_text(error_text(number));
    present_if_due(true);
    drop_keys();
    while (s_.keys.empty()) wait_for_input();
    throw ProgramEnd{1};
}

int Console::take_key() {
    if (s_.keys.empty()) return -1;
    const int code = s_.keys.ring[s_.keys.read];
    ++s_.keys.read;
    return code;
}

void Console::wait_for_input() {
    polled_since_service_ = true;
    service();
}

void Console::drop_keys() { s_.keys.read = s_.keys.write; }

void Console::set_caret_visible(bool visible) { s_.caret_visible = visible; }

void Console::beep() { host_.beep(); }

std::string Console::DATE() {
    const LocalTime t = host_.local_time();
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d/%02d/%02d", ((t.year % 100) + 100) % 100, t.month % 100, t.day % 100);
    return buf;
}

std::string Console::TIME() {
    const LocalTime t = host_.local_time();
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", t.hour % 100, t.minute % 100, t.second % 100);
    return buf;
}

// splitmix64; the value is the top 24 bits as a fraction, which a float holds
// exactly, and a zero is drawn again, so the result lies strictly inside (0, 1).
float Console::RND() {
    for (;;) {
        s_.rng += kGolden;
        const std::uint64_t k = mix64(s_.rng) >> 40;
        if (k != 0) return static_cast<float>(static_cast<double>(k) / 16777216.0);
    }
}

void Console::RANDOMIZE(long n) { s_.rng = mix64(s_.rng ^ mix64(static_cast<std::uint64_t>(n) + kGolden)); }

}  // namespace qv
