#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <variant>
#include <vector>

#include "console/cp932.h"
#include "console/keys.h"
#include "console/line_edit.h"
#include "tests/console_input/test_util.h"

namespace qv {
namespace {

using test::ConsoleFixture;

// One step of typing: UTF-8 text or a key code.
using Stroke = std::variant<std::string, int>;

void type(HeadlessHost& host, const std::vector<Stroke>& strokes) {
    for (const Stroke& s : strokes) {
        if (const auto* t = std::get_if<std::string>(&s))
            host.text(*t);
        else
            host.key(std::get<int>(s));
    }
}

struct EditCase {
    const char* name;
    std::vector<Stroke> strokes;
    std::string stored;  // UTF-8; CP932 bytes past 12 are cut off by bytes
};

void PrintTo(const EditCase& c, std::ostream* os) { *os << c.name; }

class LineEditKeysTest : public ::testing::TestWithParam<EditCase>, public ConsoleFixture {};

TEST_P(LineEditKeysTest, StoresTheEditedValue) {
    const EditCase& c = GetParam();
    type(host, c.strokes);
    host.key(key::Enter);
    Fixed12 name;
    con.INPUT(" Name", name);
    EXPECT_EQ(name, Fixed12(cp932(c.stored)));
    EXPECT_EQ(host.beeps(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, LineEditKeysTest,
    ::testing::Values(
        EditCase{"four_letters", {"abcd"}, "abcd"},
        EditCase{"blanks_around_dropped_inside_kept", {"  john smith  "}, "john smith"},
        EditCase{"cut_to_12", {"abcdefghijklmnop"}, "abcdefghijkl"}, EditCase{"empty", {}, ""},
        EditCase{"backspace", {"abc", key::Backspace, "d"}, "abd"}, EditCase{"backspace_at_start", {key::Backspace, "a"}, "a"},
        EditCase{"delete_at_caret", {"abc", key::Left, key::Left, key::Delete}, "ac"},
        EditCase{"delete_at_end", {"abc", key::Delete}, "abc"}, EditCase{"home_inserts", {"abc", key::Home, "x"}, "xabc"},
        EditCase{"home_delete_end", {"abc", key::Home, key::Delete, key::End, "d"}, "bcd"},
        EditCase{"clear", {"abc", key::Clear, "z"}, "z"}, EditCase{"shift_home_clears", {"abc", key::ShiftHome}, ""},
        EditCase{"left_right_bounds", {"ab", key::Right, key::Right, key::Home, key::Left, "x"}, "xab"},
        EditCase{"overwrite", {"abc", key::Left, key::Left, key::Insert, "XY"}, "aXY"},
        EditCase{"overwrite_appends_at_end", {"ab", key::Insert, "cd"}, "abcd"},
        EditCase{"insert_toggles_back", {"abc", key::Home, key::Insert, key::Insert, "x"}, "xabc"},
        EditCase{"ignored_keys", {"a", key::Up, key::Down, key::Esc, key::Tab, key::CtrlC, key::PageUp, key::PageDown, 1, 127, 0xFF, "b"}, "ab"},
        EditCase{"double_byte_backspace", {"あい", key::Backspace}, "あ"},
        EditCase{"double_byte_left", {"あい", key::Left, "x"}, "あxい"},
        EditCase{"double_byte_delete", {"あい", key::Home, key::Right, key::Delete}, "あ"},
        EditCase{"double_byte_overwritten_whole", {"あい", key::Home, key::Insert, "x"}, "xい"},
        EditCase{"single_overwritten_by_double", {"ab", key::Home, key::Insert, "あ"}, "あb"},
        EditCase{"half_width_kana", {"ｱｲ", key::Left, key::Backspace}, "ｲ"}),
    [](const auto& info) { return std::string(info.param.name); });

class LineEditTest : public ::testing::Test, public ConsoleFixture {};

// A double-byte character across byte 12 keeps only its lead byte.
TEST_F(LineEditTest, CutByBytesKeepsALeadByte) {
    host.text("abcdefghijkあ");
    host.key(key::Enter);
    Fixed12 name;
    con.INPUT(" Name", name);
    EXPECT_EQ(name.str(), "abcdefghijk\x82");
}

TEST_F(LineEditTest, ALeadByteWithoutTrailIsDropped) {
    host.key('a');
    host.key(0x82);
    host.key(key::Enter);
    Fixed12 name;
    con.INPUT(" Name", name);
    EXPECT_EQ(name, Fixed12("a"));
}

// Overwrite mode belongs to one entry: the next entry, and the retry after a
// comma, start inserting again.
TEST_F(LineEditTest, EveryEntryStartsInserting) {
    host.text("ab");
    host.key(key::Insert);
    host.key(key::Enter);
    host.wait_idle();
    host.text("abc");
    host.key(key::Home);
    host.key(key::Insert);
    host.text("x,");  // overwrites, and the comma asks again
    host.key(key::Enter);
    host.wait_idle();
    host.text("abc");
    host.key(key::Home);
    host.text("y");
    host.key(key::Enter);
    Fixed12 first, second;
    con.INPUT(" Name", first);
    con.INPUT(" Name", second);
    EXPECT_EQ(first, Fixed12("ab"));
    EXPECT_EQ(second, Fixed12("yabc"));
}

TEST_F(LineEditTest, PromptLineAndCursorAfterEntry) {
    con.LOCATE(27, 15);
    host.text("Bob");
    host.key(key::Enter);
    host.key('z');  // typed ahead: the entry empties the buffer when it ends
    Fixed12 name;
    con.INPUT(" Name", name);
    EXPECT_EQ(row(15), std::string(27, ' ') + " Name? Bob");
    EXPECT_EQ(cur_row(), 16);
    EXPECT_EQ(col(), 0);
    EXPECT_TRUE(con.state().keys.empty());
    EXPECT_FALSE(con.state().caret_visible);
}

TEST_F(LineEditTest, CommaOrColonAsksAgainOnTheNextRows) {
    const std::string retry = cp932("もう一度入力してください");
    for (const char* bad : {"ab,c", "ab:", ",", "x:y"}) {
        ConsoleFixture f;
        f.host.text(bad);
        f.host.key(key::Enter);
        f.host.wait_idle();  // keys typed ahead of the retry would be emptied out
        f.host.text("ok");
        f.host.key(key::Enter);
        Fixed12 name;
        f.con.INPUT(" Name", name);
        EXPECT_EQ(name, Fixed12("ok")) << bad;
        EXPECT_EQ(f.row(0), std::string(" Name? ") + bad);
        EXPECT_EQ(f.row(1), retry);
        EXPECT_EQ(f.row(2), " Name? ok");
        EXPECT_EQ(f.cur_row(), 3);
    }
}

TEST_F(LineEditTest, LineHolds255BytesAndBeepsBeyond) {
    host.text(std::string(200, 'a'));
    host.wait_idle();  // let the editor drain the key buffer
    host.text(std::string(55, 'b') + "cc");
    host.key(key::Backspace);
    host.text("d");
    host.key(key::Enter);
    Fixed12 name;
    con.INPUT(" Name", name);
    EXPECT_EQ(host.beeps(), 2);
    EXPECT_EQ(name, Fixed12("aaaaaaaaaaaa"));
    // 7 prompt bytes and 255 line bytes: rows 0..2 full, 22 on row 3.
    EXPECT_EQ(row(3), std::string(7 + 200 + 55 - 240 - 1, 'b') + "d");
    EXPECT_EQ(cur_row(), 4);
}

TEST_F(LineEditTest, DoubleByteCharacterSkipsTheLastColumn) {
    con.LOCATE(72, 0);  // the line starts at column 79
    host.text("あb");
    host.key(key::Enter);
    Fixed12 name;
    con.INPUT(" Name", name);
    EXPECT_EQ(con.state().text[0][79].ch, ' ');
    EXPECT_EQ(con.state().text[1][0].dbcs, 1);
    EXPECT_EQ(con.state().text[1][1].dbcs, 2);
    EXPECT_EQ(row(1), cp932("あb"));
    EXPECT_EQ(name, Fixed12(cp932("あb")));
}

TEST_F(LineEditTest, LongLineOnTheLastRowScrollsTheTextArea) {
    con.LOCATE(0, 38);
    host.text(std::string(100, 'q'));
    host.key(key::Enter);
    Fixed12 name;
    con.INPUT(" Name", name);
    // The line needed a second row, and the break after it another.
    EXPECT_EQ(row(36), " Name? " + std::string(73, 'q'));
    EXPECT_EQ(row(37), std::string(27, 'q'));
    EXPECT_EQ(row(38), "");
    EXPECT_EQ(cur_row(), 38);
}

// Glyphs leave the top and bottom pixel rows of a cell empty, so white there
// is the caret.
TEST_F(LineEditTest, CaretIsATwoPixelBarAtTheInsertionPointAndHiddenAfter) {
    const std::uint32_t white = rgb(255, 255, 255);
    host.text("ab");
    host.key(key::Left);
    bool checked = false;
    host.wait_idle();
    host.then([&] {
        const Image& s = con.state().screen;
        const int x = 8 * kCellW;  // before the "b"
        for (int y : {0, 17}) {
            EXPECT_EQ(s.at(x, y), white);
            EXPECT_EQ(s.at(x + 1, y), white);
            EXPECT_EQ(s.at(x + 2, y), 0u);
        }
        EXPECT_TRUE(con.state().caret_visible);
        checked = true;
    });
    host.key(key::Enter);
    Fixed12 name;
    con.INPUT(" Name", name);
    EXPECT_TRUE(checked);
    const Image& s = con.state().screen;
    for (int x : {8 * kCellW, 8 * kCellW + 1, 9 * kCellW}) EXPECT_EQ(s.at(x, 0), 0u);
}

// Text input is on only while the entry waits, asked for at the caret's cell
// (two cells wide on a double-byte character), and off again after Enter.
TEST_F(LineEditTest, TextInputIsOnAtTheCaretOnlyWhileTheEntryWaits) {
    std::vector<std::array<int, 5>> seen;  // on, x, y, w, h at each idle wait
    auto look = [&] {
        const auto r = host.text_input_rect();
        seen.push_back({host.text_input_on() ? 1 : 0, r[0], r[1], r[2], r[3]});
    };
    con.service();
    look();
    host.wait_idle();
    host.then(look);
    host.text("ab日");
    host.wait_idle();
    host.then(look);
    host.key(key::Left);
    host.wait_idle();
    host.then(look);
    host.key(key::Enter);
    Fixed12 name;
    con.INPUT(" Name", name);
    look();
    const std::vector<std::array<int, 5>> want = {
        {0, 0, 0, 0, 0},                             // before the entry
        {1, 7 * kCellW, 0, kCellW, kCellH},          // after " Name? "
        {1, 11 * kCellW, 0, kCellW, kCellH},         // behind "ab日"
        {1, 9 * kCellW, 0, 2 * kCellW, kCellH},      // on the 日
        {0, 9 * kCellW, 0, 2 * kCellW, kCellH},      // after Enter
    };
    EXPECT_EQ(seen, want);
}

TEST_F(LineEditTest, ReverseVideoEntryKeepsItsCellsAndDrawsABlackCaret) {
    con.COLOR(15);
    con.PRINT(std::string(20, ' '), false);
    con.LOCATE(0, 0);
    host.text("abc");
    host.key(key::Backspace);
    host.key(key::Backspace);
    host.wait_idle();
    host.then([&] { EXPECT_EQ(con.state().screen.at(8 * kCellW, 5), 0u); });
    host.key(key::Enter);
    Fixed12 name;
    con.INPUT(" Name", name);
    // The erased cells are blanks in the entry's colour: the white field stays.
    EXPECT_EQ(con.state().text[0][8].color, 15);
    EXPECT_EQ(con.state().screen.at(9 * kCellW + 4, 9), rgb(255, 255, 255));
    EXPECT_EQ(name, Fixed12("a"));
}

// Typing over earlier text that holds a double-byte character cut in half
// blanks its other half: no lead byte without its trail.
TEST_F(LineEditTest, EntryOverEarlierTextNeverLeavesHalfACharacter) {
    con.PRINT(std::string(8, 'x') + cp932("いい"));
    con.LOCATE(0, 0);
    host.text("ab");
    host.key(key::Enter);
    Fixed12 name;
    con.INPUT(" Name", name);
    const auto& r = con.state().text[0];
    EXPECT_EQ(r[9].ch, ' ');
    EXPECT_EQ(r[9].dbcs, 0);
    EXPECT_EQ(r[10].dbcs, 1);
    EXPECT_EQ(r[11].dbcs, 2);
    EXPECT_EQ(row(0), " Name? ab " + cp932("い"));
}

// Behind the printed cells of a reverse-video entry the graphics show through
// (black here): a black caret would vanish, so it takes the cell colour.
TEST_F(LineEditTest, ReverseVideoCaretStaysVisibleBeyondTheField) {
    con.COLOR(15);
    host.text("ab");
    host.wait_idle();
    host.then([&] {
        const Image& s = con.state().screen;
        EXPECT_EQ(s.at(9 * kCellW, 0), rgb(255, 255, 255));
        EXPECT_EQ(s.at(9 * kCellW + 1, 17), rgb(255, 255, 255));
    });
    host.repaint_request();  // wipes the caret; the editor puts it back
    host.wait_idle();
    host.then([&] { EXPECT_EQ(con.state().screen.at(9 * kCellW, 0), rgb(255, 255, 255)); });
    host.key(key::Enter);
    Fixed12 name;
    con.INPUT(" Name", name);
    EXPECT_EQ(con.state().screen.at(9 * kCellW, 0), 0u);
}

TEST_F(LineEditTest, CloseDuringEntryEndsTheProgram) {
    host.text("ab");
    host.close();
    Fixed12 name("keep");
    EXPECT_EQ(test::end_status([&] { con.INPUT(" Name", name); }), 0);
    EXPECT_EQ(name, Fixed12("keep"));
}

TEST(LineValueTest, TakesTheValueUpToACommaOrColon) {
    const struct {
        const char* line;
        const char* value;
        bool rejected;
    } cases[] = {{"abc", "abc", false},       {"  a b  ", "a b", false}, {"", "", false},
                 {"   ", "", false},         {"ab,cd", "ab", true},     {"ab:", "ab", true},
                 {" x , y", "x", true},      {":", "", true}};
    for (const auto& c : cases) {
        const LineValue v = take_line_value(c.line);
        EXPECT_EQ(v.text, c.value) << c.line;
        EXPECT_EQ(v.rejected, c.rejected) << c.line;
    }
}

}  // namespace
}  // namespace qv
