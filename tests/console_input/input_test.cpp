#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "tests/console_input/test_util.h"

namespace qv {
namespace {

using test::ConsoleFixture;
using test::end_status;

class KeyBufferTest : public ::testing::Test, public ConsoleFixture {};

TEST_F(KeyBufferTest, InkeyReturnsCodesInOrderAndMapsControlCodes) {
    for (int code : {28, int('a'), 3, 4, 13}) host.key(code);
    con.service();
    EXPECT_EQ(con.INKEY(), "\x1c");
    EXPECT_EQ(con.INKEY(), "a");
    EXPECT_EQ(con.INKEY(), "");  // Ctrl+C is taken out but not reported
    EXPECT_EQ(con.INKEY(), "\x7f");
    EXPECT_EQ(con.INKEY(), "\r");
    EXPECT_EQ(con.INKEY(), "");
    EXPECT_TRUE(con.state().keys.empty());
}

TEST_F(KeyBufferTest, HoldsAtMost255CodesAndDropsTheRestWithABeep) {
    for (int i = 0; i < 257; ++i) host.key('0' + i % 10);
    con.service();
    EXPECT_EQ(con.state().keys.size(), 255);
    EXPECT_EQ(host.beeps(), 2);
    for (int i = 0; i < 255; ++i) ASSERT_EQ(con.INKEY(), std::string(1, static_cast<char>('0' + i % 10))) << i;
    EXPECT_EQ(con.INKEY(), "");
    // Room again after reading: the ring wraps.
    host.key('z');
    con.service();
    EXPECT_EQ(con.INKEY(), "z");
}

TEST_F(KeyBufferTest, CodesOutsideAByteAreIgnored) {
    for (int code : {-1, 256, 1000, int('k')}) host.key(code);
    con.service();
    EXPECT_EQ(con.state().keys.size(), 1);
    EXPECT_EQ(host.beeps(), 0);
}

class TickTest : public ::testing::Test, public ConsoleFixture {};

// The first call services, then every 11th.
TEST_F(TickTest, ServicesOnTheFirstAndEveryEleventhCall) {
    const struct {
        int calls, services;
    } cases[] = {{1, 1}, {2, 1}, {11, 1}, {12, 2}, {22, 2}, {23, 3}, {111, 11}, {112, 11}};
    for (const auto& c : cases) {
        HeadlessHost h;
        Console k(h);
        for (int i = 0; i < 1000; ++i) h.wait_ms(1000);  // keep the idle close away
        for (int i = 0; i < c.calls; ++i) k.TICK();
        EXPECT_EQ(h.services(), c.services) << c.calls << " calls";
    }
}

TEST_F(TickTest, AKeyIsSeenOnlyAfterATickServices) {
    host.key('q');
    host.wait_ms(10000);
    EXPECT_EQ(con.INKEY(), "");
    con.TICK();
    EXPECT_EQ(con.INKEY(), "q");
}

// Servicing waits for events only when the program read input and drew
// nothing since the previous servicing.
TEST_F(TickTest, IdleServicingOnlyWhilePollingWithoutDrawing) {
    host.wait_ms(100000);
    con.INKEY();
    con.service();  // a new console counts as drawn
    EXPECT_EQ(host.idle_services(), 0);
    con.INKEY();
    con.service();
    EXPECT_EQ(host.idle_services(), 1);
    EXPECT_EQ(host.virtual_us(), 10000);  // an idle poll that got nothing waited 10 ms
    con.MOUSEBTN(0);
    con.PRINT("x");
    con.service();
    EXPECT_EQ(host.idle_services(), 1);
    // Computing or turning the palette without reading input is no wait.
    con.service();
    con.PALETTE(3, 2);
    con.service();
    EXPECT_EQ(host.idle_services(), 1);
    con.MOUSEPOS(0);
    con.service();
    EXPECT_EQ(host.idle_services(), 2);
}

// A window with a 60 Hz refresh that notes how long each servicing may block.
struct RefreshHost : HeadlessHost {
    std::vector<int> waits;
    int refresh_interval_us() const override { return 16667; }
    void poll_events(std::vector<HostEvent>& out, int wait_ms) override {
        waits.push_back(wait_ms);
        HeadlessHost::poll_events(out, wait_ms);
    }
};

// A program that only polls for input waits with no deadline, unless rows it
// drew are held back for their refresh slot: then until that slot, and no
// longer. Drawing is never a wait.
TEST(IdleWait, HasNoDeadlineUnlessDrawnRowsWaitForTheirRefresh) {
    RefreshHost h;
    for (int i = 0; i < 1000; ++i) h.wait_ms(1000);  // keep the idle close away
    Console con(h);
    con.PRINT("a");
    con.service();  // drawn: presented at once, the first present
    con.INKEY();
    con.service();  // nothing to show: sleeps until an event (the headless host steps 10 ms)
    con.PRINT("b");
    con.service();  // drawn 10 ms after the last present: held back
    con.INKEY();
    con.service();  // waits for the slot 16.7 ms after the last present, and shows it
    con.INKEY();
    con.service();
    EXPECT_EQ(h.waits, (std::vector<int>{0, Host::kWaitForever, 0, 7, Host::kWaitForever}));
    EXPECT_EQ(h.presents(), 2);
    EXPECT_EQ(h.virtual_us(), 27000);
}

class PauseTest : public ::testing::Test, public ConsoleFixture {};

TEST_F(PauseTest, BlocksTheGivenTimeWithoutServicing) {
    host.key('a');
    const struct {
        double n;
        std::int64_t us;
    } cases[] = {{150, 1500000}, {50, 500000}, {1, 10000}, {0, 0}, {65535, 655350000}};
    for (const auto& c : cases) {
        const std::int64_t before = host.virtual_us();
        con.PAUSE(c.n);
        EXPECT_EQ(host.virtual_us() - before, c.us) << c.n;
    }
    EXPECT_EQ(host.services(), 0);
    EXPECT_EQ(con.INKEY(), "");
    con.service();
    EXPECT_EQ(con.INKEY(), "a");
}

TEST_F(PauseTest, PresentsWhatWasDrawnBeforeBlocking) {
    con.PRINT("shown");
    con.PAUSE(10);
    EXPECT_EQ(host.presents(), 1);
    EXPECT_EQ(host.screen(), con.state().screen.px.data());
    con.PAUSE(10);  // nothing new: no present
    EXPECT_EQ(host.presents(), 1);
}

TEST_F(PauseTest, OutOfRangeIsError5) {
    for (double n : {-1.0, 65536.0, 1e9}) {
        HeadlessHost h;
        Console k(h);
        EXPECT_EQ(test::report_status(h, [&] { k.PAUSE(n); }), 1) << n;
        EXPECT_EQ(h.virtual_us(), 0) << "no pause";
    }
}

class MouseTest : public ::testing::Test, public ConsoleFixture {};

TEST_F(MouseTest, PositionIsColumnAndRowsFromTheBottom) {
    const struct {
        int col, row, x, y;
    } cases[] = {{100, 0, 100, 702}, {100, 701, 100, 1}, {0, 351, 0, 351}, {639, 1, 639, 701}};
    for (const auto& c : cases) {
        host.move(c.col, c.row);
        con.service();
        EXPECT_EQ(con.MOUSEPOS(0), c.x);
        EXPECT_EQ(con.MOUSEPOS(1), c.y);
    }
}

TEST_F(MouseTest, MovesOutsideTheClientAreaAreNotSeen) {
    host.move(10, 20);
    for (auto [col, row] : {std::pair{-1, 5}, {640, 5}, {5, -1}, {5, 702}, {900, 900}}) host.move(col, row);
    con.service();
    EXPECT_EQ(con.MOUSEPOS(0), 10);
    EXPECT_EQ(con.MOUSEPOS(1), 682);
}

TEST_F(MouseTest, AButtonReleasedOutsideStaysHeldUntilTheNextEventInside) {
    host.move(10, 10);
    host.down(0);
    host.down(1);
    con.service();
    EXPECT_EQ(con.MOUSEBTN(0), -1);
    EXPECT_EQ(con.MOUSEBTN(1), -1);
    host.move(700, 10);
    host.up(0);
    host.move(10, 800);
    host.up(1);
    con.service();
    EXPECT_EQ(con.MOUSEBTN(0), -1);
    EXPECT_EQ(con.MOUSEBTN(1), -1);
    host.move(20, 20);
    host.up(0);
    con.service();
    EXPECT_EQ(con.MOUSEBTN(0), 0);
    EXPECT_EQ(con.MOUSEBTN(1), -1);
}

// A press and its release in one servicing: each press is seen held at one
// servicing and released at the next, with what followed the release kept in
// order behind it; a press and release at separate servicings are as before.
TEST_F(MouseTest, APressIsSeenHeldEvenWhenItsReleaseCameAtOnce) {
    host.move(10, 10);
    host.down(0);
    host.up(0);
    host.key('a');
    host.down(1);
    host.up(1);
    host.down(0);
    host.up(0);
    // left held | left up, a, right held | right up, left held | left up
    const int want[][3] = {{-1, 0, 0}, {0, -1, 1}, {-1, 0, 1}, {0, 0, 1}};
    for (const auto& w : want) {
        con.service();
        EXPECT_EQ(con.MOUSEBTN(0), w[0]);
        EXPECT_EQ(con.MOUSEBTN(1), w[1]);
        EXPECT_EQ(static_cast<int>(con.state().keys.write - con.state().keys.read), w[2]);
    }
    // The release ahead was inside the window, so the move after it is kept too.
    host.down(0);
    host.up(0);
    host.move(30, 40);
    con.service();
    EXPECT_EQ(con.MOUSEPOS(0), 10);
    con.service();
    EXPECT_EQ(con.MOUSEBTN(0), 0);
    EXPECT_EQ(con.MOUSEPOS(0), 30);
    // A press ignored outside the window holds nothing back.
    host.move(700, 10);
    host.down(0);
    host.move(20, 20);
    host.up(0);
    con.service();
    EXPECT_EQ(con.MOUSEBTN(0), 0);
    EXPECT_EQ(con.MOUSEPOS(0), 20);
}

TEST_F(MouseTest, PmapRoundsHalvesToEven) {
    EXPECT_EQ(con.PMAP(2.5, 2), 2.0);
    EXPECT_EQ(con.PMAP(3.5, 3), 4.0);
    EXPECT_EQ(con.PMAP(702, 3), 702.0);
    EXPECT_EQ(con.PMAP(-0.4, 2), 0.0);
}

TEST_F(MouseTest, BadArgumentsAreError5) {
    EXPECT_EQ(test::report_status(host, [&] { con.MOUSEBTN(2); }), 1);
    HeadlessHost h1;
    Console c1(h1);
    EXPECT_EQ(test::report_status(h1, [&] { c1.MOUSEPOS(-1); }), 1);
    HeadlessHost h2;
    Console c2(h2);
    EXPECT_EQ(test::report_status(h2, [&] { c2.PMAP(1, 0); }), 1);
}

class EndTest : public ::testing::Test, public ConsoleFixture {};

TEST_F(EndTest, CloseEndsAtOnceAtTheServicingThatSeesIt) {
    host.key('a');
    host.close();
    host.key('b');
    EXPECT_EQ(end_status([&] { con.TICK(); }), 0);
    EXPECT_EQ(con.INKEY(), "a");
    EXPECT_EQ(con.INKEY(), "");  // nothing after the close was handled
}

TEST_F(EndTest, CloseDuringAPauseEndsAtTheNextServicing) {
    host.close();
    con.PAUSE(100);
    EXPECT_EQ(host.virtual_us(), 1000000);
    EXPECT_EQ(end_status([&] { con.service(); }), 0);
}

TEST_F(EndTest, EndThrowsStatusZero) { EXPECT_EQ(end_status([&] { con.END(); }), 0); }

TEST_F(EndTest, RepaintRequestRebuildsTheScreen) {
    con.PRINT("X");
    con.service();
    con.mutable_state().screen.px.assign(con.state().screen.px.size(), rgb(1, 2, 3));
    host.repaint_request();
    con.service();
    EXPECT_EQ(con.state().screen.at(600, 600), 0u);
}

class ErrorTest : public ::testing::Test, public ConsoleFixture {};

TEST_F(ErrorTest, ReportNamesTheNumberWaitsForAKeyAndEndsWithStatus1) {
    con.PRINT("before", false);
    host.key('a');
    con.service();  // a key typed before the error does not end the report
    host.wait_ms(500);
    host.key('x');
    host.wait_ms(100000);
    EXPECT_EQ(end_status([&] { con.error(13); }), 1);
    EXPECT_EQ(row(0), "before");
    EXPECT_EQ(row(1), "Error 13: type mismatch");
    EXPECT_GE(host.virtual_us(), 500000);
    EXPECT_FALSE(host.queue_empty());  // it ended at the key, not at the idle close
}

TEST_F(ErrorTest, CloseDuringTheReportEndsAsACloseDoes) {
    EXPECT_EQ(end_status([&] { con.error(5); }), 0);
    EXPECT_EQ(row(1), "Error 5: illegal function call");
}

TEST(DateTimeTest, FormatsTheLocalClockAndFollowsTheVirtualClock) {
    HeadlessHost host;
    Console con(host);
    host.set_local_time(LocalTime{2017, 3, 5, 9, 7, 3});
    EXPECT_EQ(con.DATE(), "17/03/05");
    EXPECT_EQ(con.TIME(), "09:07:03");
    con.PAUSE(6100);
    EXPECT_EQ(con.TIME(), "09:08:04");
    host.set_local_time(LocalTime{1999, 12, 31, 23, 59, 59});
    EXPECT_EQ(con.DATE(), "00/01/01");
    EXPECT_EQ(con.TIME(), "00:01:00");
}

TEST(RandomTest, ValuesLieStrictlyInsideZeroAndOneAndSpreadEvenly) {
    HeadlessHost host;
    Console con(host);
    double sum = 0;
    int low = 0;
    for (int i = 0; i < 200000; ++i) {
        const float v = con.RND();
        ASSERT_GT(v, 0.0f);
        ASSERT_LT(v, 1.0f);
        sum += v;
        if (v < 0.1f) ++low;
    }
    EXPECT_NEAR(sum / 200000, 0.5, 0.01);
    EXPECT_NEAR(low / 200000.0, 0.1, 0.01);
}

TEST(RandomTest, RandomizeStartsDifferentSequencesForDifferentSeeds) {
    std::set<std::vector<float>> seen;
    for (long n = 0; n < 60; ++n) {
        HeadlessHost host;
        Console con(host);
        con.RANDOMIZE(n);
        std::vector<float> seq;
        for (int i = 0; i < 4; ++i) seq.push_back(con.RND());
        seen.insert(seq);
    }
    EXPECT_EQ(seen.size(), 60u);
    HeadlessHost h1, h2;
    Console a(h1), b(h2);
    a.RANDOMIZE(42);
    b.RANDOMIZE(42);
    EXPECT_EQ(a.RND(), b.RND());
}

// A host that paces steps, on the virtual clock.
class PacedHost : public HeadlessHost {
public:
    bool paced() const override { return true; }
};

TEST(PaceTest, VisibleStepsTakeTheirPeriodAndInvisibleOnesNone) {
    PacedHost host;
    Console con(host);
    auto draw = [&] { con.LINE(0, 0, 9, 0, 15, LineKind::Line); };
    draw();
    con.pace_step(2000);  // the first step sets the deadline
    const std::int64_t t0 = host.virtual_us();
    for (int i = 0; i < 5; ++i) {
        draw();
        con.pace_step(2000);
    }
    EXPECT_EQ(host.virtual_us() - t0, 10000);
    con.LINE(0, -50, 9, -50, 15, LineKind::Line);  // below the window: nothing visible
    con.pace_step(2000);
    EXPECT_EQ(host.virtual_us() - t0, 10000);
    con.pace_step(2000);
    EXPECT_EQ(host.virtual_us() - t0, 10000);
}

TEST(PaceTest, AMissedDeadlineIsResetNotCaughtUp) {
    PacedHost host;
    Console con(host);
    auto step = [&] {
        con.LINE(0, 0, 9, 0, 15, LineKind::Line);
        con.pace_step(2000);
    };
    step();
    step();
    host.sleep_ms(50);  // a slow step
    const std::int64_t late = host.virtual_us();
    step();
    EXPECT_EQ(host.virtual_us(), late);
    step();
    EXPECT_EQ(host.virtual_us(), late + 2000);
}

}  // namespace
}  // namespace qv
