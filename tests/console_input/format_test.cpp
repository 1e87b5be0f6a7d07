/*
 * Prints through PRINTUSING and TAB on a test console and reads the screen cells and the cursor
 * back. The PRINTUSING tables hold a format, its items and the bytes expected, and print_using
 * turns each item vector into the braced call. Error cases run inside test::report_status, which
 * must return 1, and then look for the message on the screen. Those loops build a new console for
 * each case, while the TAB table shares one and places the cursor before each call.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "console/cp932.h"
#include "console/format.h"
#include "tests/console_input/test_util.h"

namespace qv {
namespace {

using test::ConsoleFixture;

// PRINTUSING takes its items as a braced list, the way the game writes them.
void print_using(Console& con, std::string_view format, const std::vector<UsingItem>& v, bool newline = true) {
    // A braced list has its length fixed when compiled, so each item count needs its own call. A
    // table case with more than four items needs a new branch here.
    switch (v.size()) {
        case 1: con.PRINTUSING(format, {v[0]}, newline); break;
        case 2: con.PRINTUSING(format, {v[0], v[1]}, newline); break;
        case 3: con.PRINTUSING(format, {v[0], v[1], v[2]}, newline); break;
        case 4: con.PRINTUSING(format, {v[0], v[1], v[2], v[3]}, newline); break;
        default: FAIL() << "unsupported item count";
    }
}

// Blanks at the end of expected count: "## " with 10 must give "10 ".
struct UsingCase {
    std::string format;
    std::vector<UsingItem> items;
    std::string expected;
};

// A case reads as its format and the row it gives, in test lists and failures.
void PrintTo(const UsingCase& c, std::ostream* os) { *os << '"' << c.format << "\" -> \"" << c.expected << '"'; }

// Test names from the format: its letters and digits, the rest as '_'.
std::string case_name(const ::testing::TestParamInfo<UsingCase>& info) {
    // The index keeps names unique where formats repeat: "##" occurs several times in one suite
    // and becomes 0_NN, 4_NN and so on.
    std::string name = std::to_string(info.index) + "_";
    for (char ch : info.param.format) {
        const bool plain = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9');
        name += plain ? ch : ch == '#' ? 'N' : ch == '@' ? 'S' : '_';
    }
    return name;
}

class PrintUsingTest : public ::testing::TestWithParam<UsingCase>, public ConsoleFixture {};

// Each case prints at the top-left and must leave exactly the expected bytes
// on row 0, then break the line.
TEST_P(PrintUsingTest, PrintsTheExpectedBytesThenBreaks) {
    const UsingCase& c = GetParam();
    print_using(con, c.format, c.items);
    std::string got;
    // Cells are read one by one because row() leaves out blanks at the end and would hide the last
    // one of "10 ".
    for (std::size_t i = 0; i < c.expected.size(); ++i) got.push_back(static_cast<char>(con.state().text[0][i].ch));
    EXPECT_EQ(got, c.expected);
    // The loop above stops at the expected length, so this catches anything printed beyond it. The
    // expected text is trimmed first to match what row() returns.
    EXPECT_EQ(row(0).size(), std::string(c.expected).erase(c.expected.find_last_not_of(' ') + 1).size());
    EXPECT_EQ(col(), 0);
    EXPECT_EQ(cur_row(), 1);
}

const std::string kName = "ABCDEFGHIJKL";

INSTANTIATE_TEST_SUITE_P(
    GameFormats, PrintUsingTest,
    ::testing::Values(UsingCase{"Level  ##", {4}, "Level   4"}, UsingCase{"Total####", {57}, "Total  57"},
                      UsingCase{" ##  ####", {3, 12}, "  3    12"}, UsingCase{" ##", {3}, "  3"},
                      UsingCase{"## ", {10}, "10 "},
                      UsingCase{"  @      ##             ###", {kName, 4, 123},
                                "  ABCDEFGHIJKL       4             123"}),
    case_name);

// Items left over start the format again, and output stops before the next unfilled field: " ##
// ####" with 3, 12, 5 ends in "  5", while "@-" still prints its last dash. A number too wide is
// printed whole after a percent sign, with a blank in the sign's place if positive: 100 in "##"
// gives "% 100", -12 gives "%-12".
INSTANTIATE_TEST_SUITE_P(
    ReuseAndOverflow, PrintUsingTest,
    ::testing::Values(UsingCase{"##", {1, 2, 3}, " 1 2 3"}, UsingCase{" ##  ####", {3, 12, 5}, "  3    12  5"},
                      UsingCase{"@-", {"a", "b"}, "a-b-"}, UsingCase{"Total####", {12345}, "Total% 12345"},
                      UsingCase{"##", {-5}, "-5"}, UsingCase{"##", {-12}, "%-12"}, UsingCase{"###", {0}, "  0"},
                      UsingCase{"##", {99}, "99"}, UsingCase{"##", {100}, "% 100"}),
    case_name);

// An underscore makes the next character literal, so "_##" prints # and leaves a field one wide.
// The tab fills up to column 8, seven blanks after the a, and " 5" follows. The comma and the two
// backslashes count towards the field's width.
INSTANTIATE_TEST_SUITE_P(
    OtherFields, PrintUsingTest,
    ::testing::Values(UsingCase{"+##", {5}, " +5"}, UsingCase{"+##", {-5}, " -5"}, UsingCase{"**##", {5}, "***5"},
                      UsingCase{"##.##", {3.14159}, " 3.14"}, UsingCase{".##", {0.5}, ".50"},
                      UsingCase{"#,###", {1234}, "1,234"}, UsingCase{"\\\\##", {12}, " \\12"},
                      UsingCase{"&|", {"abc"}, "abc|"}, UsingCase{"!|", {"xyz"}, "x|"},
                      UsingCase{"_##", {5}, "#5"}, UsingCase{"a_@@", {"b"}, "a@b"},
                      UsingCase{"a\t##", {5}, "a        5"}, UsingCase{"- ## -", {7}, "-  7 -"}),
    case_name);

class PrintUsingScreenTest : public ::testing::Test, public ConsoleFixture {};

// A trail byte that looks like a backslash must not start a currency field.
TEST_F(PrintUsingScreenTest, DoubleByteLiteralsAreCopiedWhole) {
    const std::string so = cp932("ソ");
    ASSERT_EQ(so, "\x83\x5C");
    // The C++ escape adds a single backslash, which prints as itself; a currency field takes two.
    con.PRINTUSING(so + "\\##", {5});
    EXPECT_EQ(row(0), so + "\\ 5");
}

TEST_F(PrintUsingScreenTest, WithoutABreakTheNextTextContinuesOnTheRow) {
    con.PRINTUSING("##", {7}, false);
    con.PRINT("x");
    EXPECT_EQ(row(0), " 7x");
}

TEST_F(PrintUsingScreenTest, ItemsWrapAtTheRowEndLikePrintedText) {
    con.LOCATE(75, 0);
    con.PRINTUSING("####", {1, 2});  // the second item does not fit: it starts row 1
    EXPECT_EQ(row(0), std::string(75, ' ') + "   1");
    EXPECT_EQ(row(1), "   2");
}

TEST(PrintUsingErrorTest, FormatWithoutFieldIsError5AndMismatchIsError13) {
    const struct {
        std::string format;
        std::vector<UsingItem> items;
        std::string line;
    } cases[] = {
        {"abc", {1}, "Error 5: illegal function call"},
        {"", {"x"}, "Error 5: illegal function call"},
        {"##", {"x"}, "Error 13: type mismatch"},
        {"@", {5}, "Error 13: type mismatch"},
        {"@ ##", {"ab", 3, 4}, "Error 13: type mismatch"},  // the reused first field wants a text
    };
    for (const auto& c : cases) {
        // A new console for each case keeps a message left by an earlier one from being found.
        ConsoleFixture f;
        EXPECT_EQ(test::report_status(f.host, [&] { print_using(f.con, c.format, c.items); }), 1) << c.format;
        bool found = false;
        // All rows are searched, so the test doesn't depend on where the message lands.
        for (int r = 0; r < kRows; ++r) found = found || f.row(r) == c.line;
        EXPECT_TRUE(found) << c.format;
    }
}

class TabTest : public ::testing::Test, public ConsoleFixture {};

// A column left of the cursor breaks the line first and counts from 0: from 50 to 10 gives 10
// blanks on row 6. Being at the column already gives none and no break.
TEST_F(TabTest, GivesTheBlanksToTheColumnOrBreaksFirst) {
    const struct {
        int from, n;
        std::size_t blanks;
        bool breaks;
    } cases[] = {{0, 40, 40, false}, {10, 40, 30, false}, {40, 40, 0, false},
                 {50, 10, 10, true}, {0, 255, 255, false}, {79, 0, 0, true}};
    for (const auto& c : cases) {
        con.LOCATE(c.from, 5);
        const std::string t = con.TAB(c.n);
        EXPECT_EQ(t, std::string(c.blanks, ' ')) << c.from << "->" << c.n;
        EXPECT_EQ(cur_row(), c.breaks ? 6 : 5) << c.from << "->" << c.n;
    }
}

TEST_F(TabTest, PrintingTheResultPutsTheNextTextAtTheColumn) {
    con.PRINT(con.TAB(40), false);
    con.PRINT("here");
    EXPECT_EQ(row(0), std::string(40, ' ') + "here");
}

TEST(TabErrorTest, ColumnOutside0To255IsError5) {
    // These are the nearest whole numbers outside the range; its ends, 0 and 255, are accepted in
    // the table above.
    for (double n : {-1.0, 256.0}) {
        ConsoleFixture f;
        EXPECT_EQ(test::report_status(f.host, [&] { f.con.TAB(n); }), 1) << n;
        EXPECT_EQ(f.row(1), "Error 5: illegal function call");
    }
}

}  // namespace
}  // namespace qv
