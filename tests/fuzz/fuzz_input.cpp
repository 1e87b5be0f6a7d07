// The line editor with arbitrary key sequences: double-byte input, the
// 255-byte limit, every editing key, retries after a comma or a colon.
#include "console/keys.h"
#include "fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    qv::fuzz::Bytes in(data, size);
    qv::fuzz::Rig rig;
    qv::HeadlessHost& host = rig.host;
    qv::Console& con = rig.con;
    con.LOCATE(in.next() % qv::kCols, in.next() % qv::kRows);
    con.COLOR(in.next() % 16);
    // Long runs of one byte reach the length limit without a huge input.
    while (!in.empty()) {
        const std::uint8_t b = in.next();
        if (b == 0xFF && !in.empty()) {
            const std::uint8_t code = in.next();
            for (int i = 0; i < 300; ++i) host.key(code);
        } else {
            host.key(b);
        }
        if ((b & 0x3F) == 0x3F) host.wait_idle();
    }
    host.key(qv::key::Enter);
    qv::Fixed12 name;
    try {
        con.INPUT(" Name", name);
    } catch (const qv::ProgramEnd&) {
        // The queue ran dry before a line was accepted: the host closed the window.
    }
    if (name.view().size() != 12) std::abort();
    qv::fuzz::check_grid(con.state());
    return 0;
}
