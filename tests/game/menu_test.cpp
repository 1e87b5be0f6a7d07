// The framed main menu, the horizontal choice, the key wait and the name entry,
// driven by keys in the headless host's queue.

#include <vector>

#include "console/keys.h"
#include "game/menu.h"
#include "tests/game/fixture.h"

namespace qv::test {
namespace {

class MenuTest : public GameFixture {
protected:
    // One key pressed once the program waits for input. The short wait keeps
    // the next gate shut until the program has handled this key.
    void press(int code) {
        host.wait_idle();
        host.key(code);
        host.wait_ms(1);
    }
    void press_all(const std::vector<int>& codes) {
        for (int c : codes) press(c);
    }
    // Several keys arriving together, before the program handles the first.
    void burst(const std::vector<int>& codes) {
        host.wait_idle();
        for (int c : codes) host.key(c);
        host.wait_ms(1);
    }
    Single main_menu(double start) {
        Single s = start;
        FMENU1(g, 19, 3, 39, 7, s);
        return s;
    }
    Single level_choice(double start) {
        for (int k = 1; k <= 4; ++k) g.ChoiceText(k) = "  " + std::to_string(k) + "  ";
        Single h;
        HMENU(g, 26, 17, 6, 4, start, h);
        return h;
    }
};

struct MenuCase {
    int start;
    std::vector<int> keys;  // Enter follows
    int chosen;
};

TEST_F(MenuTest, MainMenuKeys) {
    const MenuCase cases[] = {
        {1, {}, 1},                        // Enter accepts the highlighted item at once
        {4, {}, 4},                        // the menu opens on the item passed in
        {1, {key::Up}, 7},                     // Up on the first item wraps to the last
        {7, {key::Down}, 1},                   // Down on the last wraps to the first
        {3, {key::Down, key::Down, key::Up}, 4},
        {5, {key::Down, key::Down, key::Down, key::Down, key::Down, key::Down, key::Down, key::Down}, 6},
        {2, {'A', 'g', key::Left, key::Right, 27, 8, ' '}, 2},  // letters and other keys choose nothing
    };
    for (const MenuCase& c : cases) {
        press_all(c.keys);
        press(key::Enter);
        EXPECT_EQ(main_menu(c.start), c.chosen) << "start " << c.start;
        EXPECT_EQ(con.state().text_color, 7);
    }
}

TEST_F(MenuTest, LevelChoiceKeys) {
    const MenuCase cases[] = {
        {4, {}, 4},
        {1, {key::Left}, 4},                   // Left on label 1 wraps to the last label
        {4, {key::Right}, 1},                  // Right on the last wraps to label 1
        {2, {key::Right, key::Right, key::Left, key::Right}, 4},
        {3, {key::Up, key::Down, 'x', key::Esc}, 3},  // only Left, Right and Enter act here
    };
    for (const MenuCase& c : cases) {
        press_all(c.keys);
        press(key::Enter);
        EXPECT_EQ(level_choice(c.start), c.chosen) << "start " << c.start;
        EXPECT_EQ(con.state().text_color, 7);
    }
}

// The vertical menu drops what was typed while it handled a key; the
// horizontal choice takes every typed key in turn.
TEST_F(MenuTest, TypedAheadKeys) {
    burst({key::Down, key::Down, key::Down});
    press(key::Enter);
    EXPECT_EQ(main_menu(1), 2);

    burst({key::Right, key::Right, key::Right, key::Enter});
    EXPECT_EQ(level_choice(1), 4);
}

// Keys already in the buffer when a menu or a key wait starts never count.
TEST_F(MenuTest, KeysTypedBeforeTheWaitAreDropped) {
    host.key(key::Down);
    host.key(key::Enter);
    con.service();
    press(key::Enter);
    EXPECT_EQ(main_menu(1), 1);

    // HMENU flushes once on entry, too.
    host.key(key::Right);
    con.service();
    press(key::Enter);
    EXPECT_EQ(level_choice(2), 2);

    bool second_key_sent = false;
    host.key('a');
    con.service();
    host.wait_idle();
    host.then([&] { second_key_sent = true; });
    host.key('b');
    ANYKEY(g);
    EXPECT_TRUE(second_key_sent);
    EXPECT_TRUE(con.INKEY().empty());
}

TEST_F(MenuTest, MainMenuPicture) {
    std::vector<int> item_colors;
    host.wait_idle();
    host.then([&] {
        for (int k = 1; k <= 7; ++k) item_colors.push_back(cell_color(18, 3 + k));
    });
    press(key::Down);
    host.wait_idle();
    host.then([&] {
        for (int k = 1; k <= 7; ++k) item_colors.push_back(cell_color(18, 3 + k));
    });
    host.key(key::Enter);
    main_menu(3);

    EXPECT_EQ(item_colors, (std::vector<int>{0, 0, 15, 0, 0, 0, 0, 0, 0, 0, 15, 0, 0, 0}));
    EXPECT_EQ(cells(33, 3, 8), cp932("メ ニ ュ"));
    EXPECT_EQ(cell_color(33, 3), 1);
    for (int k = 1; k <= 7; ++k) EXPECT_EQ(cells(18, 3 + k, 39), g.MenuText(k)) << "item " << k;
    EXPECT_EQ(cells(17, 4, 1), " ");
    const std::uint32_t frame = kInitialPalette[9], inner = kInitialPalette[11];
    EXPECT_EQ(pixel(140, 662), frame);
    EXPECT_EQ(pixel(460, 490), frame);
    EXPECT_EQ(pixel(143, 657), frame);
    EXPECT_EQ(pixel(144, 658), inner);
    EXPECT_EQ(pixel(456, 494), inner);
    EXPECT_EQ(pixel(139, 662), 0u);
    EXPECT_EQ(pixel(461, 489), 0u);
}

TEST_F(MenuTest, LevelChoiceLabelsAndHighlight) {
    std::vector<int> colors;
    press(key::Right);
    host.wait_idle();
    host.then([&] {
        for (int k = 0; k < 4; ++k) colors.push_back(cell_color(26 + 6 * k, 17));
    });
    host.key(key::Enter);
    level_choice(2);
    EXPECT_EQ(colors, (std::vector<int>{7, 7, 15, 7}));
    for (int k = 0; k < 4; ++k) EXPECT_EQ(cells(26 + 6 * k, 17, 5), "  " + std::to_string(k + 1) + "  ");
}

struct NameCase {
    const char* typed;
    const char* stored;
};

TEST_F(MenuTest, NameEntry) {
    const NameCase cases[] = {
        {"Bob", "Bob         "},
        {"  Ann Lee  ", "Ann Lee     "},
        {"ABCDEFGHIJKLMNOP", "ABCDEFGHIJKL"},
        {"", "            "},
    };
    for (const NameCase& c : cases) {
        host.wait_idle();
        host.text(c.typed);
        host.key(key::Enter);
        host.wait_ms(1);
        name_entry(g);
        EXPECT_EQ(g.PlayerName.str(), c.stored) << "typed \"" << c.typed << "\"";
        EXPECT_EQ(cells(27, 15, 20), std::string(20, ' '));
        EXPECT_EQ(cell_color(27, 15), 7);
        EXPECT_EQ(con.state().text_color, 7);
    }
}

// A comma makes the console ask again; the white bar stands under the prompt
// while the name is typed.
TEST_F(MenuTest, NameWithACommaIsAskedAgain) {
    std::string prompt_row;
    int bar_color = -1, bar_end_color = -1;
    host.wait_idle();
    host.then([&] {
        prompt_row = cells(27, 15, 20);
        bar_color = cell_color(40, 15);
        bar_end_color = cell_color(46, 15);
    });
    host.text("Eve,Kim");
    host.key(key::Enter);
    host.wait_ms(1);
    host.wait_idle();
    host.text("Eve Kim");
    host.key(key::Enter);
    name_entry(g);
    EXPECT_EQ(prompt_row, " Name?" + std::string(14, ' '));
    EXPECT_EQ(bar_color, 15);
    EXPECT_EQ(bar_end_color, 15);
    EXPECT_EQ(g.PlayerName.str(), "Eve Kim     ");
    EXPECT_EQ(cells(0, 16, 24), cp932("もう一度入力してください"));
    EXPECT_EQ(cells(0, 17, 6), " Name?");
}

}  // namespace
}  // namespace qv::test
