#include "game/score.h"

namespace qv {
namespace {

// The frame rows: every played frame with its count (or its number alone
// before the first throw), then the number of every frame still to come.
void print_frame_rows(Game& g) {
    const int frame = static_cast<int>(to_index(g.Frame));
    for (int f = 1; f <= frame; ++f) {
        g.con.LOCATE(69, 8 + f);
        if (g.FrameShots(f) > 0) g.con.PRINTUSING(" ##  ####", {f, g.FrameShots(f)});
        if (g.FrameShots(f) < 1) g.con.PRINTUSING(" ##", {f});
    }
    for (int f = frame; f <= to_index(g.FramesPerGame); ++f) {
        g.con.LOCATE(69, 8 + f);
        g.con.PRINTUSING(" ##", {f});
    }
}

void copy_row(Game& g, int from, int to) {
    g.RankScore(to) = g.RankScore(from);
    g.RankName(to) = g.RankName(from);
    g.RankLevel(to) = g.RankLevel(from);
}

}  // namespace

void SCORE(Game& g) {
    g.con.LOCATE(69, 4);
    g.con.PRINTUSING("Level  ##", {g.Level});
    g.con.LOCATE(66, 1);
    g.con.PRINT("Player:");
    g.con.LOCATE(67, 2);
    g.con.PRINT(g.PlayerName.view());
    Single total = 0;
    for (int f = 1; f <= to_index(g.Frame); ++f) total += g.FrameShots(f);
    g.GameTotal = total;
    g.con.LOCATE(69, 6);
    if (total > 0) g.con.PRINTUSING("Total####", {total});
    if (total < 1) g.con.PRINT("Total");
    g.con.LOCATE(69, 8);
    g.con.PRINT("No. Shoot");
    print_frame_rows(g);
    g.con.COLOR(15);
    g.con.LOCATE(0, 25);
    g.con.PRINT("Get   ");
    g.con.LOCATE(0, 26);
    g.con.PRINT("Strike");
    // The current frame's number again, in reverse video, over the same cells.
    if (g.Frame < g.FramesPerGame + 1) {
        g.con.LOCATE(70, 8 + g.Frame);
        g.con.PRINTUSING("## ", {g.Frame});
    }
    g.con.COLOR(7);
}

void BST20(Game& g, const Single& total) {
    // Strictly less: an equal total goes below the older one.
    for (int i = 1; i <= 20; ++i) {
        if (!(total < g.RankScore(i))) continue;
        for (int k = 19; k >= i; --k) copy_row(g, k, k + 1);
        g.RankScore(i) = total;
        g.RankName(i) = g.PlayerName;
        g.RankLevel(i) = g.Level;
        return;
    }
}

void SRANKS(Game& g) {
    g.con.CLS(0);
    g.con.LOCATE(0, 1);
    g.con.PRINT(g.con.TAB(40), false);
    g.con.PRINT(g.con.DATE());
    g.con.PRINT("      Quorvindelle/S : Shoot Count Score");
    g.con.PRINT("-- Name ----------Level--------- Score ----");
    if (g.GamesPlayed < 1) return;
    const int n = g.GamesPlayed > 20 ? 20 : static_cast<int>(to_index(g.GamesPlayed));
    for (int i = 1; i <= n; ++i) {
        // Totals of 999 and more are kept in the table but take no line here.
        if (g.RankScore(i) < 999)
            g.con.PRINTUSING("  @      ##             ###", {g.RankName(i), g.RankLevel(i), g.RankScore(i)});
    }
}

}  // namespace qv
