// The web page converts CP932 by tables instead of iconv: both must agree on
// every character and on how malformed input is skipped.

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "console/cp932.h"
#include "console/cp932_tables.h"

namespace {

// Passing true lets the walk go on past a character that CP932 lacks; the strict test at the end
// passes false and gets a failure result instead.
std::string tables_from_utf8(std::string_view s) {
    std::string out;
    qv::cp932_tables::from_utf8(s, out, true);
    return out;
}

std::string tables_to_utf8(std::string_view s) {
    std::string out;
    qv::cp932_tables::to_utf8(s, out, "\xEF\xBF\xBD");
    return out;
}

// Encodes by hand without rejecting anything, so the caller must keep surrogates out. U+3042 takes
// the three-byte branch and gives E3 81 82.
std::string utf8_of(unsigned u) {
    std::string s;
    if (u < 0x80) s += static_cast<char>(u);
    else if (u < 0x800) s += {static_cast<char>(0xC0 | (u >> 6)), static_cast<char>(0x80 | (u & 0x3F))};
    else if (u < 0x10000)
        s += {static_cast<char>(0xE0 | (u >> 12)), static_cast<char>(0x80 | ((u >> 6) & 0x3F)),
              static_cast<char>(0x80 | (u & 0x3F))};
    else
        s += {static_cast<char>(0xF0 | (u >> 18)), static_cast<char>(0x80 | ((u >> 12) & 0x3F)),
              static_cast<char>(0x80 | ((u >> 6) & 0x3F)), static_cast<char>(0x80 | (u & 0x3F))};
    return s;
}

TEST(Cp932Tables, EveryCodePointAsIconvEncodesIt) {
    // Up to U+FFFF each code point is tried. Above that the step of 0x101 samples the planes, and
    // the low byte still changes each time: 0x10000, 0x10101, 0x10202.
    for (unsigned u = 0; u < 0x110000; u += (u < 0x10000 ? 1 : 0x101)) {
        if (u >= 0xD800 && u <= 0xDFFF) continue;
        const std::string s = utf8_of(u);
        ASSERT_EQ(tables_from_utf8(s), qv::utf8_to_cp932(s)) << "U+" << std::hex << u;
    }
}

TEST(Cp932Tables, EveryByteAndPairAsIconvDecodesIt) {
    for (unsigned b = 0; b < 0x100; ++b) {
        // The count-and-character constructor keeps a zero byte as a string of length one.
        const std::string one(1, static_cast<char>(b));
        ASSERT_EQ(tables_to_utf8(one), qv::cp932_to_utf8(one)) << std::hex << b;
        for (unsigned t = 0; t < 0x100; ++t) {
            const std::string two{static_cast<char>(b), static_cast<char>(t)};
            ASSERT_EQ(tables_to_utf8(two), qv::cp932_to_utf8(two)) << std::hex << b << ' ' << t;
        }
    }
}

// Malformed and mixed input: overlong forms, surrogates, cut sequences, stray
// continuation bytes, lead bytes without trail bytes.
TEST(Cp932Tables, MalformedInputSkippedAsIconvSkipsIt) {
    // Some literals are split because a hex escape takes in any hex digit after it: "\x81"
    // directly followed by A would be read as one longer escape.
    const std::string cases[] = {
        "\xC0\xAF", "\xE0\x80\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xE3\x81", "\xE3\x81" "A",
        "\x80\x80" "a", "\xF0\x9F\x98\x80" "b", "\xEF\xBB\xBF" "\xE3\x81\x82", "\x81", "\x81\x20", "\xFD\xFE\xFF",
        "\xA0\x80", "\xEF\xBF\xBD\xE2\x80\x94\xE3\x80\x9C\xEF\xBD\x9E\xC2\xA5",
    };
    for (const std::string& s : cases) {
        // Each string goes through both directions, whichever encoding it was written in, so both
        // decoders also meet bytes meant for the other.
        EXPECT_EQ(tables_from_utf8(s), qv::utf8_to_cp932(s)) << s;
        EXPECT_EQ(tables_to_utf8(s), qv::cp932_to_utf8(s)) << s;
    }
    // The fixed seed gives the same 20000 strings, of 1 to 8 bytes, on each run, so a failure can
    // be repeated.
    std::mt19937 rng(7);
    for (int n = 0; n < 20000; ++n) {
        std::string s;
        const int len = static_cast<int>(rng() % 8) + 1;
        for (int i = 0; i < len; ++i) s += static_cast<char>(rng() & 0xFF);
        ASSERT_EQ(tables_from_utf8(s), qv::utf8_to_cp932(s));
        ASSERT_EQ(tables_to_utf8(s), qv::cp932_to_utf8(s));
    }
}

TEST(Cp932Tables, StrictWalkStopsAtTheFirstMissingCharacter) {
    std::string out;
    EXPECT_TRUE(qv::cp932_tables::from_utf8("\xE3\x81\x82" "A", out, false));
    EXPECT_EQ(out, qv::cp932("\xE3\x81\x82" "A"));
    out.clear();
    // The A before the emoji can be encoded, so the failure comes from a later character and not
    // from the start of the text.
    EXPECT_FALSE(qv::cp932_tables::from_utf8("A\xF0\x9F\x98\x80", out, false));
    EXPECT_THROW(qv::cp932("A\xF0\x9F\x98\x80"), std::invalid_argument);
}

}  // namespace
