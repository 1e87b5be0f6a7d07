#include "game/contact.h"
#include "sim_fixture.h"

namespace qv::test {
namespace {

struct WallCase {
    const char* what;
    double x, vx;
    int left_hit, right_hit;
};

// Walls at 78 and 522; the radius is 16 and the comparison strict.
const WallCase kWallCases[] = {
    {"15.9 from the left wall, moving left", 78 + 15.9, -3, 1, 0},
    {"15.9 from the left wall, moving right", 78 + 15.9, 3, 0, 0},
    {"exactly one radius from the left wall", 78 + 16, -3, 0, 0},
    {"beyond the left wall line, moving left", 78 - 10, -3, 1, 0},
    {"on the left wall line at rest", 78, 0, 0, 0},
    {"15.9 from the right wall, moving right", 522 - 15.9, 3, 0, 1},
    {"exactly one radius from the right wall", 522 - 16, 3, 0, 0},
    {"mid-lane", 300, -50, 0, 0},
};

TEST_F(SimTest, WallContactNeedsOverlapAndApproach) {
    only_balls(1);
    for (const WallCase& c : kWallCases) {
        SCOPED_TRACE(c.what);
        g.WallHit(1, 1) = g.WallHit(1, 2) = 0;
        put(1, c.x, 660, c.vx, -5);
        BCONTACT(g);
        EXPECT_EQ(g.WallHit(1, 1).value(), c.left_hit);
        EXPECT_EQ(g.WallHit(1, 2).value(), c.right_hit);
        if (c.left_hit) {
            const Single dx = std::fabs(78 - double(Single(c.x)));
            EXPECT_EQ(g.WallDepth(1, 1).value(), Single((16 + dx) * (16 + dx)).value());
            EXPECT_EQ(g.BestKind.value(), kWall);
            EXPECT_EQ(g.BestB.value(), 1.0f);
        }
        if (!c.left_hit && !c.right_hit) {
            EXPECT_EQ(g.BestKind.value(), kNone);
        }
    }
}

struct PairCase {
    const char* what;
    double dy;            // ball 2 stands dy below ball 1
    double vy1, vy2;
    int touched, hit;
};

const PairCase kPairCases[] = {
    {"exactly 32 apart, approaching", 32, -10, 0, 0, 0},
    {"31.9 apart, approaching", 31.9, -10, 0, 1, 1},
    {"overlapping, separating", 20, 10, 0, 1, 0},
    {"overlapping, both at rest", 20, 0, 0, 1, 0},
    {"overlapping, same velocity", 20, -4, -4, 1, 0},
    {"overlapping, the lower one approaching", 20, 0, 3, 1, 1},
};

TEST_F(SimTest, PairContactMarksOverlapAndResolvesOnlyApproach) {
    only_balls(2);
    for (const PairCase& c : kPairCases) {
        SCOPED_TRACE(c.what);
        g.BallTouched(1) = g.BallTouched(2) = 0;
        g.PairHit(1, 2) = 0;
        put(1, 300, 400, 0, c.vy1);
        put(2, 300, 400 - c.dy, 0, c.vy2, c.vy2 == 0 ? 0 : 1);
        BCONTACT(g);
        EXPECT_EQ(g.BallTouched(1).value(), c.touched);
        EXPECT_EQ(g.BallTouched(2).value(), c.touched);
        EXPECT_EQ(g.PairHit(1, 2).value(), c.hit);
        EXPECT_EQ(g.BestKind.value(), c.hit ? kPair : kNone);
        const Single dY = 400 - double(g.BallY(2));
        if (c.hit) {
            EXPECT_EQ(g.PairDist2(1, 2).value(), Single(dY * dY).value());
        }
    }
}

TEST_F(SimTest, GoneBallsTakeNoPartInContacts) {
    only_balls(2);
    put(1, 300, 400, 0, -10);
    put(2, 300, 390, 0, 0, -1);
    BCONTACT(g);
    EXPECT_EQ(g.BallTouched(2).value(), 0.0f);
    EXPECT_EQ(g.BestKind.value(), kNone);
}

// Equal measures: the first contact in scan order wins. Ball i 8 from the left
// wall gives (16 + 8)^2 = 576, a pair 24 apart gives 24^2 = 576.
TEST_F(SimTest, EqualMeasuresGoToTheFirstInScanOrder) {
    only_balls(3);
    put(1, 400, 600, 0, 0, 0);
    put(2, 86, 400, -1, -5);
    put(3, 86, 376, 0, 0, 0);
    BCONTACT(g);
    EXPECT_EQ(g.WallDepth(2, 1).value(), 576.0f);
    EXPECT_EQ(g.PairDist2(2, 3).value(), 576.0f);
    EXPECT_EQ(g.BestKind.value(), kWall);
    EXPECT_EQ(g.BestA.value(), 2.0f);

    // The wall contact belongs to the higher ball of the pair: the pair wins.
    only_balls(3);
    put(1, 400, 600, 0, 0, 0);
    put(2, 86, 424, 0, -5);
    put(3, 86, 400, -1, 0);
    BCONTACT(g);
    EXPECT_EQ(g.WallHit(3, 1).value(), 1.0f);
    EXPECT_EQ(g.BestKind.value(), kPair);
    EXPECT_EQ(g.BestA.value(), 2.0f);
    EXPECT_EQ(g.BestB.value(), 3.0f);

    // A deeper contact later in the scan still wins.
    only_balls(3);
    put(1, 80, 600, -1, 0);   // 2 from the wall: (16 + 2)^2 = 324
    put(2, 300, 400, 0, -5);
    put(3, 300, 385, 0, 0, 0);  // 15 apart: 225
    BCONTACT(g);
    EXPECT_EQ(g.BestKind.value(), kPair);
    EXPECT_EQ(g.BestA.value(), 2.0f);
}

TEST_F(SimTest, WallResponseKeepsSevenTenthsOfTheHorizontalSpeed) {
    only_balls(1);
    put(1, 80, 500, -10, -3.5);
    BCONTACT(g);
    BRESPOND(g);
    EXPECT_EQ(g.BallVX(1).value(), static_cast<float>(10 * double(0.7f)));
    EXPECT_EQ(g.BallVY(1).value(), -3.5f);
    EXPECT_EQ(g.BallX(1).value(), 80.0f);
    EXPECT_EQ(g.BallState(1).value(), 1.0f);
    ASSERT_EQ(midi.sent.size(), 2u);
    EXPECT_EQ(midi.sent[0], 8338576u);
    EXPECT_EQ(midi.sent[1], 15504u);
}

// A struck pin at rest leaves with 0.85 of the striker's normal speed and the
// striker keeps 0.15; the tangential parts stay as they were.
TEST_F(SimTest, StruckPinAtRestTakesMostOfTheNormalSpeed) {
    only_balls(2);
    put(1, 300, 430, 7, -40);   // straight above: the normal is (0, 1)
    put(2, 300, 400, 0, 0, 0);
    BCONTACT(g);
    BRESPOND(g);
    EXPECT_EQ(g.BallState(2).value(), 1.0f);
    EXPECT_NEAR(double(g.BallVY(1)), 0.15 * -40, 1e-5);
    EXPECT_NEAR(double(g.BallVY(2)), 0.85 * -40, 1e-5);
    EXPECT_EQ(g.BallVX(1).value(), 7.0f);
    EXPECT_EQ(g.BallVX(2).value(), 0.0f);
    // The note of the higher ball of the pair: ball 2 plays 7, note 67.
    ASSERT_EQ(midi.sent.size(), 2u);
    EXPECT_EQ(midi.sent[0], 8338576u + 256 * 7);
    EXPECT_EQ(midi.sent[1], 15504u + 256 * 7);
}

TEST_F(SimTest, ObliqueHitExchangesTheNormalPartOnly) {
    only_balls(2);
    put(1, 300, 400, 0, 0, 0);
    put(2, 318, 376, -30, 0);  // 3-4-5 triangle: the normal is (-0.6, 0.8)
    BCONTACT(g);
    BRESPOND(g);
    // Normal speed of ball 2: -30 * -0.6 = 18 along (-0.6, 0.8).
    EXPECT_NEAR(double(g.BallVX(1)), 0.85 * 18 * -0.6, 1e-4);
    EXPECT_NEAR(double(g.BallVY(1)), 0.85 * 18 * 0.8, 1e-4);
    EXPECT_NEAR(double(g.BallVX(2)), -30 + 0.85 * 18 * 0.6, 1e-4);
    EXPECT_NEAR(double(g.BallVY(2)), -0.85 * 18 * 0.8, 1e-4);
    // The note of ball 2 again (the higher-numbered ball), though ball 2 struck.
    ASSERT_EQ(midi.sent.size(), 2u);
    EXPECT_EQ((midi.sent[0] >> 8) & 0xFF, 67u);
}

TEST_F(SimTest, NoNotesWithoutMidiOutput) {
    g.MidiOk = -1;
    only_balls(2);
    put(1, 80, 430, -7, -40);
    put(2, 300, 400, 0, 0, 0);
    BCONTACT(g);
    BRESPOND(g);
    EXPECT_EQ(g.BallVX(1).value(), static_cast<float>(7 * double(0.7f)));
    EXPECT_TRUE(midi.sent.empty());
}

}  // namespace
}  // namespace qv::test
