// The settings file and the kept table on Windows' own terms: a file marked
// read-only, the names the system keeps for devices and pipes, a folder with
// a name in any script (UTF-16 at the system calls), and the folder itself.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "backends/files/files.h"
#include "app/kept_store.h"
#include "app/settings.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

class WindowsFiles : public testing::Test {
protected:
    void SetUp() override {
        // "Zoë テスト": the folder's name is no ANSI code page's.
        dir = fs::temp_directory_path() /
              fs::path(u8"qv_files_Zo\u00eb_\u30c6\u30b9\u30c8_").concat(std::to_wstring(GetCurrentProcessId()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override {
        for (const auto& e : fs::recursive_directory_iterator(dir))
            SetFileAttributesW(e.path().c_str(), FILE_ATTRIBUTE_NORMAL);
        fs::remove_all(dir);
    }
    static fs::path from_u8(const std::string& s) { return fs::path(std::u8string(s.begin(), s.end())); }
    // The path as the game holds it: UTF-8.
    static std::string u8(const fs::path& p) {
        const std::u8string s = p.u8string();
        return std::string(s.begin(), s.end());
    }
    static std::string slurp(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::ostringstream o;
        o << in.rdbuf();
        return o.str();
    }
    SettingsFile settings(const fs::path& p) {
        return SettingsFile(u8(p), [this](const std::string& line) { said.push_back(line); });
    }
    std::vector<std::string> names_in(const fs::path& folder) {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(folder)) names.push_back(u8(e.path().filename()));
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path dir;
    std::vector<std::string> said;
};

// A folder and file names in any script are written, read back and replaced
// whole: the path reaches the system as UTF-16.
TEST_F(WindowsFiles, ANameInAnyScriptRoundTrips) {
    const fs::path folder = dir / u8"\u8a2d\u5b9a";  // 設定
    SettingsFile f = settings(folder / "settings");
    Options o;
    f.apply_to(o);
    ASSERT_TRUE(f.set("zoom", "2"));
    ASSERT_TRUE(f.set("zoom", "3"));
    EXPECT_EQ(slurp(folder / "settings"), settings_header() + "zoom = 3\n");
    Options again;
    SettingsFile g = settings(folder / "settings");
    g.apply_to(again);
    EXPECT_EQ(again.zoom, 3);
    EXPECT_TRUE(said.empty());

    FileScoreStore store(u8(folder));
    BestTable t;
    t.games = 2;
    t.rows[0] = {12, 3, Fixed12("ZOE")};
    store.changed(t);
    EXPECT_EQ(FileScoreStore(u8(folder)).load(), t);
    EXPECT_EQ(names_in(folder), (std::vector<std::string>{"best20", "lock", "settings"}));
}

// A file marked read-only (the attribute Explorer's Properties sets) is the
// player's: left as it is, attribute and all, and said once.
TEST_F(WindowsFiles, AReadOnlyFileIsLeftAloneAndSaidOnce) {
    const fs::path path = dir / "settings";
    const std::string text = "# fixed\r\nzoom = 2\r\n";
    std::ofstream(path, std::ios::binary) << text;
    ASSERT_TRUE(SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY));
    SettingsFile f = settings(path);
    Options o;
    f.apply_to(o);
    EXPECT_EQ(o.zoom, 2);
    EXPECT_FALSE(f.set("zoom", "3"));
    EXPECT_FALSE(f.set("fullscreen", "yes"));
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0], "cannot keep the settings in " + u8(path) + " (it is read-only); the game plays on");
    EXPECT_EQ(slurp(path), text);
    EXPECT_NE(GetFileAttributesW(path.c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
    EXPECT_EQ(names_in(dir), (std::vector<std::string>{"lock", "settings"}));
}

// The names the system keeps for devices, in any folder and with any
// extension, and the pipes' namespace: one line each, never opened (a read
// of CON would wait for the keyboard), and nothing written over them.
TEST_F(WindowsFiles, ADeviceOrAPipeIsOneLineAndNeverOpened) {
    const struct {
        std::string path, what;
    } cases[] = {
        {u8(dir / "NUL"), "a device"},
        {u8(dir / "con.txt"), "a device"},
        {u8(dir / "COM1"), "a device"},
        {"\\\\.\\pipe\\quorvindelle-no-such-pipe", "a named pipe"},
        {"\\\\.\\PhysicalDrive0", "a device"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const FileRead r = read_file_bounded(c.path, 1024);
        EXPECT_EQ(r.kind, FileRead::Kind::NotRegular);
        EXPECT_EQ(r.why, c.what);
        said.clear();
        SettingsFile f = settings(from_u8(c.path));
        Options o;
        f.apply_to(o);
        ASSERT_EQ(said.size(), 1u);
        EXPECT_EQ(said[0],
                  "cannot read " + c.path + ": it is " + c.what + ", not a file; the game starts with its defaults");
        EXPECT_FALSE(f.set("zoom", "2"));
        EXPECT_EQ(said.size(), 1u);
    }
    // A name that only starts like one is a file.
    std::ofstream(dir / "console", std::ios::binary) << "zoom = 2\n";
    EXPECT_EQ(read_file_bounded(u8(dir / "console"), 1024).kind, FileRead::Kind::Read);
}

// Paths are joined and split as the system writes them, forward slashes too.
TEST_F(WindowsFiles, PathsAreJoinedAndSplitTheWindowsWay) {
    EXPECT_EQ(in_folder("C:\\Users\\p\\AppData\\Roaming\\Quorvindelle", "best20"),
              "C:\\Users\\p\\AppData\\Roaming\\Quorvindelle\\best20");
    EXPECT_EQ(in_folder("C:\\", "x"), "C:\\x");
    EXPECT_EQ(folder_of("C:\\a\\b\\settings"), "C:\\a\\b");
    EXPECT_EQ(folder_of("C:/a/settings"), "C:/a");
    EXPECT_EQ(folder_of("C:\\settings"), "C:\\");
    EXPECT_EQ(folder_of("\\\\server\\share\\settings"), "\\\\server\\share\\");
    EXPECT_EQ(folder_of("settings"), ".");
    // make_folders takes either slash, and a drive's root is no folder to make.
    const std::string deep = u8(dir) + "/a\\b/c";
    ASSERT_TRUE(make_folders(deep));
    EXPECT_TRUE(fs::is_directory(dir / "a" / "b" / "c"));
    std::ofstream(dir / "file") << "x";
    EXPECT_FALSE(make_folders(u8(dir / "file")));
    EXPECT_EQ(errno, ENOTDIR);
}

// The game's folder is the user's roaming application data, as the system
// names it.
TEST_F(WindowsFiles, TheFolderIsTheRoamingApplicationData) {
    const std::string folder = game_folder(GameFolder::Settings);
    EXPECT_EQ(folder, game_folder(GameFolder::Kept));
    const char* appdata = std::getenv("APPDATA");
    ASSERT_NE(appdata, nullptr);
    EXPECT_EQ(fs::equivalent(from_u8(folder).parent_path(), fs::path(appdata)), true) << folder;
    EXPECT_EQ(from_u8(folder).filename(), "Quorvindelle");
    EXPECT_EQ(settings_path(), folder + "\\settings");
}

}  // namespace
}  // namespace qv
