#pragma once
// The headless host: the same console on a virtual clock. Pauses and idle
// waits advance the clock without sleeping; window events come from a queue
// that a test or a script fills; frames are written as PNG on request. Nothing
// here depends on how fast the machine is.
//
// The queue holds events and gates. Each servicing delivers events from the
// front of the queue up to the first gate that is not yet open:
//   - wait_idle(): opens at a servicing where the program waits for input
//     (nothing drawn since the previous servicing);
//   - wait_ms(n): opens once the virtual clock has advanced n ms past the
//     moment the gate reached the front of the queue;
//   - wait_servicing(n): opens at the n-th servicing since the start (a
//     journal's "at" lines);
//   - then(f): runs f at that servicing (shots, text dumps, checks) and opens.
// When the queue is empty and the program waits for input, the host reports a
// close, so a test or a script always ends. A gate that can never open (a pause
// gate while the program only waits for input), or a run past its time limit,
// throws RunStuck naming where the gate was queued.

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/host.h"
#include "console/picture_file.h"

namespace qv {

// The run cannot go on; what() names the gate that held it and where it was queued.
struct RunStuck : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class HeadlessHost : public Host {
public:
    HeadlessHost();

    // Queue building.
    void push(const HostEvent& e);
    void key(int code);                 // one key code
    void text(std::string_view utf8);   // typed text: its CP932 bytes, one code each
    void move(int col, int row);        // pointer to pixel (col, row) from the top-left
    void down(int button);              // 0 left, 1 right, at the pointer
    void up(int button);
    // move, down, then up once the program waits for input again: a press
    // and its release in one servicing would never be seen as held.
    void click(int col, int row, int button = 0, const char* file = __builtin_FILE(), int line = __builtin_LINE());
    void repaint_request();
    void close();
    void wait_idle(const char* file = __builtin_FILE(), int line = __builtin_LINE());
    void wait_ms(int ms, const char* file = __builtin_FILE(), int line = __builtin_LINE());
    void wait_servicing(std::int64_t n, const char* file = __builtin_FILE(), int line = __builtin_LINE());
    void then(std::function<void()> f);
    // A gate that opens at the next pause of at least ms milliseconds, and runs
    // f as the pause begins: the picture a long pause shows (the title's last
    // 1.5 s) is seen by nothing that runs at a servicing. Once the program has
    // only waited for input for kStuckPauseMs with this gate in front, it can
    // never open: the input that would move the program on is behind it.
    void at_pause(int ms, std::function<void()> f, const char* file = __builtin_FILE(), int line = __builtin_LINE());
    static constexpr std::int64_t kStuckPauseMs = 60000;

    // Gates queued from now on are said to come from where (a script's
    // "FILE:LINE: command"); empty: from the source line that queued them.
    void set_origin(std::string where) { origin_ = std::move(where); }

    // With a limit set, a servicing or a pause once the virtual clock has
    // passed limit_ms throws RunStuck. Negative: no limit.
    void set_time_limit_ms(std::int64_t limit_ms) { time_limit_us_ = limit_ms < 0 ? -1 : limit_ms * 1000; }

    // The next local-time reading answers t (a journal's readings, in order);
    // once they are used up the local clock answers again.
    void push_reading(const LocalTime& t) { readings_.push_back(t); }

    // The local clock at virtual time 0; it advances with the virtual clock.
    void set_local_time(const LocalTime& t);
    // The local clock reads t now; it advances with the virtual clock.
    void set_local_time_now(const LocalTime& t);

    // A program that never waits for input would never see the closing poll:
    // with a limit set, once the queue is empty and the virtual clock has run
    // limit_ms further, any poll reports a close. Negative: no limit.
    void set_drain_limit_ms(std::int64_t limit_ms) { drain_limit_us_ = limit_ms < 0 ? -1 : limit_ms * 1000; }

    // Observations.
    std::int64_t virtual_us() const { return now_; }
    int beeps() const { return beeps_; }
    int services() const { return services_; }
    int idle_services() const { return idle_services_; }
    const std::uint32_t* screen() const { return screen_; }  // last presented screen image
    bool queue_empty() const { return queue_.empty(); }
    int presents() const { return presents_; }
    std::pair<int, int> last_present_rows() const { return last_rows_; }  // [row0, row1)
    // Whether text input is on, and the caret cell it was last asked for at.
    bool text_input_on() const { return text_input_on_; }
    std::array<int, 4> text_input_rect() const { return text_input_rect_; }  // x, y, w, h

    // Host.
    void poll_events(std::vector<HostEvent>& out, int wait_ms) override;
    void present(const std::uint32_t* screen, int row0, int row1) override;
    int refresh_interval_us() const override { return 0; }
    void sleep_ms(int ms) override;
    std::int64_t now_us() override { return now_; }
    bool paced() const override { return false; }
    void sleep_until_us(std::int64_t t) override;
    LocalTime local_time() override;
    void beep() override { ++beeps_; }
    void start_text_input(int x, int y, int w, int h) override {
        text_input_on_ = true;
        text_input_rect_ = {x, y, w, h};
    }
    void stop_text_input() override { text_input_on_ = false; }

private:
    bool text_input_on_ = false;
    std::array<int, 4> text_input_rect_{};
    void push_button(HostEvent::Kind kind, int button);
    struct Item {
        enum class Kind { Event, Idle, Ms, Servicing, Call, Pause } kind;
        HostEvent event{};
        std::int64_t ms = 0;  // Ms: the wait; Servicing: the servicing it opens at
        std::int64_t until = -1;  // Ms: the deadline, set when it reaches the front
        std::function<void()> call{};
        std::string where{};
    };
    std::deque<Item> queue_;
    std::int64_t now_ = 0;
    LocalTime base_{};
    std::deque<LocalTime> readings_;
    std::int64_t base_at_us_ = 0;
    std::int64_t drain_limit_us_ = -1;
    std::int64_t drained_at_us_ = -1;  // when the queue was last seen empty
    std::int64_t time_limit_us_ = -1;
    std::int64_t waiting_since_us_ = -1;  // only idle polls since then, a pause gate in front
    std::string origin_;
    int beeps_ = 0, services_ = 0, idle_services_ = 0;
    int mouse_col_ = 0, mouse_row_ = 0;
    const std::uint32_t* screen_ = nullptr;
    int presents_ = 0;
    std::pair<int, int> last_rows_{0, 0};

    void push_gate(Item it, const char* file, int line);
    [[noreturn]] void stuck(const std::string& why) const;
    void check_limit() const;
    void check_pause_gate(bool idle);
    bool deliver(std::vector<HostEvent>& out, bool idle);
    static void push_close(std::vector<HostEvent>& out);
    bool drained_past_limit();
};

}  // namespace qv
