#include "backends/headless/headless_host.h"

#include <chrono>
#include <utility>

#include "console/cp932.h"

namespace qv {

namespace {

// A wait for input with no end of its own moves the virtual clock on by one
// step of this many ms, as a window's wait would let some time pass.
constexpr int kIdleStepMs = 10;

}  // namespace

HeadlessHost::HeadlessHost() = default;

void HeadlessHost::push(const HostEvent& e) {
    Item it{Item::Kind::Event};
    it.event = e;
    queue_.push_back(std::move(it));
}

void HeadlessHost::key(int code) {
    HostEvent e;
    e.kind = HostEvent::Kind::Key;
    e.code = code;
    push(e);
}

void HeadlessHost::text(std::string_view utf8) {
    for (unsigned char b : utf8_to_cp932(utf8)) key(b);
}

void HeadlessHost::move(int col, int row) {
    HostEvent e;
    e.kind = HostEvent::Kind::MouseMove;
    e.x = col;
    e.y = row;
    push(e);
    mouse_col_ = col;
    mouse_row_ = row;
}

// Button events carry the pointer position of the last move put into the queue.
void HeadlessHost::push_button(HostEvent::Kind kind, int button) {
    HostEvent e;
    e.kind = kind;
    e.button = button;
    e.x = mouse_col_;
    e.y = mouse_row_;
    push(e);
}

void HeadlessHost::down(int button) { push_button(HostEvent::Kind::ButtonDown, button); }

void HeadlessHost::up(int button) { push_button(HostEvent::Kind::ButtonUp, button); }

void HeadlessHost::click(int col, int row, int button, const char* file, int line) {
    move(col, row);
    down(button);
    wait_idle(file, line);
    up(button);
}

void HeadlessHost::repaint_request() {
    HostEvent e;
    e.kind = HostEvent::Kind::Repaint;
    push(e);
}

void HeadlessHost::close() {
    HostEvent e;
    e.kind = HostEvent::Kind::Close;
    push(e);
}

void HeadlessHost::push_gate(Item it, const char* file, int line) {
    it.where = !origin_.empty() ? origin_ : std::string(file) + ":" + std::to_string(line);
    queue_.push_back(std::move(it));
}

void HeadlessHost::wait_idle(const char* file, int line) { push_gate(Item{Item::Kind::Idle}, file, line); }

void HeadlessHost::wait_ms(int ms, const char* file, int line) {
    Item it{Item::Kind::Ms};
    it.ms = ms;
    push_gate(std::move(it), file, line);
}

void HeadlessHost::wait_servicing(std::int64_t n, const char* file, int line) {
    Item it{Item::Kind::Servicing};
    it.ms = n;
    push_gate(std::move(it), file, line);
}

void HeadlessHost::then(std::function<void()> f) {
    Item it{Item::Kind::Call};
    it.call = std::move(f);
    queue_.push_back(std::move(it));
}

void HeadlessHost::at_pause(int ms, std::function<void()> f, const char* file, int line) {
    Item it{Item::Kind::Pause};
    it.ms = ms;
    it.call = std::move(f);
    push_gate(std::move(it), file, line);
}

void HeadlessHost::sleep_ms(int ms) {
    check_limit();
    if (!queue_.empty() && queue_.front().kind == Item::Kind::Pause && ms >= queue_.front().ms) {
        std::function<void()> f = std::move(queue_.front().call);
        queue_.pop_front();
        waiting_since_us_ = -1;
        f();
    }
    now_ += static_cast<std::int64_t>(ms) * 1000;
}

void HeadlessHost::sleep_until_us(std::int64_t t) {
    check_limit();
    if (t > now_) now_ = t;
}

void HeadlessHost::stuck(const std::string& why) const {
    if (queue_.empty()) throw RunStuck("the queue had run out: " + why);
    const Item& it = queue_.front();
    std::string gate;
    switch (it.kind) {
        case Item::Kind::Idle: gate = "waiting for the program to wait for input"; break;
        case Item::Kind::Ms: gate = "waiting " + std::to_string(it.ms) + " ms"; break;
        case Item::Kind::Pause: gate = "waiting for a pause of at least " + std::to_string(it.ms) + " ms"; break;
        case Item::Kind::Servicing: gate = "waiting for servicing " + std::to_string(it.ms); break;
        default: gate = "an event"; break;
    }
    throw RunStuck((it.where.empty() ? std::string() : it.where + ": ") + gate + ": " + why);
}

void HeadlessHost::check_limit() const {
    if (time_limit_us_ >= 0 && now_ > time_limit_us_)
        stuck("no end within the limit of " + std::to_string(time_limit_us_ / 1000) + " virtual ms");
}

// A pause gate in front while the program does nothing but wait for input:
// the events that would move it on are queued behind the gate.
void HeadlessHost::check_pause_gate(bool idle) {
    if (!idle || queue_.empty() || queue_.front().kind != Item::Kind::Pause) {
        waiting_since_us_ = -1;
        return;
    }
    if (waiting_since_us_ < 0) waiting_since_us_ = now_;
    if (now_ - waiting_since_us_ >= kStuckPauseMs * 1000)
        stuck("it can never come, the program has only waited for input for " +
              std::to_string(kStuckPauseMs / 1000) + " s");
}

void HeadlessHost::set_local_time(const LocalTime& t) {
    base_ = t;
    base_at_us_ = 0;
}

void HeadlessHost::set_local_time_now(const LocalTime& t) {
    base_ = t;
    base_at_us_ = now_;
}

// Delivers queue items up to the first gate that stays shut. Returns whether
// any event was delivered.
bool HeadlessHost::deliver(std::vector<HostEvent>& out, bool idle) {
    bool delivered = false;
    while (!queue_.empty()) {
        Item& it = queue_.front();
        if (it.kind == Item::Kind::Event) {
            out.push_back(it.event);
            delivered = true;
        } else if (it.kind == Item::Kind::Idle) {
            // Events delivered just now have not been looked at yet: the
            // program is not waiting for input until a later servicing.
            if (!idle || delivered) break;
        } else if (it.kind == Item::Kind::Ms) {
            if (it.until < 0) it.until = now_ + it.ms * 1000;
            if (now_ < it.until) break;
        } else if (it.kind == Item::Kind::Servicing) {
            if (services_ < it.ms) break;
        } else if (it.kind == Item::Kind::Pause) {
            break;  // opens in sleep_ms
        } else {
            // The call may queue more items: take it out of the queue first.
            std::function<void()> f = std::move(it.call);
            queue_.pop_front();
            f();
            continue;
        }
        queue_.pop_front();
    }
    return delivered;
}

void HeadlessHost::poll_events(std::vector<HostEvent>& out, int wait_ms) {
    check_limit();
    ++services_;
    const bool idle = wait_ms != 0;
    if (wait_ms == kWaitForever) wait_ms = kIdleStepMs;
    if (idle) ++idle_services_;
    check_pause_gate(idle);
    if (deliver(out, idle)) return;
    if (!idle) {
        if (drained_past_limit()) push_close(out);
        return;
    }
    // An idle poll that found nothing waits as a real window would, on the
    // virtual clock, and takes what became due meanwhile.
    now_ += static_cast<std::int64_t>(wait_ms) * 1000;
    if (deliver(out, idle)) return;
    if (queue_.empty()) push_close(out);
}

void HeadlessHost::push_close(std::vector<HostEvent>& out) {
    HostEvent e;
    e.kind = HostEvent::Kind::Close;
    out.push_back(e);
}

bool HeadlessHost::drained_past_limit() {
    if (!queue_.empty()) {
        drained_at_us_ = -1;
        return false;
    }
    if (drained_at_us_ < 0) drained_at_us_ = now_;
    return drain_limit_us_ >= 0 && now_ - drained_at_us_ >= drain_limit_us_;
}

void HeadlessHost::present(const std::uint32_t* screen, int row0, int row1) {
    screen_ = screen;
    ++presents_;
    last_rows_ = {row0, row1};
}

// The local clock runs on with the virtual clock from the time set.
LocalTime HeadlessHost::local_time() {
    if (!readings_.empty()) {
        const LocalTime t = readings_.front();
        readings_.pop_front();
        return t;
    }
    // The calendar of <chrono>, so that no C library's timegm is needed: a day
    // past the month's end (2021-02-31) runs on into the next month, as timegm's does.
    using namespace std::chrono;
    const sys_days day = year{base_.year} / month{static_cast<unsigned>(base_.month)} /
                         std::chrono::day{static_cast<unsigned>(base_.day)};
    const sys_seconds set = day + hours{base_.hour} + minutes{base_.minute} + seconds{base_.second};
    const sys_seconds t = set + seconds{(now_ - base_at_us_) / 1000000};
    const sys_days today = floor<days>(t);
    const year_month_day ymd{today};
    const hh_mm_ss<seconds> clock{t - today};
    return LocalTime{static_cast<int>(ymd.year()), static_cast<int>(static_cast<unsigned>(ymd.month())),
                     static_cast<int>(static_cast<unsigned>(ymd.day())), static_cast<int>(clock.hours().count()),
                     static_cast<int>(clock.minutes().count()), static_cast<int>(clock.seconds().count())};
}

}  // namespace qv
