// Where the file system takes no locks (some network file systems answer
// flock with ENOLCK), the settings and the kept table are still written:
// each writer through a temporary of its own, without the lock. This program
// stands in its own flock for the C library's, one that always fails so.
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/kept_store.h"
#include "app/settings.h"

extern "C" int flock(int, int) {
    errno = ENOLCK;
    return -1;
}

namespace qv {
namespace {

namespace fs = std::filesystem;

TEST(NoLocks, TheSettingsAndTheKeptTableAreStillWritten) {
    const fs::path dir = fs::temp_directory_path() / ("qv_no_locks_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "config" / "quorvindelle");
    const std::string path = (dir / "config" / "quorvindelle" / "settings").string();
    std::ofstream(path) << "# mine\nzoom = 2\n";
    std::vector<std::string> said;
    SettingsFile f(path, [&said](const std::string& line) { said.push_back(line); });
    Options o;
    f.apply_to(o);
    EXPECT_TRUE(f.set("zoom", "3"));
    std::stringstream text;
    text << std::ifstream(path).rdbuf();
    EXPECT_EQ(text.str(), "# mine\nzoom = 3\n");
    EXPECT_TRUE(said.empty()) << said[0];

    const std::string state = (dir / "state").string();
    BestTable t;
    t.games = 1;
    t.rows[0] = {12, 1, Fixed12("NOLOCK")};
    testing::internal::CaptureStderr();
    FileScoreStore(state).changed(t);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(FileScoreStore(state).load(), t);
    fs::remove_all(dir);
}

}  // namespace
}  // namespace qv
