// Random play: a seeded stream of keys, typed text (Japanese too), mouse moves,
// clicks and drags, fed to the whole program for at least a million events.
// Nothing may crash or hang, and the game's promises hold at every wait.

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>

#include "console/keys.h"
#include "tests/robust/session.h"

namespace qv::test {
namespace {

// The best-20 table stays sorted, with the empty rows (9999) last.
void expect_ranking_sorted(const Game& g) {
    for (int i = 1; i < 20; ++i) ASSERT_LE(double(g.RankScore(i)), double(g.RankScore(i + 1))) << "row " << i;
}

// Checks made whenever the program waits for input: the text colour is back
// at 7 (the line entry alone waits in the colour of its field), the palette
// holds its initial colours (the animations restore it before they return),
// and the ranking is in order.
void check_waiting_state(const Session& s) {
    const ConsoleState& st = s.con.state();
    if (!st.caret_visible) {
        ASSERT_EQ(st.text_color, 7);
    }
    ASSERT_EQ(st.palette, kInitialPalette);
    ASSERT_EQ(s.game->PlayerName.view().size(), 12u);
    expect_ranking_sorted(*s.game);
}

class RandomEvents {
public:
    explicit RandomEvents(std::uint32_t seed) : rng_(seed) {}

    // Adds one event (or a short gesture counted as its events) to the queue.
    int add(HeadlessHost& host) {
        const int roll = pick(100);
        if (roll < 30) return key(host);
        if (roll < 34) return text(host);
        if (roll < 64) { host.move(pick(760) - 60, pick(820) - 60); return 1; }
        if (roll < 84) return place(host);
        if (roll < 92) return drag(host);
        if (roll < 95) { host.click(pick(640), pick(702), 1); return 3; }
        if (roll < 97) { host.wait_ms(pick(3000)); return 1; }
        host.wait_idle();
        return 1;
    }

private:
    int pick(int n) { return static_cast<int>(rng_() % static_cast<std::uint32_t>(n)); }

    int key(HeadlessHost& host) {
        static const int common[] = {key::Enter, key::Enter, key::Right, key::Left, key::Up, key::Down, key::Down, key::Down};
        if (pick(4) > 0) host.key(common[pick(8)]);
        else host.key(pick(256));
        return 1;
    }
    int text(HeadlessHost& host) {
        static const char* const texts[] = {"Taro", "  ハナコ  ", "名前はとても長いです", "a,b", "x:", "ｶﾅ", "〜‖−¥", "🎳", "Mix 漢字 and ascii!"};
        const std::string t = texts[pick(9)];
        host.text(t);
        if (pick(2)) host.key(key::Enter);
        return static_cast<int>(t.size());
    }
    // A left click in or near the placement area above the throw line.
    int place(HeadlessHost& host) {
        host.click(60 + pick(520), row_of(620 + pick(90)), 0);
        return 3;
    }
    int drag(HeadlessHost& host) {
        host.move(pick(640), pick(702));
        host.down(0);
        host.wait_idle();
        host.move(pick(640), pick(702));
        host.up(0);
        return 4;
    }

    std::mt19937 rng_;
};

long event_budget() {
    if (const char* s = std::getenv("QV_RANDOM_EVENTS")) return std::atol(s);
    return 1000000;
}

TEST(RandomPlay, MillionEventsKeepEveryPromise) {
    const long budget = event_budget();
    RandomEvents events(20261218);
    long sent = 0;
    int runs = 0;
    while (sent < budget) {
        Session s;
        long busy_polls = 0;
        bool failed = false;
        s.host.on_service = [&](bool idle) {
            if (failed) return;
            if (idle) {
                busy_polls = 0;
                check_waiting_state(s);
                if (::testing::Test::HasFatalFailure()) failed = true;
            } else if (++busy_polls > 2000000) {
                failed = true;  // no wait for input in this long: a hang
                ADD_FAILURE() << "the program stopped waiting for input";
            }
            if (failed) { s.host.close_now = true; return; }
            while (s.host.queue_empty() && sent < budget) sent += events.add(s.host);
        };
        const int status = s.run();
        ASSERT_FALSE(failed);
        ASSERT_EQ(status, 0) << "after " << sent << " events";
        expect_ranking_sorted(*s.game);
        ++runs;
    }
    RecordProperty("runs", runs);
    RecordProperty("events", static_cast<int>(sent));
}

}  // namespace
}  // namespace qv::test
