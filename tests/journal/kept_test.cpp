// The best 20 kept between runs: the table's text form, a game's row seen by
// the next run, a write stopped between any two of its steps, damaged files
// set aside, and a folder that cannot be written. What needs POSIX calls of
// its own (permissions, named pipes, links, fork) is in kept_posix_test.cpp.

#include <gtest/gtest.h>

#include <cstdio>

#include <algorithm>
#include <chrono>
#include <future>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/kept_store.h"
#include "console/console.h"
#include "backends/headless/headless_host.h"
#include "console/midi_out.h"
#include "game/flow.h"
#include "state/game.h"
#include "state/kept.h"
#include "tests/journal/kept_fixture.h"
#include "tools/headless/script.h"

namespace qv {
namespace {

using namespace kept_test;

TEST_F(Kept, TheTextFormReadsBackEveryByteAndNumber) {
    const BestTable t = sample();
    EXPECT_EQ(parse_table_lines(table_lines(t)), t);
    EXPECT_EQ(table_lines(t)[2], "row 1 10 1 \"TARO\"");
    EXPECT_EQ(table_lines(t)[0], "name \"\\x83e\\x83X\\x83g \\x22\\x5C\"");
    EXPECT_EQ(parse_table_lines(table_lines(BestTable{})), BestTable{});
    BestTable odd = t;  // the text form carries any number; the kept file takes fewer
    odd.rows[1].score = 12.5f;
    EXPECT_EQ(parse_table_lines(table_lines(odd)), odd);
}

// A game played with the table kept shows its row in the next run's list.
TEST_F(Kept, AGamesRowIsInTheNextRunsList) {
    const auto run = [&](const std::vector<std::string>& script) {
        HeadlessHost host;
        auto con = std::make_unique<Console>(host);
        bool started = false;
        for (const std::string& l : script) script::queue_line(l, host, *con, started);
        RecordingMidiOut midi;
        auto game = std::make_unique<Game>(*con, midi);
        FileScoreStore store((dir_ / "state").string());
        game->store = &store;
        try {
            start_up(*game);
        } catch (const ProgramEnd&) {
        }
        return dump_text(con->state());
    };
    std::vector<std::string> game;
    std::ifstream in(fs::path(QV_GOLDEN_SCRIPTS) / "ten_strikes.script");
    for (std::string l; std::getline(in, l);)
        if (l.rfind("shot", 0) != 0 && l.rfind("textdump", 0) != 0) game.push_back(l);
    run(game);
    const std::string list = run({"idle", "Down", "idle", "Down", "idle", "Enter", "wait 1", "idle"});
    EXPECT_NE(list.find("Shoot Count Score"), std::string::npos) << list;
    EXPECT_NE(list.find(" 4              10\n"), std::string::npos) << list;
}

// "Delete Best 20" reaches the kept file: the next run starts with no rows.
TEST_F(Kept, ClearingTheTableIsKept) {
    const std::string folder = (dir_ / "state").string();
    FileScoreStore(folder).changed(sample());
    HeadlessHost host;
    auto con = std::make_unique<Console>(host);
    bool started = false;
    for (const char* l : {"idle", "Down", "idle", "Down", "idle", "Down", "idle", "Down", "idle", "Enter", "idle"})
        script::queue_line(l, host, *con, started);
    RecordingMidiOut midi;
    auto game = std::make_unique<Game>(*con, midi);
    FileScoreStore store(folder);
    game->store = &store;
    try {
        start_up(*game);
    } catch (const ProgramEnd&) {
    }
    const std::optional<BestTable> back = FileScoreStore(folder).load();
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->games, 0);
    for (const BestTable::Row& r : back->rows) EXPECT_EQ(r.score, 9999);
    EXPECT_EQ(back->player, sample().player);
}

struct Killed {};

// Stopped after any step of a write, the folder holds a table that reads back
// whole: the old one until the rename, the new one from then on.
TEST_F(Kept, AWriteStoppedBetweenItsStepsLeavesAWholeTable) {
    using Step = FileScoreStore::Step;
    const BestTable old_table = sample();
    BestTable new_table = sample();
    new_table.games = 4;
    for (Step stop : {Step::Written, Step::Flushed, Step::Renamed, Step::FolderFlushed}) {
        SCOPED_TRACE(static_cast<int>(stop));
        fs::remove_all(dir_ / "state");
        FileScoreStore(( dir_ / "state").string()).changed(old_table);
        FileScoreStore store((dir_ / "state").string());
        store.after_step = [stop](Step s) {
            if (s == stop) throw Killed{};
        };
        EXPECT_THROW(store.changed(new_table), Killed);
        const std::optional<BestTable> back = FileScoreStore((dir_ / "state").string()).load();
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(*back, stop >= Step::Renamed ? new_table : old_table);
        // The next write goes through, whatever was left behind.
        FileScoreStore((dir_ / "state").string()).changed(new_table);
        EXPECT_EQ(FileScoreStore((dir_ / "state").string()).load(), new_table);
    }
}

TEST_F(Kept, ADamagedFileIsSetAsideWithOneLineAndTheTableStartsEmpty) {
    std::string good = std::string(kKeptHeader) + "\n";
    for (const std::string& l : table_lines(sample())) good += l + "\n";
    const std::pair<std::string, const char*> cases[] = {
        {"", "it is empty"},
        {"quorvindelle best one\n" + good.substr(good.find('\n') + 1), "its first line is not"},
        {good.substr(0, good.size() - 1), "its last line is cut short"},
        {good.substr(0, good.find("row 20")), "the table has 21 lines"},
        {good + "row 21 1 1 \"\"\n", "the table has 23 lines"},
        {std::string(kKeptHeader) + "\nname \"x\"\ngames many\n" + good.substr(good.find("row 1 ")), "line 2 of the table"},
        {std::string(kKeptHeader) + "\nname \"far too long a name\"\n" + good.substr(good.find("games")), "longer than 12"},
        {std::string(kKeptHeader) + "\nname \"\\q\"\n" + good.substr(good.find("games")), "\\xHH"},
        {std::string(kKeptHeader) + "\nname \"open\n" + good.substr(good.find("games")), "closing quote"},
        {std::string(kKeptHeader) + "\nname \"x\" y\n" + good.substr(good.find("games")), "goes on after"},
        {std::string("\x89PNG\r\n\x1a\n\0\0", 10), "its first line is not"},
        // Values no game writes.
        {kept_text(sample(), "row 2 ", "row 2 -5 4 \"X\""), "row 2: the score -5 is not"},
        {kept_text(sample(), "row 1 ", "row 1 1e30 1 \"X\""), "row 1: the score 1e+30 is not"},
        {kept_text(sample(), "row 1 ", "row 1 10.5 1 \"X\""), "row 1: the score 10.5 is not"},
        {kept_text(sample(), "row 1 ", "row 1 9 1 \"X\""), "row 1: the score 9 is not"},
        {kept_text(sample(), "row 4 ", "row 4 10000 0 \"\""), "row 4: the score 10000 is not"},
        {kept_text(sample(), "row 1 ", "row 1 13 1 \"X\""), "row 2: the score 12 is lower than"},
        {kept_text(sample(), "games ", "games -3"), "games -3 is not a count"},
        {kept_text(sample(), "games ", "games 2.5"), "games 2.5 is not a count"},
        {kept_text(sample(), "row 1 ", "row 1 10 1.5 \"X\""), "row 1: the level 1.5 is not"},
        {kept_text(sample(), "row 1 ", "row 1 10 99 \"X\""), "row 1: the level 99 is not"},
        {kept_text(sample(), "row 1 ", "row 1 10 0 \"X\""), "row 1: the level 0 is not"},
        {kept_text(sample(), "row 4 ", "row 4 9999 5 \"\""), "row 4: the level 5 is not"},
        // Text from another editor.
        {"\xEF\xBB\xBF" + good, "byte-order mark"},
        {with_crlf(good), "CR LF"},
    };
    const fs::path state = dir_ / "state";
    int n = 0;
    for (const auto& [text, why] : cases) {
        SCOPED_TRACE(why);
        fs::create_directories(state);
        std::ofstream(state / "best20", std::ios::binary) << text;
        ++n;
        testing::internal::CaptureStderr();
        FileScoreStore store(state.string());
        EXPECT_FALSE(store.load().has_value());
        const std::string err = testing::internal::GetCapturedStderr();
        const fs::path aside = state / ("best20.damaged-" + std::to_string(n));
        EXPECT_NE(err.find(why), std::string::npos) << err;
        EXPECT_NE(err.find(aside.string()), std::string::npos) << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_EQ(slurp(aside), text);  // kept byte for byte, never overwritten
        EXPECT_FALSE(fs::exists(state / "best20"));
        store.changed(sample());
        EXPECT_EQ(FileScoreStore(state.string()).load(), sample());
        fs::remove(state / "best20");
    }
}

// The bound of a kept file, at its edge: a file of exactly kKeptMaxBytes is
// read and found damaged for what it holds; one byte more is too long to be a
// table, whatever it holds.
TEST_F(Kept, AFileAtTheSizeLimitIsReadAndOneByteMoreIsTooLong) {
    const fs::path state = dir_ / "state";
    fs::create_directories(state);
    const std::string good = kept_text(sample());
    for (const std::size_t size : {kKeptMaxBytes, kKeptMaxBytes + 1}) {
        SCOPED_TRACE(size);
        // A whole table and then one unfinished line that fills the file.
        std::ofstream(state / "best20", std::ios::binary) << good << std::string(size - good.size(), 'x');
        ASSERT_EQ(fs::file_size(state / "best20"), size);
        testing::internal::CaptureStderr();
        FileScoreStore store(state.string());
        EXPECT_FALSE(store.load().has_value());
        const std::string err = testing::internal::GetCapturedStderr();
        const char* why = size > kKeptMaxBytes ? "(it is longer than any table)" : "(its last line is cut short)";
        EXPECT_NE(err.find(why), std::string::npos) << err;
        EXPECT_EQ(fs::file_size(state / "best20.damaged-1"), size);
        fs::remove(state / "best20.damaged-1");
    }
}

// Two games keeping the table at once: each write applies its own change to
// what the other wrote since, so that no game's row and no name is lost.
TEST_F(Kept, TwoGamesAtOnceKeepBothChanges) {
    const std::string folder = (dir_ / "state").string();
    FileScoreStore(folder).changed(sample());
    FileScoreStore a(folder), b(folder);
    // A game's entry, as the game makes it: below every row with the same score or less.
    const auto entered = [](BestTable t, BestTable::Row r) {
        auto at = std::find_if(t.rows.begin(), t.rows.end(), [&](const BestTable::Row& x) { return r.score < x.score; });
        if (at != t.rows.end()) {
            std::move_backward(at, t.rows.end() - 1, t.rows.end());
            *at = r;
        }
        return t;
    };
    BestTable ta = *a.load(), tb = *b.load();
    ta = entered(ta, {11, 3, Fixed12("A")});  // A plays a game of 11 throws
    ta.games += 1;
    a.changed(ta);
    tb.player = Fixed12("B");  // B only changes its name
    b.changed(tb);
    BestTable want = ta;
    want.player = Fixed12("B");
    EXPECT_EQ(FileScoreStore(folder).load(), want);
    tb.games += 2;  // B plays two games, the second of 10 throws
    tb = entered(tb, {10, 2, Fixed12("B")});
    b.changed(tb);
    want.games += 2;
    want = entered(want, {10, 2, Fixed12("B")});  // after the older 10
    EXPECT_EQ(want.rows[1].name, Fixed12("B"));
    EXPECT_EQ(FileScoreStore(folder).load(), want);
    // A clears the table: it is clear for both, names and levels left as they were.
    for (BestTable::Row& r : ta.rows) r.score = 9999;
    ta.games = 0;
    a.changed(ta);
    for (BestTable::Row& r : want.rows) r.score = 9999;
    want.games = 0;
    EXPECT_EQ(FileScoreStore(folder).load(), want);
}

// Two games writing in the same instant: the second waits for the first to
// finish, then applies its own row to what the first wrote, so both rows are
// kept. The second game's write starts while the first is between writing
// its temporary file and renaming it; it must not end before the first does.
TEST_F(Kept, TwoGamesWritingInTheSameInstantKeepBothRows) {
    const std::string folder = (dir_ / "state").string();
    FileScoreStore(folder).changed(sample());
    FileScoreStore a(folder), b(folder);
    BestTable ta = *a.load(), tb = *b.load();
    ta.rows[2] = {20, 1, Fixed12("A")};  // in the first empty row, where each game enters its row
    ta.games += 1;
    tb.rows[2] = {30, 2, Fixed12("B")};
    tb.games += 1;
    std::future<void> second;
    bool second_ended_first = false;
    a.after_step = [&](FileScoreStore::Step s) {
        if (s != FileScoreStore::Step::Written || second.valid()) return;
        second = std::async(std::launch::async, [&] { b.changed(tb); });
        // The second write has half a second to get past the lock, if it can.
        second_ended_first = second.wait_for(std::chrono::milliseconds(500)) == std::future_status::ready;
    };
    a.changed(ta);
    ASSERT_TRUE(second.valid());
    second.get();
    EXPECT_FALSE(second_ended_first) << "the second write went through while the first held the lock";
    BestTable want = ta;  // and B's row below A's
    std::move_backward(want.rows.begin() + 3, want.rows.end() - 1, want.rows.end());
    want.rows[3] = {30, 2, Fixed12("B")};
    want.games += 1;
    EXPECT_EQ(FileScoreStore(folder).load(), want);
}

// A game that started with no table at all keeps its row beside the one
// another game wrote meanwhile.
TEST_F(Kept, AGameThatStartedEmptyKeepsWhatAnotherWroteSince) {
    const std::string folder = (dir_ / "state").string();
    FileScoreStore a(folder), b(folder);
    EXPECT_FALSE(a.load().has_value());
    EXPECT_FALSE(b.load().has_value());
    BestTable ta;
    ta.games = 1;
    ta.rows[0] = {12, 1, Fixed12("A")};
    a.changed(ta);
    BestTable tb;
    tb.player = Fixed12("B");
    b.changed(tb);
    BestTable want = ta;
    want.player = Fixed12("B");
    EXPECT_EQ(FileScoreStore(folder).load(), want);
}





// A damaged table that could not be set aside stays as it is for the whole
// run: no later write goes over it.
TEST_F(Kept, ADamagedTableThatStaysIsNeverWrittenOver) {
    const fs::path state = dir_ / "state";
    fs::create_directories(state);
    for (int n = 1; n < 1000; ++n) std::ofstream(state / ("best20.damaged-" + std::to_string(n)));
    std::ofstream(state / "best20", std::ios::binary) << "not a table\n";
    testing::internal::CaptureStderr();
    FileScoreStore store(state.string());
    EXPECT_FALSE(store.load().has_value());
    store.changed(sample());
    store.changed(sample());
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("nor set aside"), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_EQ(slurp(state / "best20"), "not a table\n");
}


// A longer temporary file left by a killed run leaves no tail in the next table.
TEST_F(Kept, ALeftoverTemporaryFileLeavesNoTail) {
    const fs::path state = dir_ / "state";
    fs::create_directories(state);
    std::ofstream(state / "best20.new", std::ios::binary) << kept_text(sample()) << std::string(5000, 'x') << "\n";
    BestTable t = sample();
    t.player = Fixed12("X");
    FileScoreStore(state.string()).changed(t);
    EXPECT_EQ(slurp(state / "best20"), kept_text(t));
}

// With no folder to keep the table in, --keep-best says so at the start.
TEST_F(Kept, NoStateFolderIsSaidAtTheStart) {
    testing::internal::CaptureStderr();
    FileScoreStore store("");
    EXPECT_FALSE(store.load().has_value());
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE(err.find("(" + no_game_folder(GameFolder::Kept) + ")"), std::string::npos) << err;
    testing::internal::CaptureStderr();
    store.changed(sample());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// A folder that cannot be made (its parent is a file) is said once; the game
// goes on without keeping anything.
TEST_F(Kept, AnUnwritableFolderIsSaidOnceAndTheGamePlaysOn) {
    std::ofstream(dir_ / "file") << "x";
    FileScoreStore store((dir_ / "file" / "quorvindelle").string());
    testing::internal::CaptureStderr();
    EXPECT_FALSE(store.load().has_value());
    // Said at the start, with the folder, before any game.
    const std::string at_start = testing::internal::GetCapturedStderr();
    EXPECT_NE(at_start.find("cannot keep the best 20 in " + (dir_ / "file" / "quorvindelle").string()), std::string::npos)
        << at_start;
    EXPECT_EQ(std::count(at_start.begin(), at_start.end(), '\n'), 1) << at_start;
    testing::internal::CaptureStderr();
    store.changed(sample());
    store.changed(sample());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}


}  // namespace
}  // namespace qv
