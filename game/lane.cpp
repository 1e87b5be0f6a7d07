#include "game/lane.h"

#include <cmath>
#include <string>

#include "console/cp932.h"
#include "state/rules.h"

namespace qv {

namespace {

// A scatter that keeps rejecting its candidates (custom tables asking for more
// pins than the rectangle holds) must not hang the game. After this many
// candidates for one pin the last candidate is kept even if it overlaps. Ten
// pins in the smallest rectangle (130 x 450) need a handful of candidates each.
constexpr long kMaxScatterCandidates = 100000;

// Seconds of the local time: the last two characters of TIME, "hh:mm:ss".
long time_seconds(Console& con) {
    const std::string t = con.TIME();
    if (t.size() < 2) return 0;
    const char a = t[t.size() - 2], b = t[t.size() - 1];
    if (a < '0' || a > '9' || b < '0' || b > '9') return 0;
    return (a - '0') * 10 + (b - '0');
}

// True when (x, y) lies strictly closer to one of the pins 2..k-1 than the sum
// of the two radii: touching pins are accepted.
bool overlaps_placed(const Game& g, int k, const Single& x, const Single& y) {
    for (int j = 2; j <= k - 1; ++j) {
        const double dx = x - g.BallX(j);
        const double dy = y - g.BallY(j);
        const double reach = g.BallRadius(k) + g.BallRadius(j) + 0;
        if (dx * dx + dy * dy < reach * reach) return true;
    }
    return false;
}

// Copies balls 2..n of the current ball table into the stored layout of frame f.
void store_layout(Game& g, int f, int n) {
    for (int b = 2; b <= n; ++b) {
        g.LayoutX(f, b) = g.BallX(b);
        g.LayoutY(f, b) = g.BallY(b);
    }
}

}  // namespace

void DBALLB(Game& g, const Single& level) {
    const Single r = g.BallRadius(1);
    Single d = 2 * r + 37 + (4 - level) * 4;
    if (level == 1) d = d + 2;
    const Single h = d / 2;
    const Single v = 0.866f * d;
    const Single cx = 300, by = 50;
    struct Place { int ball; int half_steps; int rows; };
    // Apex first, then each row from left to right: x in half spacings from the
    // centre, y in row heights above the base.
    static constexpr Place kRack[] = {{2, 0, 3},  {3, -1, 2}, {4, 1, 2}, {5, -2, 1}, {6, 0, 1},
                                      {7, 2, 1},  {8, -3, 0}, {9, -1, 0}, {10, 1, 0}, {11, 3, 0}};
    for (const Place& p : kRack) {
        g.BallX(p.ball) = cx + p.half_steps * h;
        g.BallY(p.ball) = by + p.rows * v;
    }
}

void DBALL2(Game& g, const Single& x1, const Single& y1, const Single& x2, const Single& y2,
            const Single& count) {
    const int n = static_cast<int>(to_index(count));
    for (int k = 2; k <= n; ++k) {
        Single x, y;
        for (long tries = 1;; ++tries) {
            g.con.TICK();
            x = x1 + std::fabs(x2 - x1) * g.con.RND();
            y = y1 + std::fabs(y2 - y1) * g.con.RND();
            if (k == 2 || !overlaps_placed(g, k, x, y)) break;
            if (tries >= kMaxScatterCandidates) break;
        }
        g.BallX(k) = x;
        g.BallY(k) = y;
    }
}

void DFWALL(Game& g, const Single& level) {
    const Single r = g.BallRadius(1);
    const Single i = g.LaneInset(level);
    const Single margin = 5;
    g.ScatterX1 = i + 5 * r + margin;
    g.ScatterX2 = rules::kLaneWidth - i - 5 * r - margin;
    g.WallX(1) = g.CurInset;
    g.WallX(2) = rules::kLaneWidth - g.CurInset;
}

void SETLANE(Game& g) {
    g.PinsThisFrame = g.PinCount(g.Level, g.Frame);
    g.BallsThisFrame = g.PinsThisFrame + 1;
    // Triangle frames always play on the widest lane; only scatter frames
    // narrow it with the level.
    if (g.FrameLayoutKind(g.Frame) == 1) g.CurInset = g.LaneInset(1);
    if (g.FrameLayoutKind(g.Frame) == 0) g.CurInset = g.LaneInset(g.Level);
    DFWALL(g, 1);
}

void SETGRD(Game& g, const Single& level) {
    g.con.RANDOMIZE(time_seconds(g.con));
    g.con.COLOR(15);
    g.con.LOCATE(31 - 1, 21);  // row 21, column 31 counted from 1
    g.con.PRINT(cp932("ピンレイアウト中"));
    g.con.COLOR(7);
    g.con.PAUSE(10);
    // A game has ten frames, although the tables have room for eighteen.
    for (int f = 1; f <= 10; ++f) {
        g.con.TICK();
        const Single n = g.PinCount(level, double(f)) + 1;
        if (g.FrameLayoutKind(f) == 1) {
            DBALLB(g, level);
            store_layout(g, f, static_cast<int>(to_index(n)));
        }
        if (g.FrameLayoutKind(f) == 0) {
            DFWALL(g, level);
            DBALL2(g, g.ScatterX1, 50, g.ScatterX2, 500, n);
            store_layout(g, f, static_cast<int>(to_index(n)));
        }
    }
}

}  // namespace qv
