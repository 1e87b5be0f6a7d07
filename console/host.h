#pragma once
// The seam between the console and the machine. The console reaches the window,
// the clock and the beep only through a Host; the real one is SdlHost, the
// headless one (virtual clock, scripted events) is HeadlessHost.

#include <cstdint>
#include <vector>

namespace qv {

// One window event, as the console services it.
struct HostEvent {
    enum class Kind : std::uint8_t { Key, MouseMove, ButtonDown, ButtonUp, Repaint, Close };
    Kind kind = Kind::Key;
    int code = 0;    // Key: the byte for the key buffer, 0..255
    int button = 0;  // ButtonDown/ButtonUp: 0 left, 1 right
    int x = 0;       // mouse events: pointer pixel column, from the left of the client area
    int y = 0;       // mouse events: pointer pixel row, from the top; may lie outside
};

struct LocalTime {
    int year = 2000, month = 1, day = 1;  // year in full, month 1..12, day 1..31
    int hour = 0, minute = 0, second = 0;
};

class Host {
public:
    virtual ~Host() = default;

    // Appends the events that arrived since the last call, oldest first. When
    // none is pending and wait_ms > 0, blocks up to wait_ms for the first one;
    // with wait_ms = kWaitForever, until the first one arrives (a host that
    // cannot block, like the headless one, takes its own idle step instead).
    virtual void poll_events(std::vector<HostEvent>& out, int wait_ms) = 0;
    static constexpr int kWaitForever = -1;

    // Shows rows [row0, row1) of the 640x702 screen image (0x00RRGGBB pixels,
    // rows from the top). The pointer stays valid for the console's lifetime.
    virtual void present(const std::uint32_t* screen, int row0, int row1) = 0;

    // Shortest time between two presents, in microseconds (one display refresh).
    virtual int refresh_interval_us() const = 0;

    // Blocks for ms milliseconds without servicing anything.
    virtual void sleep_ms(int ms) = 0;

    // Monotonic clock, microseconds.
    virtual std::int64_t now_us() = 0;

    // Step pacing: false runs the simulation as fast as it goes.
    virtual bool paced() const = 0;

    // Blocks until the monotonic clock reads at least t.
    virtual void sleep_until_us(std::int64_t t) = 0;

    virtual LocalTime local_time() = 0;

    // The system beep: key buffer full, line entry too long.
    virtual void beep() = 0;

    // Text input (an input method's composition) is on only while a line
    // entry waits: (x, y, w, h) is the caret's cell in picture pixels, where
    // a composition shows and its candidate list opens. Called again as the
    // caret moves; a host without an input method ignores both.
    virtual void start_text_input(int x, int y, int w, int h) { (void)x, (void)y, (void)w, (void)h; }
    virtual void stop_text_input() {}
};

// How the program ends: END, a closed window, or an error report (status 1).
// main() catches it; every frame unwinds on the way.
struct ProgramEnd {
    int status = 0;
};

}  // namespace qv
