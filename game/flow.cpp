#include "game/flow.h"

#include <array>
#include <string>
#include <string_view>

#include "console/cp932.h"
#include "state/kept.h"
#include "game/lane.h"
#include "game/menu.h"
#include "game/score.h"
#include "game/sim.h"
#include "present/anim.h"
#include "present/playfield.h"
#include "present/sound.h"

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

// The credit line: the circle drawn over its twelfth character makes a
// copyright sign of the C.
constexpr const char* kCredit = "Copyright  C 2026  The Quorvindelle lane crew";

const std::string& blanks42() {
    static const std::string b(42, ' ');
    return b;
}

void print_at(Game& g, int col, int row, std::string_view text) {
    g.con.LOCATE(col, row);
    g.con.PRINT(text);
}

// The labels "  1  " to "  n  " of a horizontal choice.
void set_number_labels(Game& g, int n) {
    for (int k = 1; k <= n; ++k) g.ChoiceText(k) = "  " + std::to_string(k) + "  ";
}

void title_sequence(Game& g) {
    g.con.CLS(0);
    g.GlyphColor = g.ColorTable(7);
    FZMMS(g, g.GlyphColor, "Strike");
    print_at(g, 33, 15, "Version 8.0");
    DEMOS(g);
    print_at(g, 19, 20, kCredit);
    g.con.CIRCLE(244, 63 + g.YOffset, 8, g.ColorTable(7), 1, false);
    g.con.PAUSE(150);
    g.con.CLS(0);
}

void choose_level(Game& g) {
    print_at(g, 34, 14, "Level ? ");
    print_at(g, 26, 16, "( High ----------- Low )");
    set_number_labels(g, 4);
    HMENU(g, 26, 17, 6, 4, g.Level, g.Sel);
    for (int row : {14, 16, 17}) print_at(g, 16, row, blanks42());
    g.Level = g.Sel;
    // The layouts are made again even when the level stays the same.
    SETGRD(g, g.Level);
}

void show_best20(Game& g) {
    SRANKS(g);
    g.con.PRINT("* Push any key *");
    ANYKEY(g);
    g.con.CLS(0);
}

void delete_best20(Game& g) {
    g.GamesPlayed = 0;
    for (int i = 1; i <= 20; ++i) g.RankScore(i) = 9999;
    keep(g);
}

void choose_speed(Game& g) {
    print_at(g, 22, 14, "(Fast -------------------- Slow)");
    set_number_labels(g, 6);
    HMENU(g, 23, 15, 5, 6, g.AnimSpeed, g.Sel);
    g.AnimSpeed = g.Sel;
    g.Dt = dt_of_speed(g.AnimSpeed);
}

void start_game(Game& g) {
    g.GamesPlayed += 1;
    play_game(g);
}

void enter_name(Game& g) {
    name_entry(g);
    keep(g);
}

void end_program(Game& g) { g.con.END(); }

// The main menu, item by item from the top: its text and what choosing it
// does. The menu's length, its box and its dispatch all follow this table.
struct MenuItem {
    const char* text;  // exactly as wide as the menu box: 39 bytes once in CP932
    void (*action)(Game&);
};
constexpr std::array<MenuItem, 7> kMainMenu = {{
    {" A  スタート      :  Start Throwing    ", start_game},
    {" B  レベル        :  Level             ", choose_level},
    {" C  スコア記録　  :  Best 20           ", show_best20},
    {" D  プレーヤー名  :  Player's Name     ", enter_name},
    {" E  スコア破棄    :  Delete Best 20    ", delete_best20},
    {" F  アニメ速度    :  Animation speed   ", choose_speed},
    {" G  終  了        :  End               ", end_program},
}};
constexpr int kMainMenuItems = static_cast<int>(kMainMenu.size());
static_assert(kMainMenuItems <= 10, "Game::MenuText holds items 1 to 10");

void run_menu_item(Game& g, long item) {
    if (item >= 1 && item <= kMainMenuItems) kMainMenu[static_cast<std::size_t>(item - 1)].action(g);
}

// One frame, throw after throw until a strike. False when the player cancelled.
bool play_frame(Game& g) {
    g.Frame += 1;
    g.FrameShotCount = 0;
    SETLANE(g);
    // The number 10 itself, not FramesPerGame: only the tenth frame clears the screen.
    if (to_index(g.Frame) == 10) g.con.CLS(0);
    FRESH(g);
    for (;;) {
        g.con.TICK();
        const ThrowResult r = BTHROW(g);
        if (r == ThrowResult::Cancelled) return false;
        if (r == ThrowResult::Strike) break;
    }
    FZMMS(g, g.GlyphColor, "Strike");
    DEMOS(g);
    SCORE(g);
    return true;
}

void game_over(Game& g) {
    SCORE(g);
    print_at(g, 29, 21, "<< Game Over >>");
    print_at(g, 29, 22, "* Push any key *");
    ANYKEY(g);
    BST20(g, g.GameTotal);
    keep(g);
}

}  // namespace

Single dt_of_speed(const Single& setting) {
    const long s = to_index(setting);
    if (s == 5) return 0.005f;
    if (s == 6) return 0.002f;
    return 0.04f - (setting - 1) * 0.01f;
}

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
    for (int k = 1; k <= kMainMenuItems; ++k) g.MenuText(k) = cp932(kMainMenu[static_cast<std::size_t>(k - 1)].text);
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

void start_tables(Game& g) {
    MOPEN(g);
    fill_tables(g);
}

void start_settings(Game& g, const std::function<void(Game&)>& choose) {
    set_settings(g);
    if (choose) choose(g);
    SETGRD(g, g.Level);
    set_records(g);
}

void start_up(Game& g) {
    start_tables(g);
    title_sequence(g);
    start_settings(g);
    load_kept(g);
    g.con.CLS(0);
    main_menu_loop(g);
}

void main_menu_loop(Game& g) {
    for (;;) {
        g.con.TICK();
        FMENU1(g, 19, 3, 39, kMainMenuItems, g.MenuSel);
        // Each item starts from the table as it is kept now, another game's rows included.
        catch_up_kept(g);
        run_menu_item(g, to_index(g.MenuSel));
    }
}

void play_game(Game& g) {
    g.Frame = 0;
    for (int f = 1; f <= to_index(g.FramesPerGame); ++f) g.FrameShots(f) = 0;
    for (;;) {
        if (!play_frame(g)) return;
        if (!(g.Frame < g.FramesPerGame)) break;
    }
    game_over(g);
}

}  // namespace qv
