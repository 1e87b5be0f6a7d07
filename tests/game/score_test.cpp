// The score panel's cells, the best-20 insertion and the best-20 screen.

#include <vector>

#include "game/score.h"
#include "tests/game/fixture.h"

namespace qv::test {
namespace {

// Checks the score code at the level of screen cells and table rows. The panel tests put frame
// counts into the game, call SCORE and read back text, colours and GameTotal. The insertion test
// fills the ranking, sets the player's name and level, calls BST20 and compares the resulting
// rows. The screen tests build their ranking through BST20 and then draw it with SRANKS, with
// GamesPlayed set by hand because it limits the listing.
class ScoreTest : public GameFixture {
protected:
    // Frames are numbered from 1, so shots[0] goes to FrameShots(1). Frames past the end of the
    // list keep their old counts, and GameTotal is left for SCORE to work out.
    void play(int frame, const std::vector<int>& shots) {
        g.Frame = frame;
        for (std::size_t f = 0; f < shots.size(); ++f) g.FrameShots(static_cast<int>(f) + 1) = shots[f];
    }
    // Reverse video shows up as colour 15 and plain text as 7. The range is half open: column 70
    // with length 3 covers 70 to 72.
    void expect_reverse(int col, int row, int len) {
        for (int c = col; c < col + len; ++c) EXPECT_EQ(cell_color(c, row), 15) << "cell " << c << "," << row;
    }
};

TEST_F(ScoreTest, PanelBeforeTheFirstThrow) {
    play(1, {});
    SCORE(g);
    EXPECT_EQ(cells(66, 1, 7), "Player:");
    EXPECT_EQ(cells(67, 2, 12), std::string(12, ' '));
    EXPECT_EQ(cells(69, 4, 11), "Level   4  ");
    EXPECT_EQ(cells(69, 6, 11), "Total      ");
    EXPECT_EQ(cells(69, 8, 9), "No. Shoot");
    EXPECT_EQ(cells(69, 9, 9), "  1      ");
    // Frame f stands on row 8 + f, its number right-aligned in three cells, so 10 takes one
    // leading blank where the others take two. Row 19 would be frame 11 and must stay blank.
    for (int f = 2; f <= 10; ++f) EXPECT_EQ(cells(69, 8 + f, 3), f < 10 ? "  " + std::to_string(f) : " 10");
    EXPECT_EQ(cells(69, 19, 3), "   ");
    // The highlight starts one cell into the number field, so column 69 stays plain. Frame 1 puts
    // it on row 9.
    expect_reverse(70, 9, 3);
    EXPECT_EQ(cell_color(69, 9), 7);
    EXPECT_EQ(cell_color(70, 10), 7);
    EXPECT_EQ(cells(0, 25, 6), "Get   ");
    EXPECT_EQ(cells(0, 26, 6), "Strike");
    expect_reverse(0, 25, 6);
    expect_reverse(0, 26, 6);
    EXPECT_EQ(cell_color(6, 25), 7);
    EXPECT_EQ(g.GameTotal, 0);
    EXPECT_EQ(con.state().text_color, 7);
}

TEST_F(ScoreTest, PanelDuringAGame) {
    g.PlayerName = "Alice";
    g.Level = 2;
    play(3, {2, 1, 0});
    SCORE(g);
    EXPECT_EQ(cells(67, 2, 12), "Alice       ");
    EXPECT_EQ(cells(69, 4, 9), "Level   2");
    EXPECT_EQ(cells(69, 6, 9), "Total   3");
    EXPECT_EQ(cells(69, 9, 9), "  1     2");
    EXPECT_EQ(cells(69, 10, 9), "  2     1");
    // Frame 3 is being played and has no throws yet: a count of zero is drawn as blanks, not as 0.
    EXPECT_EQ(cells(69, 11, 9), "  3      ");
    EXPECT_EQ(cells(69, 12, 9), "  4      ");
    expect_reverse(70, 11, 3);
    EXPECT_EQ(cell_color(70, 10), 7);
    EXPECT_EQ(g.GameTotal, 3);
}

// The last frame's count stays beside the reverse-video number; the total
// counts every frame up to Frame only.
TEST_F(ScoreTest, PanelAtTheEndOfAGame) {
    play(10, {1, 1, 1, 1, 1, 1, 1, 1, 12, 3});
    // A count beyond Frame must not leak into the total. Frames 1 to 10 give 8 × 1 + 12 + 3 = 23;
    // with this one it would be 73.
    g.FrameShots(11) = 50;
    SCORE(g);
    EXPECT_EQ(cells(69, 6, 9), "Total  23");
    EXPECT_EQ(cells(69, 17, 9), "  9    12");
    EXPECT_EQ(cells(69, 18, 9), " 10     3");
    expect_reverse(70, 18, 3);
    // Column 74 lies between the highlighted number (70 to 72) and the count, which ends in column
    // 77.
    EXPECT_EQ(cell_color(74, 18), 7);
    EXPECT_EQ(g.GameTotal, 23);
}

// One ranking entry. Fewer shots are better, so the rows of a table run upwards in score.
struct Row {
    int score;
    const char* name;
    int level;
};

struct RankCase {
    const char* what;
    std::vector<Row> before;  // rows 1.. ; the rest empty
    Row entered;
    std::vector<Row> after;
};

// Builds n rows whose scores rise by step, with levels cycling 1, 2, 3, 4, 1 and so on, so that a
// row shifted without its level is noticed.
std::vector<Row> count_up(int n, int from, int step) {
    std::vector<Row> rows;
    for (int i = 0; i < n; ++i) rows.push_back({from + step * i, "R", 1 + i % 4});
    return rows;
}

// The expected table after an insertion at zero-based position at. Twenty rows become 21, and the
// resize cuts the last one off. It works on a copy, so the caller's table is unchanged.
std::vector<Row> full_with(std::vector<Row> rows, std::size_t at, Row r) {
    rows.insert(rows.begin() + static_cast<long>(at), r);
    rows.resize(20);
    return rows;
}

TEST_F(ScoreTest, BestTwentyInsertion) {
    const std::vector<Row> full = count_up(20, 10, 10);  // 10, 20, ..., 200
    std::vector<Row> last_replaced = full;
    // Index 19 is row 20: 195 falls between 190 in row 19 and the old 200, so nothing shifts and
    // only this row changes.
    last_replaced[19] = {195, "New", 3};
    const RankCase cases[] = {
        {"first entry", {}, {15, "Ann", 4}, {{15, "Ann", 4}}},
        {"9999 never enters", {}, {9999, "Ann", 4}, {}},
        {"above 9999 never enters", {}, {12000, "Ann", 4}, {}},
        {"9998 enters", {}, {9998, "Ann", 4}, {{9998, "Ann", 4}}},
        {"a tie goes below the older", {{12, "A", 1}, {20, "B", 2}}, {12, "C", 3},
         {{12, "A", 1}, {12, "C", 3}, {20, "B", 2}}},
        {"best into a full table drops row 20", full, {5, "New", 3}, full_with(full, 0, {5, "New", 3})},
        {"between rows 19 and 20 overwrites row 20", full, {195, "New", 3}, last_replaced},
        {"equal to row 20 of a full table", full, {200, "New", 3}, full},
        {"worse than a full table", full, {250, "New", 3}, full},
    };
    for (const RankCase& c : cases) {
        // The cases share one game, so rows left by the previous case must be emptied first. A
        // score of 9999 marks an empty row; names and levels need no reset.
        for (int i = 1; i <= 20; ++i) g.RankScore(i) = 9999;
        for (std::size_t i = 0; i < c.before.size(); ++i) {
            const int row = static_cast<int>(i) + 1;
            g.RankScore(row) = c.before[i].score;
            g.RankName(row) = c.before[i].name;
            g.RankLevel(row) = c.before[i].level;
        }
        g.PlayerName = c.entered.name;
        g.Level = c.entered.level;
        BST20(g, c.entered.score);
        for (int row = 1; row <= 20; ++row) {
            const std::size_t i = static_cast<std::size_t>(row) - 1;
            // Past the expected rows only the score is checked, since it alone tells that a row is
            // empty.
            if (i >= c.after.size()) {
                EXPECT_EQ(g.RankScore(row), 9999) << c.what << ", row " << row;
                continue;
            }
            EXPECT_EQ(g.RankScore(row), c.after[i].score) << c.what << ", row " << row;
            // Stored names are padded to 12 characters, so the expected name goes through Fixed12
            // before the comparison.
            EXPECT_EQ(g.RankName(row).str(), Fixed12(c.after[i].name).str()) << c.what << ", row " << row;
            EXPECT_EQ(g.RankLevel(row), c.after[i].level) << c.what << ", row " << row;
        }
    }
}

class RanksScreenTest : public ScoreTest {
protected:
    // Fixes the clock so that the date in the heading is predictable.
    void SetUp() override { host.set_local_time({2017, 3, 5, 9, 30, 0}); }
    void enter(int score, const char* name, int level) {
        g.PlayerName = name;
        g.Level = level;
        BST20(g, score);
    }
    // The widths add up to 2 + 12 + 6 + 2 + 13 + 3 = 38, the number of cells the tests read. Names
    // must not exceed 12 characters, because the format pads but does not cut.
    static std::string line(const char* name, int level, int score) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "  %-12s      %2d             %3d", name, level, score);
        return buf;
    }
};

TEST_F(RanksScreenTest, HeadingAndDate) {
    SRANKS(g);
    EXPECT_EQ(cells(0, 1, 48), std::string(40, ' ') + "17/03/05");
    EXPECT_EQ(cells(0, 2, 40), "      Quorvindelle/S : Shoot Count Score");
    EXPECT_EQ(cells(0, 3, 43), "-- Name ----------Level--------- Score ----");
    EXPECT_EQ(con.state().row, 4);
    EXPECT_EQ(con.state().col, 0);
}

// Scores of 999 or more stay in the table but are not listed, and no more
// rows are examined than games were started.
TEST_F(RanksScreenTest, ListedRows) {
    enter(12, "Ann", 4);
    enter(1500, "Big", 2);
    enter(30, "Bob Lee", 1);
    // The sorted scores are 12, 30, 1500 and then an empty 9999. Four rows are examined but two
    // are listed, on screen rows 4 and 5, which leaves the cursor on row 6.
    g.GamesPlayed = 4;  // one game was abandoned
    SRANKS(g);
    EXPECT_EQ(cells(0, 4, 38), line("Ann", 4, 12));
    EXPECT_EQ(cells(0, 5, 38), line("Bob Lee", 1, 30));
    EXPECT_EQ(cells(0, 6, 38), std::string(38, ' '));
    EXPECT_EQ(con.state().row, 6);

    g.GamesPlayed = 1;
    SRANKS(g);
    EXPECT_EQ(cells(0, 4, 38), line("Ann", 4, 12));
    // Bob Lee stood here after the previous call, so this also shows that old lines do not survive
    // a redraw.
    EXPECT_EQ(cells(0, 5, 38), std::string(38, ' '));
    EXPECT_EQ(con.state().row, 5);

    g.GamesPlayed = 0;
    SRANKS(g);
    EXPECT_EQ(cells(0, 4, 38), std::string(38, ' '));
    EXPECT_EQ(con.state().row, 4);
}

TEST_F(RanksScreenTest, AtMostTwentyRows) {
    for (int i = 1; i <= 20; ++i) enter(100 + i, "P", 3);
    g.GamesPlayed = 37;
    SRANKS(g);
    EXPECT_EQ(cells(0, 4, 38), line("P", 3, 101));
    // Ranking row k is listed on screen row 3 + k, so row 20 lands on 23 even though 37 games were
    // played.
    EXPECT_EQ(cells(0, 23, 38), line("P", 3, 120));
    EXPECT_EQ(con.state().row, 24);
}

}  // namespace
}  // namespace qv::test
