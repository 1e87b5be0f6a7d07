#include "game/sim.h"
#include "present/playfield.h"
#include "sim_fixture.h"

namespace qv::test {
namespace {

class PlayfieldTest : public SimTest {
protected:
    PlayfieldTest() {
        BRESET(g);
        FRESH(g);
        FRESH1(g);
    }
};

TEST_F(PlayfieldTest, WallsFloorAndBackgroundColumns) {
    const int y = 300;
    struct Column { int x; int colour; };
    // Walls 30 wide outside the floor; the floor's edge columns take the wall colour.
    const Column columns[] = {{0, 2},   {47, 2},  {48, 8},  {78, 8},  {79, 0},  {150, 0},
                              {521, 0}, {522, 8}, {552, 8}, {553, 2}, {639, 2}};
    for (const Column& c : columns) EXPECT_EQ(pixel(c.x, y), colour(c.colour)) << c.x;
    EXPECT_EQ(pixel(300, 701), colour(0));  // the floor reaches the top row
    EXPECT_EQ(pixel(300, 0), colour(0));
}

TEST_F(PlayfieldTest, ThrowLineAndCentreMarker) {
    for (int x : {79, 300, 521}) {
        EXPECT_EQ(pixel(x, 630), colour(8)) << x;
        EXPECT_EQ(pixel(x, 631), colour(8)) << x;
        EXPECT_EQ(pixel(x, 629), colour(0)) << x;
        EXPECT_EQ(pixel(x, 632), colour(0)) << x;
    }
    for (int x = 296; x <= 304; ++x) {
        for (int y = 529; y <= 537; ++y) {
            const bool inside = x >= 297 && x <= 303 && y >= 530 && y <= 536;
            EXPECT_EQ(pixel(x, y), colour(inside ? 8 : 0)) << x << "," << y;
        }
    }
}

// Each pin is an outline of radius 15 in its own colour; ball 1 is not drawn.
TEST_F(PlayfieldTest, PinsAreOutlinesInTheirColours) {
    for (int k = 2; k <= 11; ++k) {
        SCOPED_TRACE(k);
        // The outline is inscribed in the box (x - 15, y - 15)-(x + 15, y + 15),
        // its corners rounded as every world point is.
        const double x = g.BallX(k), y = g.BallY(k);
        const int left = static_cast<int>(std::nearbyint(x - 15)), right = static_cast<int>(std::nearbyint(x + 15));
        const int bottom = static_cast<int>(std::nearbyint(y - 15)), top = static_cast<int>(std::nearbyint(y + 15));
        const int mx = (left + right) / 2, my = (bottom + top) / 2;
        const std::uint32_t c = colour(static_cast<int>(to_index(g.BallColor(k))));
        EXPECT_EQ(pixel(left, my), c);
        EXPECT_EQ(pixel(right, my), c);
        EXPECT_EQ(pixel(mx, top), c);
        EXPECT_EQ(pixel(mx, bottom), c);
        EXPECT_EQ(pixel(mx, my), colour(0));         // not filled
        EXPECT_EQ(pixel(right + 1, my), colour(0));  // inside the collision circle
        EXPECT_EQ(pixel(mx, top + 1), colour(0));
    }
}

TEST_F(PlayfieldTest, FreshOneLeavesEverythingOutsideTheWallsAlone) {
    con.LINE(0, 0, 800, 800, 5, LineKind::FilledBox);
    g.BallsThisFrame = 1;  // and draws no pins
    FRESH1(g);
    EXPECT_EQ(pixel(47, 100), colour(5));
    EXPECT_EQ(pixel(553, 100), colour(5));
    EXPECT_EQ(pixel(300, 245), colour(0));  // where the apex pin stood
}

// Erasing blanks the whole outline, neighbours and throw line included; the
// repair pass draws touched balls again and clears every mark.
TEST_F(PlayfieldTest, EraseBlanksAndRepairRestoresTouchedBalls) {
    g.BallsThisFrame = 3;
    put(1, 300, 646, 0, 0, 1);
    draw_ball(g, 1);
    EXPECT_EQ(pixel(300, 631), colour(15));  // the lowest placement reaches the upper line
    erase_ball(g, 1);
    EXPECT_EQ(pixel(300, 631), colour(0));
    EXPECT_EQ(pixel(300, 630), colour(8));
    EXPECT_EQ(pixel(315, 646), colour(0));

    put(2, 200, 400, 0, 0, 0);
    put(3, 215, 400, 0, 0, -1);
    draw_ball(g, 2);
    put(1, 230, 400, 0, 0, 1);  // its outline crosses ball 2's rightmost point
    draw_ball(g, 1);
    erase_ball(g, 1);
    EXPECT_EQ(pixel(215, 400), colour(0));
    g.BallTouched(1) = 0;
    g.BallTouched(2) = 1;
    g.BallTouched(3) = 1;  // gone: not drawn again
    repair_pass(g);
    EXPECT_EQ(pixel(215, 400), colour(9));
    EXPECT_EQ(pixel(230, 400), colour(0));  // ball 3's rightmost point stays blank
    for (int k = 1; k <= 3; ++k) EXPECT_EQ(g.BallTouched(k).value(), 0.0f);
}

TEST_F(PlayfieldTest, AStepErasesTheTrailAndDrawsTheNewOutline) {
    only_balls(1);
    put(1, 300, 660, 0, -500);
    draw_ball(g, 1);
    BSTEP(g);
    const int y = static_cast<int>(std::nearbyint(double(g.BallY(1))));
    EXPECT_EQ(pixel(300, 660 + 15), colour(0));
    EXPECT_EQ(pixel(300, y + 15), colour(15));
}

}  // namespace
}  // namespace qv::test
