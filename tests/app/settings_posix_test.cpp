// The settings file's cases that need Linux's sound options (a sequencer
// port, the built-in synth's soundfont) or POSIX calls of their own: the old
// file still read whole through a descriptor held open, a folder under /proc,
// named pipes and devices, two games forked at once, permissions, links, and
// the XDG folders.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "app/settings.h"
#include "tests/app/settings_fixture.h"

namespace qv {
namespace {

using namespace settings_test;

TEST_F(Settings, EveryKeyIsReadAndTheCommandLineWins) {
    const std::string font = (dir / "font.sf2").string();
    std::ofstream(font, std::ios::binary) << std::string("RIFF\x04\0\0\0sfbk", 12);
    write_file("# mine\nzoom = 1.5\nscale=integer\n  fullscreen =  yes \nmute = yes\nmidi = builtin\nsoundfont = " + font +
               "\nkeep-best = yes\ncolour = green\n");
    {
        SettingsFile f = file();
        const Options o = load(f);
        EXPECT_EQ(o.zoom, 1.5);
        EXPECT_TRUE(o.integer_scale && o.fullscreen && o.mute && o.keep_best);
        EXPECT_EQ(o.midi, "builtin");
        EXPECT_EQ(o.soundfont, font);
        EXPECT_EQ(said, (std::vector<std::string>{path + ":9: 'colour' is no key the game knows (zoom, scale, fullscreen, "
                                                        "mute, midi, soundfont, keep-best); it is kept as it is"}));
    }
    said.clear();
    SettingsFile f = file();
    const Options o = load(f, {"--zoom", "auto", "--scale", "sharp", "--midi", "none", "--replay", "x.journal"});
    EXPECT_TRUE(o.zoom_auto);
    EXPECT_FALSE(o.integer_scale);
    EXPECT_EQ(o.midi, "none");
    EXPECT_FALSE(o.mute);       // --midi chooses the sound for this run, mute of the file included
    EXPECT_FALSE(o.keep_best);  // a replay keeps nothing
    EXPECT_TRUE(o.fullscreen);  // not given: the file's
}

// The --no- forms turn a yes of the file off for one run, and leave the file
// as it is.
TEST_F(Settings, TheNoFormsWinOverTheFilesYes) {
    const std::string text = "fullscreen = yes\nkeep-best = yes\nmute = yes\nmidi = builtin\n";
    write_file(text);
    SettingsFile f = file();
    const Options o = load(f, {"--no-fullscreen", "--no-keep-best", "--no-mute"});
    EXPECT_FALSE(o.fullscreen || o.keep_best || o.mute);
    EXPECT_EQ(o.midi, "builtin");  // sound, as the file says it goes
    SettingsFile g = file();
    const Options yes = load(g, {"--no-mute", "--mute"});
    EXPECT_TRUE(yes.fullscreen && yes.keep_best && yes.mute);
    EXPECT_EQ(read_file(), text);
    EXPECT_TRUE(said.empty());
}

// Each bad file: what is said, that the key keeps its default, and that the
// file is byte for byte what the person wrote after the window changed the
// zoom.
TEST_F(Settings, BadLinesAreSaidOnceAndTheFileIsNeverRewritten) {
    struct Case {
        std::string text;
        std::vector<std::string> said;  // after "PATH:"
    } cases[] = {
        {"zoom = 7\n", {"1: zoom: '7' is no zoom (1 to 6, or auto); it takes its default"}},
        {"# hi\n\nzoom = 1.5x\nfullscreen = yes\n", {"3: zoom: '1.5x' is no zoom (1 to 6, or auto); it takes its default"}},
        {"scale = blurry", {"1: scale: 'blurry' is no scaling (sharp or integer); it takes its default"}},
        {"fullscreen = maybe\n", {"1: fullscreen: 'maybe' is neither yes nor no; it takes its default"}},
        {"zoom = 2\nfullscreen = yes\nzoom = 3\nzoom = 4\n",
         {"3: zoom is set twice (first on line 1); it takes its default"}},
        {"zoom 2\n", {"1: not a 'key = value' line"}},
        {"= 2\n", {"1: not a 'key = value' line"}},
        {"midi = 14\n", {"1: midi: '14' is no MIDI port (CLIENT:PORT, builtin or none); it takes its default"}},
        {"soundfont = /nonexistent.sf2\n",
         {"1: soundfont: cannot read the soundfont '/nonexistent.sf2'; it takes its default"}},
        {"keep-best = 1\nmute = no\n", {"1: keep-best: '1' is neither yes nor no; it takes its default"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        said.clear();
        write_file(c.text);
        SettingsFile f = file();
        const Options o = load(f);
        std::vector<std::string> want;
        for (const std::string& s : c.said) want.push_back(path + ":" + s);
        EXPECT_EQ(said, want);
        EXPECT_EQ(o.zoom, 1);
        EXPECT_FALSE(o.integer_scale || o.keep_best || o.zoom_auto);
        EXPECT_EQ(o.midi, "");
        EXPECT_EQ(o.fullscreen, c.text.find("fullscreen = yes") != std::string::npos);
        EXPECT_FALSE(f.set("zoom", "2"));
        EXPECT_EQ(read_file(), c.text);
    }
}

// A change never writes into the file itself: the new text goes to a file
// of its own that then takes the old one's name, so that a reader holding the
// old file still reads it whole, and a write that fails (a full disk) leaves
// the old file as it was.
TEST_F(Settings, AChangeReplacesTheFileAndNeverWritesIntoIt) {
    const std::string text = "# mine\nzoom = 2\nmute = yes\n";
    write_file(text);
    SettingsFile f = file();
    load(f);
    const int old_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(old_fd, 0);
    struct stat before {};
    ASSERT_EQ(::fstat(old_fd, &before), 0);
    ASSERT_TRUE(f.set("zoom", "3"));
    std::string old_text(256, '\0');
    const ssize_t n = ::pread(old_fd, old_text.data(), old_text.size(), 0);
    ::close(old_fd);
    ASSERT_GE(n, 0);
    old_text.resize(static_cast<std::size_t>(n));
    EXPECT_EQ(old_text, text);
    struct stat after {};
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    EXPECT_NE(after.st_ino, before.st_ino);
    EXPECT_EQ(read_file(), "# mine\nzoom = 3\nmute = yes\n");
}

// A folder that cannot be made (under /proc, whoever runs the test) and a
// settings "file" that cannot be read (a folder, or below a file): one line
// each, the defaults, and nothing is written.
TEST_F(Settings, AnUnwritableOrUnreadablePlaceIsSaidOnceAndPlayGoesOn) {
    const std::string nowhere = "/proc/qv-no-such-folder/quorvindelle/settings";
    SettingsFile f(nowhere, [this](const std::string& line) { said.push_back(line); });
    Options o;
    f.apply_to(o);
    EXPECT_TRUE(said.empty());  // no file there: the defaults, silently
    EXPECT_FALSE(f.set("zoom", "2"));
    EXPECT_FALSE(f.set("zoom", "3"));
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0].rfind("cannot keep the settings in " + nowhere + " (cannot make the folder: ", 0), 0u) << said[0];
    EXPECT_EQ(said[0].substr(said[0].size() - 20), "); the game plays on");

    for (const bool below_a_file : {false, true}) {
        fs::remove_all(dir / "quorvindelle");
        if (below_a_file)
            std::ofstream((dir / "quorvindelle").string()) << "not a folder";
        else
            fs::create_directories(path);
        said.clear();
        SettingsFile g = file();
        EXPECT_EQ(load(g).zoom, 1);
        ASSERT_EQ(said.size(), 1u);
        EXPECT_EQ(said[0], "cannot read " + path + ": " + (below_a_file ? "Not a directory" : "Is a directory") +
                               "; the game starts with its defaults");
        EXPECT_FALSE(g.set("zoom", "3"));
        EXPECT_EQ(said.size(), 1u);
    }
    std::ifstream left((dir / "quorvindelle").string());
    std::string text;
    std::getline(left, text);
    EXPECT_EQ(text, "not a folder");
}

// What is not a settings file at all, each said in one line before a byte
// of it is read: a file longer than any settings file (read no further than
// the bound), a named pipe (no writer ever comes: reading it would wait for
// ever) and a device (endless). The game starts with its defaults and
// leaves each as it is.
TEST_F(Settings, WhatIsNoSettingsFileIsOneLineAndLeftAlone) {
    const std::string fifo = (dir / "fifo").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        const char* name;
        std::function<void()> make;
        std::string said;  // after "cannot read PATH" or "PATH"
    } cases[] = {
        {"one byte too long", [&] { write_file(std::string(kSettingsMaxBytes + 1, '\n')); },
         " is longer than any settings file (more than 65536 bytes); the game starts with its defaults"},
        {"far too long", [&] { write_file(std::string(8 << 20, '\n')); },
         " is longer than any settings file (more than 65536 bytes); the game starts with its defaults"},
        {"a named pipe", [&] { fs::create_symlink(fifo, path); },
         ": it is a named pipe, not a file; the game starts with its defaults"},
        {"a device", [&] { fs::create_symlink("/dev/zero", path); },
         ": it is a device, not a file; the game starts with its defaults"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir / "quorvindelle");
        fs::create_directories(dir / "quorvindelle");
        c.make();
        const std::string before = fs::is_regular_file(fs::symlink_status(path)) ? read_file() : "";
        said.clear();
        ::alarm(20);  // a read that waits on the pipe ends the test, not the suite
        SettingsFile f = file();
        const Options o = load(f);
        ::alarm(0);
        EXPECT_EQ(o.zoom, 1);
        ASSERT_EQ(said.size(), 1u);
        EXPECT_EQ(said[0], (c.said[0] == ':' ? "cannot read " + path : path) + c.said);
        EXPECT_FALSE(f.set("zoom", "2"));
        EXPECT_EQ(said.size(), 1u);
        if (before.empty())
            EXPECT_TRUE(fs::is_symlink(fs::symlink_status(path)));
        else
            EXPECT_TRUE(read_file() == before);
    }
}

// Two games stepping their own setting in the same file at the same time: a
// reader never finds the file empty or half written, neither game says a
// word, and each game's last value is in the file at the end.
TEST_F(Settings, TwoGamesSharingTheFileLoseNothing) {
    write_file("# shared\nzoom = 1\nfullscreen = no\n");
    int go[2];
    ASSERT_EQ(::pipe(go), 0);
    const auto game = [&](const char* key, int n) {
        const pid_t pid = ::fork();
        if (pid != 0) return pid;
        char c;
        if (::read(go[0], &c, 1) != 1) ::_exit(3);
        int words = 0;
        SettingsFile f(path, [&words](const std::string&) { ++words; });
        Options o;
        f.apply_to(o);
        bool all = true;
        for (int i = 0; i < n; ++i) {
            const std::string value = std::string(key) == "zoom" ? std::to_string(1 + i % 5) : (i % 2 ? "yes" : "no");
            all = f.set(key, value) && all;
        }
        ::_exit(all && words == 0 ? 0 : 1);
    };
    const int n = 200;
    const pid_t a = game("zoom", n), b = game("fullscreen", n + 1);
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    ASSERT_EQ(::write(go[1], "gg", 2), 2);
    int reads = 0, bad = 0;
    std::string seen_bad;
    for (int done = 0; done < 2;) {
        const std::string text = read_file();
        ++reads;
        if (text.rfind("# shared\n", 0) != 0 || text.back() != '\n') {
            ++bad;
            seen_bad = text;
        }
        int status = 0;
        for (const pid_t p : {a, b})
            if (::waitpid(p, &status, WNOHANG) == p) {
                EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
                ++done;
            }
    }
    ::close(go[0]);
    ::close(go[1]);
    EXPECT_EQ(bad, 0) << "of " << reads << " reads, e.g. '" << seen_bad << "'";
    EXPECT_EQ(read_file(), "# shared\nzoom = " + std::to_string(1 + (n - 1) % 5) + "\nfullscreen = " +
                               (n % 2 ? "yes" : "no") + "\n");
    for (const auto& e : fs::directory_iterator(dir / "quorvindelle")) EXPECT_EQ(e.path().filename(), "settings");
}

// A file the person made read-only is theirs: it is left as it is, and said
// once.
TEST_F(Settings, AReadOnlyFileIsLeftAloneAndSaidOnce) {
    const std::string text = "# fixed\nzoom = 2\n";
    write_file(text);
    fs::permissions(path, fs::perms::owner_read | fs::perms::group_read);
    SettingsFile f = file();
    load(f);
    EXPECT_FALSE(f.set("zoom", "3"));
    EXPECT_FALSE(f.set("fullscreen", "yes"));
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0], "cannot keep the settings in " + path + " (it is read-only); the game plays on");
    EXPECT_EQ(read_file(), text);
    EXPECT_EQ(fs::status(path).permissions(), fs::perms::owner_read | fs::perms::group_read);
    for (const auto& e : fs::directory_iterator(dir / "quorvindelle")) EXPECT_EQ(e.path().filename(), "settings");
}

// A settings file that is a link (into a dotfiles folder) stays a link: the
// change is written to the file it names, which keeps its permissions.
TEST_F(Settings, ALinkedFileIsWrittenThroughTheLink) {
    const fs::path dotfiles = dir / "dotfiles";
    fs::create_directories(dotfiles);
    fs::create_directories(dir / "quorvindelle");
    std::ofstream(dotfiles / "settings", std::ios::binary) << "# in git\nzoom = 2\n";
    fs::permissions(dotfiles / "settings", fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
    fs::create_symlink("../dotfiles/settings", path);
    SettingsFile f = file();
    EXPECT_EQ(load(f).zoom, 2);
    ASSERT_TRUE(f.set("zoom", "3"));
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(path)));
    EXPECT_EQ(read_file(), "# in git\nzoom = 3\n");
    EXPECT_EQ(fs::status(dotfiles / "settings").permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
    for (const auto& e : fs::directory_iterator(dotfiles)) EXPECT_EQ(e.path().filename(), "settings");
    EXPECT_TRUE(said.empty());
}

TEST_F(Settings, TheFileIsFoundWhereTheDesktopSays) {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    const std::string keep_config = config ? config : "", keep_home = home ? home : "";
    setenv("XDG_CONFIG_HOME", "/cfg", 1);
    setenv("HOME", "/home/p", 1);
    EXPECT_EQ(settings_path(), "/cfg/quorvindelle/settings");
    setenv("XDG_CONFIG_HOME", "relative", 1);
    EXPECT_EQ(settings_path(), "/home/p/.config/quorvindelle/settings");
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("HOME");
    EXPECT_EQ(settings_path(), "");
    if (config) setenv("XDG_CONFIG_HOME", keep_config.c_str(), 1);
    if (home) setenv("HOME", keep_home.c_str(), 1);
}

}  // namespace
}  // namespace qv
