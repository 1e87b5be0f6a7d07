// Text output with arbitrary bytes: lone lead bytes, lead bytes at column 79,
// 0x80, 0xA0, 0xFD-0xFF, scrolling, every text colour.
#include "fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    qv::fuzz::Bytes in(data, size);
    qv::fuzz::Rig rig;
    qv::Console& con = rig.con;
    try {
        while (!in.empty()) {
            const std::uint8_t op = in.next();
            switch (op % 4) {
                case 0: con.LOCATE(in.next() % qv::kCols, in.next() % qv::kRows); break;
                case 1: con.COLOR(in.next() % 16); break;
                case 2: con.PRINT(in.take(in.next() % 200), (op & 4) != 0); break;
                default: con.CLS((op & 0x3C) == 0x3C ? 0 : 4); break;  // mode 0 is rare: it is costly here
            }
            qv::fuzz::check_grid(con.state());
        }
        if (size % 16 == 0) con.repaint();
    } catch (const qv::ProgramEnd&) {
        // An argument the console rejects ends the program: defined behaviour.
    }
    qv::fuzz::check_grid(con.state());
    return 0;
}
