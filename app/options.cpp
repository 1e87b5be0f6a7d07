/*
 * Turns the command line into an Options value through one table of rows, each with a name, the
 * form of its value, a help text and a function that checks and stores the value. parse_options
 * finds the row for each argument, fetches the value and calls that function; the first error ends
 * the reading and comes back in the result. apply_option reaches the same rows for a single name
 * and value, and usage_text prints them, so that a new row serves parsing and help at once.
 * Options that exclude each other are judged only after the last argument.
 */
#include "app/options.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <vector>

#include "app/options_platform.h"

namespace qv {

// out is written only on success. Empty text, "12x", a number too large for int and one outside lo
// to hi all fail; from_chars takes a minus sign but no plus sign or leading space.
bool parse_int(std::string_view s, int lo, int hi, int& out) {
    int v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size() || s.empty() || v < lo || v > hi) return false;
    out = v;
    return true;
}

namespace {

constexpr int kMaxZoom = 6;

// A plain decimal number: digits, and at most one point with digits after it.
bool parse_factor(std::string_view s, double lo, double hi, double& out) {
    const auto point = s.find('.');
    const auto digits = [](std::string_view d) {
        return !d.empty() && d.find_first_not_of("0123456789") == std::string_view::npos;
    };
    // from_chars alone would also take "1.", ".5" and "nan", and a NaN would slip through both
    // range comparisons. "1.5" is checked as "1" and "5"; "1.2.3" fails because "2.3" still has a
    // point.
    if (!digits(s.substr(0, point)) || (point != std::string_view::npos && !digits(s.substr(point + 1)))) return false;
    double v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::fixed);
    if (ec != std::errc() || end != s.data() + s.size() || v < lo || v > hi) return false;
    out = v;
    return true;
}

std::string set_zoom(Options& o, std::string_view v) {
    if (v == "auto") {
        o.zoom_auto = true;
        // auto counts as the player's choice as much as a number does; o.zoom keeps the number it
        // had.
        o.zoom_chosen = true;
        return {};
    }
    if (!parse_factor(v, 1, kMaxZoom, o.zoom)) return "'" + std::string(v) + "' is no zoom (1 to 6, or auto)";
    // A number undoes an earlier auto, so --zoom=auto --zoom=2 ends at 2. A refused value returns
    // before this and changes nothing.
    o.zoom_auto = false;
    o.zoom_chosen = true;
    return {};
}

std::string set_scale(Options& o, std::string_view v) {
    if (v != "sharp" && v != "integer") return "'" + std::string(v) + "' is no scaling (sharp or integer)";
    o.integer_scale = v == "integer";
    return {};
}

// Options that cannot go together, checked once all are read.
std::string conflicts(const Options& o) {
    // Looks at the final values, not at what was typed: --keep-best --no-keep-best --replay FILE
    // passes, because keep_best ends up false.
    if (!o.record.empty() && !o.replay.empty()) return "--record and --replay cannot go together";
    // A replay plays the table its journal holds and keeps nothing.
    if (!o.replay.empty() && o.keep_best) return "--replay keeps nothing: it takes no --keep-best";
    return {};
}

std::string set_file(std::string& to, std::string_view v) {
    // --record= arrives here with an empty value. An empty name elsewhere means that no journal
    // was asked for, so storing it would drop the option without a word.
    if (v.empty()) return "the file name is empty";
    to = v;
    return {};
}

// One row per option, in the order --help lists them; the sound's own rows
// are the platform's.
const std::vector<OptionRow>& all_options() {
    // Built at the first call and unchanged afterwards; find_option hands out pointers into it,
    // which stay good for that reason.
    static const std::vector<OptionRow> rows = [] {
        std::vector<OptionRow> r{
            OptionRow{"--zoom", "N|auto",
                      "show each picture pixel as NxN (1 to 6, e.g. 1.5); auto: the largest that fits", set_zoom},
            OptionRow{"--scale", "sharp|integer",
                      "sharp (default): any zoom, block edges blended; integer: whole zooms only", set_scale},
            OptionRow{"--fullscreen", "", "start in fullscreen (Alt+Enter or F11 toggles it)",
                      [](Options& o, std::string_view) { o.fullscreen = true; return std::string(); }},
            OptionRow{"--mute", "", "no sound: play as if there were no MIDI device",
                      [](Options& o, std::string_view) { o.mute = true; return std::string(); }},
        };
        for (const OptionRow& row : sound_option_rows()) r.push_back(row);
        r.insert(r.end(), {
            OptionRow{"--record", "FILE", "write a journal of the run to FILE (-: standard output), to replay it later",
                      [](Options& o, std::string_view v) { return set_file(o.record, v); }},
            OptionRow{"--replay", "FILE",
                      "play the journal FILE (-: standard input) back in the window; closing the window ends it",
                      [](Options& o, std::string_view v) { return set_file(o.replay, v); }},
            OptionRow{"--keep-best", "", keep_best_help(),
                      [](Options& o, std::string_view) { o.keep_best = true; return std::string(); }},
            // The settings file's yes, turned off for one run.
            OptionRow{"--no-fullscreen", "", "start in a window, whatever the settings file says",
                      [](Options& o, std::string_view) { o.fullscreen = false; return std::string(); }},
            OptionRow{"--no-mute", "", "play the sound, whatever the settings file says",
                      [](Options& o, std::string_view) { o.mute = false; return std::string(); }},
            OptionRow{"--no-keep-best", "", "keep nothing this run, whatever the settings file says",
                      [](Options& o, std::string_view) { o.keep_best = false; return std::string(); }},
            OptionRow{"--help", "", "show this help and exit",
                      [](Options& o, std::string_view) { o.help = true; return std::string(); }},
            OptionRow{"--version", "", "show the version and exit",
                      [](Options& o, std::string_view) { o.version = true; return std::string(); }},
        });
        return r;
    }();
    return rows;
}

// The whole name must match, dashes included: "--full" does not find --fullscreen, and
// apply_option needs "--zoom", not "zoom".
const OptionRow* find_option(std::string_view name) {
    for (const OptionRow& option : all_options())
        if (option.name == name) return &option;
    return nullptr;
}

}  // namespace

ParseResult parse_options(const std::vector<std::string_view>& args) {
    ParseResult r;
    // The first argument is the program's name.
    for (std::size_t i = 1; i < args.size(); ++i) {
        std::string_view arg = args[i];
        // Split at the first equals sign, so --record=a=b names the file "a=b". Without one,
        // substr runs to the end and the whole argument is the name.
        const auto eq = arg.find('=');
        const std::string_view name = arg.substr(0, eq);
        const OptionRow* option = name.starts_with("--") ? find_option(name) : nullptr;
        if (option == nullptr) {
            r.error = (arg.starts_with("-") ? "unknown option '" : "unexpected argument '") + std::string(arg) +
                      "' (try --help)";
            return r;
        }
        std::string_view value;
        if (eq != std::string_view::npos) {
            // An empty value form marks a switch. The sign itself is what counts, so even --mute=
            // is refused.
            if (option->value.empty()) {
                r.error = std::string(name) + " takes no value";
                return r;
            }
            value = arg.substr(eq + 1);
        } else if (!option->value.empty()) {
            if (i + 1 >= args.size()) {
                r.error = std::string(name) + " needs a value: " + std::string(option->value);
                return r;
            }
            // "--record --keep-best" forgot the file: the next option is no value.
            // A value that starts with -- is still given as --name=VALUE.
            if (args[i + 1].starts_with("--")) {
                r.error = std::string(name) + " needs a value: " + std::string(option->value) + ", not the option '" +
                          std::string(args[i + 1]) + "' (" + std::string(name) + "=VALUE takes any value)";
                return r;
            }
            // Moves i past the value, which would otherwise be read as the next option. A single
            // "-" gets this far, as it does not start with two dashes.
            value = args[++i];
        }
        if (std::string why = option->apply(r.options, value); !why.empty()) {
            r.error = std::string(name) + ": " + why;
            return r;
        }
        // Noted only once the value was accepted; an option given twice is listed twice.
        r.options.given.emplace_back(name);
    }
    // On an error the options read so far stay in the result, so callers must look at error first.
    r.error = conflicts(r.options);
    return r;
}

// Skips the checks of parse_options: nothing is added to given, conflicts is not asked, and a
// value for a switch is not refused. The function for --mute ignores its value and turns mute on
// whatever it says; turning it off takes --no-mute.
std::string apply_option(Options& o, std::string_view name, std::string_view value) {
    const OptionRow* option = find_option(name);
    return option != nullptr ? option->apply(o, value) : "no such option";
}

ParseResult parse_options(int argc, char** argv) {
    return parse_options(std::vector<std::string_view>(argv, argv + argc));
}

std::string zoom_note(const Options& o) {
    if (!o.integer_scale || o.zoom_auto) return "";
    // The small allowance lets a zoom a hair below a whole number count as whole: 2.9999999 gives
    // 3 and no note. 1.5 gives 1 with 0.5 left over, so the note names zoom 1.
    const double whole = std::floor(o.zoom + 1e-6);
    if (o.zoom - whole < 1e-6) return "";
    char asked[32], shown[32];
    std::snprintf(asked, sizeof asked, "%g", o.zoom);
    std::snprintf(shown, sizeof shown, "%g", whole);
    return std::string("zoom ") + asked + " is not whole, and integer scaling shows whole zooms only: the window opens at zoom " +
           shown;
}

std::string usage_text() {
    std::string s = "Usage: quorvindelle [OPTION]...\nA physics bowling game in one window.\n\n";
    for (const OptionRow& option : all_options()) {
        std::string left = "  " + std::string(option.name);
        if (!option.value.empty()) left += " " + std::string(option.value);
        // Help texts start at column 22, or two spaces after a longer left side: "  --mute" is
        // filled from 8 to 22 characters, "  --scale sharp|integer" goes from 23 to 25.
        left.resize(std::max<std::size_t>(left.size() + 2, 22), ' ');
        s += left + std::string(option.help) + "\n";
    }
    s += "\nIn the window: Alt+Enter or F11 fullscreen, Ctrl+Alt+Plus/Minus zoom, F12 screenshot.\n";
    s += "Settings (zoom, scale, fullscreen, sound, keep-best): " + std::string(settings_place()) +
         ";\nthe window's own changes are kept there, and the command line wins for one run.\n";
    return s;
}

}  // namespace qv
