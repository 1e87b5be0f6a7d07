/*
 * Turns script lines into entries in the host's queue, which take effect later, while the program
 * runs. A whole script goes line by line: each line gets its origin, is split into words and is
 * offered to the journal commands first, then to text and key, then to the output, mouse and flow
 * groups, and last is read as bare key names. The started flag and the JournalState pass from line
 * to line, so lines must come in file order. A bad line throws BadLine, and the script reader puts
 * the name and line number in front.
 */
#include "tools/headless/script.h"

#include <array>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "console/keys.h"
#include "console/words.h"

namespace qv::script {
namespace {

// The size must match the list: a larger one would add a pair with an empty name and code 0, which
// an empty word would then match.
constexpr std::array<std::pair<std::string_view, int>, 17> kKeys = {{
    {"Enter", key::Enter},         {"Esc", key::Esc},       {"Tab", key::Tab},
    {"Backspace", key::Backspace}, {"Delete", key::Delete}, {"Insert", key::Insert},
    {"Home", key::Home},           {"ShiftHome", key::ShiftHome}, {"End", key::End},
    {"PageUp", key::PageUp},       {"PageDown", key::PageDown},   {"Up", key::Up},
    {"Down", key::Down},           {"Left", key::Left},     {"Right", key::Right},
    {"Clear", key::Clear},         {"CtrlC", key::CtrlC},
}};

[[noreturn]] void bad(const std::string& why) { throw BadLine(why); }

// The whole word must be the number: "12x" stops short of the end and "+5" does not start as a
// number, so both are refused. The bounds must themselves fit an int, or the cast at the end would
// change the value.
int number(std::string_view w, long lo, long hi, std::string_view what) {
    long v = 0;
    const auto r = std::from_chars(w.data(), w.data() + w.size(), v);
    if (r.ec != std::errc() || r.ptr != w.data() + w.size() || v < lo || v > hi)
        bad(std::string(what) + " must be a whole number from " + std::to_string(lo) + " to " + std::to_string(hi) +
            ", not \"" + std::string(w) + "\"");
    return static_cast<int>(v);
}

// The counts include the command word itself, so "move 3 4" has three.
void need(const std::vector<std::string_view>& w, std::size_t lo, std::size_t hi, const char* form) {
    if (w.size() < lo || w.size() > hi) bad(std::string("usage: ") + form);
}

int button(std::string_view w) {
    if (w == "left") return 0;
    if (w == "right") return 1;
    bad("button must be left or right, not \"" + std::string(w) + "\"");
}

// A key word: a name from the table or a code 0..255.
int key_word(std::string_view w) {
    // Names go first and only a leading digit leads to the number check, so "300" is told its
    // range while "-1" or a mistyped command is called unknown.
    const int code = key_code(w);
    if (code >= 0) return code;
    if (!w.empty() && w[0] >= '0' && w[0] <= '9') return number(w, 0, 255, "a key code");
    bad("unknown command or key \"" + std::string(w) + "\"");
}

// "YYYY-MM-DD HH:MM:SS"
LocalTime parse_clock(std::string_view date, std::string_view time) {
    // Fields are cut at fixed places, so leading zeros are required: "2024-3-05" has nine
    // characters and fails the length test before any field is read.
    auto field = [](std::string_view s, std::size_t at, std::size_t n, long lo, long hi) {
        if (s.size() < at + n) bad("clock wants YYYY-MM-DD HH:MM:SS");
        return number(s.substr(at, n), lo, hi, "a clock field");
    };
    if (date.size() != 10 || date[4] != '-' || date[7] != '-' || time.size() != 8 || time[2] != ':' ||
        time[5] != ':')
        bad("clock wants YYYY-MM-DD HH:MM:SS");
    return LocalTime{field(date, 0, 4, 1970, 9999), field(date, 5, 2, 1, 12), field(date, 8, 2, 1, 31),
                     field(time, 0, 2, 0, 23),      field(time, 3, 2, 0, 59), field(time, 6, 2, 0, 59)};
}

void write_text_file(const std::string& path, const std::string& text) {
    std::ofstream f(path, std::ios::binary);
    f << text;
    // Text may still sit in the stream's buffer; flushing first lets the one test below catch a
    // failed write as well as a failed open.
    f.flush();
    if (!f) throw OutputFailed("cannot write " + path);
}

// Commands that act on the picture or the clock run at a servicing, in queue order.
bool queue_output(const std::vector<std::string_view>& w, HeadlessHost& host, const Outputs& out, bool& started) {
    const std::string_view cmd = w[0];
    if (cmd == "shot" || cmd == "textdump") {
        need(w, 2, 2, cmd == "shot" ? "shot FILE.png" : "textdump FILE");
        const std::string path(w[1]);
        // The closure owns copies of the path and the writer, because w only points into the line,
        // which is gone when the host runs it. A failed write therefore throws during the run, not
        // while the script is read.
        host.then([write = cmd == "shot" ? out.shot : out.textdump, path] { write(path); });
        return true;
    }
    if (cmd == "pauseshot") {
        need(w, 3, 3, "pauseshot MS FILE.png");
        const int ms = static_cast<int>(number(w[1], 0, 655350, "MS"));
        const std::string path(w[2]);
        host.at_pause(ms, [write = out.shot, path] { write(path); });
        return true;
    }
    if (cmd == "clock") {
        need(w, 3, 3, "clock YYYY-MM-DD HH:MM:SS");
        const LocalTime t = parse_clock(w[1], w[2]);
        // A later clock waits its turn in the queue; set at once, it would show its time to the
        // program before the events ahead of it.
        if (!started)
            host.set_local_time(t);
        else
            host.then([&host, t] { host.set_local_time_now(t); });
        return true;
    }
    // False only means the word belongs to another group. A known word in a wrong form throws
    // instead, so a lone "shot" is not tried as a key name.
    return false;
}

bool queue_mouse(const std::vector<std::string_view>& w, HeadlessHost& host) {
    const std::string_view cmd = w[0];
    // The window is 640 x 702; a pointer may lie a little outside it.
    constexpr long kLo = -10000, kHi = 10000;
    if (cmd == "move") {
        need(w, 3, 3, "move COL ROW");
        host.move(number(w[1], kLo, kHi, "COL"), number(w[2], kLo, kHi, "ROW"));
    } else if (cmd == "mouse") {
        need(w, 3, 3, "mouse X Y");
        // Y counts up from the bottom and the host's rows count down from the top: with a height
        // of 702, Y 702 is row 0 and Y 1 is row 701.
        host.move(number(w[1], kLo, kHi, "X"), kHeight - number(w[2], kLo, kHi, "Y"));
    } else if (cmd == "down" || cmd == "up") {
        need(w, 2, 2, "down|up left|right");
        if (cmd == "down")
            host.down(button(w[1]));
        else
            host.up(button(w[1]));
    } else if (cmd == "click") {
        need(w, 3, 4, "click X Y [left|right]");
        const int b = w.size() == 4 ? button(w[3]) : 0;
        host.click(number(w[1], kLo, kHi, "X"), kHeight - number(w[2], kLo, kHi, "Y"), b);
    } else {
        return false;
    }
    return true;
}

bool queue_flow(const std::vector<std::string_view>& w, HeadlessHost& host) {
    const std::string_view cmd = w[0];
    if (cmd == "wait") {
        need(w, 2, 2, "wait MS");
        host.wait_ms(number(w[1], 0, 1000000000, "MS"));
    } else if (cmd == "idle") {
        need(w, 1, 1, "idle");
        host.wait_idle();
    } else if (cmd == "close") {
        need(w, 1, 1, "close");
        host.close();
    } else if (cmd == "repaint") {
        need(w, 1, 1, "repaint");
        host.repaint_request();
    } else {
        return false;
    }
    return true;
}

// A journal's own commands, and a button event with the position it came at.
bool queue_journal(std::string_view line, const std::vector<std::string_view>& w, HeadlessHost& host,
                   JournalState& js) {
    // Four words tell this form from a plain "down left", which is left to the mouse commands.
    const bool positioned_button = (w[0] == "down" || w[0] == "up") && w.size() == 4;
    if (!journal::is_journal_command(w[0]) && !positioned_button) return false;
    journal::Item item;
    try {
        journal::parse_line(line, item);
        // The order check needs the parsed item and the current line number, which queue_line has
        // already raised.
        js.order.check(item, js.line);
    } catch (const journal::Error& e) {
        bad(e.what());
    }
    // Gates, events and readings go to the host; the table and the exit status stay in js for the
    // caller to use.
    switch (item.kind) {
        case journal::Item::Kind::Gate: host.wait_servicing(item.servicing); break;
        case journal::Item::Kind::Events:
            for (const HostEvent& e : item.events) host.push(e);
            break;
        case journal::Item::Kind::Reading: host.push_reading(item.time); break;
        case journal::Item::Kind::Best: js.best.push_back(item.text); break;
        case journal::Item::Kind::Exit: js.exit_status = item.status; break;
        default: break;
    }
    return true;
}

}  // namespace

int key_code(std::string_view name) {
    for (const auto& [n, code] : kKeys)
        if (n == name) return code;
    return -1;
}

Outputs file_outputs(const Console& con) {
    // Both closures keep a reference and read the console when called, so they show the picture of
    // that moment, and the console must outlive their last call.
    return Outputs{[&con](const std::string& path) {
                       if (!write_png(path, con.state().screen.px.data(), kWidth, kHeight))
                           throw OutputFailed("cannot write " + path);
                   },
                   [&con](const std::string& path) { write_text_file(path, dump_text(con.state())); }};
}

void queue_line(std::string_view line, HeadlessHost& host, const Outputs& out, bool& started) {
    // A fresh state for one line: its count starts again at 1, and a table line or exit status is
    // dropped.
    JournalState js;
    queue_line(line, host, out, started, js);
}

void queue_line(std::string_view line, HeadlessHost& host, const Console& console, bool& started) {
    queue_line(line, host, file_outputs(console), started);
}

void queue_line(std::string_view line, HeadlessHost& host, const Console& console, bool& started,
                JournalState& js) {
    queue_line(line, host, file_outputs(console), started, js);
}

void queue_line(std::string_view line, HeadlessHost& host, const Outputs& out, bool& started, JournalState& js) {
    // Blank and comment lines count too, so zero afterwards means that no line was read.
    ++js.line;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::vector<std::string_view> w = split_words(line);
    if (w.empty() || w[0][0] == '#') return;
    if (queue_journal(line, w, host, js)) {
        // A journal's readings and table are not commands: a clock may still follow.
        if (w[0] != "journal" && w[0] != "best") started = true;
        return;
    }
    // Typed text is the rest of the line after one blank, exactly as written.
    if (w[0] == "text") {
        // The word is the first on its line, so the first match is the command. In "  text a b" at
        // becomes 6, the blank there is skipped and "a b" is sent; a second blank would be kept as
        // text.
        const std::size_t at = line.find("text") + 4;
        if (at >= line.size()) bad("usage: text UTF-8-TEXT");
        host.text(line.substr(at + 1));
    } else if (w[0] == "key") {
        need(w, 2, 1000, "key NAME|CODE...");
        for (std::size_t i = 1; i < w.size(); ++i) host.key(key_word(w[i]));
    } else if (!queue_output(w, host, out, started) && !queue_mouse(w, host) && !queue_flow(w, host)) {
        // A line of key names or codes.
        std::vector<int> codes;
        // All words are looked up before the first key is queued, so "Up Foo" queues nothing.
        for (std::string_view k : w) codes.push_back(key_word(k));
        for (int c : codes) host.key(c);
    }
    // Clock leaves the flag alone, so several clocks in a row at the start all apply directly.
    if (w[0] != "clock") started = true;
}

void queue_script(std::istream& in, const std::string& name, HeadlessHost& host, const Outputs& out,
                  JournalState& js) {
    std::string line;
    bool started = false;
    // A line longer than any journal or script needs is refused before it is
    // read whole: /dev/zero must not fill the memory.
    const auto next = [&](int n) {
        try {
            return journal::get_line(in, line);
        } catch (const journal::Error& e) {
            // The origin is cleared on every way out, so that nothing queued later is blamed on
            // this script's last line.
            host.set_origin({});
            throw BadLine(name + ":" + std::to_string(n) + ": " + e.what());
        }
    };
    for (int n = 1; next(n); ++n) {
        std::string_view shown(line);
        if (!shown.empty() && shown.back() == '\r') shown.remove_suffix(1);
        const std::string at = name + ":" + std::to_string(n) + ": ";
        host.set_origin(at + std::string(shown));
        // A journal is written a whole line at a time: a last line without its
        // newline was cut.
        const auto cut = [&] {
            // End of file reached while reading a line means no newline closed it; plain scripts
            // may end that way.
            if (js.order.is_journal() && in.eof())
                throw BadLine("the line is cut short: every journal line ends with a newline");
        };
        try {
            // Checked before queueing, so a fragment is reported as cut and not as whatever it
            // parses to, and again after, because the line just queued may be the one that makes
            // this a journal.
            cut();
            queue_line(line, host, out, started, js);
            cut();
        } catch (const BadLine& e) {
            host.set_origin({});
            throw BadLine(journal::printable(at + e.what()));
        }
    }
    host.set_origin({});
}

void queue_script(std::istream& in, const std::string& name, HeadlessHost& host, const Outputs& out) {
    // The recorded table and exit status are lost with this local; a caller that replays a journal
    // needs the overload above.
    JournalState js;
    queue_script(in, name, host, out, js);
}

}  // namespace qv::script
