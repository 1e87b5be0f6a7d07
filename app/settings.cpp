#include "app/settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>

#include "app/files.h"

namespace qv {
namespace {

// Each key, the option it stands for, and whether it is a yes/no flag.
struct Key {
    std::string_view name, option;
    bool flag;
};
constexpr Key kKeys[] = {
    {"zoom", "--zoom", false},   {"scale", "--scale", false},         {"fullscreen", "--fullscreen", true},
    {"mute", "--mute", true},    {"midi", "--midi", false},            {"soundfont", "--soundfont", false},
    {"keep-best", "--keep-best", true},
};

const Key* find_key(std::string_view name) {
    for (const Key& k : kKeys)
        if (k.name == name) return &k;
    return nullptr;
}

std::string_view trim(std::string_view s) {
    const auto a = s.find_first_not_of(" \t\r");
    if (a == std::string_view::npos) return {};
    const auto b = s.find_last_not_of(" \t\r");
    return s.substr(a, b - a + 1);
}

// The key of a "key = value" line; "" for a blank line or a comment, and
// for a line without "=".
std::string_view line_key(std::string_view line, std::string_view* value = nullptr, bool* shaped = nullptr) {
    const std::string_view t = trim(line);
    if (shaped) *shaped = true;
    if (t.empty() || t.front() == '#') return {};
    const auto eq = t.find('=');
    const std::string_view key = eq == std::string_view::npos ? std::string_view() : trim(t.substr(0, eq));
    if (key.empty()) {
        if (shaped) *shaped = false;
        return {};
    }
    if (value) *value = trim(t.substr(eq + 1));
    return key;
}

bool given(const Options& o, std::string_view option) {
    for (const std::string& g : o.given)
        if (g == option) return true;
    return false;
}

// Whether the command line's choice covers this key: the sound is chosen as
// a whole (--mute or --midi passes over both mute and midi of the file), and
// a replay keeps nothing.
bool command_line_covers(const Options& o, const Key& k) {
    if (k.name == "mute" || k.name == "midi") return given(o, "--mute") || given(o, "--midi");
    if (k.name == "keep-best") return given(o, "--keep-best") || !o.replay.empty();
    return given(o, k.option);
}

}  // namespace

std::string settings_path() {
    const std::string config = xdg_folder("XDG_CONFIG_HOME", ".config");
    return config.empty() ? "" : config + "/quorvindelle/settings";
}

std::string settings_header() {
    return "# Quorvindelle/S settings: one \"key = value\" a line; a line that starts with # is a comment.\n"
           "# An option on the command line wins for that run. The game rewrites only the line of a\n"
           "# setting changed in its window (zoom with Ctrl+Alt+Plus/Minus, fullscreen with F11).\n"
           "#\n"
           "# zoom = 1            1 to 6 (e.g. 1.5), or auto: the largest that fits the screen\n"
           "# scale = sharp       sharp: any zoom, block edges blended; integer: whole zooms only\n"
           "# fullscreen = no     yes: start in fullscreen\n"
           "# mute = no           yes: no sound\n"
           "# midi = builtin      MIDI output: a sequencer port CLIENT:PORT, builtin or none\n"
           "# soundfont = FILE    the soundfont of the built-in synth\n"
           "# keep-best = no      yes: keep the best 20 and the name across runs\n";
}

void SettingsFile::apply_to(Options& o) {
    if (path_.empty()) return;
    std::string all;
    const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) return;  // no file: the defaults, as always
    const bool read_ok = fd >= 0 && read_all(fd, all);
    const int read_errno = errno;
    if (fd >= 0) ::close(fd);
    if (!read_ok) {
        frozen_ = true;
        say_("cannot read " + path_ + ": " + std::strerror(read_errno) + "; the game starts with its defaults");
        return;
    }
    exists_ = true;
    ends_with_newline_ = all.empty() || all.back() == '\n';
    std::string_view rest = all;
    while (!rest.empty()) {
        const auto nl = rest.find('\n');
        lines_.emplace_back(rest.substr(0, nl));
        rest = nl == std::string_view::npos ? std::string_view() : rest.substr(nl + 1);
    }

    // Every line first, so that a key set twice is known before any is used.
    struct Seen {
        std::size_t line;
        std::string value;
        bool twice = false;
    };
    std::map<std::string_view, Seen> seen;
    const auto bad = [this](std::size_t line, const std::string& why) {
        frozen_ = true;
        say_(path_ + ":" + std::to_string(line + 1) + ": " + why);
    };
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        std::string_view value;
        bool shaped = true;
        const std::string_view key = line_key(lines_[i], &value, &shaped);
        if (!shaped) {
            bad(i, "not a 'key = value' line");
            continue;
        }
        const Key* k = find_key(key);
        if (k == nullptr) continue;  // someone else's key, or a later version's: kept, unused
        auto [at, fresh] = seen.try_emplace(k->name, Seen{i, std::string(value)});
        if (!fresh) {
            if (!at->second.twice)
                bad(i, std::string(key) + " is set twice (first on line " + std::to_string(at->second.line + 1) +
                           "); it takes its default");
            at->second.twice = true;
        }
    }
    for (const auto& [name, s] : seen) {
        if (s.twice || s.value.empty()) continue;  // empty: the default
        const Key& k = *find_key(name);
        std::string why;
        Options tried = o;
        if (k.flag) {
            if (s.value == "yes")
                why = apply_option(tried, k.option, "");
            else if (s.value != "no")
                why = "'" + s.value + "' is neither yes nor no";
        } else {
            why = apply_option(tried, k.option, s.value);
        }
        if (!why.empty()) {
            bad(s.line, std::string(name) + ": " + why + "; it takes its default");
            continue;
        }
        if (!command_line_covers(o, k)) {
            tried.given = o.given;
            o = tried;
        }
    }
}

bool SettingsFile::set(std::string_view key, const std::string& value) {
    if (frozen_) return false;
    if (path_.empty()) {
        if (!said_unwritable_) say_("cannot keep the settings: neither XDG_CONFIG_HOME nor HOME is set; the game plays on");
        said_unwritable_ = true;
        return false;
    }
    std::vector<std::string> lines = lines_;
    const std::string line = std::string(key) + " = " + value;
    bool ends_with_newline = ends_with_newline_;
    if (!exists_) {
        const std::string header_text = settings_header();
        std::string_view header = header_text;
        while (!header.empty()) {
            const auto nl = header.find('\n');
            lines.emplace_back(header.substr(0, nl));
            header = header.substr(nl + 1);
        }
        lines.push_back(line);
        ends_with_newline = true;
    } else {
        bool found = false;
        for (std::string& l : lines)
            if (line_key(l) == key) {
                l = line;
                found = true;
                break;
            }
        if (!found) {
            lines.push_back(line);
            ends_with_newline = true;
        }
    }
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        text += lines[i];
        if (i + 1 < lines.size() || ends_with_newline) text += '\n';
    }
    std::string why;
    if (!write(text, why)) {
        if (!said_unwritable_)
            say_("cannot keep the settings in " + path_ + " (" + why + "); the game plays on");
        said_unwritable_ = true;
        return false;
    }
    lines_ = std::move(lines);
    exists_ = true;
    ends_with_newline_ = ends_with_newline;
    return true;
}

// As the kept table is written: a temporary file beside the real one,
// flushed, then renamed over it, so that a crash leaves the old or the new
// file and never half of one. The file keeps the permissions it had.
bool SettingsFile::write(const std::string& text, std::string& why) {
    const auto failed = [&why](const char* what) {
        why = std::string(what) + ": " + std::strerror(errno);
        return false;
    };
    const std::string folder = path_.substr(0, path_.rfind('/'));
    if (!make_folders(folder)) return failed("cannot make the folder");
    mode_t mode = 0644;
    struct stat st {};
    if (::stat(path_.c_str(), &st) == 0) mode = st.st_mode & 07777;
    const std::string temp = path_ + ".new";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return failed("cannot write");
    const bool ok = write_all(fd, text) && ::fchmod(fd, mode) == 0 && ::fsync(fd) == 0;
    ::close(fd);
    if (!ok) {
        const int e = errno;
        ::unlink(temp.c_str());
        errno = e;
        return failed("cannot write");
    }
    if (::rename(temp.c_str(), path_.c_str()) != 0) {
        const int e = errno;
        ::unlink(temp.c_str());
        errno = e;
        return failed("cannot rename");
    }
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

}  // namespace qv
