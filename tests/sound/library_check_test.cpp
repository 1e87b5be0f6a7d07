// The check of a library's files against small libraries with known faults,
// each found through LD_LIBRARY_PATH as the loader would find it.
#include <elf.h>
#include <link.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "backends/linux_midi/library_check.h"

namespace {

const std::string kDir = QV_CHECK_FIXTURES;

struct Case {
    const char* name;
    std::string path;  // LD_LIBRARY_PATH
    std::vector<std::string> functions;
    std::string missing;  // "" when the library would load
    const char* user = "user";  // the folder of the libqvuser.so.1 asked for
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// Folders that hold a libqvdep.so.1 the loader passes over (an ELF file of
// the other class) or stops at (an empty file, a named pipe no one writes).
std::string odd_folder(const char* what) {
    const std::string dir = ::testing::TempDir() + "qv_check_" + what + "_" + std::to_string(getpid());
    std::filesystem::create_directories(dir);
    if (std::string(what) == "pipe") {
        mkfifo((dir + "/libqvdep.so.1").c_str(), 0600);
        return dir;
    }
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
    EXPECT_EQ(v.ok, c.missing.empty()) << v.missing;
    EXPECT_EQ(v.missing, c.missing);
    EXPECT_EQ(v.path, kDir + "/" + c.user + "/libqvuser.so.1");
}

const std::string kUser = kDir + "/user";
const std::vector<std::string> kUserFn = {"user_fn"};

INSTANTIATE_TEST_SUITE_P(
    Fixtures, LibraryCheck,
    ::testing::Values(
        Case{"everything_there", kUser + ":" + kDir + "/dep_v2", kUserFn, ""},
        Case{"function_missing", kUser + ":" + kDir + "/dep_v2", {"user_fn", "absent_fn"},
             "libqvuser.so.1 at " + kDir + "/user/libqvuser.so.1 lacks absent_fn"},
        Case{"version_missing", kUser + ":" + kDir + "/dep_v1", kUserFn,
             "libqvdep.so.1 lacks version QVDEP_2 (needed by libqvuser.so.1)"},
        Case{"symbol_missing", kUser + ":" + kDir + "/dep_nofn", kUserFn,
             "libqvuser.so.1 needs dep_fn, which nothing defines"},
        Case{"dependency_missing", kUser, kUserFn, "libqvdep.so.1 (needed by libqvuser.so.1) is missing"},
        Case{"other_class_passed_over", kUser + ":" + odd_folder("other_class") + ":" + kDir + "/dep_v2", kUserFn,
             ""},
        Case{"empty_file_stops_the_search", kUser + ":" + odd_folder("empty") + ":" + kDir + "/dep_v2", kUserFn,
             "libqvdep.so.1 (needed by libqvuser.so.1) is no usable library: " + odd_folder("empty") +
                 "/libqvdep.so.1 is empty"},
        Case{"named_pipe_stops_the_search", kUser + ":" + odd_folder("pipe") + ":" + kDir + "/dep_v2", kUserFn,
             "libqvdep.so.1 (needed by libqvuser.so.1) is no usable library: " + odd_folder("pipe") +
                 "/libqvdep.so.1 is a named pipe"},
        // The loader's order: DT_RPATH (of an object without DT_RUNPATH),
        // LD_LIBRARY_PATH, DT_RUNPATH. Each fixture's own path names the
        // libqvdep.so.1 the other way would find.
        Case{"runpath_after_library_path", kDir + "/user_runpath:" + kDir + "/dep_v2", kUserFn, "", "user_runpath"},
        Case{"runpath_when_the_library_path_has_none", kDir + "/user_runpath", kUserFn,
             "libqvdep.so.1 lacks version QVDEP_2 (needed by libqvuser.so.1)", "user_runpath"},
        Case{"rpath_before_library_path", kDir + "/user_rpath:" + kDir + "/dep_v1", kUserFn, "", "user_rpath"},
        // A library without version definitions is taken for any version
        // asked of it; without any symbol versions at all, the loader's
        // lookup of a versioned symbol there ends the process.
        Case{"version_of_an_unversioned_library", kUser + ":" + kDir + "/dep_plain", kUserFn, ""},
        Case{"version_of_a_library_without_symbol_versions", kUser + ":" + kDir + "/dep_bare", kUserFn,
             "libqvdep.so.1 has no symbol versions, but libqvuser.so.1 asks version QVDEP_2 of it"},
        // With a SysV hash table only, the symbols are read one by one: an
        // undefined entry there is no definition.
        Case{"sysv_hash_undefined_symbol", kDir + "/user_sysv:" + kDir + "/dep_nofn", kUserFn,
             "libqvuser.so.1 needs dep_fn, which nothing defines", "user_sysv"},
        Case{"sysv_hash_definitions", kDir + "/user_sysv:" + kDir + "/dep_sysv", kUserFn, "", "user_sysv"}),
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

// Where the last loadable segment and the dynamic section end in a library's
// file.
struct Ends {
    std::uint64_t load = 0, dynamic = 0;
};

Ends segment_ends(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    ElfW(Ehdr) eh;
    std::memcpy(&eh, bytes.data(), sizeof eh);
    Ends e;
    for (int i = 0; i < eh.e_phnum; ++i) {
        ElfW(Phdr) ph;
        std::memcpy(&ph, bytes.data() + eh.e_phoff + i * sizeof ph, sizeof ph);
        if (ph.p_type == PT_LOAD) e.load = std::max(e.load, std::uint64_t(ph.p_offset + ph.p_filesz));
        if (ph.p_type == PT_DYNAMIC) e.dynamic = ph.p_offset + ph.p_filesz;
    }
    return e;
}

// A copy of the file's first `size` bytes at dir/name, as an interrupted
// unpack or a full disk leaves it.
std::string cut_copy(const std::string& from, std::uint64_t size, const std::string& dir, const std::string& name) {
    std::filesystem::create_directories(dir);
    std::ifstream in(from, std::ios::binary);
    std::string bytes(size, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(size));
    std::ofstream(dir + "/" + name, std::ios::binary) << bytes;
    return dir + "/" + name;
}

std::string temp_dir(const std::string& what) {
    return ::testing::TempDir() + "qv_check_" + what + "_" + std::to_string(getpid());
}

// A library cut short anywhere inside a loadable segment, even with its
// dynamic section whole, is no usable library: loading it would touch pages
// past the end of the file (SIGBUS). Cut at the segment's very end, it loads.
TEST(LibraryCheck, CutShortLibraryIsUnusable) {
    const std::string dep = kDir + "/dep_v2/libqvdep.so.1";
    const Ends e = segment_ends(dep);
    ASSERT_LT(e.dynamic, e.load - 1) << "the cut would fall inside the dynamic section";
    struct Cut {
        std::uint64_t size;
        bool loads;
    };
    for (const Cut c : {Cut{e.load - 1, false}, Cut{e.dynamic, false}, Cut{e.load, true}}) {
        const std::string dir = temp_dir("cut_" + std::to_string(c.size));
        const std::string cut = cut_copy(dep, c.size, dir, "libqvdep.so.1");
        setenv("LD_LIBRARY_PATH", (kUser + ":" + dir + ":" + kDir + "/dep_v2").c_str(), 1);
        const qv::elf::LibraryVerdict v = qv::elf::check_library("libqvuser.so.1", kUserFn);
        unsetenv("LD_LIBRARY_PATH");
        EXPECT_EQ(v.ok, c.loads) << c.size << " bytes: " << v.missing;
        if (!c.loads) {
            EXPECT_EQ(v.missing, "libqvdep.so.1 (needed by libqvuser.so.1) is no usable library: " + cut +
                                     " is cut short (" + std::to_string(c.size) + " of " + std::to_string(e.load) +
                                     " bytes)");
        }
        std::filesystem::remove_all(dir);
    }
}

// The same for the real FluidSynth, cut on the first page past its dynamic
// section (what the game met): the library itself is named.
TEST(LibraryCheck, CutShortFluidSynthIsUnusable) {
    const std::string real = qv::elf::find_library("libfluidsynth.so.3");
    if (real.empty()) GTEST_SKIP() << "libfluidsynth.so.3 is not installed";
    const Ends e = segment_ends(real);
    const std::uint64_t page = (e.dynamic + 4095) / 4096 * 4096;
    ASSERT_LT(page, e.load);
    const std::string dir = temp_dir("cut_fluid");
    const std::string cut = cut_copy(real, page, dir, "libfluidsynth.so.3");
    setenv("LD_LIBRARY_PATH", dir.c_str(), 1);
    const qv::elf::LibraryVerdict v = qv::elf::check_library("libfluidsynth.so.3", {"new_fluid_synth"});
    unsetenv("LD_LIBRARY_PATH");
    EXPECT_FALSE(v.ok);
    EXPECT_EQ(v.path, cut);
    EXPECT_EQ(v.missing, "libfluidsynth.so.3 is no usable library: " + cut + " is cut short (" + std::to_string(page) +
                             " of " + std::to_string(e.load) + " bytes)");
    std::filesystem::remove_all(dir);
}

}  // namespace
