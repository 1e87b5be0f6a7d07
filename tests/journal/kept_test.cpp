// The best 20 kept between runs: the table's text form, a game's row seen by
// the next run, a write stopped between any two of its steps, damaged files
// set aside, and a folder that cannot be written.

#include <gtest/gtest.h>
#include <unistd.h>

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
    t.rows[1] = {12.5f, 4, Fixed12(std::string("\x82\xA0\x82\xA2\x82\xA4\x82\xA6\x82\xA8\x82", 12))};  // ends on a lead byte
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

struct Killed {};

// Stopped after any step of a write, the folder holds a table that reads back
// whole: the old one until the rename, the new one from then on.
TEST_F(Kept, AWriteStoppedBetweenItsStepsLeavesAWholeTable) {
    using Step = FileScoreStore::Step;
    const BestTable old_table = sample();
    BestTable new_table = sample();
    new_table.rows[0].score = 7;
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
        {"quorvindelle best 2\n" + good.substr(good.find('\n') + 1), "its first line is not"},
        {good.substr(0, good.size() - 1), "its last line is cut short"},
        {good.substr(0, good.find("row 20")), "the table has 21 lines"},
        {good + "row 21 1 1 \"\"\n", "the table has 23 lines"},
        {std::string(kKeptHeader) + "\nname \"x\"\ngames many\n" + good.substr(good.find("row 1 ")), "line 2 of the table"},
        {std::string(kKeptHeader) + "\nname \"far too long a name\"\n" + good.substr(good.find("games")), "longer than 12"},
        {std::string(kKeptHeader) + "\nname \"\\q\"\n" + good.substr(good.find("games")), "\\xHH"},
        {std::string(kKeptHeader) + "\nname \"open\n" + good.substr(good.find("games")), "closing quote"},
        {std::string(kKeptHeader) + "\nname \"x\" y\n" + good.substr(good.find("games")), "goes on after"},
        {std::string("\x89PNG\r\n\x1a\n\0\0", 10), "its first line is not"},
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

// A folder that cannot be made (its parent is a file) is said once; the game
// goes on without keeping anything.
TEST_F(Kept, AnUnwritableFolderIsSaidOnceAndTheGamePlaysOn) {
    std::ofstream(dir_ / "file") << "x";
    FileScoreStore store((dir_ / "file" / "quorvindelle").string());
    testing::internal::CaptureStderr();
    EXPECT_FALSE(store.load().has_value());
    store.changed(sample());
    store.changed(sample());
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE(err.find("cannot keep the best 20"), std::string::npos) << err;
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
