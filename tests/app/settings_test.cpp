// The settings file: what it fills in, that the command line wins, that each
// bad line is one message naming the file and line and leaves the file as the
// person wrote it, and that a change rewrites only its own line.
// What needs POSIX calls of its own (permissions, named pipes, links, fork,
// the XDG variables) or Linux's sound options (a sequencer port, a soundfont)
// is in settings_posix_test.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "app/options.h"
#include "app/settings.h"
#include "tests/app/settings_fixture.h"

namespace qv {
namespace {

using namespace settings_test;

TEST_F(Settings, NoFileLeavesEverythingAsItWasAndWritesNothing) {
    SettingsFile f = file();
    const Options o = load(f);
    EXPECT_EQ(o.zoom, 1);
    EXPECT_FALSE(o.zoom_auto || o.fullscreen || o.integer_scale || o.mute || o.keep_best);
    EXPECT_TRUE(said.empty());
    EXPECT_FALSE(fs::exists(path));
}




// A byte-order mark, as some editors begin a UTF-8 file with, is no part of
// the first key, and stays where it is when the file is rewritten.
TEST_F(Settings, AByteOrderMarkIsPassedOverAndKept) {
    write_file("\xEF\xBB\xBFzoom = 2\nmute = yes\n");
    SettingsFile f = file();
    const Options o = load(f);
    EXPECT_EQ(o.zoom, 2);
    EXPECT_TRUE(o.mute);
    EXPECT_TRUE(said.empty()) << said[0];
    ASSERT_TRUE(f.set("zoom", "3"));
    EXPECT_EQ(read_file(), "\xEF\xBB\xBFzoom = 3\nmute = yes\n");
}

// A key the game does not know (misspelt, or a later version's) is said,
// one line each in line order, with any control byte written as \xHH; it is
// kept, and the file is still rewritten around it. A binary file is one line
// however many lines it seems to have, and is left alone.
TEST_F(Settings, UnknownKeysAreSaidInLineOrderAndKept) {
    write_file("zomm = 2\n# ok\nfullscreen = yes\n\x1b[2Jcolour\x07 = green\nzoom = 2\nZoom = 3\n");
    SettingsFile f = file();
    const Options o = load(f);
    EXPECT_EQ(o.zoom, 2);
    EXPECT_TRUE(o.fullscreen);
    const std::string known = " is no key the game knows (zoom, scale, fullscreen, mute, midi, soundfont, keep-best); "
                              "it is kept as it is";
    EXPECT_EQ(said, (std::vector<std::string>{path + ":1: 'zomm'" + known, path + ":4: '\\x1B[2Jcolour\\x07'" + known,
                                              path + ":6: 'Zoom'" + known}));
    ASSERT_TRUE(f.set("zoom", "3"));
    EXPECT_EQ(read_file(), "zomm = 2\n# ok\nfullscreen = yes\n\x1b[2Jcolour\x07 = green\nzoom = 3\nZoom = 3\n");

    // A value with control bytes is quoted with them escaped too.
    said.clear();
    write_file("scale = \x1b]0;owned\x07\n");
    SettingsFile g = file();
    load(g);
    EXPECT_EQ(said, (std::vector<std::string>{path + ":1: scale: '\\x1B]0;owned\\x07' is no scaling (sharp or "
                                                     "integer); it takes its default"}));

    said.clear();
    std::string binary = std::string("\x7f" "ELF\x02\x01\x01\0", 8);
    for (int i = 0; i < 3000; ++i) binary += "junk line " + std::to_string(i) + "\n" + std::string(1, '\0');
    write_file(binary);
    SettingsFile h = file();
    EXPECT_EQ(load(h).zoom, 1);
    EXPECT_EQ(said, (std::vector<std::string>{path + " is no settings file (it holds NUL bytes, as a binary file does); "
                                                     "the game starts with its defaults"}));
    EXPECT_FALSE(h.set("zoom", "2"));
    EXPECT_EQ(said.size(), 1u);
    EXPECT_EQ(read_file(), binary);
}

TEST_F(Settings, AChangeRewritesOnlyItsLine) {
    const std::string before = "# my settings\n\tzoom = 2   \nunknown-key = keep me\n\n# fullscreen = yes\nmute = yes";
    write_file(before);
    SettingsFile f = file();
    load(f);
    ASSERT_TRUE(f.set("zoom", "2.5"));
    EXPECT_EQ(read_file(), "# my settings\nzoom = 2.5\nunknown-key = keep me\n\n# fullscreen = yes\nmute = yes");
    ASSERT_TRUE(f.set("fullscreen", "yes"));  // a comment is no setting: the line is added
    EXPECT_EQ(read_file(), "# my settings\nzoom = 2.5\nunknown-key = keep me\n\n# fullscreen = yes\nmute = yes\nfullscreen = yes\n");
    ASSERT_TRUE(f.set("fullscreen", "no"));
    EXPECT_EQ(read_file(), "# my settings\nzoom = 2.5\nunknown-key = keep me\n\n# fullscreen = yes\nmute = yes\nfullscreen = no\n");
    EXPECT_FALSE(fs::exists(path + ".new"));
    ASSERT_EQ(said.size(), 1u);  // the unknown key, said at the start
    EXPECT_EQ(said[0].rfind(path + ":3: 'unknown-key' is no key the game knows", 0), 0u) << said[0];
}


TEST_F(Settings, ANewFileListsEveryKeyAndReadsBack) {
    SettingsFile f = file();
    load(f);
    ASSERT_TRUE(f.set("zoom", "1.45"));
    const std::string text = read_file();
    EXPECT_EQ(text, settings_header() + "zoom = 1.45\n");
    // Every key this build's command line takes, and no other: Windows has
    // no soundfont, and its midi is a device number.
    const std::string usage = usage_text();
    for (const std::string key : {"zoom", "scale", "fullscreen", "mute", "midi", "soundfont", "keep-best"})
        EXPECT_EQ(text.find("# " + key + " =") != std::string::npos, usage.find("--" + key) != std::string::npos)
            << key;
    EXPECT_EQ(text.find("sequencer") != std::string::npos, usage.find("--soundfont") != std::string::npos);
    SettingsFile again = file();
    EXPECT_EQ(load(again).zoom, 1.45);
    EXPECT_TRUE(said.empty());
}



// A file an editor saved with CR LF line ends (Notepad) keeps them: the
// changed line and an added one end as the others do.
TEST_F(Settings, CrLfLineEndsStayCrLf) {
    write_file("# mine\r\nzoom = 2\r\nmute = yes\r\n");
    SettingsFile f = file();
    EXPECT_EQ(load(f).zoom, 2);
    ASSERT_TRUE(f.set("zoom", "3"));
    ASSERT_TRUE(f.set("fullscreen", "yes"));
    EXPECT_EQ(read_file(), "# mine\r\nzoom = 3\r\nmute = yes\r\nfullscreen = yes\r\n");
    write_file("zoom = 2\n");
    ASSERT_TRUE(f.set("zoom", "4"));
    EXPECT_EQ(read_file(), "zoom = 4\n");
    EXPECT_TRUE(said.empty());
}

// A line the person adds while the game runs stays when the game then
// changes the zoom: the write changes its own line of the file as it is on
// disk at that moment.
TEST_F(Settings, AHandEditMadeWhileTheGameRunsIsKept) {
    write_file("# mine\nzoom = 2\n");
    SettingsFile f = file();
    load(f);
    write_file("# mine, edited\nmute = yes\nzoom = 2\nscale = integer\n");
    ASSERT_TRUE(f.set("zoom", "3"));
    EXPECT_EQ(read_file(), "# mine, edited\nmute = yes\nzoom = 3\nscale = integer\n");
    write_file("# gone\n");  // the zoom line removed by hand: the change is added again
    ASSERT_TRUE(f.set("fullscreen", "yes"));
    EXPECT_EQ(read_file(), "# gone\nfullscreen = yes\n");
    fs::remove(path);  // the file removed by hand: a new one, as at the first change
    ASSERT_TRUE(f.set("zoom", "2"));
    EXPECT_EQ(read_file(), settings_header() + "zoom = 2\n");
    write_file("zoom = 2\nzoom = 4\n");  // a key now set twice: the person's to mend
    EXPECT_FALSE(f.set("zoom", "3"));
    EXPECT_EQ(read_file(), "zoom = 2\nzoom = 4\n");
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0], "cannot keep the settings in " + path +
                           " (zoom is set twice in it now; it is left as it is); the game plays on");
}


// The temporaries a killed game left behind (settings.new of older versions,
// settings.new-XXXXXX) go at the next write; other files stay.
TEST_F(Settings, AStaleTemporaryIsRemovedAtTheNextWrite) {
    write_file("zoom = 2\n");
    const fs::path folder = dir / "quorvindelle";
    for (const char* name : {"settings.new", "settings.new-k3Xq9z", "settings.newer", "notes"})
        std::ofstream(folder / name) << "zoom = 5\n";
    SettingsFile f = file();
    load(f);
    ASSERT_TRUE(f.set("zoom", "3"));
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(folder)) left.push_back(e.path().filename().string());
    // The folder's lock file, where the system locks a file rather than the folder, stays.
    left.erase(std::remove(left.begin(), left.end(), "lock"), left.end());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"notes", "settings", "settings.newer"}));
    EXPECT_EQ(read_file(), "zoom = 3\n");
}




}  // namespace
}  // namespace qv
