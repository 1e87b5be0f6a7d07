#pragma once
// The game's state: every table and scalar under its own name, grouped by the
// part of the game that owns it. All numbers are Single; tables run from 0 to
// their declared bound and are used from 1 (ColorTable and PaletteCycle from 0).

#include <cstdint>
#include <string>

#include "console/basic_types.h"
#include "console/console.h"
#include "console/midi_out.h"

namespace qv {

class ScoreStore;

struct Game {
    Game(Console& console, MidiOut& midi_out) : con(console), midi(midi_out) {}

    Console& con;
    MidiOut& midi;
    ScoreStore* store = nullptr;  // where the best 20 are kept between runs; none by default

    // --- Built-in tables (start-up) ---
    Table<15> ColorTable;
    Table<7> PaletteCycle;
    Table<20> BallColor;
    Table<20> BallNote;
    Table<18> FrameLayoutKind;
    Table2<4, 18> PinCount;

    // --- Settings and constants (start-up, main menu) ---
    Single Level, AnimSpeed, Dt, Gravity, MaxSteps, FramesPerGame;
    Single GamesPlayed, MenuSel;
    Fixed12 PlayerName;
    Single YOffset, GlyphColor, RadiusInit;
    Table<20> BallRadius;
    Table<20> BallRestitution;
    Table<10> LaneInset;
    Single WallCount;
    Table<20> WallSide;
    Table<20> WallRestitution;
    Table<20> LaneColor;

    // --- Main-menu texts and horizontal-choice labels ---
    Table<10, std::string> MenuText;
    Table<10, std::string> ChoiceText;

    // --- Best-20 table (score panel and ranking) ---
    Table<20> RankScore;
    Table<20, Fixed12> RankName;
    Table<20> RankLevel;

    // --- Per game and per throw (game flow) ---
    Single Frame;
    Table<18> FrameShots;
    Single FrameShotCount, GameTotal, PinsThisFrame, BallsThisFrame, CurInset;
    Single StartX, StartY, PlaceResult, ThrowVX, ThrowVY, GoneCount, Sel;

    // --- Ball state and simulation step ---
    Table<20> BallX, BallY, BallVX, BallVY, BallState, BallTouched;
    Single Step, MovingCount;

    // --- Contacts ---
    Table2<20, 2> WallHit, WallDepth;
    Table2<20, 20> PairHit, PairDist2;
    Single BestKind, BestA, BestB, BestDepth;  // BestKind: kNone, kWall or kPair

    // --- Lane geometry and pin layouts ---
    Table<20> WallX;
    Single ScatterX1, ScatterX2;
    Table2<18, 20> LayoutX, LayoutY;

    // --- Collision sounds ---
    Single MidiOk;
    std::int32_t MidiHandle = 0;
};

// BestKind values.
inline constexpr int kNone = 0;
inline constexpr int kWall = 1;
inline constexpr int kPair = 2;

}  // namespace qv
