#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <vector>

#include "console/console.h"
#include "console/cp932.h"
#include "backends/headless/headless_host.h"

namespace qv {
namespace {

std::vector<HostEvent> poll(HeadlessHost& h, int wait_ms) {
    std::vector<HostEvent> out;
    h.poll_events(out, wait_ms);
    return out;
}

TEST(HeadlessHostTest, DeliversEventsUpToTheFirstClosedGate) {
    HeadlessHost h;
    h.key('a');
    h.wait_ms(30);
    h.key('b');
    EXPECT_EQ(poll(h, 0).size(), 1u);  // 'a'; the wait starts now
    EXPECT_TRUE(poll(h, 0).empty());   // a busy poll does not move the clock
    h.sleep_ms(29);
    EXPECT_TRUE(poll(h, 0).empty());
    h.sleep_ms(1);
    const auto got = poll(h, 0);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].code, 'b');
}

// A pause gate lets a short pause pass, runs its call as the first long one
// begins (before the clock moves), and then lets the queue go on.
TEST(HeadlessHostTest, PauseGateOpensAtTheFirstLongEnoughPause) {
    HeadlessHost h;
    std::int64_t seen_at = -1;
    h.at_pause(1500, [&] { seen_at = h.virtual_us(); });
    h.key('k');
    EXPECT_TRUE(poll(h, 10).empty());
    h.sleep_ms(500);
    EXPECT_EQ(seen_at, -1);
    EXPECT_TRUE(poll(h, 0).empty());
    const std::int64_t before = h.virtual_us();
    h.sleep_ms(1500);
    EXPECT_EQ(seen_at, before);
    const auto got = poll(h, 0);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].code, 'k');
}

TEST(HeadlessHostTest, IdlePollsWaitOnTheVirtualClock) {
    HeadlessHost h;
    h.wait_ms(25);
    h.key('x');
    EXPECT_TRUE(poll(h, 10).empty());
    EXPECT_TRUE(poll(h, 10).empty());
    EXPECT_EQ(h.virtual_us(), 20000);
    EXPECT_EQ(poll(h, 10).size(), 1u);  // became due during the third wait
    EXPECT_EQ(h.virtual_us(), 30000);
}

TEST(HeadlessHostTest, IdleGateOpensOnlyAtAnIdlePoll) {
    HeadlessHost h;
    h.wait_idle();
    h.key('k');
    EXPECT_TRUE(poll(h, 0).empty());
    EXPECT_EQ(poll(h, 10).size(), 1u);
    EXPECT_EQ(h.virtual_us(), 0);  // an idle poll that gets an event does not wait
}

TEST(HeadlessHostTest, IdleGateAfterEventsWaitsForALaterPoll) {
    HeadlessHost h;
    h.key('a');
    h.wait_idle();
    h.key('b');
    EXPECT_EQ(poll(h, 10).size(), 1u);  // 'a' only: the program has yet to see it
    const auto got = poll(h, 10);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].code, 'b');
}

TEST(HeadlessHostTest, CallsRunAtTheirServicingAndMayQueueMore) {
    HeadlessHost h;
    int calls = 0;
    h.then([&] {
        ++calls;
        h.key('z');
    });
    const auto got = poll(h, 0);
    EXPECT_EQ(calls, 1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].code, 'z');
}

TEST(HeadlessHostTest, EmptyQueueClosesAtAnIdlePollOnly) {
    HeadlessHost h;
    EXPECT_TRUE(poll(h, 0).empty());
    const auto got = poll(h, 10);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].kind, HostEvent::Kind::Close);
}

TEST(HeadlessHostTest, DrainLimitClosesABusyProgramAfterTheQueueEmptied) {
    HeadlessHost h;
    h.set_drain_limit_ms(100);
    h.key('a');
    EXPECT_EQ(poll(h, 0).size(), 1u);
    EXPECT_TRUE(poll(h, 0).empty());  // the queue is empty from here on
    h.sleep_ms(99);
    EXPECT_TRUE(poll(h, 0).empty());
    h.sleep_ms(1);
    const auto got = poll(h, 0);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].kind, HostEvent::Kind::Close);
}

// A run that cannot go on stops with the gate that held it and where that
// gate was queued, never by running for ever.
std::string stuck_message(HeadlessHost& h, int wait_ms, int polls) {
    try {
        for (int i = 0; i < polls; ++i) poll(h, wait_ms);
    } catch (const RunStuck& e) {
        return e.what();
    }
    return "(still running)";
}

TEST(HeadlessHostTest, PauseGateBehindAProgramWaitingForInputStopsTheRun) {
    HeadlessHost h;
    h.set_origin("t.script:7: pauseshot 500 x.png");
    h.at_pause(500, [] {});
    h.set_origin({});
    h.key('a');
    // A minute of nothing but idle polls: the key that would move the
    // program on can never pass the gate.
    const std::string why = stuck_message(h, 10, 7000);
    EXPECT_EQ(why.rfind("t.script:7: pauseshot 500 x.png: waiting for a pause of at least 500 ms", 0), 0u) << why;
}

TEST(HeadlessHostTest, PauseGateWaitsWhileTheProgramIsBusy) {
    HeadlessHost h;
    h.at_pause(500, [] {});
    for (int i = 0; i < 20000; ++i) {
        poll(h, 10);
        if (i % 100 == 0) poll(h, 0);  // it draws now and then: a pause may still come
    }
    h.sleep_ms(500);
    EXPECT_TRUE(h.queue_empty());
}

TEST(HeadlessHostTest, TimeLimitNamesTheGateInFrontAndItsSourceLine) {
    HeadlessHost h;
    h.set_time_limit_ms(1000);
    const int line = __LINE__ + 1;
    h.wait_ms(5000);
    h.key('a');
    const std::string why = stuck_message(h, 10, 1000);
    EXPECT_NE(why.find("headless_host_test.cpp:" + std::to_string(line) + ": waiting 5000 ms: no end within the limit of 1000 virtual ms"),
              std::string::npos)
        << why;
    // A pause past the limit stops the run as well.
    HeadlessHost busy;
    busy.set_time_limit_ms(1000);
    busy.sleep_ms(1001);
    EXPECT_THROW(busy.sleep_ms(1), RunStuck);
}

TEST(HeadlessHostTest, TextBecomesCp932CodesAndClicksCarryThePointer) {
    HeadlessHost h;
    h.text("Aあ");
    h.click(5, 6, 1);
    auto got = poll(h, 0);
    ASSERT_EQ(got.size(), 5u);
    EXPECT_EQ(got[0].code, 'A');
    EXPECT_EQ(got[1].code, 0x82);
    EXPECT_EQ(got[2].code, 0xA0);
    EXPECT_EQ(got[3].kind, HostEvent::Kind::MouseMove);
    EXPECT_EQ(got[4].kind, HostEvent::Kind::ButtonDown);
    // The release waits until the program has seen the press and waits again.
    got = poll(h, 10);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].kind, HostEvent::Kind::ButtonUp);
    EXPECT_EQ(got[0].button, 1);
    EXPECT_EQ(got[0].x, 5);
    EXPECT_EQ(got[0].y, 6);
}

TEST(HeadlessHostTest, AClickIsSeenHeldByAPollingProgram) {
    HeadlessHost h;
    Console con(h);
    h.click(100, 200);
    bool seen = false;
    for (int i = 0; i < 100 && !seen; ++i) {
        con.TICK();
        seen = con.MOUSEBTN(0) == -1;
    }
    EXPECT_TRUE(seen);
    for (int i = 0; i < 100 && con.MOUSEBTN(0) == -1; ++i) con.TICK();
    EXPECT_EQ(con.MOUSEBTN(0), 0);
    EXPECT_EQ(con.MOUSEPOS(1), 502);
}

TEST(HeadlessHostTest, LocalTimeRunsWithTheVirtualClock) {
    HeadlessHost h;
    h.set_local_time(LocalTime{2024, 2, 28, 23, 59, 30});
    h.sleep_ms(24 * 3600 * 1000 + 30000);
    const LocalTime t = h.local_time();
    EXPECT_EQ(t.year, 2024);
    EXPECT_EQ(t.month, 3);
    EXPECT_EQ(t.day, 1);  // a leap year
    EXPECT_EQ(t.hour, 0);
    EXPECT_EQ(t.minute, 0);
    EXPECT_EQ(t.second, 0);
}

TEST(HeadlessHostTest, LocalTimeSetLaterReadsThatTimeNow) {
    HeadlessHost h;
    h.sleep_ms(5000);
    h.set_local_time_now(LocalTime{2020, 6, 1, 12, 0, 0});
    EXPECT_EQ(h.local_time().second, 0);
    h.sleep_ms(2000);
    EXPECT_EQ(h.local_time().second, 2);
}

TEST(PngTest, WritesAReadablePngAndFailsOnABadPath) {
    std::vector<std::uint32_t> px(4 * 3, rgb(10, 20, 30));
    const std::string path = ::testing::TempDir() + "qv_png_test.png";
    ASSERT_TRUE(write_png(path, px.data(), 4, 3));
    std::ifstream f(path, std::ios::binary);
    char sig[8] = {};
    f.read(sig, 8);
    EXPECT_EQ(std::string(sig, 8), "\x89PNG\r\n\x1a\n");
    std::remove(path.c_str());
    EXPECT_FALSE(write_png("/nonexistent-dir/x.png", px.data(), 4, 3));
}

TEST(DumpTextTest, RowsAsUtf8WithoutTrailingBlanks) {
    ConsoleState s;
    const std::string a = cp932("あ");
    s.text[0][0].ch = 'H';
    s.text[0][1].ch = 'i';
    s.text[2][3].ch = static_cast<std::uint8_t>(a[0]);
    s.text[2][4].ch = static_cast<std::uint8_t>(a[1]);
    const std::string d = dump_text(s);
    std::string expected = "Hi\n\n   あ\n";
    for (int r = 3; r < kRows; ++r) expected += "\n";
    EXPECT_EQ(d, expected);
}

}  // namespace
}  // namespace qv
