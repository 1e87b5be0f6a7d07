#include "app/settings.h"

#include <algorithm>
#include <cstdlib>
#include <map>

#include "app/options_platform.h"
#include "backends/files/files.h"
#include "backends/journal/journal.h"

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

// "zoom, scale, ...", for a key the game does not know.
std::string known_keys() {
    std::string names;
    for (const Key& k : kKeys) names += (names.empty() ? "" : ", ") + std::string(k.name);
    return names;
}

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

bool given_exactly(const Options& o, std::string_view option) {
    for (const std::string& g : o.given)
        if (g == option) return true;
    return false;
}

// Whether the command line gave the option, or for a flag its --no- form.
bool given(const Options& o, std::string_view option) {
    return given_exactly(o, option) || given_exactly(o, "--no-" + std::string(option.substr(2)));
}

// Whether the command line's choice covers this key: the sound is chosen as
// a whole (--mute or --midi passes over both mute and midi of the file), and
// a replay keeps nothing.
bool command_line_covers(const Options& o, const Key& k) {
    // --no-mute asks for sound, not for a sound: the file's midi still counts.
    if (k.name == "mute") return given(o, "--mute") || given(o, "--midi");
    if (k.name == "midi") return given_exactly(o, "--mute") || given(o, "--midi");
    if (k.name == "keep-best") return given(o, "--keep-best") || !o.replay.empty();
    return given(o, k.option);
}

}  // namespace

std::string settings_path() {
    const std::string folder = game_folder(GameFolder::Settings);
    return folder.empty() ? "" : in_folder(folder, "settings");
}

std::string settings_header() {
    return "# Quorvindelle/S settings: one \"key = value\" a line; a line that starts with # is a comment.\n"
           "# An option on the command line wins for that run. The game rewrites only the line of a\n"
           "# setting changed in its window (zoom with Ctrl+Alt+Plus/Minus, fullscreen with F11).\n"
           "#\n"
           "# zoom = 1            1 to 6 (e.g. 1.5), or auto: the largest that fits the screen\n"
           "# scale = sharp       sharp: any zoom, block edges blended; integer: whole zooms only\n"
           "# fullscreen = no     yes: start in fullscreen\n"
           "# mute = no           yes: no sound\n" +
           std::string(settings_sound_lines()) +
           "# keep-best = no      yes: keep the best 20 and the name across runs\n";
}

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The file's text in lines, without their line ends, and the byte-order
// mark some editors put before the first line.
struct Lines {
    std::string mark;
    std::vector<std::string> lines;
    bool ends_with_newline = true;
};

Lines split_lines(std::string_view all) {
    Lines out;
    if (all.starts_with(kByteOrderMark)) {
        out.mark = kByteOrderMark;
        all.remove_prefix(kByteOrderMark.size());
    }
    out.ends_with_newline = all.empty() || all.back() == '\n';
    while (!all.empty()) {
        const auto nl = all.find('\n');
        out.lines.emplace_back(all.substr(0, nl));
        all = nl == std::string_view::npos ? std::string_view() : all.substr(nl + 1);
    }
    return out;
}

std::string join_lines(const Lines& l) {
    std::string text = l.mark;
    for (std::size_t i = 0; i < l.lines.size(); ++i) {
        text += l.lines[i];
        if (i + 1 < l.lines.size() || l.ends_with_newline) text += '\n';
    }
    return text;
}

// Why a file that is there is no settings file to read; "" when f was read.
std::string unreadable(const FileRead& f, const std::string& path) {
    switch (f.kind) {
        case FileRead::Kind::Read:
            // Text has no NUL byte; a binary file is one line, not one for each of its "lines".
            if (f.text.find('\0') != std::string::npos)
                return path + " is no settings file (it holds NUL bytes, as a binary file does)";
            return "";
        case FileRead::Kind::Absent: return "";
        case FileRead::Kind::NotRegular: return "cannot read " + path + ": it is " + f.why + ", not a file";
        case FileRead::Kind::TooLong:
            return path + " is longer than any settings file (more than " + std::to_string(kSettingsMaxBytes) +
                   " bytes)";
        case FileRead::Kind::Directory:
        case FileRead::Kind::Failed: break;
    }
    return "cannot read " + path + ": " + f.why;
}

}  // namespace

void SettingsFile::apply_to(Options& o) {
    if (path_.empty()) return;
    const FileRead f = read_file_bounded(path_, kSettingsMaxBytes);
    if (f.kind == FileRead::Kind::Absent) return;  // no file: the defaults, as always
    if (const std::string why = unreadable(f, path_); !why.empty()) {
        frozen_ = true;
        say_(why + "; the game starts with its defaults");
        return;
    }
    const std::vector<std::string> lines = split_lines(f.text).lines;

    // Every line first, so that a key set twice is known before any is used.
    struct Seen {
        std::size_t line;
        std::string value;
        bool twice = false;
    };
    std::map<std::string_view, Seen> seen;
    // What is said about the lines, said in line order at the end. A line
    // that cannot be read keeps the file as it is for the run; a key the
    // game does not know is only said.
    std::vector<std::pair<std::size_t, std::string>> notes;
    const auto note = [&notes](std::size_t line, const std::string& why) { notes.emplace_back(line, why); };
    const auto bad = [this, &note](std::size_t line, const std::string& why) {
        frozen_ = true;
        note(line, why);
    };
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string_view value;
        bool shaped = true;
        const std::string_view key = line_key(lines[i], &value, &shaped);
        if (!shaped) {
            bad(i, "not a 'key = value' line");
            continue;
        }
        if (key.empty()) continue;  // a blank line or a comment
        const Key* k = find_key(key);
        if (k == nullptr) {  // misspelt, or a later version's: kept, unused
            note(i, "'" + std::string(key) + "' is no key the game knows (" + known_keys() + "); it is kept as it is");
            continue;
        }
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
    std::stable_sort(notes.begin(), notes.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    // A line quoted may hold any byte: none of them reaches the terminal as a control.
    for (const auto& [line, why] : notes) say_(journal::printable(path_ + ":" + std::to_string(line + 1) + ": " + why));
}

bool SettingsFile::set(std::string_view key, const std::string& value) {
    if (frozen_) return false;
    std::string why;
    if (path_.empty()) {
        why = no_game_folder(GameFolder::Settings);
        if (!said_unwritable_) say_("cannot keep the settings: " + why + "; the game plays on");
        said_unwritable_ = true;
        return false;
    }
    if (!write(key, value, why)) {
        if (!said_unwritable_) say_("cannot keep the settings in " + path_ + " (" + why + "); the game plays on");
        said_unwritable_ = true;
        return false;
    }
    return true;
}

// Under the folder's lock, so that two games write one after the other: the
// file as it is on disk now, with only the key's line changed (or added at
// the end), replaced whole as the kept table is.
bool SettingsFile::write(std::string_view key, const std::string& value, std::string& why) {
    const FolderLock lock(folder_of(path_));
    if (!lock.usable()) {
        why = lock.why();
        return false;
    }
    const FileRead now = read_file_bounded(path_, kSettingsMaxBytes);
    if (const std::string no = unreadable(now, path_); !no.empty()) {
        why = no;
        return false;
    }
    const std::string line = std::string(key) + " = " + value;
    Lines text;
    if (now.kind == FileRead::Kind::Absent) {
        text = split_lines(settings_header());
        text.lines.push_back(line);
    } else {
        text = split_lines(now.text);
        std::string* at = nullptr;
        for (std::string& l : text.lines)
            if (line_key(l) == key) {
                if (at != nullptr) {
                    why = std::string(key) + " is set twice in it now; it is left as it is";
                    return false;
                }
                at = &l;
            }
        // A line ends as the file's lines do: CR LF where an editor wrote them so.
        const auto crlf = [](const std::string& l) { return l.ends_with('\r') ? "\r" : ""; };
        if (at != nullptr) {
            *at = line + crlf(*at);
        } else {
            text.lines.push_back(line + (text.lines.empty() ? "" : crlf(text.lines.back())));
            text.ends_with_newline = true;
        }
    }
    return replace_file(path_, join_lines(text), 0644, lock.held(), why);
}

}  // namespace qv
