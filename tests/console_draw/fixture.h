#pragma once
// A console on the headless host, with pixel look-ups in screen rows (from the
// top) and in world coordinates (y upwards).

#include <gtest/gtest.h>

#include <cstdint>

#include "console/console.h"
#include "backends/headless/headless_host.h"

namespace qv::test {

inline constexpr std::uint32_t kBlack = rgb(0, 0, 0);
inline constexpr std::uint32_t kWhite = rgb(255, 255, 255);
inline constexpr std::uint32_t kRed = rgb(255, 0, 0);
inline constexpr std::uint32_t kBlue = rgb(0, 0, 255);
inline constexpr std::uint32_t kGreen = rgb(0, 255, 0);
inline constexpr std::uint32_t kMagenta = rgb(255, 0, 255);

struct Region {
    int col0, row0, col1, row1;  // inclusive, screen pixels
};

class ConsoleTest : public ::testing::Test {
protected:
    HeadlessHost host;
    Console con{host};

    const ConsoleState& s() const { return con.state(); }
    std::uint32_t screen(int col, int row) const { return s().screen.at(col, row); }
    std::uint32_t graphics(int col, int row) const { return s().graphics.at(col, row); }
    std::uint32_t world(int x, int y) const { return screen(x, 701 - y); }

    // Pixels of the screen image with this colour, inside and outside a region.
    int count_in(std::uint32_t colour, Region r) const {
        int n = 0;
        for (int row = r.row0; row <= r.row1; ++row)
            for (int col = r.col0; col <= r.col1; ++col) n += screen(col, row) == colour;
        return n;
    }
    int count_all(std::uint32_t colour) const { return count_in(colour, {0, 0, kWidth - 1, kHeight - 1}); }
    int count_outside(std::uint32_t colour, Region r) const { return count_all(colour) - count_in(colour, r); }
    bool screen_equals_graphics() const { return s().screen.px == s().graphics.px; }
};

}  // namespace qv::test
