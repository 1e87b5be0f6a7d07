// A run recorded through the journal host plays back to the same states, on
// the virtual clock and through the watched replay, and a journal cut short
// plays up to its end and then ends as a run does.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "console/console.h"
#include "backends/headless/headless_host.h"
#include "backends/journal/journal.h"
#include "console/midi_out.h"
#include "game/flow.h"
#include "state/game.h"
#include "tools/headless/script.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

template <class T>
std::uint64_t fnv(std::uint64_t h, const T* data, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) h = (h ^ static_cast<std::uint64_t>(data[i])) * 0x100000001B3ULL;
    return h;
}

// What the player sees and what the program will do next: the picture, the
// text grid and the random state.
std::uint64_t digest(const ConsoleState& s) {
    std::uint64_t h = 0xCBF29CE484222325ULL;
    h = fnv(h, s.screen.px.data(), s.screen.px.size());
    for (const auto& row : s.text)
        for (const Cell& c : row) h = (h ^ (c.ch | c.color << 8 | c.dbcs << 16)) * 0x100000001B3ULL;
    return (h ^ s.rng) * 0x100000001B3ULL;
}

// Forwards to another host and notes the console's state at every wait for input.
class Observed : public Host {
public:
    explicit Observed(Host& inner) : inner_(inner) {}
    const Console* con = nullptr;
    std::vector<std::uint64_t> waits;
    std::int64_t polls = 0;

    // A wait that goes on with nothing delivered shows nothing new: its
    // first servicing stands for it.
    void poll_events(std::vector<HostEvent>& out, int wait_ms) override {
        ++polls;
        if (wait_ms != 0 && con && fresh_) waits.push_back(digest(con->state()));
        const std::size_t n = out.size();
        inner_.poll_events(out, wait_ms);
        fresh_ = wait_ms == 0 || out.size() > n;
    }
    void present(const std::uint32_t* s, int r0, int r1) override { inner_.present(s, r0, r1); }
    int refresh_interval_us() const override { return inner_.refresh_interval_us(); }
    void sleep_ms(int ms) override { inner_.sleep_ms(ms); }
    std::int64_t now_us() override { return inner_.now_us(); }
    bool paced() const override { return inner_.paced(); }
    void sleep_until_us(std::int64_t t) override { inner_.sleep_until_us(t); }
    LocalTime local_time() override { return inner_.local_time(); }
    void beep() override { inner_.beep(); }

private:
    Host& inner_;
    bool fresh_ = true;
};

struct Outcome {
    int status = -1;
    std::vector<std::uint64_t> waits;
    std::string text;
    std::string ranks;
    std::int64_t polls = 0;
};

std::string ranks_of(Game& g) {
    std::ostringstream o;
    o << g.GamesPlayed << "|" << g.PlayerName.str();
    for (int i = 1; i <= 20; ++i) o << "|" << g.RankScore(i) << " " << g.RankLevel(i) << " " << g.RankName(i).str();
    return o.str();
}

// Runs the program on top; fill queues the input once the console exists.
Outcome play(Host& top, const std::function<void(const Console&)>& fill) {
    Observed obs(top);
    auto con = std::make_unique<Console>(obs);
    fill(*con);
    obs.con = con.get();
    RecordingMidiOut midi;
    auto game = std::make_unique<Game>(*con, midi);
    Outcome o;
    try {
        start_up(*game);
    } catch (const ProgramEnd& e) {
        o.status = e.status;
    }
    o.waits = obs.waits;
    o.text = dump_text(con->state());
    o.ranks = ranks_of(*game);
    o.polls = obs.polls;
    return o;
}

std::vector<std::string> lines_of(const fs::path& p) {
    std::ifstream in(p);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

void queue_lines(const std::vector<std::string>& lines, HeadlessHost& host, const Console& con) {
    bool started = false;
    script::JournalState js;
    for (const std::string& l : lines) script::queue_line(l, host, con, started, js);
}

class Journal : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("qv_journal_" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        old_ = fs::current_path();
        fs::current_path(dir_);  // the scripts' shots and dumps land here
    }
    void TearDown() override {
        fs::current_path(old_);
        fs::remove_all(dir_);
    }

    // Plays a golden script while recording it.
    Outcome record(const std::string& script, const fs::path& journal) {
        HeadlessHost base;
        journal::RecordingHost rec(base, journal.string());
        Outcome o = play(rec, [&](const Console& con) {
            queue_lines(lines_of(fs::path(QV_GOLDEN_SCRIPTS) / script), base, con);
        });
        rec.finish(o.status);
        return o;
    }

    static Outcome replay_headless(const std::vector<std::string>& journal) {
        HeadlessHost base;
        return play(base, [&](const Console& con) { queue_lines(journal, base, con); });
    }

    fs::path dir_, old_;
};

TEST_F(Journal, RecordedRunsReplayHeadlessToTheSameStates) {
    for (const char* script : {"ten_strikes.script", "name_entry.script", "level_speed.script",
                               "cancelled.script", "delete_best20.script"}) {
        SCOPED_TRACE(script);
        const Outcome rec = record(script, "run.journal");
        const std::vector<std::string> journal = lines_of("run.journal");
        ASSERT_GE(journal.size(), 2u);
        EXPECT_EQ(journal.front(), "journal 1");
        EXPECT_EQ(journal.back(), "exit " + std::to_string(rec.status));
        EXPECT_GT(rec.waits.size(), 3u);
        const Outcome rep = replay_headless(journal);
        EXPECT_EQ(rep.status, rec.status);
        EXPECT_EQ(rep.polls, rec.polls);
        EXPECT_EQ(rep.waits, rec.waits);
        EXPECT_EQ(rep.text, rec.text);
        EXPECT_EQ(rep.ranks, rec.ranks);
    }
}

// The journal's own lines: a gate a servicing, keys that came together on one
// line, a button with the position it came at, every reading of the clock.
TEST_F(Journal, TheRecorderWritesOneGateAServicingAndEveryReading) {
    HeadlessHost base;
    base.set_local_time({2026, 12, 18, 23, 59, 58});
    journal::RecordingHost rec(base, "small.journal");
    std::vector<HostEvent> out;
    rec.poll_events(out, 0);  // nothing came: no line
    base.key(65);
    base.key(300);  // not a key the buffer holds: not recorded
    base.key(66);
    base.move(5, -3);
    HostEvent down;
    down.kind = HostEvent::Kind::ButtonDown;
    down.button = 1;
    down.x = 7;
    down.y = 8;
    base.push(down);
    base.wait_ms(2000);
    base.repaint_request();
    rec.poll_events(out, 0);
    EXPECT_EQ(out.size(), 5u);
    rec.sleep_ms(2500);
    rec.poll_events(out, 0);
    rec.local_time();
    rec.finish(0);
    // Text input reaches the window through the recorder, or nothing could be typed.
    rec.start_text_input(8, 18, 16, 18);
    EXPECT_TRUE(base.text_input_on());
    rec.stop_text_input();
    EXPECT_FALSE(base.text_input_on());
    EXPECT_EQ(lines_of("small.journal"),
              (std::vector<std::string>{"journal 1", "at 2 0", "key 65 66", "move 5 -3", "down right 7 8",
                                        "at 3 2500", "repaint", "localtime 2026-12-19 00:00:00", "exit 0"}));
}

// A line of exactly kMaxLine bytes is taken, by the line reader the window
// and the runner share and in a whole journal, with or without its newline;
// one byte more is refused, naming the line.
TEST_F(Journal, TheLongestLineIsTakenAndOneByteMoreIsNot) {
    static_assert(journal::kMaxLine == 4096);
    for (const char* end : {"\n", ""}) {
        std::istringstream longest(std::string(4096, 'k') + end);
        std::string line;
        EXPECT_TRUE(journal::get_line(longest, line));
        EXPECT_EQ(line.size(), 4096u);
        std::istringstream longer(std::string(4097, 'k') + end);
        EXPECT_THROW(journal::get_line(longer, line), journal::Error);
    }
    const std::string comment = "# " + std::string(4094, 'c');
    std::ofstream("edge.journal", std::ios::binary) << "journal 1\n" << comment << "\nat 1 0\nkey 65\n";
    EXPECT_NO_THROW(journal::read_file("edge.journal"));
    std::ofstream("edge.journal", std::ios::binary) << "journal 1\n" << comment << "c\nat 1 0\nkey 65\n";
    try {
        journal::read_file("edge.journal");
        ADD_FAILURE() << "a line of 4097 bytes accepted";
    } catch (const journal::Error& e) {
        EXPECT_EQ(std::string(e.what()).rfind("edge.journal:2: the line is longer than 4096 bytes", 0), 0u) << e.what();
    }
}

// The window's reader refuses what the runner refuses (bad_journals.sh), with
// the line it stopped at.
TEST_F(Journal, TheWindowsReaderNamesTheBadLine) {
    const std::pair<std::string, const char*> cases[] = {
        {"journal 1\nat 1 0\nkey 6", "bad.journal:3: the line is cut short"},
        {"journal 1\nat 1 0\nfrobnicate\n", "bad.journal:3: unknown command"},
        {"journal 1\nat 1 0\nkey 300\n", "bad.journal:3: a key code"},
        {"journal 1\nat 9 0\nkey 65\nat 8 10\n", "bad.journal:4: servicing 8 goes backwards"},
        {"journal 2\n", "bad.journal:1: journal version 2"},
        {"at 1 0\nkey 65\n", "bad.journal:1: not a journal: its first line is \"at 1 0\", not \"journal 1\""},
        {"", "bad.journal:1: not a journal: it is empty"},
        {"journal 1\nat 1 0\nat 2 3600001\n", "bad.journal:3: MS 3600001 is more than an hour after"},
        {"journal 1\nat 1 999999999999999\n", "bad.journal:2: MS 999999999999999 is more than an hour after"},
        {"journal 1\nat 1 0\n\x1b[2J\n", "bad.journal:3: unknown command \"\\x1B[2J\""},
        {"journal 1\n" + std::string(64 << 20, 'k'), "bad.journal:2: the line is longer than 4096 bytes"},
    };
    for (const auto& [text, want] : cases) {
        std::ofstream("bad.journal", std::ios::binary) << text;
        try {
            journal::read_file("bad.journal");
            ADD_FAILURE() << "accepted: " << text;
        } catch (const journal::Error& e) {
            EXPECT_EQ(std::string(e.what()).rfind(want, 0), 0u) << e.what();
        }
    }
    EXPECT_THROW(journal::read_file("missing.journal"), journal::Error);
    fs::create_directory("a.dir");
    try {
        journal::read_file("a.dir");
        ADD_FAILURE() << "a directory accepted";
    } catch (const journal::Error& e) {
        EXPECT_STREQ(e.what(), "a.dir: not a journal: it is a directory");
    }
}

// The recorder never writes what its readers refuse: a long idle time is
// written as the longest gap, and a flood of keys in one servicing as several
// key lines, so the journal reads back.
TEST_F(Journal, TheRecorderStaysWithinWhatItsReadersTake) {
    HeadlessHost base;
    {
        journal::RecordingHost rec(base, "long.journal");
        std::vector<HostEvent> out;
        rec.sleep_ms(5 * 3'600'000);
        for (int i = 0; i < 1000; ++i) base.key(200);
        rec.poll_events(out, 0);
        rec.sleep_ms(1000);
        base.key(65);
        rec.poll_events(out, 0);
        rec.finish(0);
    }
    const std::vector<journal::Item> items = journal::read_file("long.journal");
    std::vector<std::int64_t> gates;
    std::size_t keys = 0;
    for (const journal::Item& it : items) {
        if (it.kind == journal::Item::Kind::Gate) gates.push_back(it.ms);
        keys += it.events.size();
    }
    EXPECT_EQ(gates, (std::vector<std::int64_t>{journal::kMaxGapMs, journal::kMaxGapMs + 1000}));
    EXPECT_EQ(keys, 1001u);
}

// A fake window for the watched replay: its own clock, which runs on in
// waits and sleeps, a player who presses keys all the time, and a close
// requested at a chosen poll.
class Window : public Host {
public:
    std::int64_t close_at_poll = -1;
    std::int64_t polls = 0;
    std::int64_t now = 1'000'000;

    void poll_events(std::vector<HostEvent>& out, int wait_ms) override {
        ++polls;
        HostEvent key;
        key.code = 27;
        out.push_back(key);
        if (polls == close_at_poll) {
            HostEvent e;
            e.kind = HostEvent::Kind::Close;
            out.push_back(e);
        }
        now += (wait_ms == kWaitForever ? 10 : wait_ms) * 1000;
    }
    void present(const std::uint32_t*, int, int) override {}
    int refresh_interval_us() const override { return 0; }
    void sleep_ms(int ms) override { now += ms * 1000; }
    std::int64_t now_us() override { return now; }
    bool paced() const override { return false; }
    void sleep_until_us(std::int64_t t) override { now = std::max(now, t); }
    LocalTime local_time() override { return {1999, 1, 1, 0, 0, 0}; }
    void beep() override {}
};

// Notes the time each recorded gate's events reached the console.
class Watch : public Host {
public:
    Watch(Host& inner, Window& w) : inner_(inner), w_(w) {}
    std::vector<std::int64_t> delivered_ms;
    void poll_events(std::vector<HostEvent>& out, int wait_ms) override {
        const std::size_t n = out.size();
        inner_.poll_events(out, wait_ms);
        if (out.size() > n) delivered_ms.push_back((w_.now - 1'000'000) / 1000);
    }
    void present(const std::uint32_t* s, int r0, int r1) override { inner_.present(s, r0, r1); }
    int refresh_interval_us() const override { return 0; }
    void sleep_ms(int ms) override { inner_.sleep_ms(ms); }
    std::int64_t now_us() override { return inner_.now_us(); }
    bool paced() const override { return false; }
    void sleep_until_us(std::int64_t t) override { inner_.sleep_until_us(t); }
    LocalTime local_time() override { return inner_.local_time(); }
    void beep() override {}

private:
    Host& inner_;
    Window& w_;
};

TEST_F(Journal, TheWatchedReplayKeepsThePaceAndIgnoresThePlayer) {
    const Outcome rec = record("ten_strikes.script", "run.journal");
    const std::vector<journal::Item> items = journal::read_file("run.journal");
    std::vector<std::int64_t> recorded_ms;
    for (const journal::Item& it : items)
        if (it.kind == journal::Item::Kind::Gate) recorded_ms.push_back(it.ms);

    Window window;
    journal::ReplayHost replay(window, items);
    Watch watch(replay, window);
    const Outcome rep = play(watch, [](const Console&) {});
    EXPECT_EQ(rep.status, rec.status);
    EXPECT_EQ(rep.waits, rec.waits);
    EXPECT_EQ(rep.ranks, rec.ranks);
    EXPECT_EQ(rep.text, rec.text);
    ASSERT_EQ(watch.delivered_ms.size(), recorded_ms.size());
    for (std::size_t i = 0; i < recorded_ms.size(); ++i) EXPECT_GE(watch.delivered_ms[i], recorded_ms[i]) << i;
    EXPECT_FALSE(replay.closed_by_player());
}

TEST_F(Journal, ThePlayersCloseEndsTheWatchedReplayAtOnce) {
    record("ten_strikes.script", "run.journal");
    const std::vector<journal::Item> items = journal::read_file("run.journal");
    Window window;
    window.close_at_poll = 500;
    journal::ReplayHost replay(window, items);
    const Outcome rep = play(replay, [](const Console&) {});
    EXPECT_EQ(rep.status, 0);
    EXPECT_TRUE(replay.closed_by_player());
    // The servicing that saw the close was the last one.
    EXPECT_LE(rep.polls, 500);
}

std::vector<journal::Item> items_of(const std::string& text) {
    std::ofstream("small.journal", std::ios::binary) << text;
    return journal::read_file("small.journal");
}

// The runner's own lines are skipped by the window's reader, so that a journal
// prepared for the runner can be watched.
TEST_F(Journal, TheWindowsReaderSkipsTheRunnersOwnLines) {
    const std::vector<journal::Item> items =
        items_of("journal 1\nidle\nwait 100\ntext abc def\nshot a.png\ntextdump a.txt\npauseshot 5 b.png\nat 1 0\nkey 65\n");
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[1].kind, journal::Item::Kind::Gate);
    EXPECT_EQ(items[2].events.size(), 1u);
}

// Every gate due at a servicing hands over its events at that servicing, not
// one gate a servicing.
TEST_F(Journal, EveryGateDueAtOnceComesAtOnce) {
    Window window;
    journal::ReplayHost replay(window, items_of("journal 1\nat 1 0\nkey 65\nat 1 0\nkey 66\nat 1 0\nkey 67\n"));
    std::vector<HostEvent> out;
    replay.poll_events(out, 0);
    std::vector<int> codes;
    for (const HostEvent& e : out) codes.push_back(e.kind == HostEvent::Kind::Key ? e.code : -1);
    EXPECT_EQ(codes, (std::vector<int>{65, 66, 67}));
}

// A close while the replay waits for a gate's time ends it at once, not when
// the gate's time comes.
TEST_F(Journal, AClosesDuringTheWaitForAGateEndsItAtOnce) {
    Window window;
    window.close_at_poll = 3;
    journal::ReplayHost replay(window, items_of("journal 1\nat 1 600000\nkey 65\n"));
    std::vector<HostEvent> out;
    replay.poll_events(out, 0);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].kind, HostEvent::Kind::Close);
    EXPECT_TRUE(replay.closed_by_player());
    EXPECT_LT(window.now - 1'000'000, 1'000'000) << "waited until the gate's time";
}

// Cut after a gate in the middle of the run, as a kill leaves it: the replay
// passes through the same states up to the cut and then closes at the next
// wait for input.
TEST_F(Journal, AJournalCutShortReplaysUpToTheCutAndEnds) {
    const Outcome rec = record("ten_strikes.script", "run.journal");
    const std::vector<std::string> journal = lines_of("run.journal");
    for (std::size_t cut : {journal.size() / 3, journal.size() / 2, journal.size() - 3}) {
        SCOPED_TRACE(cut);
        const std::vector<std::string> head(journal.begin(), journal.begin() + static_cast<long>(cut));
        const Outcome rep = replay_headless(head);
        EXPECT_EQ(rep.status, 0);
        ASSERT_GE(rep.waits.size(), 2u);
        ASSERT_LE(rep.waits.size(), rec.waits.size());
        const std::vector<std::uint64_t> before(rep.waits.begin(), rep.waits.end() - 1);
        EXPECT_EQ(before, std::vector<std::uint64_t>(rec.waits.begin(), rec.waits.begin() + static_cast<long>(before.size())));
    }
}

}  // namespace
}  // namespace qv
