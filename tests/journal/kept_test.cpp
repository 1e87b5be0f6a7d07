// The best 20 kept between runs: the table's text form, a game's row seen by
// the next run, a write stopped between any two of its steps, damaged files
// set aside, and a folder that cannot be written.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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
#include "tools/headless/script.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream o;
    o << in.rdbuf();
    return o.str();
}

BestTable sample() {
    BestTable t;
    t.player = std::string("\x83\x65\x83\x58\x83\x67 \"\\", 9);  // テスト "\ in CP932
    t.games = 3;
    t.rows[0] = {10, 1, Fixed12("TARO")};
    t.rows[1] = {12, 4, Fixed12(std::string("\x82\xA0\x82\xA2\x82\xA4\x82\xA6\x82\xA8\x82", 12))};  // ends on a lead byte
    t.rows[2] = {9999, 2, Fixed12("ab  cd  ef  ")};
    return t;
}

class Kept : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("qv_kept_" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
};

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

// The text with every line ending in CR LF, as another editor may save it.
std::string with_crlf(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

// The file's text for a table, with the line that starts with `from` replaced.
std::string kept_text(const BestTable& t, const std::string& from = "", const std::string& line = "") {
    std::string text = std::string(kKeptHeader) + "\n";
    for (const std::string& l : table_lines(t)) text += (!from.empty() && l.rfind(from, 0) == 0 ? line : l) + "\n";
    return text;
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

// A table that cannot be opened, or one a newer version wrote, is left where
// it is, byte for byte, with one line; the run keeps nothing over it.
TEST_F(Kept, AnUnopenableOrNewerTableIsLeftInPlace) {
    const fs::path state = dir_ / "state";
    fs::create_directories(state);
    fs::permissions(state, fs::perms::all);  // a set-aside would succeed: it must not happen
    const std::string newer = "quorvindelle best 2\nwhatever it holds\n";
    for (const bool locked : {false, true}) {
        const std::string text = locked ? kept_text(sample()) : newer;
        std::ofstream(state / "best20", std::ios::binary) << text;
        fs::permissions(state / "best20", locked ? fs::perms::none : fs::perms::all);
        // Permissions do not hold for root: the store runs as nobody then.
        const fs::path err_file = dir_ / "err";
        const int err_fd = ::open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(err_fd, 0);
        std::fflush(stderr);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(3);
            if (::dup2(err_fd, 2) < 0) ::_exit(3);
            FileScoreStore store(state.string());
            const bool loaded = store.load().has_value();
            store.changed(sample());
            std::fflush(stderr);
            ::_exit(loaded ? 1 : 0);
        }
        ::close(err_fd);
        int status = 0;
        ::waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        fs::permissions(state / "best20", fs::perms::owner_read | fs::perms::owner_write);
        const std::string err = slurp(err_file);
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_NE(err.find(locked ? "cannot read " + (state / "best20").string() + " (Permission denied)"
                                  : "written by a newer version"),
                  std::string::npos)
            << err;
        EXPECT_EQ(slurp(state / "best20"), text);
        EXPECT_FALSE(fs::exists(state / "best20.damaged-1"));
    }
}

// A best20 that is no file (a named pipe, a link to a device) is never read
// nor waited on: one line, and nothing is kept over it that run.
TEST_F(Kept, ABest20ThatIsNoFileIsLeftInPlace) {
    const fs::path state = dir_ / "state";
    for (const bool pipe : {true, false}) {
        SCOPED_TRACE(pipe ? "a named pipe" : "a device");
        fs::remove_all(state);
        fs::create_directories(state);
        if (pipe)
            ASSERT_EQ(::mkfifo((state / "best20").c_str(), 0600), 0);
        else
            fs::create_symlink("/dev/zero", state / "best20");
        testing::internal::CaptureStderr();
        ::alarm(20);  // a read that waits on the pipe ends the test, not the suite
        FileScoreStore store(state.string());
        EXPECT_FALSE(store.load().has_value());
        store.changed(sample());
        ::alarm(0);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_NE(err.find(std::string("(it is ") + (pipe ? "a named pipe" : "a device") + ", not a file)"),
                  std::string::npos)
            << err;
        EXPECT_EQ(fs::is_fifo(fs::symlink_status(state / "best20")), pipe);
        std::vector<std::string> left;
        for (const auto& e : fs::directory_iterator(state)) left.push_back(e.path().filename().string());
        EXPECT_EQ(left, std::vector<std::string>{"best20"});
    }
}

// A best20 that is a link is written through to the file it names.
TEST_F(Kept, ALinkedTableIsWrittenThroughTheLink) {
    const fs::path state = dir_ / "state", elsewhere = dir_ / "elsewhere";
    fs::create_directories(state);
    fs::create_directories(elsewhere);
    FileScoreStore(elsewhere.string()).changed(sample());
    fs::create_symlink("../elsewhere/best20", state / "best20");
    FileScoreStore store(state.string());
    BestTable t = *store.load();
    t.player = Fixed12("LINKED");
    store.changed(t);
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(state / "best20")));
    EXPECT_EQ(FileScoreStore(elsewhere.string()).load(), t);
    for (const auto& e : fs::directory_iterator(state)) EXPECT_EQ(e.path().filename(), "best20");
}

// A damaged best20 that is a link stays a link: the file it names is set
// aside beside itself, and the next table is written through the link.
TEST_F(Kept, ADamagedLinkedTableKeepsTheLink) {
    const fs::path state = dir_ / "state", elsewhere = dir_ / "elsewhere";
    fs::create_directories(state);
    fs::create_directories(elsewhere);
    std::ofstream(elsewhere / "best20", std::ios::binary) << "not a table\n";
    fs::create_symlink("../elsewhere/best20", state / "best20");
    testing::internal::CaptureStderr();
    FileScoreStore store(state.string());
    EXPECT_FALSE(store.load().has_value());
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("the file is kept as " + (elsewhere / "best20.damaged-1").string()), std::string::npos) << err;
    EXPECT_EQ(slurp(elsewhere / "best20.damaged-1"), "not a table\n");
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(state / "best20")));
    store.changed(sample());
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(state / "best20")));
    EXPECT_EQ(FileScoreStore(elsewhere.string()).load(), sample());
    for (const auto& e : fs::directory_iterator(state)) EXPECT_EQ(e.path().filename(), "best20");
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

// The order of a write: the temporary file written and flushed before it is
// renamed over the old one, the folder flushed after.
TEST_F(Kept, TheTemporaryFileIsFlushedBeforeTheRenameAndTheFolderAfter) {
    using Step = FileScoreStore::Step;
    const fs::path state = dir_ / "state";
    FileScoreStore store(state.string());
    std::vector<std::string> seen;
    store.after_step = [&](Step s) { seen.push_back("step " + std::to_string(static_cast<int>(s))); };
    store.sync = [&](int fd) {
        // The temporary is the writer's own: best20.new-XXXXXX.
        std::string name = fs::read_symlink("/proc/self/fd/" + std::to_string(fd)).filename().string();
        if (name.rfind("best20.new-", 0) == 0 && name.size() == 17) name = "best20.new-";
        seen.push_back("sync " + name);
        return ::fsync(fd);
    };
    store.changed(sample());
    EXPECT_EQ(seen, (std::vector<std::string>{"step 0", "sync best20.new-", "step 1", "step 2", "sync state", "step 3"}));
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
    EXPECT_NE(err.find("neither XDG_STATE_HOME nor HOME"), std::string::npos) << err;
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

TEST(KeptFolder, FollowsTheStateHomeThenHome) {
    const auto with = [](const char* state, const char* home) {
        state ? ::setenv("XDG_STATE_HOME", state, 1) : ::unsetenv("XDG_STATE_HOME");
        home ? ::setenv("HOME", home, 1) : ::unsetenv("HOME");
        return kept_folder();
    };
    EXPECT_EQ(with("/s", "/h"), "/s/quorvindelle");
    EXPECT_EQ(with(nullptr, "/h"), "/h/.local/state/quorvindelle");
    EXPECT_EQ(with("relative", "/h"), "/h/.local/state/quorvindelle");  // not a valid state home
    EXPECT_EQ(with("", nullptr), "");
}

}  // namespace
}  // namespace qv
