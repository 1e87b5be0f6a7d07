#include "game/contact.h"

#include <cmath>
#include <cstdint>

#include "present/sound.h"

namespace qv {

namespace {

// The fixed work a gone ball costs at its turn in the contact pass: it keeps a
// step's cost from falling as balls leave the lane. The operands and the
// result go through volatile storage so that the work is really performed.
void gone_ball_work() {
    volatile double a = 999, b = 888;
    volatile float sink;
    for (int k = 0; k < 300; ++k) sink = static_cast<float>(std::sqrt(double(a)) * std::sqrt(double(b)));
    (void)sink;
}

// A wall contact needs the centre strictly within one radius of the wall line
// and a velocity towards the wall; which side of the line the centre is on
// does not matter.
void detect_walls(Game& g, int i) {
    for (int s = 1; s <= 2; ++s) {
        const Single dx = std::fabs(g.WallX(s) - g.BallX(i));
        const Single approach = g.BallVX(i) * g.WallSide(s);
        if (dx < g.BallRadius(i) && approach > 0) {
            g.WallHit(i, s) = 1;
            g.WallDepth(i, s) = (g.BallRadius(i) + dx) * (g.BallRadius(i) + dx);
        }
    }
}

// Overlapping balls are marked touched whether or not they approach; only an
// approaching pair is a contact. Touching balls do not overlap: the test is strict.
void detect_pairs(Game& g, int i, int n) {
    for (int j = i + 1; j <= n; ++j) {
        if (g.BallState(j) < 0) continue;
        const Single dX = g.BallX(i) - g.BallX(j);
        const Single dY = g.BallY(i) - g.BallY(j);
        const Single d2 = dX * dX + dY * dY;
        const Single R = g.BallRadius(i) + g.BallRadius(j);
        if (!(d2 < R * R)) continue;
        g.BallTouched(i) = 1;
        g.BallTouched(j) = 1;
        const Single closing = dX * (g.BallVX(j) - g.BallVX(i)) + dY * (g.BallVY(j) - g.BallVY(i));
        if (closing > 0) {
            g.PairHit(i, j) = 1;
            g.PairDist2(i, j) = d2;
        }
    }
}

// The smallest measure wins; with the strict comparison the first contact in
// scan order wins a tie (lower ball, left wall, right wall, pairs by ball).
void choose_contact(Game& g, int n) {
    g.BestDepth = 2000;
    g.BestKind = kNone;
    for (int i = 1; i <= n; ++i) {
        if (g.BallState(i) < 0) continue;
        for (int s = 1; s <= 2; ++s) {
            if (g.WallHit(i, s) == 1 && g.BestDepth > g.WallDepth(i, s)) {
                g.BestKind = kWall, g.BestA = i, g.BestB = s, g.BestDepth = g.WallDepth(i, s);
            }
        }
        for (int j = i + 1; j <= n; ++j) {
            if (g.BallState(j) < 0) continue;
            if (g.PairHit(i, j) == 1 && g.BestDepth > g.PairDist2(i, j)) {
                g.BestKind = kPair, g.BestA = i, g.BestB = j, g.BestDepth = g.PairDist2(i, j);
            }
        }
    }
}

void respond_wall(Game& g) {
    if (g.MidiOk == 1) MON(g, 0);
    g.BallVX(g.BestA) = -g.BallVX(g.BestA) * g.WallRestitution(g.BestB);
}

void respond_pair(Game& g) {
    const Single a = g.BestA, b = g.BestB;
    if (g.MidiOk == 1) MON(g, static_cast<std::int16_t>(to_index(g.BallNote(b))));
    const Single dx = g.BallX(a) - g.BallX(b);
    const Single dy = g.BallY(a) - g.BallY(b);
    const Single dist = std::sqrt(dx * dx + dy * dy);
    // A pin at rest that is struck starts moving, and from then on falls.
    g.BallState(a) = 1;
    g.BallState(b) = 1;
    NBBCNV(g, a, b, dx, dy, dist);
}

}  // namespace

void BCONTACT(Game& g) {
    const int n = static_cast<int>(to_index(g.BallsThisFrame));
    for (int i = 1; i <= n; ++i) {
        if (g.BallState(i) < 0) {
            gone_ball_work();
            continue;
        }
        detect_walls(g, i);
        detect_pairs(g, i, n);
    }
    choose_contact(g, n);
}

void BRESPOND(Game& g) {
    if (g.BestKind == kWall) respond_wall(g);
    if (g.BestKind == kPair) respond_pair(g);
}

void NBBCNV(Game& g, const Single& a, const Single& b, const Single& dx, const Single& dy,
            const Single& dist) {
    // Two equal masses along the line of centres: the normal parts are
    // exchanged with restitution e, the tangential parts are kept.
    const Single nx = dx / dist;
    const Single ny = dy / dist;
    const Single e = (g.BallRestitution(a) + g.BallRestitution(b)) / 2;
    const Single ua = g.BallVX(a) * nx + g.BallVY(a) * ny;
    const Single ub = g.BallVX(b) * nx + g.BallVY(b) * ny;
    const Single tax = g.BallVX(a) - ua * nx;
    const Single tay = g.BallVY(a) - ua * ny;
    const Single tbx = g.BallVX(b) - ub * nx;
    const Single tby = g.BallVY(b) - ub * ny;
    const Single ua2 = 0.5f * (1 - e) * ua + 0.5f * (1 + e) * ub;
    const Single ub2 = 0.5f * (1 - e) * ub + 0.5f * (1 + e) * ua;
    g.BallVX(a) = ua2 * nx + tax;
    g.BallVY(a) = ua2 * ny + tay;
    g.BallVX(b) = ub2 * nx + tbx;
    g.BallVY(b) = ub2 * ny + tby;
}

}  // namespace qv
