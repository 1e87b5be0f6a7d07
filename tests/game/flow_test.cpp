// Start-up, the main menu's items and the way out of a game, through the real
// routines on a headless console.

#include <cstdlib>
#include <functional>
#include <optional>
#include <vector>

#include "console/keys.h"
#include "game/lane.h"
#include "game/menu.h"
#include "game/score.h"
#include "tests/game/fixture.h"

namespace qv::test {
namespace {

class FlowTest : public GameFixture {
protected:
    void press(int code, int times = 1) {
        for (int i = 0; i < times; ++i) {
            host.wait_idle();
            host.key(code);
            host.wait_ms(1);
        }
    }
    // From the main menu on item `from`, choose item `to` (downwards only).
    void choose(int from, int to) {
        press(key::Down, to - from);
        press(key::Enter);
    }
    void at_next_wait(std::function<void()> f) {
        host.wait_idle();
        host.then(std::move(f));
    }
    int run_menu() {
        return run_to_end([&] { main_menu_loop(g); });
    }
};

// Each speed setting gives its time step; the choice opens on the current setting.
TEST_F(FlowTest, SpeedChoice) {
    const float dt[] = {0.04f, 0.03f, 0.02f, 0.01f, 0.005f, 0.002f};
    std::string legend;
    std::vector<int> opened_on;
    choose(1, 6);
    int current = 3;
    std::vector<std::pair<float, int>> seen;
    for (int target : {1, 6, 2, 5, 4, 3}) {
        at_next_wait([&] {
            legend = cells(22, 14, 32);
            for (int k = 0; k < 6; ++k)
                if (cell_color(23 + 5 * k, 15) == 15) opened_on.push_back(k + 1);
        });
        if (target > current) press(key::Right, target - current);
        else press(key::Left, current - target);
        press(key::Enter);
        at_next_wait([&] { seen.emplace_back(g.Dt.value(), static_cast<int>(to_index(g.AnimSpeed))); });
        press(key::Enter);  // the menu opens on item 6 again
        current = target;
    }
    EXPECT_EQ(run_menu(), 0);
    EXPECT_EQ(legend, "(Fast -------------------- Slow)");
    EXPECT_EQ(opened_on, (std::vector<int>{3, 1, 6, 2, 5, 4}));
    const std::vector<std::pair<float, int>> expected = {
        {dt[0], 1}, {dt[5], 6}, {dt[1], 2}, {dt[4], 5}, {dt[3], 4}, {dt[2], 3}};
    EXPECT_EQ(seen, expected);
}

// Item 5 empties the table without a word; names and levels stay behind.
TEST_F(FlowTest, DeleteBestTwentyThenEnd) {
    g.PlayerName = "Ann";
    BST20(g, 12);
    BST20(g, 15);
    g.GamesPlayed = 3;
    std::string row14;
    choose(1, 5);
    at_next_wait([&] { row14 = cells(0, 14, 80); });
    choose(5, 7);
    EXPECT_EQ(run_menu(), 0);
    EXPECT_EQ(row14, std::string(80, ' '));
    EXPECT_EQ(g.GamesPlayed, 0);
    for (int i = 1; i <= 20; ++i) EXPECT_EQ(g.RankScore(i), 9999);
    EXPECT_EQ(g.RankName(1).str(), "Ann         ");
    EXPECT_EQ(g.MenuSel, 7);
}

TEST_F(FlowTest, BestTwentyScreenWaitsForAKey) {
    host.set_local_time({2026, 12, 18, 12, 0, 0});
    g.PlayerName = "Ann";
    BST20(g, 12);
    g.GamesPlayed = 2;
    std::string prompt, row4;
    choose(1, 3);
    at_next_wait([&] {
        row4 = cells(0, 4, 38);
        prompt = cells(0, 5, 17);
    });
    press('x');
    std::string menu_title;
    at_next_wait([&] { menu_title = cells(33, 3, 8); });
    choose(3, 7);
    EXPECT_EQ(run_menu(), 0);
    EXPECT_EQ(row4, "  Ann                4              12");
    EXPECT_EQ(prompt, "* Push any key * ");
    EXPECT_EQ(menu_title, cp932("メ ニ ュ"));
}

// The layouts are made again even for the level already in force.
TEST_F(FlowTest, LevelChoiceRecomputesTheLayouts) {
    SETGRD(g, 4);
    const double apex4 = g.LayoutY(1, 2);
    std::string question, legend;
    std::vector<double> level_after, apex_after;
    auto note_result = [&] {
        at_next_wait([&] {
            level_after.push_back(g.Level);
            apex_after.push_back(g.LayoutY(1, 2));
            g.LayoutY(1, 2) = -1;
        });
    };
    g.LayoutY(1, 2) = -1;
    choose(1, 2);
    at_next_wait([&] {
        question = cells(34, 14, 8);
        legend = cells(26, 16, 24);
    });
    press(key::Enter);        // level 4 again
    note_result();
    press(key::Enter);        // the menu opens on item 2
    press(key::Right);        // from 4 round to 1
    press(key::Enter);
    note_result();
    choose(2, 7);
    EXPECT_EQ(run_menu(), 0);
    EXPECT_EQ(question, "Level ? ");
    EXPECT_EQ(legend, "( High ----------- Low )");
    EXPECT_EQ(level_after, (std::vector<double>{4, 1}));
    ASSERT_EQ(apex_after.size(), 2u);
    EXPECT_EQ(apex_after[0], apex4);
    EXPECT_NE(apex_after[1], -1);
}

// A right-button press at the placement abandons the game: it is counted,
// nothing is entered, and the menu comes back on item 1.
TEST_F(FlowTest, CancelledGame) {
    SETGRD(g, g.Level);
    press(key::Enter);
    std::string panel;
    host.wait_idle();
    host.then([&] { panel = cells(66, 1, 7); });
    host.move(300, 100);
    host.down(1);
    host.wait_ms(1);
    host.wait_idle();
    host.up(1);
    host.wait_ms(1);
    std::string menu_title;
    at_next_wait([&] { menu_title = cells(33, 3, 8); });
    choose(1, 7);
    EXPECT_EQ(run_menu(), 0);
    EXPECT_EQ(panel, "Player:");
    EXPECT_EQ(menu_title, cp932("メ ニ ュ"));
    EXPECT_EQ(g.GamesPlayed, 1);
    EXPECT_EQ(g.Frame, 1);
    for (int i = 1; i <= 20; ++i) EXPECT_EQ(g.RankScore(i), 9999);
}

// Remembers the picture at the title's closing pause, the only 1.5 s sleep.
class TitleHost : public HeadlessHost {
public:
    void sleep_ms(int ms) override {
        if (ms == 1500 && console && !title) title = console->state();
        HeadlessHost::sleep_ms(ms);
    }
    Console* console = nullptr;
    std::optional<ConsoleState> title;
};

TEST(StartUp, TitleScreenThenTheMainMenu) {
    TitleHost host;
    Console con{host};
    host.console = &con;
    RecordingMidiOut midi;
    Game g{con, midi};
    int item1_colour = -1;
    host.wait_idle();
    host.then([&] { item1_colour = con.state().text[4][18].color; });
    try {
        start_up(g);
    } catch (const ProgramEnd& e) {
        EXPECT_EQ(e.status, 0);
    }
    ASSERT_TRUE(host.title.has_value());
    const ConsoleState& t = *host.title;
    auto row_text = [&](int col, int row, int len) {
        std::string s;
        for (int c = col; c < col + len; ++c) s += static_cast<char>(t.text[row][c].ch);
        return s;
    };
    EXPECT_EQ(row_text(36, 12, 6), "Strike");
    EXPECT_EQ(row_text(33, 15, 11), "Version 8.0");
    EXPECT_EQ(row_text(19, 20, 12), "Copyright  C");
    const std::uint32_t white = kInitialPalette[15];
    EXPECT_EQ(t.screen.at(252, 701 - 333), white);  // the circle's right end
    EXPECT_EQ(t.screen.at(236, 701 - 333), white);  // its left end
    EXPECT_EQ(t.palette, kInitialPalette);
    if (const char* dir = std::getenv("QV_SHOT_DIR"))
        write_png(std::string(dir) + "/title.png", t.screen.px.data(), kWidth, kHeight);

    EXPECT_EQ(item1_colour, 15);
    EXPECT_EQ(g.MenuSel, 1);
    EXPECT_EQ(g.Level, 4);
    EXPECT_EQ(g.Dt.value(), 0.02f);
    EXPECT_TRUE(midi.opened);
}

}  // namespace
}  // namespace qv::test
