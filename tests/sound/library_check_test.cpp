// The check of a library's files against small libraries with known faults,
// each found through LD_LIBRARY_PATH as the loader would find it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "backends/linux_midi/library_check.h"

namespace {

const std::string kDir = QV_CHECK_FIXTURES;

struct Case {
    const char* name;
    std::string path;  // LD_LIBRARY_PATH
    std::vector<std::string> functions;
    const char* missing;  // "" when the library would load
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// Folders that hold a libqvdep.so.1 the loader passes over (an ELF file of
// the other class) or stops at (an empty file).
std::string odd_folder(const char* what) {
    const std::string dir = ::testing::TempDir() + "qv_check_" + what + "_" + std::to_string(getpid());
    std::filesystem::create_directories(dir);
    std::ofstream f(dir + "/libqvdep.so.1", std::ios::binary);
    if (std::string(what) == "other_class") {
        // Longer than a 64-bit header: the loader reads that much before it
        // looks at the class, and stops at a file too short for one.
        std::string head(128, '\0');
        head.replace(0, 7, "\x7f" "ELF\x01\x01\x01", 7);  // 32-bit, little-endian
        head[18] = 3;                                   // EM_386
        f << head;
    }
    return dir;
}

class LibraryCheck : public ::testing::TestWithParam<Case> {};

TEST_P(LibraryCheck, FindsWhatTheLoaderWould) {
    const Case& c = GetParam();
    setenv("LD_LIBRARY_PATH", c.path.c_str(), 1);
    const qv::elf::LibraryVerdict v = qv::elf::check_library("libqvuser.so.1", c.functions);
    unsetenv("LD_LIBRARY_PATH");
    EXPECT_EQ(v.ok, *c.missing == '\0') << v.missing;
    EXPECT_EQ(v.missing, c.missing);
    EXPECT_EQ(v.path, kDir + "/user/libqvuser.so.1");
}

const std::string kUser = kDir + "/user";
const std::vector<std::string> kUserFn = {"user_fn"};

INSTANTIATE_TEST_SUITE_P(
    Fixtures, LibraryCheck,
    ::testing::Values(
        Case{"everything_there", kUser + ":" + kDir + "/dep_v2", kUserFn, ""},
        Case{"function_missing", kUser + ":" + kDir + "/dep_v2", {"user_fn", "absent_fn"},
             "libqvuser.so.1 lacks absent_fn"},
        Case{"version_missing", kUser + ":" + kDir + "/dep_v1", kUserFn,
             "libqvdep.so.1 lacks version QVDEP_2 (needed by libqvuser.so.1)"},
        Case{"symbol_missing", kUser + ":" + kDir + "/dep_nofn", kUserFn,
             "libqvuser.so.1 needs dep_fn, which nothing defines"},
        Case{"dependency_missing", kUser, kUserFn, "libqvdep.so.1 (needed by libqvuser.so.1) is missing"},
        Case{"other_class_passed_over", kUser + ":" + odd_folder("other_class") + ":" + kDir + "/dep_v2", kUserFn,
             ""},
        Case{"empty_file_stops_the_search", kUser + ":" + odd_folder("empty") + ":" + kDir + "/dep_v2", kUserFn,
             "libqvdep.so.1 (needed by libqvuser.so.1) is missing"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LibraryCheck, MissingLibraryAndTheLoadersOwnFolders) {
    setenv("LD_LIBRARY_PATH", kUser.c_str(), 1);
    const qv::elf::LibraryVerdict v = qv::elf::check_library("libqvnothing.so.9", {});
    unsetenv("LD_LIBRARY_PATH");
    EXPECT_FALSE(v.ok);
    EXPECT_EQ(v.missing, "libqvnothing.so.9 is missing");
    // libc is found through the loader's cache, as the loader finds it.
    EXPECT_TRUE(std::filesystem::exists(qv::elf::find_library("libc.so.6")));
}

}  // namespace
