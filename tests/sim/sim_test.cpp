#include "game/sim.h"
#include "sim_fixture.h"

namespace qv::test {
namespace {

class ThrowTest : public SimTest {
protected:
    ThrowResult throw_ball(int px, int py, int dx, int dy) {
        queue_place(px, py);
        queue_drag(300, 400, 300 + dx, 400 + dy);
        return BTHROW(g);
    }

    void expect_rack_untouched() {
        for (int k = 2; k <= 11; ++k) {
            EXPECT_EQ(g.BallState(k).value(), 0.0f) << k;
            EXPECT_EQ(g.BallX(k).value(), g.LayoutX(1, k).value()) << k;
            EXPECT_EQ(g.BallY(k).value(), static_cast<float>(g.LayoutY(1, k) + 16)) << k;
        }
    }
};

TEST_F(ThrowTest, BresetRestoresTheRackOneRadiusAboveTheLayout) {
    for (int k = 1; k <= 11; ++k) put(k, 1, 2, 3, 4, -1);
    g.BallTouched(5) = 1;
    BRESET(g);
    expect_rack_untouched();
    EXPECT_EQ(g.BallX(1).value(), 1.0f);  // the placement sets ball 1
    for (int k = 1; k <= 11; ++k) {
        EXPECT_EQ(g.BallVX(k).value(), 0.0f);
        EXPECT_EQ(g.BallTouched(k).value(), 0.0f);
    }
}

// One step moves with the velocity from before the step, then changes it.
TEST_F(ThrowTest, StepMovesUnderConstantAcceleration) {
    only_balls(1);
    put(1, 300, 600, 10, 20);
    EXPECT_TRUE(BSTEP(g));
    const double dt = g.Dt, grav = g.Gravity;
    EXPECT_EQ(g.BallX(1).value(), static_cast<float>(300 + 10 * dt));
    EXPECT_EQ(g.BallY(1).value(), static_cast<float>(600 + 20 * dt - grav * dt * dt / 2));
    EXPECT_EQ(g.BallVY(1).value(), static_cast<float>(20 - grav * dt));
    EXPECT_EQ(g.BallVX(1).value(), 10.0f);
    EXPECT_EQ(g.MovingCount.value(), 1.0f);
}

// Contacts are judged on the positions after this step's motion, and only one
// contact changes velocities per step.
TEST_F(ThrowTest, AContactIsJudgedAfterTheMotionOfTheSameStep) {
    only_balls(3);
    put(1, 300, 432.5, 0, -100);   // 32.5 above ball 2: apart before the step
    put(2, 300, 400, 0, 0, 0);
    put(3, 93.1, 600, -5, 0);      // touching the left wall, less deeply
    BSTEP(g);
    EXPECT_EQ(g.BestKind.value(), kPair);
    EXPECT_EQ(g.BallState(2).value(), 1.0f);
    EXPECT_LT(g.BallVY(2).value(), 0.0f);
    EXPECT_EQ(g.BallVX(3).value(), -5.0f);  // not resolved in this step
    BSTEP(g);
    EXPECT_EQ(g.BestKind.value(), kWall);
    EXPECT_EQ(g.BallVX(3).value(), static_cast<float>(5 * double(0.7f)));
}

TEST_F(ThrowTest, ExactlyMinusTwoThousandIsNotGone) {
    keep_open();  // a step with nothing moving draws nothing
    only_balls(1);
    put(1, 300, -2000, 0, 0, 0);
    EXPECT_FALSE(BSTEP(g));
    EXPECT_EQ(g.BallState(1).value(), 0.0f);
    put(1, 300, -2000, 0, -1);
    BSTEP(g);
    EXPECT_EQ(g.BallState(1).value(), -1.0f);
    EXPECT_FALSE(BSTEP(g));
}

// A ball that touches nothing falls out of sight and on below -2000, well
// within the step limit even with the smallest time step.
TEST_F(ThrowTest, UntouchedThrowFallsAwayAndCountsTheShot) {
    struct Case { int dy; };
    for (const Case c : {Case{0}, Case{200}}) {
        SCOPED_TRACE(c.dy);
        g.Dt = 0.002f;
        const ThrowResult r = throw_ball(110, 685, 0, c.dy);
        EXPECT_EQ(r, ThrowResult::NoStrike);
        EXPECT_EQ(g.BallState(1).value(), -1.0f);
        EXPECT_LT(g.BallY(1).value(), -2000.0f);
        EXPECT_LT(steps_run(g), 20001);
        EXPECT_EQ(g.GoneCount.value(), 1.0f);
        expect_rack_untouched();
    }
    EXPECT_EQ(g.FrameShotCount.value(), 2.0f);
    EXPECT_EQ(g.FrameShots(1).value(), 2.0f);
}

// Every ball but one gone is still no strike: with two balls on the lane, the
// thrown one falls away and the untouched pin stays.
TEST_F(ThrowTest, OneBallLeftOnTheLaneIsNoStrike) {
    g.BallsThisFrame = 2;
    EXPECT_EQ(throw_ball(110, 685, 0, 0), ThrowResult::NoStrike);
    EXPECT_EQ(g.BallState(1).value(), -1.0f);
    EXPECT_EQ(g.BallState(2).value(), 0.0f);
    EXPECT_EQ(g.GoneCount.value(), 1.0f);
}

TEST_F(ThrowTest, TheStepLimitEndsAThrowWithoutAStrike) {
    g.MaxSteps = 10;
    EXPECT_EQ(throw_ball(300, 685, 0, -200), ThrowResult::NoStrike);
    EXPECT_EQ(steps_run(g), 11);
    EXPECT_EQ(g.Step.value(), 11.0f);
    EXPECT_EQ(g.BallState(1).value(), 1.0f);
    EXPECT_EQ(g.FrameShots(1).value(), 1.0f);
}

TEST_F(ThrowTest, CancelCountsNoShot) {
    g.FrameShotCount = 3;
    g.FrameShots(1) = 3;
    queue_place(300, 660, 1);
    EXPECT_EQ(BTHROW(g), ThrowResult::Cancelled);
    EXPECT_EQ(g.FrameShotCount.value(), 3.0f);
    EXPECT_EQ(g.FrameShots(1).value(), 3.0f);
}

// The launch is a quarter of the drag; a throw into the rack sets pins moving.
TEST_F(ThrowTest, ThrowIntoTheRackSetsPinsMovingAndSoundsNotes) {
    queue_place(300, 685);
    queue_drag(300, 400, 300, 200);
    std::vector<int> steps;
    midi.on_send = [&](std::uint32_t) { steps.push_back(static_cast<int>(to_index(g.Step))); };
    BTHROW(g);
    EXPECT_EQ(g.ThrowVY.value(), -200.0f);
    EXPECT_EQ(g.BallState(2).value(), -1.0f);  // the apex pin is hit straight on
    ASSERT_FALSE(midi.sent.empty());
    EXPECT_EQ((midi.sent[0] >> 8) & 0xFF, 67u);  // ball 2's note
    // At most one note (two messages) per step.
    for (std::size_t i = 2; i < steps.size(); i += 2) EXPECT_GT(steps[i], steps[i - 2]);
}

// Without a MIDI output the motion is the same to the last bit.
TEST_F(ThrowTest, MidiOutputDoesNotChangeTheMotion) {
    auto run = [&](int midi_ok) {
        HeadlessHost h;
        Console c(h);
        RecordingMidiOut m(1);
        Game gg(c, m);
        fill_tables(gg);
        set_defaults(gg);
        gg.MidiOk = midi_ok;
        gg.Frame = 1;
        SETGRD(gg, gg.Level);
        SETLANE(gg);
        h.move(280, 702 - 685); h.down(0); h.wait_ms(1); h.up(0); h.wait_ms(1);
        h.move(300, 702 - 400); h.down(0); h.wait_ms(1); h.move(330, 702 - 200); h.up(0);
        h.wait_ms(3600 * 1000);
        BTHROW(gg);
        std::vector<float> table;
        for (int k = 1; k <= 11; ++k)
            for (const Table<20>* t : {&gg.BallX, &gg.BallY, &gg.BallVX, &gg.BallVY, &gg.BallState})
                table.push_back((*t)(k).value());
        table.push_back(static_cast<float>(steps_run(gg)));
        return std::make_pair(table, m.sent.size());
    };
    const auto with = run(1), without = run(-1);
    EXPECT_EQ(with.first, without.first);
    EXPECT_GT(with.second, 0u);
    EXPECT_EQ(without.second, 0u);
}

}  // namespace
}  // namespace qv::test
