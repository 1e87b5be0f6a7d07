#pragma once
// The player's settings file, $XDG_CONFIG_HOME/quorvindelle/settings (by
// default ~/.config/quorvindelle/settings) on Linux and
// %APPDATA%\Quorvindelle\settings on Windows (game_folder, backends/files/files.h):
// "key = value" lines and "#" comments, for the zoom, the scaling,
// fullscreen, the sound and keeping the best 20. It is read at start, and what the command line gives wins for that
// run. When the player changes the zoom or fullscreen in the window, only that
// key's line of the file as it is on disk then is rewritten (under a lock on
// the folder, atomically: a temporary file, flushed, renamed); every other
// line, comment and unknown key stays as the person wrote it, a link is
// written through to its target, and a read-only file is left alone.
// Without a file the game starts as it always has.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/options.h"

namespace qv {

// A settings file is a few hundred bytes; a file longer than this is not one.
inline constexpr std::size_t kSettingsMaxBytes = 64 * 1024;

// The file's path, or "" when the environment names no folder for it.
std::string settings_path();

// The text a new settings file starts with: every key, commented out.
std::string settings_header();

class SettingsFile {
public:
    // Says one line (without the program name) about a bad line or a file
    // that cannot be read or written.
    using Say = std::function<void(const std::string&)>;

    SettingsFile(std::string path, Say say) : path_(std::move(path)), say_(std::move(say)) {}

    // Reads the file and stores its values in o where the command line gave
    // none (o.given). Each line that cannot be read is said with the file's
    // name and the line's number; its key keeps its default, and the file is
    // then never rewritten in this run, so that nothing the person wrote is
    // lost. A key the game does not know is said too, and kept. What is no
    // settings file (a pipe, a device, a binary file, more than
    // kSettingsMaxBytes) is one line, and the defaults.
    void apply_to(Options& o);

    // The player changed key ("zoom", "fullscreen") to value in the window.
    // Returns whether the file now says so; a file that cannot be written is
    // said once, and the game plays on.
    bool set(std::string_view key, const std::string& value);

    const std::string& path() const { return path_; }

private:
    bool write(std::string_view key, const std::string& value, std::string& why);

    std::string path_;
    Say say_;
    bool frozen_ = false;  // a line could not be read, or the file itself
    bool said_unwritable_ = false;
};

}  // namespace qv
