#include "game/sim.h"

#include "game/contact.h"
#include "state/rules.h"
#include "game/score.h"
#include "game/throw_input.h"
#include "present/playfield.h"

namespace qv {

namespace {

int ball_count(const Game& g) { return static_cast<int>(to_index(g.BallsThisFrame)); }

// The contact flags of every ball that is not gone, against every later ball
// that is not gone.
void clear_contact_flags(Game& g, int n) {
    for (int i = 1; i <= n; ++i) {
        if (g.BallState(i) < 0) continue;
        g.WallHit(i, 1) = 0;
        g.WallHit(i, 2) = 0;
        for (int j = i + 1; j <= n; ++j) {
            if (g.BallState(j) >= 0) g.PairHit(i, j) = 0;
        }
    }
}

// Constant acceleration towards -y; the position uses the velocity from
// before this step.
void move_ball(Game& g, int i) {
    erase_ball(g, i);
    g.BallX(i) = g.BallX(i) + g.BallVX(i) * g.Dt;
    g.BallY(i) = g.BallY(i) + g.BallVY(i) * g.Dt - g.Gravity * g.Dt * g.Dt / 2;
    g.BallVY(i) = g.BallVY(i) - g.Gravity * g.Dt;
    draw_ball(g, i);
}

// The window is also serviced after each ball drawn, so that what a step
// draws reaches the screen within about a step. The tick follows a drawing on
// purpose: a servicing with nothing drawn since the last one counts as an idle
// wait for input, which the console lets block for events.
void move_all(Game& g, int n) {
    for (int i = 1; i <= n; ++i) {
        if (g.BallState(i) == 1) {
            move_ball(g, i);
            g.con.TICK();
        }
        if (g.BallY(i) < rules::kGoneLine) g.BallState(i) = -1;
    }
}

int count_state(const Game& g, int n, bool gone) {
    int c = 0;
    for (int i = 1; i <= n; ++i) {
        if (gone ? g.BallState(i) < 0 : g.BallState(i) > 0) ++c;
    }
    return c;
}

// Runs the steps of one throw: Step from 0 to MaxSteps, stopping as soon as
// nothing moves. When the limit is reached Step is left one past MaxSteps.
void run_steps(Game& g) {
    for (g.Step = 0; g.Step <= g.MaxSteps; g.Step = g.Step + 1) {
        g.con.TICK();
        const bool moving = BSTEP(g);
        g.con.pace_step(StepPeriod);
        if (!moving) return;
    }
}

}  // namespace

void BRESET(Game& g) {
    const int n = ball_count(g);
    // The pins stand one radius above their stored layout.
    for (int i = 2; i <= n; ++i) {
        g.BallX(i) = g.LayoutX(g.Frame, double(i));
        g.BallY(i) = g.LayoutY(g.Frame, double(i)) + g.BallRadius(1);
    }
    for (int i = 1; i <= n; ++i) {
        g.BallVX(i) = 0;
        g.BallVY(i) = 0;
        g.BallState(i) = 0;
        g.BallTouched(i) = 0;
    }
}

bool BSTEP(Game& g) {
    const int n = ball_count(g);
    clear_contact_flags(g, n);
    move_all(g, n);
    repair_pass(g);
    BCONTACT(g);
    BRESPOND(g);
    g.MovingCount = count_state(g, n, false);
    return g.MovingCount >= 1;
}

ThrowResult BTHROW(Game& g) {
    BRESET(g);
    g.con.CLS(4);
    FRESH1(g);
    SCORE(g);
    BPOSK(g, g.StartX, g.StartY, g.PlaceResult);
    if (g.PlaceResult == -1) return ThrowResult::Cancelled;
    g.BallX(1) = g.StartX;
    g.BallY(1) = g.StartY;
    draw_ball(g, 1);
    FMVELO(g, g.ThrowVX, g.ThrowVY);
    g.FrameShotCount = g.FrameShotCount + 1;
    g.BallVX(1) = g.ThrowVX / rules::kLaunchDivisor;
    g.BallVY(1) = g.ThrowVY / rules::kLaunchDivisor;
    g.BallState(1) = 1;
    run_steps(g);
    g.con.PAUSE(50);
    const int n = ball_count(g);
    g.GoneCount = count_state(g, n, true);
    g.FrameShots(g.Frame) = g.FrameShotCount;
    // A strike needs every ball gone, the thrown ball included.
    return g.GoneCount > n - 1 ? ThrowResult::Strike : ThrowResult::NoStrike;
}

int steps_run(const Game& g) {
    return g.Step > g.MaxSteps ? static_cast<int>(to_index(g.Step)) : static_cast<int>(to_index(g.Step)) + 1;
}

}  // namespace qv
