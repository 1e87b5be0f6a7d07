#pragma once
// Ball state and the simulation step.
#include "state/game.h"

namespace qv {
enum class ThrowResult { Strike, NoStrike, Cancelled };

// Wall time a visible step occupies on the real window.
inline constexpr int StepPeriod = 2000;  // microseconds

ThrowResult BTHROW(Game& g);
void BRESET(Game& g);
bool BSTEP(Game& g);  // true while any ball still moves

// Steps BTHROW ran in its last simulation: Step + 1 when it stopped because
// nothing moved, MaxSteps + 1 when it ran to the limit.
int steps_run(const Game& g);
}  // namespace qv
