#include <cmath>

#include "backends/headless/headless_host.h"
#include "game/lane.h"
#include "sim_fixture.h"

namespace qv::test {
namespace {

struct TriangleCase {
    int level;
    float d, h, v_approx, apex_approx;
    float back[4];
};

// Spacing 2r + 37 + 4(4 - L), 2 more at level 1 only; v uses the constant 0.866f.
const TriangleCase kTriangles[] = {
    {1, 83, 41.5f, 71.878f, 265.634f, {175.5f, 258.5f, 341.5f, 424.5f}},
    {2, 77, 38.5f, 66.682f, 250.046f, {184.5f, 261.5f, 338.5f, 415.5f}},
    {3, 73, 36.5f, 63.218f, 239.654f, {190.5f, 263.5f, 336.5f, 409.5f}},
    {4, 69, 34.5f, 59.754f, 229.262f, {196.5f, 265.5f, 334.5f, 403.5f}},
};

TEST_F(SimTest, TriangleMatchesTheLayoutTable) {
    for (const TriangleCase& c : kTriangles) {
        SCOPED_TRACE(c.level);
        DBALLB(g, c.level);
        const float v = 0.866f * c.d;  // the row height as stored, rounded once
        EXPECT_EQ(g.BallX(4).value() - g.BallX(3).value(), c.d);
        EXPECT_EQ(g.BallX(4).value() - 300.0f, c.h);
        EXPECT_EQ(g.BallY(6).value(), static_cast<float>(50 + double(v)));
        EXPECT_NEAR(double(v), c.v_approx, 5e-4);
        EXPECT_EQ(g.BallY(2).value(), static_cast<float>(50 + 3 * double(v)));
        EXPECT_NEAR(double(g.BallY(2)), c.apex_approx, 5e-4);
        EXPECT_EQ(g.BallX(2).value(), 300.0f);
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(g.BallX(8 + k).value(), c.back[k]);
            EXPECT_EQ(g.BallY(8 + k).value(), 50.0f);
        }
        // Rows from left to right: balls 3-4, 5-7.
        EXPECT_EQ(g.BallX(5).value(), 300.0f - 2 * c.h);
        EXPECT_EQ(g.BallX(7).value(), 300.0f + 2 * c.h);
        EXPECT_EQ(g.BallY(3).value(), static_cast<float>(50 + 2 * double(v)));
    }
}

TEST_F(SimTest, DfwallGivesTheScatterBoundsAndWallsFromCurInset) {
    const float x1[] = {163, 187, 211, 235}, x2[] = {437, 413, 389, 365};
    g.CurInset = 126;
    for (int level = 1; level <= 4; ++level) {
        DFWALL(g, level);
        EXPECT_EQ(g.ScatterX1.value(), x1[level - 1]);
        EXPECT_EQ(g.ScatterX2.value(), x2[level - 1]);
        EXPECT_EQ(g.WallX(1).value(), 126.0f);
        EXPECT_EQ(g.WallX(2).value(), 474.0f);
    }
}

TEST_F(SimTest, SetlaneUsesTheWidestLaneForTrianglesAndTheLevelsLaneForScatters) {
    g.Level = 4;
    g.Frame = 3;
    SETLANE(g);
    EXPECT_EQ(g.PinsThisFrame.value(), 10.0f);
    EXPECT_EQ(g.BallsThisFrame.value(), 11.0f);
    EXPECT_EQ(g.CurInset.value(), 78.0f);
    EXPECT_EQ(g.WallX(1).value(), 78.0f);
    EXPECT_EQ(g.WallX(2).value(), 522.0f);

    g.FrameLayoutKind(3) = 0;
    g.PinCount(4.0, 3.0) = 7;
    SETLANE(g);
    EXPECT_EQ(g.BallsThisFrame.value(), 8.0f);
    EXPECT_EQ(g.CurInset.value(), 150.0f);
    EXPECT_EQ(g.WallX(1).value(), 150.0f);
    EXPECT_EQ(g.WallX(2).value(), 450.0f);
}

TEST_F(SimTest, SetgrdStoresTenFramesAndShowsTheWaitText) {
    for (int f = 1; f <= 18; ++f)
        for (int b = 0; b <= 20; ++b) g.LayoutX(f, b) = g.LayoutY(f, b) = -1;
    con.CLS(0);
    SETGRD(g, 2);
    DBALLB(g, 2);
    for (int f = 1; f <= 10; ++f) {
        for (int b = 2; b <= 11; ++b) {
            EXPECT_EQ(g.LayoutX(f, b).value(), g.BallX(b).value());
            EXPECT_EQ(g.LayoutY(f, b).value(), g.BallY(b).value());
        }
        EXPECT_EQ(g.LayoutX(f, 1).value(), -1.0f);  // ball 1's entry is not used
    }
    for (int f = 11; f <= 18; ++f) EXPECT_EQ(g.LayoutX(f, 2).value(), -1.0f);
    // Row 21, column 31 counted from 1, in reverse video; colour 7 again after.
    const auto& row = con.state().text[21];
    EXPECT_EQ(row[30].color, 15);
    EXPECT_EQ(row[30].dbcs, 1);
    EXPECT_EQ(con.state().text_color, 7);
    EXPECT_NE(dump_text(con.state()).find("ピンレイアウト中"), std::string::npos);
}

// Scatter frames: every pin inside the rectangle, no two overlapping, and the
// same seconds of the clock give the same scatter.
TEST_F(SimTest, ScatterFramesStayInTheirRectangleWithoutOverlap) {
    for (int f = 1; f <= 10; ++f) g.FrameLayoutKind(f) = f % 2;  // even frames scatter
    g.PinCount(4.0, 2.0) = 19;
    LocalTime t;
    t.second = 37;
    host.set_local_time(t);
    keep_open();
    SETGRD(g, 4);
    const int n = 20;
    for (int b = 2; b <= n; ++b) {
        EXPECT_GE(g.LayoutX(2, b).value(), 235.0f);
        EXPECT_LE(g.LayoutX(2, b).value(), 365.0f);
        EXPECT_GE(g.LayoutY(2, b).value(), 50.0f);
        EXPECT_LE(g.LayoutY(2, b).value(), 500.0f);
        for (int j = 2; j < b; ++j) {
            const double dx = g.LayoutX(2, b) - g.LayoutX(2, j), dy = g.LayoutY(2, b) - g.LayoutY(2, j);
            EXPECT_GE(dx * dx + dy * dy, 32.0 * 32.0) << b << " " << j;
        }
    }
    Table2<18, 20> first = g.LayoutX;

    // The same calls on a second console: the generator is mixed with the same
    // seconds in the same order.
    HeadlessHost host2;
    Console con2(host2);
    RecordingMidiOut midi2;
    Game g2(con2, midi2);
    fill_tables(g2);
    set_defaults(g2);
    SETGRD(g2, 4);
    host2.set_local_time(t);
    for (int f = 1; f <= 10; ++f) g2.FrameLayoutKind(f) = f % 2;
    g2.PinCount(4.0, 2.0) = 19;
    host2.wait_ms(3600 * 1000);
    SETGRD(g2, 4);
    for (int b = 2; b <= n; ++b) EXPECT_EQ(g2.LayoutX(2, b).value(), first(2, b).value());
    // A second scatter frame draws on from the same sequence: a different scatter.
    EXPECT_NE(g.LayoutX(4, 2).value(), g.LayoutX(2, 2).value());
}

// A rectangle too small for its pins ends instead of drawing candidates forever.
TEST_F(SimTest, AnImpossibleScatterEnds) {
    keep_open();
    DBALL2(g, 300, 300, 301, 301, 3);
    EXPECT_GE(g.BallX(3).value(), 300.0f);
    EXPECT_LE(g.BallX(3).value(), 301.0f);
}

}  // namespace
}  // namespace qv::test
