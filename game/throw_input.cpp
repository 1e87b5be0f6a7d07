/*
 * Turns mouse actions into a ball position and a throw vector, blocking in polling loops that
 * service the console on each pass. BPOSK waits for a click and its release, lets place_release
 * accept or refuse the point, and repeats until one is accepted or the right button cancels.
 * FMVELO then measures a drag from press to release. A placement returns only after the left
 * button is up, so its click cannot also start the drag.
 */
#include "game/throw_input.h"

#include <cmath>

#include "state/rules.h"

namespace qv {

namespace {

constexpr int kLeft = 0;
constexpr int kRight = 1;

bool held(Game& g, int button) { return g.con.MOUSEBTN(button) == -1; }

void wait_left_down(Game& g) {
    do g.con.TICK();
    while (!held(g, kLeft));
}

void wait_left_up(Game& g) {
    do g.con.TICK();
    while (held(g, kLeft));
}

// Polls until either button is down; both are queried in each poll.
void wait_any_down(Game& g) {
    for (;;) {
        g.con.TICK();
        const bool right = held(g, kRight);
        const bool left = held(g, kLeft);
        if (right || left) return;
    }
}

void pointer_world(Game& g, Single& x, Single& y) {
    x = g.con.PMAP(g.con.MOUSEPOS(0), 2);
    y = g.con.PMAP(g.con.MOUSEPOS(1), 3);
}

}  // namespace

bool place_release(const Game& g, Single& x, Single& y) {
    const Single r = g.BallRadius(1);
    const Single left = g.WallX(1);
    const Single right = g.WallX(2);
    if (x < left || x > right) return false;
    if (y < rules::kThrowLine) return false;
    // With a radius of 20, a release at y 635 moves to 650 and one at 700 to 685.
    if (y <= rules::kThrowLine + r) y = rules::kThrowLine + r;
    if (y >= rules::kPlacementTop) y = rules::kPlacementTop;
    if (x <= left + r) x = left + r;
    if (x > right - r) x = right - r;
    return true;
}

void BPOSK(Game& g, Single& x, Single& y, Single& result) {
    result = 0;
    for (;;) {
        wait_any_down(g);
        // The left button is asked first: both buttons at once place the ball.
        if (!held(g, kLeft) && held(g, kRight)) {
            // x and y stay untouched on a cancel.
            result = -1;
            return;
        }
        wait_left_up(g);
        Single px, py;
        pointer_world(g, px, py);
        // A release outside the accepted area is ignored: the player clicks again.
        if (place_release(g, px, py)) {
            x = px;
            y = py;
            return;
        }
    }
}

void FMVELO(Game& g, Single& vx, Single& vy) {
    Single x0, y0, x1, y1;
    wait_left_down(g);
    pointer_world(g, x0, y0);
    wait_left_up(g);
    pointer_world(g, x1, y1);
    const Single dx = x1 - x0;
    const Single dy = y1 - y0;
    const Single length = std::sqrt(dx * dx + dy * dy);
    // The cap keeps the direction: a drag of (300, 400) has length 500 and becomes (120, 160). A
    // drag of length zero takes the other branch, so it never divides by zero.
    if (length > rules::kDragCap) {
        vx = rules::kDragCap * (dx / length);
        vy = rules::kDragCap * (dy / length);
    } else {
        vx = dx;
        vy = dy;
    }
}

}  // namespace qv
