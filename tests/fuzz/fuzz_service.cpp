// Servicing with arbitrary event sequences, read back through the polls.
#include "fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    qv::fuzz::Bytes in(data, size);
    qv::fuzz::Rig rig;
    qv::HeadlessHost& host = rig.host;
    qv::Console& con = rig.con;
    while (!in.empty()) {
        qv::HostEvent e;
        const std::uint8_t kind = in.next();
        e.kind = static_cast<qv::HostEvent::Kind>(kind % 5);  // never Close: that ends the run
        e.code = in.next();
        e.button = in.next() % 2;
        // The 16-bit cast turns 0x8000 and above negative, so positions also fall far outside the
        // screen, while check_grid demands a mouse position within its bounds.
        e.x = static_cast<std::int16_t>(in.next() << 8 | in.next());
        e.y = static_cast<std::int16_t>(in.next() << 8 | in.next());
        host.push(e);
        if (kind & 0x80) host.wait_idle();
    }
    try {
        // The cap ends the run even if events are still queued; i & 1 alternates the button and
        // the PMAP argument, 2 or 3.
        for (int i = 0; i < 4000 && !host.queue_empty(); ++i) {
            con.TICK();
            (void)con.INKEY();
            (void)con.MOUSEBTN(i & 1);
            (void)con.PMAP(con.MOUSEPOS(i & 1), 2 + (i & 1));
            qv::fuzz::check_grid(con.state());
        }
    } catch (const qv::ProgramEnd&) {
    }
    // A ProgramEnd skips the check inside the loop, so the state it leaves is checked here.
    qv::fuzz::check_grid(con.state());
    return 0;
}
