#include "game/menu.h"

#include <string>

#include "console/cp932.h"
#include "console/keys.h"

namespace qv {
namespace {

// Discards every key already typed. The tick comes first so that keys the
// window system holds are brought into the buffer and discarded too.
void flush_keys(Game& g) {
    for (;;) {
        g.con.TICK();
        if (g.con.INKEY().empty()) return;
    }
}

// Polls until a key arrives and returns the code of its first byte.
int wait_key(Game& g) {
    for (;;) {
        g.con.TICK();
        std::string k = g.con.INKEY();
        if (!k.empty()) return static_cast<unsigned char>(k[0]);
    }
}

void print_item(Game& g, const Single& P, const Single& R, int k, int color) {
    g.con.COLOR(color);
    LOCATE1(g, R + k, P);
    g.con.PRINT(g.MenuText(k));
    g.con.COLOR(7);
}

void print_label(Game& g, const Single& C, const Single& R, const Single& D, int k, int color) {
    g.con.COLOR(color);
    g.con.LOCATE(C + (k - 1) * D, R);
    g.con.PRINT(g.ChoiceText(k));
    g.con.COLOR(7);
}

// The framed box of the main menu: the frame reaches 4 units beyond the inner
// box on every side.
void draw_menu_box(Game& g, const Single& P, const Single& R, const Single& W, const Single& N) {
    const double m = 4;
    Single left = 8 * P - 8;
    Single top = 480 - 16 * R + m - 48 + g.YOffset;
    Single right = left + 8 * W;
    Single bottom = top - 16 * (N + 3) - m;
    g.con.LINE(left - 4, top + 4, right + 4, bottom - 4, g.ColorTable(2), LineKind::FilledBox);
    g.con.LINE(left, top, right, bottom, g.ColorTable(3), LineKind::FilledBox);
}

}  // namespace

void LOCATE1(Game& g, const Single& row, const Single& column) {
    g.con.LOCATE(static_cast<double>(to_index(column) - 1), static_cast<double>(to_index(row)));
}

void ANYKEY(Game& g) {
    flush_keys(g);
    wait_key(g);
}

void FMENU1(Game& g, const Single& P, const Single& R, const Single& W, const Single& N, Single& S) {
    g.con.CLS(0);
    draw_menu_box(g, P, R, W, N);
    g.con.COLOR(1);
    LOCATE1(g, R, P + 15);
    static const std::string title = cp932("メ ニ ュ");
    g.con.PRINT(title);
    const int n = static_cast<int>(to_index(N));
    for (int k = 1; k <= n; ++k) print_item(g, P, R, k, 0);
    g.con.COLOR(7);
    print_item(g, P, R, static_cast<int>(to_index(S)), 15);
    // Keys typed while the highlight moved are dropped: one move per handled key.
    for (;;) {
        flush_keys(g);
        const int code = wait_key(g);
        if (code == key::Enter) return;
        if (code == key::Up || code == key::Down) {
            print_item(g, P, R, static_cast<int>(to_index(S)), 0);
            if (code == key::Up) S = (to_index(S) == 1) ? double(N) : S - 1;
            else S = (to_index(S) == n) ? 1.0 : S + 1;
        }
        print_item(g, P, R, static_cast<int>(to_index(S)), 15);
    }
}

void HMENU(Game& g, const Single& C, const Single& R, const Single& D, const Single& N, const Single& T, Single& H) {
    const int n = static_cast<int>(to_index(N));
    for (int k = 1; k <= n; ++k) {
        g.con.LOCATE(C + (k - 1) * D, R);
        g.con.PRINT(g.ChoiceText(k));
    }
    H = T;
    print_label(g, C, R, D, static_cast<int>(to_index(H)), 15);
    // One flush on entry only: keys typed ahead after that are all taken in turn.
    flush_keys(g);
    for (;;) {
        const int code = wait_key(g);
        if (code == key::Enter) return;
        if (code == key::Left || code == key::Right) {
            print_label(g, C, R, D, static_cast<int>(to_index(H)), 7);
            if (code == key::Left) H = (to_index(H) == 1) ? double(N) : H - 1;
            else H = (to_index(H) == n) ? 1.0 : H + 1;
        }
        print_label(g, C, R, D, static_cast<int>(to_index(H)), 15);
    }
}

void name_entry(Game& g) {
    const std::string blanks(20, ' ');
    g.con.COLOR(15);
    LOCATE1(g, 15, 28);
    g.con.PRINT(blanks);
    LOCATE1(g, 15, 28);
    g.con.INPUT(" Name", g.PlayerName);
    g.con.COLOR(7);
    LOCATE1(g, 15, 28);
    g.con.PRINT(blanks);
}

}  // namespace qv
