// The kept table's cases that need POSIX calls of their own: a table its
// permissions keep from the game (run in a child as another user), a named
// pipe and a device, links, the order of fsync calls seen through /proc, and
// the XDG state folder.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/kept_store.h"
#include "state/kept.h"
#include "tests/journal/kept_fixture.h"

namespace qv {
namespace {

using namespace kept_test;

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
