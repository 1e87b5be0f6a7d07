#include "present/anim.h"

#include <cmath>

namespace qv {
namespace {

// Every piece of the glyph is an ellipse twice as wide as tall.
constexpr float kAspect = 0.5f;

enum class Holes { Black, Outline, Filled };

// The body, then the lower hole, then the upper hole: both holes sit side by
// side on the left of the body, above and below its centre line.
void glyph(Game& g, const Single& c, const Single& x, const Single& y, const Single& r, bool body_filled,
           double h, Holes holes) {
    const double colour = static_cast<double>(to_index(c));
    g.con.CIRCLE(x, y, r, colour, kAspect, body_filled);
    const double hx = x - 0.6f * r;
    const double hole_colour = holes == Holes::Black ? 0.0 : colour;
    const bool hole_filled = holes != Holes::Outline;
    g.con.CIRCLE(hx, y - r / 5.5f, h, hole_colour, kAspect, hole_filled);
    g.con.CIRCLE(hx, y + r / 5.5f, h, hole_colour, kAspect, hole_filled);
}

}  // namespace

void MOSX(Game& g, const Single& c, const Single& x, const Single& y, const Single& r) {
    glyph(g, c, x, y, r, true, r / 4 - 1, Holes::Black);
}

void MOSX1(Game& g, const Single& c, const Single& x, const Single& y, const Single& r) {
    glyph(g, c, x, y, r, false, r / 4, Holes::Outline);
}

void MOSX2(Game& g, const Single& c, const Single& x, const Single& y, const Single& r) {
    glyph(g, c, x, y, r, false, r / 4, Holes::Filled);
}

void FZMMS(Game& g, const Single& c, std::string_view text) {
    const Single cx = 300;
    const Single cy = 203 + g.YOffset;
    for (int k = 1; k <= 8; ++k) {
        g.con.TICK();
        const Single r = 14 + 8 * (k - 1);
        MOSX1(g, c, cx, cy, r);
        g.con.PAUSE(2);
        // Redrawn in colour 0, the step leaves a black background black.
        MOSX1(g, 0, cx, cy, r);
    }
    MOSX2(g, c, cx, cy, 70);
    g.con.LOCATE(36, 12);
    g.con.PRINT(text);
    g.con.PAUSE(50);
}

void DEMOS(Game& g) {
    for (int p = 1; p <= 3; ++p) {
        for (int k = 0; k <= 44; ++k) {
            g.con.TICK();
            const Single a = (k * -8) * 3.14159 / 180;  // in double, rounded once
            const Single x = 110 * std::cos(double(a)) + 300;
            const Single y = 110 * std::sin(double(a)) + 203 + g.YOffset;
            const int i = (k % 7) + 1;
            MOSX(g, g.ColorTable(i), x, y, 20);
            g.con.PAUSE(1);
        }
        PALET1(g, p);
    }
    PALET0(g);
}

void PALET1(Game& g, const Single& p) {
    // All seven codes first, then the seven entries in order.
    Single code[8];
    for (int k = 1; k <= 7; ++k) {
        const int j = static_cast<int>((k + to_index(p) - 1) % 7) + 1;
        code[k] = g.PaletteCycle(j);
    }
    for (int k = 1; k <= 7; ++k) {
        g.con.TICK();
        g.con.PALETTE(g.ColorTable(k), code[k]);
    }
}

void PALET0(Game& g) {
    for (int k = 1; k <= 7; ++k) {
        g.con.TICK();
        g.con.PALETTE(g.ColorTable(k), g.PaletteCycle(k));
    }
}

}  // namespace qv
