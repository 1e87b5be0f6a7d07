// Arbitrary bytes as the two files the game reads back: the kept best-20
// table and a journal read for a window replay. Each is refused with a
// message or read; a table that reads writes back to the same table; a journal
// that reads plays through the replaying host to its end without hanging.
#include <cstdlib>
#include <string>
#include <vector>

#include "backends/journal/journal.h"
#include "fuzz_lines.h"
#include "state/kept.h"

namespace {

using qv::fuzz::lines_of;

void table(const std::string& text) {
    qv::BestTable t;
    try {
        t = qv::parse_table_lines(lines_of(text));
    } catch (const qv::BadTable& e) {
        if (std::string(e.what()).empty()) std::abort();
        return;
    }
    if (!(qv::parse_table_lines(qv::table_lines(t)) == t)) std::abort();
}

// A window that never sends anything, on a clock that runs on in its waits.
class Quiet : public qv::Host {
public:
    void poll_events(std::vector<qv::HostEvent>&, int wait_ms) override { now_ += wait_ms > 0 ? wait_ms * 1000 : 10; }
    void present(const std::uint32_t*, int, int) override {}
    int refresh_interval_us() const override { return 0; }
    void sleep_ms(int ms) override { now_ += ms * 1000; }
    std::int64_t now_us() override { return now_; }
    bool paced() const override { return false; }
    void sleep_until_us(std::int64_t t) override { now_ = t > now_ ? t : now_; }
    qv::LocalTime local_time() override { return {}; }
    void beep() override {}

private:
    std::int64_t now_ = 0;
};

void journal(const std::string& text) {
    std::vector<qv::journal::Item> items;
    qv::journal::Order order;
    const std::vector<std::string> lines = lines_of(text);
    try {
        for (std::size_t i = 0; i < lines.size(); ++i) {
            qv::journal::Item item;
            if (!qv::journal::parse_line(lines[i], item)) continue;
            order.check(item, static_cast<int>(i) + 1);
            items.push_back(item);
        }
    } catch (const qv::journal::Error&) {
        return;
    }
    // Served at every servicing, the replay hands over each gate's events and
    // then closes at the first wait for input after the last one.
    Quiet window;
    qv::journal::ReplayHost replay(window, items);
    std::vector<qv::HostEvent> out;
    std::int64_t last_gate = 0;
    for (const qv::journal::Item& it : items) {
        if (it.kind != qv::journal::Item::Kind::Gate) continue;
        last_gate = it.servicing;
        if (it.ms > 60000) return;  // a late gate only costs waiting
    }
    if (last_gate > 4000) return;   // and a far one servicings
    for (std::int64_t s = 0; s <= last_gate + 1; ++s) {
        out.clear();
        replay.poll_events(out, s == last_gate + 1 ? qv::Host::kWaitForever : 0);
        for (int k = 0; k < 3; ++k) (void)replay.local_time();
    }
    if (out.empty() || out.back().kind != qv::HostEvent::Kind::Close) std::abort();
}

}  // namespace

// The first byte chooses the reader.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (data[0] & 1)
        journal(text);
    else
        table(text);
    return 0;
}
