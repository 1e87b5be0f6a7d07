#include "game/throw_input.h"
#include "sim_fixture.h"

namespace qv::test {
namespace {

struct PlaceCase {
    double x, y;
    bool accepted;
    float px, py;
};

// Walls at 78 and 522, radius 16, throw line at 630.
const PlaceCase kPlaceCases[] = {
    {78, 660, true, 94, 660},      // on the left wall line
    {77.5, 660, false, 0, 0},      // half a unit outside
    {522, 660, true, 506, 660},    // on the right wall line
    {522.5, 660, false, 0, 0},
    {94, 660, true, 94, 660},
    {94.5, 660, true, 94.5f, 660},
    {506, 660, true, 506, 660},    // x > right - r is strict
    {506.5, 660, true, 506, 660},
    {300, 630, true, 300, 646},    // on the throw line: raised to 630 + r
    {300, 629.5, false, 0, 0},
    {300, 646, true, 300, 646},
    {300, 646.5, true, 300, 646.5f},
    {300, 685, true, 300, 685},
    {300, 702, true, 300, 685},    // anywhere above 685 is lowered to it
    {600, 700, false, 0, 0},
    {78, 630, true, 94, 646},
};

TEST_F(SimTest, PlacementLimitsAndClamps) {
    for (const PlaceCase& c : kPlaceCases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        Single x = c.x, y = c.y;
        ASSERT_EQ(place_release(g, x, y), c.accepted);
        if (!c.accepted) continue;
        EXPECT_EQ(x.value(), c.px);
        EXPECT_EQ(y.value(), c.py);
    }
}

TEST_F(SimTest, PlacementIgnoresAReleaseOutsideAndTakesTheNextClick) {
    queue_place(60, 660);    // beside the lane
    queue_place(300, 620);   // below the throw line
    queue_place(100, 700);
    Single x, y, r = 5;
    BPOSK(g, x, y, r);
    EXPECT_EQ(r.value(), 0.0f);
    EXPECT_EQ(x.value(), 100.0f);
    EXPECT_EQ(y.value(), 685.0f);
}

TEST_F(SimTest, RightButtonCancels) {
    queue_place(300, 660, 1);
    Single x = -7, y = -7, r = 0;
    BPOSK(g, x, y, r);
    EXPECT_EQ(r.value(), -1.0f);
    EXPECT_EQ(x.value(), -7.0f);  // only the result is set on a cancel
}

// The left button is asked first: both at once place the ball.
TEST_F(SimTest, BothButtonsPlace) {
    Single x = -7, y = -7, r = 0;
    host.move(200, 702 - 650);
    host.down(1);
    host.down(0);
    step_gate();
    host.up(1);
    host.up(0);
    step_gate();
    BPOSK(g, x, y, r);
    EXPECT_EQ(r.value(), 0.0f);
    EXPECT_EQ(x.value(), 200.0f);
    EXPECT_EQ(y.value(), 650.0f);
}

struct DragCase {
    int x0, y0, x1, y1;
    float vx, vy;
};

const DragCase kDrags[] = {
    {300, 600, 480, 360, 120, -160},   // length 300: scaled to 200
    {300, 600, 420, 440, 120, -160},   // exactly 200: kept
    {300, 600, 300, 600, 0, 0},        // a click without movement
    {10, 10, 610, 10, 200, 0},         // outside the lane, far beyond the cap
    {300, 300, 300, 350, 0, 50},       // upwards
};

TEST_F(SimTest, DragIsCappedAtTwoHundred) {
    for (const DragCase& c : kDrags) {
        SCOPED_TRACE(testing::Message() << c.x1 - c.x0 << ", " << c.y1 - c.y0);
        host.move(c.x0, 702 - c.y0);
        host.down(0);
        step_gate();
        host.move(c.x1, 702 - c.y1);
        host.up(0);
        step_gate();
        Single vx, vy;
        FMVELO(g, vx, vy);
        EXPECT_FLOAT_EQ(vx.value(), c.vx);
        EXPECT_FLOAT_EQ(vy.value(), c.vy);
    }
    // The cap keeps the direction: 200 * (dx / length) rounded once.
    host.move(0, 702 - 1);
    host.down(0);
    step_gate();
    host.move(639, 702 - 700);
    host.up(0);
    step_gate();
    Single vx, vy;
    FMVELO(g, vx, vy);
    const Single len = std::sqrt(639.0 * 639 + 699.0 * 699);
    EXPECT_EQ(vx.value(), Single(200 * (639 / double(len))).value());
    EXPECT_EQ(vy.value(), Single(200 * (699 / double(len))).value());
}

}  // namespace
}  // namespace qv::test
