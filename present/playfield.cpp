#include "present/playfield.h"

#include "state/rules.h"

namespace qv {

void FRESH(Game& g) {
    // Reaches past the client area on the right and at the top: the clip keeps
    // the visible part, so the whole picture takes the background colour.
    g.con.LINE(0, 0, 800, 800, g.LaneColor(1), LineKind::FilledBox);
}

void FRESH1(Game& g) {
    using namespace rules;
    const Single inset = g.CurInset;
    g.con.LINE(inset, 0, kLaneWidth - inset, 800, 0, LineKind::FilledBox);
    // The walls are painted after the floor, so the floor's edge columns end
    // up in the wall colour.
    g.con.LINE(inset - kWallThickness, 800, inset, 0, 8, LineKind::FilledBox);
    g.con.LINE(kLaneWidth - inset, 800, kLaneWidth - inset + kWallThickness, 0, 8, LineKind::FilledBox);
    // The double throw line: its lower line is where placing a ball begins.
    g.con.LINE(inset, kThrowLine, kLaneWidth - inset, kThrowLine, 8, LineKind::Line);
    g.con.LINE(inset, kThrowLine + 1, kLaneWidth - inset, kThrowLine + 1, 8, LineKind::Line);
    g.con.LINE(303, 536, 297, 530, 8, LineKind::FilledBox);
    // The bound is read once, before the first pin; ball 1 is not drawn here.
    const int n = static_cast<int>(to_index(g.BallsThisFrame));
    for (int k = 2; k <= n; ++k) {
        g.con.TICK();
        draw_ball(g, k);
    }
}

void draw_ball(Game& g, int k) {
    g.con.CIRCLE(g.BallX(k), g.BallY(k), g.BallRadius(k) - 1, g.BallColor(k), 1, false);
}

void erase_ball(Game& g, int k) {
    // Colour 0 is the lane floor: the erase blanks whatever lies on the outline.
    g.con.CIRCLE(g.BallX(k), g.BallY(k), g.BallRadius(k) - 1, 0, 1, false);
}

void repair_pass(Game& g) {
    // Balls that overlapped another in the previous step's contact pass may
    // have lost pixels to a neighbour's erase: draw them again, one step later.
    const int n = static_cast<int>(to_index(g.BallsThisFrame));
    for (int k = 1; k <= n; ++k) {
        if (g.BallState(k) > -1 && g.BallTouched(k) == 1) {
            draw_ball(g, k);
            g.con.TICK();  // after the drawing: see the move loop of the step
        }
        g.BallTouched(k) = 0;
    }
}

}  // namespace qv
