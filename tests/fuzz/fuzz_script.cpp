// Arbitrary script text: every line is queued or refused with its line number,
// and a queued script always comes to an end against a program that waits for
// input, draws and pauses: a close at an empty queue, or a stop that names the
// gate that held it.
#include <cctype>
#include <sstream>
#include <string>

#include "fuzz_common.h"
#include "tools/headless/script.h"

namespace {

// "NAME:LINE: " with LINE a positive number.
bool names_a_line(const std::string& msg) {
    const std::string name = "fuzz:";
    if (msg.rfind(name, 0) != 0) return false;
    std::size_t i = name.size();
    const std::size_t digits = i;
    while (i < msg.size() && std::isdigit(static_cast<unsigned char>(msg[i]))) ++i;
    return i > digits && msg[digits] != '0' && msg.compare(i, 2, ": ") == 0 && msg.size() > i + 2;
}

// Past the stuck-pause window, so that every way a run can be held is reached.
constexpr long kLimitMs = 2 * qv::HeadlessHost::kStuckPauseMs;
// Ticks a run may take at most: the limit in idle servicings (10 ms each, one
// servicing in 11 ticks), twice over.
constexpr long kMaxTicks = 2 * 11 * (kLimitMs / 10 + 1);

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    qv::fuzz::Rig rig;
    qv::HeadlessHost& host = rig.host;
    qv::Console& con = rig.con;
    int outputs = 0;
    const qv::script::Outputs out{[&](const std::string& path) { outputs += path.empty() ? 100 : 1; },
                                  [&](const std::string& path) { outputs += path.empty() ? 100 : 1; }};
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    try {
        qv::script::queue_script(in, "fuzz", host, out);
    } catch (const qv::script::BadLine& e) {
        if (!names_a_line(e.what())) std::abort();
        return 0;
    }
    host.set_time_limit_ms(kLimitMs);
    try {
        for (long t = 0;; ++t) {
            if (t > kMaxTicks) std::abort();  // neither closed nor stopped: a hang
            con.TICK();
            const std::string k = con.INKEY();
            if (k.empty()) continue;
            // A key sets the program to work: a drawing and a pause of up to
            // 2.5 s, or a read of the mouse.
            const unsigned c = static_cast<unsigned char>(k[0]);
            if (c % 2 == 0) {
                con.LINE(c, c, c + 8, c, c % 16, qv::LineKind::Line);
                con.PAUSE(c);
            } else {
                (void)con.MOUSEBTN(c & 1);
                (void)con.MOUSEPOS(c & 1);
            }
            qv::fuzz::check_grid(con.state());
        }
    } catch (const qv::ProgramEnd&) {
        // the script closed the window, or it was used up while the program waited
    } catch (const qv::RunStuck& e) {
        const std::string msg = e.what();
        if (msg.find("fuzz:") == std::string::npos && msg.rfind("the queue had run out", 0) != 0) std::abort();
    }
    if (outputs >= 100) std::abort();  // a shot or dump without a file name
    return 0;
}
