#include "game/flow.h"

#include <array>

#include "console/cp932.h"

namespace qv {
namespace {

// The seven bright colours by colour number, and the palette code of the same
// colour at each position, so that code PaletteCycle(k) in entry ColorTable(k)
// is that entry's initial colour.
constexpr std::array<int, 16> kColorTable = {0, 3, 9, 11, 5, 7, 13, 15, 1, 2, 8, 10, 4, 6, 12, 14};
constexpr std::array<int, 8> kPaletteCycle = {0, 1, 4, 5, 2, 3, 6, 7};
constexpr std::array<int, 20> kBallColor = {15, 9, 11, 5, 7, 13, 9, 11, 5, 7,
                                            13, 9, 11, 5, 7, 13, 9, 11, 5, 7};
constexpr std::array<int, 4> kBallNote = {4, 7, 9, 12};

// Each item is exactly as wide as the menu box: 39 bytes once in CP932.
constexpr std::array<const char*, 7> kMenuText = {
    " A  スタート      :  Start Throwing    ",
    " B  レベル        :  Level             ",
    " C  スコア記録　  :  Best 20           ",
    " D  プレーヤー名  :  Player's Name     ",
    " E  スコア破棄    :  Delete Best 20    ",
    " F  アニメ速度    :  Animation speed   ",
    " G  終  了        :  End               ",
};

}  // namespace

void fill_tables(Game& g) {
    for (int k = 0; k <= 15; ++k) g.ColorTable(k) = kColorTable[k];
    for (int k = 0; k <= 7; ++k) g.PaletteCycle(k) = kPaletteCycle[k];
    g.YOffset = 270;
    for (int i = 1; i <= 20; ++i) {
        g.BallColor(i) = kBallColor[i - 1];
        g.BallNote(i) = kBallNote[(i - 1) % 4];
    }
    for (int f = 1; f <= 18; ++f) g.FrameLayoutKind(f) = 1;
    // Filled level by level, as the layouts are read: level 1's frames first.
    for (int level = 1; level <= 4; ++level)
        for (int f = 1; f <= 18; ++f) g.PinCount(level, f) = 10;
    for (int k = 1; k <= 7; ++k) g.MenuText(k) = cp932(kMenuText[k - 1]);
}

void set_settings(Game& g) {
    g.Level = 4;
    g.AnimSpeed = 3;
    g.PlayerName = "";
    g.RadiusInit = 16;
    for (int i = 1; i <= 20; ++i) {
        g.BallRadius(i) = g.RadiusInit;
        g.BallRestitution(i) = 0.7f;
    }
    for (int k = 1; k <= 4; ++k) g.LaneInset(k) = 78 + 24 * (k - 1);
    g.WallCount = 2;
    g.WallSide(1) = -1;
    g.WallSide(2) = 1;
    for (int j = 1; j <= 2; ++j) {
        g.WallRestitution(j) = 0.7f;
        g.LaneColor(j) = 2;
    }
    g.FramesPerGame = 10;
    g.GlyphColor = g.ColorTable(7);
}

void set_records(Game& g) {
    for (int i = 1; i <= 20; ++i) g.RankScore(i) = 9999;
    g.Gravity = 9.8f;
    g.MaxSteps = 20000;
    g.Dt = 0.02f;
    g.GamesPlayed = 0;
    g.MenuSel = 1;
}

void set_defaults(Game& g) {
    set_settings(g);
    set_records(g);
}

}  // namespace qv
