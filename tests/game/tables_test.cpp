// The built-in tables and the values in force after start-up.

#include <vector>

#include "tests/game/fixture.h"

namespace qv::test {
namespace {

using TablesTest = GameFixture;

// Copies entries from to to, both included, into a vector, so that a single comparison covers the
// whole range and a failure prints all of it.
template <std::size_t N>
std::vector<double> values(const Table<N>& t, int from, int to) {
    std::vector<double> v;
    for (int i = from; i <= to; ++i) v.push_back(t(i));
    return v;
}

TEST_F(TablesTest, ColourTablesAndBallTables) {
    EXPECT_EQ(values(g.ColorTable, 0, 15),
              (std::vector<double>{0, 3, 9, 11, 5, 7, 13, 15, 1, 2, 8, 10, 4, 6, 12, 14}));
    EXPECT_EQ(values(g.PaletteCycle, 0, 7), (std::vector<double>{0, 1, 4, 5, 2, 3, 6, 7}));
    // Ball 1 has a colour of its own; from ball 2 on, the five colours 9, 11, 5, 7, 13 repeat. The
    // notes below repeat in fours from ball 1.
    EXPECT_EQ(values(g.BallColor, 1, 20), (std::vector<double>{15, 9, 11, 5, 7, 13, 9, 11, 5, 7,
                                                              13, 9, 11, 5, 7, 13, 9, 11, 5, 7}));
    EXPECT_EQ(values(g.BallNote, 1, 20), (std::vector<double>{4, 7, 9, 12, 4, 7, 9, 12, 4, 7,
                                                             9, 12, 4, 7, 9, 12, 4, 7, 9, 12}));
    // The tables are used from index 1; entry 0 exists and stays zero.
    EXPECT_EQ(g.BallColor(0), 0);
    EXPECT_EQ(g.BallNote(0), 0);
}

// Each palette code restores the initial colour of its entry.
TEST_F(TablesTest, PaletteCycleNamesTheInitialColourOfEachEntry) {
    // For k = 2 the cycle gives code 4 and the colour table gives entry 9, so kColourCodes[4] must
    // equal kInitialPalette[9].
    for (int k = 0; k <= 7; ++k)
        EXPECT_EQ(kColourCodes[to_index(g.PaletteCycle(k))], kInitialPalette[to_index(g.ColorTable(k))])
            << "k = " << k;
}

TEST_F(TablesTest, LayoutKindsAndPinCounts) {
    // The tables hold 18 frames, more than the 10 of a game, and every one of them must be filled
    // for levels 1 to 4.
    for (int f = 1; f <= 18; ++f) {
        EXPECT_EQ(g.FrameLayoutKind(f), 1) << "frame " << f;
        for (int level = 1; level <= 4; ++level) EXPECT_EQ(g.PinCount(level, f), 10);
    }
    EXPECT_EQ(g.FrameLayoutKind(0), 0);
    EXPECT_EQ(g.PinCount(0, 5), 0);
    EXPECT_EQ(g.PinCount(2, 0), 0);
}

TEST_F(TablesTest, SettingsAfterStartUp) {
    EXPECT_EQ(g.Level, 4);
    EXPECT_EQ(g.AnimSpeed, 3);
    // The expected value is a float literal because the comparison is exact: 0.02 as a double is a
    // different number. It matches setting 3 of the speed table, the AnimSpeed in force here.
    EXPECT_EQ(g.Dt.value(), 0.02f);
    EXPECT_EQ(g.Gravity.value(), 9.8f);
    EXPECT_EQ(g.MaxSteps, 20000);
    EXPECT_EQ(g.FramesPerGame, 10);
    EXPECT_EQ(g.GamesPlayed, 0);
    EXPECT_EQ(g.MenuSel, 1);
    // A name that was never entered is twelve blanks, not an empty string.
    EXPECT_EQ(g.PlayerName.str(), std::string(12, ' '));
    EXPECT_EQ(g.YOffset, 270);
    EXPECT_EQ(g.GlyphColor, 15);
    EXPECT_EQ(g.RadiusInit, 16);
    EXPECT_EQ(g.WallCount, 2);
    EXPECT_EQ(values(g.LaneInset, 1, 4), (std::vector<double>{78, 102, 126, 150}));
    EXPECT_EQ(values(g.WallSide, 1, 2), (std::vector<double>{-1, 1}));
    EXPECT_EQ(values(g.LaneColor, 1, 2), (std::vector<double>{2, 2}));
    for (int j = 1; j <= 2; ++j) EXPECT_EQ(g.WallRestitution(j).value(), 0.7f);
    for (int i = 1; i <= 20; ++i) {
        EXPECT_EQ(g.BallRadius(i), 16);
        EXPECT_EQ(g.BallRestitution(i).value(), 0.7f);
        // All twenty ranking rows start empty, which the score 9999 stands for.
        EXPECT_EQ(g.RankScore(i), 9999);
    }
}

// Items are exactly as wide as the box, in CP932 bytes.
TEST_F(TablesTest, MenuTexts) {
    const char* expected[] = {
        " A  スタート      :  Start Throwing    ", " B  レベル        :  Level             ",
        " C  スコア記録　  :  Best 20           ", " D  プレーヤー名  :  Player's Name     ",
        " E  スコア破棄    :  Delete Best 20    ", " F  アニメ速度    :  Animation speed   ",
        " G  終  了        :  End               "};
    for (int k = 1; k <= 7; ++k) {
        // The literals are converted to CP932 first, where a full-width character takes two bytes
        // and two cells. That makes the byte count of 39 equal the width on screen.
        EXPECT_EQ(g.MenuText(k), cp932(expected[k - 1])) << "item " << k;
        EXPECT_EQ(g.MenuText(k).size(), 39u) << "item " << k;
    }
    // Item C contains a full-width space, easily mistaken for two ordinary ones. It follows 4
    // single-byte and 5 double-byte characters, hence offset 14, and is the byte pair 81 40.
    EXPECT_EQ(g.MenuText(3).substr(14, 4), "\x81\x40  ");
    // Items run from 1 to 7; the entries on either side are empty.
    EXPECT_EQ(g.MenuText(0), "");
    EXPECT_EQ(g.MenuText(8), "");
}

// Settings 1 to 4 are computed from the single-precision constants and land on
// the floats nearest to the decimal values; 5 and 6 are the constants.
TEST(SpeedTable, TimeStepOfEverySetting) {
    const float expected[] = {0.04f, 0.03f, 0.02f, 0.01f, 0.005f, 0.002f};
    // Equality is exact, with no tolerance, so a change in how a step is computed that shifts even
    // the last bit fails here. Settings count from 1, the array from 0.
    for (int s = 1; s <= 6; ++s) EXPECT_EQ(dt_of_speed(s).value(), expected[s - 1]) << "setting " << s;
}

}  // namespace
}  // namespace qv::test
