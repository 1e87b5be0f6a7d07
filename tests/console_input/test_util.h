#pragma once
// A console on a headless host, and small readers of its text grid.

#include <functional>
#include <ostream>
#include <string>

#include "console/console.h"
#include "backends/headless/headless_host.h"

namespace qv {

// A stored name reads as its bytes in failures, not as a dump of the object.
inline void PrintTo(const Fixed12& f, std::ostream* os) { *os << '"' << f.str() << '"'; }

}  // namespace qv

namespace qv::test {

struct ConsoleFixture {
    HeadlessHost host;
    Console con{host};

    // The bytes of text row r, trailing blanks removed.
    std::string row(int r) const {
        std::string s;
        for (const Cell& c : con.state().text[static_cast<std::size_t>(r)]) s.push_back(static_cast<char>(c.ch));
        while (!s.empty() && s.back() == ' ') s.pop_back();
        return s;
    }
    int col() const { return con.state().col; }
    int cur_row() const { return con.state().row; }
};

// Runs f and returns the status of the ProgramEnd it throws, or -1 when it
// returns normally.
inline int end_status(const std::function<void()>& f) {
    try {
        f();
    } catch (const ProgramEnd& e) {
        return e.status;
    }
    return -1;
}

// Runs f, which should stop with the error report, with a key ready for the
// report to end on; returns the status it ended with.
inline int report_status(HeadlessHost& host, const std::function<void()>& f) {
    host.key(' ');
    return end_status(f);
}

}  // namespace qv::test
