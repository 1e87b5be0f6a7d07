// Closing the window at any moment ends the program at the next servicing
// with status 0: on the title, in every menu, in a name entry, during a throw
// and the strike animation, in the error report, and after a pause.

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <vector>
#include <string>

#include "console/cp932.h"
#include "console/keys.h"
#include "tests/robust/session.h"

namespace qv::test {
namespace {

void press(HeadlessHost& host, int code, int times = 1) {
    for (int i = 0; i < times; ++i) {
        host.wait_idle();
        host.key(code);
    }
}

// A session through every screen: the title, the name entry, the level and
// speed choices, the best 20, a game with a strike (the published striking
// throw: release at (220, 685), drag 30 units to the right), a cancel, and
// the end item.
void queue_session(HeadlessHost& host) {
    press(host, key::Down, 3);
    press(host, key::Enter);  // item 4: player's name
    host.wait_idle();
    host.text("Taro");
    host.key(key::Enter);
    press(host, key::Up, 2);
    press(host, key::Enter);  // item 2: level choice, back to level 4 (the striking throw's)
    press(host, key::Right);
    press(host, key::Left);
    press(host, key::Enter);
    press(host, key::Down, 4);
    press(host, key::Enter);  // item 6: speed choice
    press(host, key::Enter);
    press(host, key::Up, 3);
    press(host, key::Enter);  // item 3: best 20
    press(host, key::Enter);
    press(host, key::Up, 2);
    press(host, key::Enter);  // item 1: a game
    host.wait_idle();
    host.click(220, row_of(685));
    host.wait_idle();
    host.move(300, row_of(400));
    host.down(0);
    host.wait_idle();  // the drag polls the button: it must see it held
    host.move(330, row_of(400));
    host.up(0);
    host.wait_idle();  // frame 2's placement, after the strike show
    host.click(300, 300, 1);
    press(host, key::Down, 6);
    press(host, key::Enter);  // item 7: end
}

// What the program is doing at a servicing, from what it shows.
std::string phase_of(const Session& s) {
    const Game& g = *s.game;
    const ConsoleState& st = s.con.state();
    if (double(g.MenuSel) == 0) return "title";
    if (st.caret_visible) return "name entry";
    if (st.palette != kInitialPalette) return "strike animation";
    if (double(g.MovingCount) > 0 && double(g.Frame) > 0) return "throw";
    std::string title;
    for (int c = 33; c < 41; ++c) title += static_cast<char>(st.text[3][c].ch);
    if (title == cp932("メ ニ ュ")) return "main menu";
    return "other";
}

// The servicings to close at: an even spread over the session, and a few in
// every phase, however short (a name entry is only a handful of servicings).
std::vector<int> moments(const std::vector<std::string>& phase_at) {
    const int total = static_cast<int>(phase_at.size());
    std::set<int> ks;
    for (int i = 0; i < 100; ++i) ks.insert(1 + static_cast<int>(static_cast<long>(total - 1) * i / 99));
    std::map<std::string, std::vector<int>> by_phase;
    for (int k = 1; k <= total; ++k) by_phase[phase_at[static_cast<std::size_t>(k - 1)]].push_back(k);
    for (const auto& [phase, list] : by_phase)
        for (int i = 0; i < 8; ++i) ks.insert(list[list.size() * static_cast<std::size_t>(i) / 8]);
    return {ks.begin(), ks.end()};
}

TEST(CloseAnywhere, EveryMomentEndsWithStatusZero) {
    // One full run notes what the program does at each servicing.
    std::vector<std::string> phase_at;
    {
        Session s;
        queue_session(s.host);
        s.host.on_service = [&](bool) { phase_at.push_back(phase_of(s)); };
        ASSERT_EQ(s.run(), 0);
    }
    ASSERT_GT(phase_at.size(), 100u);
    std::set<std::string> phases;
    for (int k : moments(phase_at)) {
        Session s;
        queue_session(s.host);
        int n = 0;
        s.host.on_service = [&](bool) {
            if (++n != k) return;
            phases.insert(phase_of(s));
            s.host.close_now = true;
        };
        ASSERT_EQ(s.run(), 0) << "closed at servicing " << k;
        EXPECT_EQ(n, k) << "the program ran on after the close";
    }
    for (const char* p : {"title", "main menu", "name entry", "throw", "strike animation"})
        EXPECT_TRUE(phases.count(p)) << "no close landed in the " << p;
}

// A close during the error report ends the program (status 0: the window was
// closed, the report did not finish).
TEST(CloseAnywhere, DuringTheErrorReport) {
    Session s;
    s.host.wait_idle();
    s.host.close();
    int status = -1;
    try {
        s.con.error(kErrIllegalCall);
    } catch (const ProgramEnd& e) {
        status = e.status;
    }
    EXPECT_EQ(status, 0);
}

// A close that arrives during a pause is seen after it.
TEST(CloseAnywhere, DuringAPauseTheEndComesAfterIt) {
    Session s;
    s.host.close();
    std::int64_t ended_at = -1;
    try {
        s.con.PAUSE(150);
        for (;;) s.con.TICK();
    } catch (const ProgramEnd& e) {
        ended_at = s.host.virtual_us();
        EXPECT_EQ(e.status, 0);
    }
    EXPECT_GE(ended_at, 1500000);
}

}  // namespace
}  // namespace qv::test
