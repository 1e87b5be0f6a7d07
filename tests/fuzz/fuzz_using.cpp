// PRINT USING with arbitrary formats and items. A format that does not suit
// its items ends the program with the error report: that is defined behaviour.
#include <string>
#include <vector>

#include "fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    qv::fuzz::Bytes in(data, size);
    qv::fuzz::Rig rig;
    qv::Console& con = rig.con;
    const std::string format(in.take(in.next() % 64));
    std::vector<std::string> texts;
    std::vector<double> numbers;
    const int count = 1 + in.next() % 4;
    const bool newline = (in.next() & 1) != 0;
    std::vector<bool> is_text;
    for (int i = 0; i < count; ++i) {
        // One byte sets three things: bit 0 picks text or number, bit 1 adds a half, and the
        // remainder by 24 is the text length. Text and number are both read whichever is used,
        // which keeps the two lists in step with is_text.
        const std::uint8_t kind = in.next();
        is_text.push_back((kind & 1) != 0);
        texts.emplace_back(in.take(kind % 24));
        const int magnitude = in.next() % 12;
        double n = static_cast<double>(static_cast<std::int8_t>(in.next()));
        for (int k = 0; k < magnitude; ++k) n *= 10;
        // For example, kind 6, magnitude 3 and byte 0xFE (-2) give -2000 + 0.5 = -1999.5.
        numbers.push_back((kind & 2) ? n + 0.5 : n);
    }
    try {
        con.LOCATE(in.next() % qv::kCols, in.next() % qv::kRows);
        auto item = [&](int i) {
            return is_text[static_cast<std::size_t>(i)] ? qv::UsingItem(texts[static_cast<std::size_t>(i)])
                                                        : qv::UsingItem(numbers[static_cast<std::size_t>(i)]);
        };
        // A braced list has its length fixed in the source, so each count from 1 to 4 needs its
        // own call.
        switch (count) {
            case 1: con.PRINTUSING(format, {item(0)}, newline); break;
            case 2: con.PRINTUSING(format, {item(0), item(1)}, newline); break;
            case 3: con.PRINTUSING(format, {item(0), item(1), item(2)}, newline); break;
            default: con.PRINTUSING(format, {item(0), item(1), item(2), item(3)}, newline); break;
        }
        // Reached only when the format suited its items; TAB gets 0 to 255, well past the last
        // column.
        con.PRINT(con.TAB(in.next()), false);
    } catch (const qv::ProgramEnd&) {
    }
    qv::fuzz::check_grid(con.state());
    return 0;
}
