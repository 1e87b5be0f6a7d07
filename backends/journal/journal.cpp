/*
 * Records a run as a text journal and plays one back: the events each servicing brought, the
 * local-time readings and the exit status. RecordingHost wraps another host, passes its events
 * through and writes them under an "at" line with the servicing count and the elapsed ms.
 * read_file turns such text back into Items by way of get_line, parse_line and Order, and
 * ReplayHost hands their events out by servicing count, no earlier than their ms. Both hosts count
 * one servicing per poll_events call, so a replay fits only a program that polls in the same
 * sequence. Bad input throws Error; a failed write only ends the recording.
 */
#include "backends/journal/journal.h"
#include "backends/journal/journal_file.h"
#include "console/words.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>

namespace qv::journal {
namespace {

// The message carries no position: read_file catches what its line loop throws and puts the path
// and line number in front.
[[noreturn]] void bad(const std::string& why) { throw Error(why); }

// The longest a watched replay waits in one go: a close is seen within it.
constexpr std::int64_t kPollMs = 50;

// The whole word has to be the number: "12x", "+5" and an empty word are refused, and so is a
// value too large for long long. Both bounds are inclusive, and they are what makes the callers'
// casts to int lossless.
std::int64_t number(std::string_view w, std::int64_t lo, std::int64_t hi, std::string_view what) {
    long long v = 0;
    const auto r = std::from_chars(w.data(), w.data() + w.size(), v);
    if (r.ec != std::errc() || r.ptr != w.data() + w.size() || v < lo || v > hi)
        bad(std::string(what) + " must be a whole number from " + std::to_string(lo) + " to " + std::to_string(hi) +
            ", not \"" + std::string(w) + "\"");
    return v;
}

// The counts include the command word itself, so "move COL ROW" needs 3.
void need(const std::vector<std::string_view>& w, std::size_t lo, std::size_t hi, const char* form) {
    if (w.size() < lo || w.size() > hi) bad(std::string("usage: ") + form);
}

// The window is 640 x 702; a pointer may lie a little outside it.
constexpr std::int64_t kPointerLo = -10000, kPointerHi = 10000;
// Small enough that an MS of this size still fits in 64 bits once left_ms has multiplied it by
// 1000.
constexpr std::int64_t kMost = 1'000'000'000'000'000;

HostEvent pointer_event(HostEvent::Kind kind, std::string_view col, std::string_view row) {
    HostEvent e;
    e.kind = kind;
    e.x = static_cast<int>(number(col, kPointerLo, kPointerHi, "COL"));
    e.y = static_cast<int>(number(row, kPointerLo, kPointerHi, "ROW"));
    return e;
}

// The caller has already matched w[0] to "down" or "up"; whatever is not "down" is taken as up
// here.
HostEvent button_event(const std::vector<std::string_view>& w) {
    need(w, 4, 4, "down|up left|right COL ROW");
    HostEvent e = pointer_event(w[0] == "down" ? HostEvent::Kind::ButtonDown : HostEvent::Kind::ButtonUp, w[2], w[3]);
    if (w[1] == "left")
        e.button = 0;
    else if (w[1] == "right")
        e.button = 1;
    else
        bad("button must be left or right, not \"" + std::string(w[1]) + "\"");
    return e;
}

HostEvent simple_event(HostEvent::Kind kind) {
    HostEvent e;
    e.kind = kind;
    return e;
}

// On an unknown word this returns false with out.kind already changed, so parse_line has to set
// the kind again or throw.
bool parse_events(const std::vector<std::string_view>& w, Item& out) {
    const std::string_view cmd = w[0];
    out.kind = Item::Kind::Events;
    if (cmd == "key") {
        need(w, 2, 1000, "key CODE...");
        for (std::size_t i = 1; i < w.size(); ++i) {
            HostEvent e;
            // The event's kind is left at HostEvent's default, which this line counts on being
            // Key.
            e.code = static_cast<int>(number(w[i], 0, 255, "a key code"));
            out.events.push_back(e);
        }
    } else if (cmd == "move") {
        need(w, 3, 3, "move COL ROW");
        out.events.push_back(pointer_event(HostEvent::Kind::MouseMove, w[1], w[2]));
    } else if (cmd == "down" || cmd == "up") {
        out.events.push_back(button_event(w));
    } else if (cmd == "repaint" || cmd == "close") {
        need(w, 1, 1, cmd == "close" ? "close" : "repaint");
        out.events.push_back(simple_event(cmd == "close" ? HostEvent::Kind::Close : HostEvent::Kind::Repaint));
    } else {
        return false;
    }
    return true;
}

// Returns false without touching out, so parse_events can go on with the same item.
bool parse_own(const std::vector<std::string_view>& w, std::string_view line, Item& out) {
    const std::string_view cmd = w[0];
    if (cmd == "journal") {
        need(w, 2, 2, "journal VERSION");
        const std::int64_t v = number(w[1], 1, kMost, "the journal version");
        if (v != kVersion)
            bad("journal version " + std::to_string(v) + " is not one this program reads (it reads version " +
                std::to_string(kVersion) + ")");
        out.kind = Item::Kind::Header;
    } else if (cmd == "at") {
        need(w, 2, 3, "at SERVICING [MS]");
        out.kind = Item::Kind::Gate;
        out.servicing = number(w[1], 1, kMost, "SERVICING");
        // -1 marks a gate with no time: Order leaves its clock alone and left_ms gives 0, so the
        // gate opens on the servicing count alone.
        out.ms = w.size() == 3 ? number(w[2], 0, kMost, "MS") : -1;
    } else if (cmd == "localtime") {
        need(w, 3, 3, "localtime YYYY-MM-DD HH:MM:SS");
        out.kind = Item::Kind::Reading;
        out.time = parse_local_time(w[1], w[2]);
    } else if (cmd == "best") {
        out.kind = Item::Kind::Best;
        // The text is cut from the raw line, since the split words would lose its spacing. Just
        // one separator goes: "best  7" with two spaces gives " 7", and "best" alone gives an
        // empty text.
        const std::size_t at = line.find("best") + 4;
        out.text = at < line.size() ? std::string(line.substr(at + 1)) : std::string();
    } else if (cmd == "exit") {
        need(w, 2, 2, "exit STATUS");
        out.kind = Item::Kind::Exit;
        out.status = static_cast<int>(number(w[1], 0, 255, "STATUS"));
    } else {
        return false;
    }
    return true;
}

// What a first line that is not the header holds instead.
std::string not_a_journal(std::string_view line) {
    std::string shown(line.substr(0, 40));
    if (line.size() > 40) shown += "...";
    return "not a journal: its first line is \"" + shown + "\", not \"journal " + std::to_string(kVersion) + "\"";
}

}  // namespace

// These are the words parse_own accepts; a command added there belongs here too.
bool is_journal_command(std::string_view word) {
    return word == "journal" || word == "at" || word == "localtime" || word == "best" || word == "exit";
}

// Returns false for a blank or comment line, true with out filled, and throws for an unknown
// command. out is reset first, so a reused item does not keep the events of the line before.
bool parse_line(std::string_view line, Item& out) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    out = Item{};
    const std::vector<std::string_view> w = split_words(line);
    if (w.empty() || w[0][0] == '#') return false;
    if (parse_own(w, line, out) || parse_events(w, out)) return true;
    // The runner's own commands: a journal prepared for the runner can still be watched.
    if (w[0] == "shot" || w[0] == "textdump" || w[0] == "pauseshot" || w[0] == "idle" || w[0] == "wait" ||
        w[0] == "text") {
        out.kind = Item::Kind::Skip;
        return true;
    }
    bad("unknown command \"" + std::string(w[0]) + "\"");
}

// The lengths are tested before the separators are indexed, and the fields are cut at fixed
// places. The day is held to 31 whatever the month, so 2021-02-31 passes.
LocalTime parse_local_time(std::string_view date, std::string_view time) {
    if (date.size() != 10 || date[4] != '-' || date[7] != '-' || time.size() != 8 || time[2] != ':' ||
        time[5] != ':')
        bad("a date and time is written YYYY-MM-DD HH:MM:SS");
    auto field = [](std::string_view s, std::size_t at, std::size_t n, int lo, int hi) {
        return static_cast<int>(number(s.substr(at, n), lo, hi, "a date or time field"));
    };
    return LocalTime{field(date, 0, 4, 1970, 9999), field(date, 5, 2, 1, 12), field(date, 8, 2, 1, 31),
                     field(time, 0, 2, 0, 23),      field(time, 3, 2, 0, 59), field(time, 6, 2, 0, 59)};
}

// The zero padding matters: parse_local_time accepts exactly 10 and 8 characters.
std::string format_local_time(const LocalTime& t) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
                  t.second);
    return buf;
}

// Writes the form parse_events reads. An empty result means the event has no journal form, such as
// a key code above 255 or a third button, and the recorder leaves it out.
std::string event_line(const HostEvent& e) {
    const auto at = [&e] { return std::to_string(e.x) + " " + std::to_string(e.y); };
    switch (e.kind) {
        case HostEvent::Kind::Key:
            return e.code >= 0 && e.code <= 255 ? "key " + std::to_string(e.code) : "";
        case HostEvent::Kind::MouseMove: return "move " + at();
        case HostEvent::Kind::ButtonDown:
        case HostEvent::Kind::ButtonUp:
            if (e.button != 0 && e.button != 1) return "";
            return std::string(e.kind == HostEvent::Kind::ButtonDown ? "down " : "up ") +
                   (e.button == 0 ? "left " : "right ") + at();
        case HostEvent::Kind::Repaint: return "repaint";
        case HostEvent::Kind::Close: return "close";
    }
    return "";
}

// Reads byte by byte so that the length limit stops an endless line before it fills memory. A last
// line without a newline is still returned, but with eofbit set, and that is how read_file knows
// it was cut short.
bool get_line(std::istream& in, std::string& line) {
    line.clear();
    std::streambuf* sb = in.rdbuf();
    if (!sb || !in.good()) {
        in.setstate(std::ios::failbit);
        return false;
    }
    for (;;) {
        const int c = sb->sbumpc();
        if (c == std::char_traits<char>::eof()) {
            // "ab" and then the end sets eofbit alone and returns true; the end with nothing
            // before it sets failbit as well and returns false.
            in.setstate(line.empty() ? std::ios::eofbit | std::ios::failbit : std::ios::eofbit);
            return !line.empty();
        }
        if (c == '\n') return true;
        // The newline is tested first, so a line of exactly kMaxLine bytes is accepted.
        if (line.size() >= kMaxLine)
            bad("the line is longer than " + std::to_string(kMaxLine) + " bytes, more than any journal writes");
        line.push_back(static_cast<char>(c));
    }
}

// Error messages quote file contents, so control bytes are spelled out: ESC becomes \x1B. Bytes
// from 0x80 up pass unchanged, which needs the unsigned cast, as a negative char would count as
// below 0x20.
std::string printable(std::string_view text) {
    std::string out;
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c >= 0x20 && c != 0x7F) {
            out += ch;
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", c);
            out += buf;
        }
    }
    return out;
}

// An empty result means no objection. A path that cannot be examined also gives one, leaving the
// failure for the open to report. Size 0 counts only for a regular file, because a pipe can show 0
// and still have data to come.
std::string unusable_file(const std::string& path) {
    struct stat st {};
    if (path == "-" || ::stat(path.c_str(), &st) != 0) return "";
    if (S_ISDIR(st.st_mode)) return "it is a directory";
    if (S_ISREG(st.st_mode) && st.st_size == 0) return "it is empty";
    return "";
}

void Order::check(const Item& item, int line_number) {
    if (item.kind == Item::Kind::Header) {
        if (line_number != 1) bad("\"journal\" belongs on the first line");
        journal_ = true;
    } else if (item.kind == Item::Kind::Gate) {
        // An equal servicing is allowed, so several gates can share one.
        if (item.servicing < servicing_)
            bad("servicing " + std::to_string(item.servicing) + " goes backwards (the gate before was at " +
                std::to_string(servicing_) + ")");
        servicing_ = item.servicing;
        if (item.ms >= 0) {
            if (item.ms - ms_ > kMaxGapMs)
                bad("MS " + std::to_string(item.ms) + " is more than an hour after the gate before (at " +
                    std::to_string(ms_) + "): no recording waits that long");
            // Keeps the latest time seen: after 5000, a gate at 4000 leaves 5000 as the base for
            // the next gap.
            ms_ = std::max(ms_, item.ms);
        }
    }
}

// The whole journal is checked before anything is replayed, and the first bad line rejects it all.
// Since no item gets past the loop without a header before it, the result starts with the Header
// item.
std::vector<Item> read_file(const std::string& path) {
    if (const std::string why = unusable_file(path); why == "it is a directory") bad(path + ": not a journal: " + why);
    std::ifstream file;
    std::istream* in = &std::cin;
    if (path != "-") {
        file.open(path, std::ios::binary);
        if (!file) bad(path + ": cannot read: " + std::strerror(errno));
        in = &file;
    }
    std::vector<Item> items;
    Order order;
    std::string line;
    int n = 0;
    try {
        // n is raised before the first read, so an error thrown inside get_line already names the
        // line being read.
        for (++n; get_line(*in, line); ++n) {
            if (in->eof()) bad("the line is cut short: every journal line ends with a newline");
            Item item;
            if (!parse_line(line, item)) continue;
            // This comes before the is_journal test because the header sets that flag here.
            order.check(item, n);
            if (!order.is_journal()) bad(not_a_journal(line));
            if (item.kind != Item::Kind::Skip) items.push_back(std::move(item));
        }
        if (in->bad()) bad(std::string("cannot read: ") + std::strerror(errno));
    } catch (const Error& e) {
        bad(path + ":" + std::to_string(n) + ": " + printable(e.what()));
    }
    if (items.empty()) bad(path + ":1: not a journal: " + (n <= 1 ? "it is empty" : "it has no \"journal 1\" line"));
    return items;
}

// The file is only opened here, not emptied: a run that never starts (no
// window, say) must leave an older journal of that name as it was. The
// recorder empties it when the run begins.
int RecordingHost::create_file(const std::string& path, bool* created) {
    // The first try is for a file that does not exist yet, and EEXIST leads to the second.
    // *created is set between the two, so it is true only for a file made by this call.
    int fd = open_for_writing(path, true);
    if (created) *created = fd >= 0;
    if (fd < 0 && errno == EEXIST) fd = open_for_writing(path, false);
    if (fd < 0) bad("cannot write the journal " + path + ": " + std::strerror(errno));
    return fd;
}

RecordingHost::RecordingHost(Host& inner, const std::string& path) : RecordingHost(inner, create_file(path), path) {}

// Takes over fd: the destructor closes it, or the first failure does and leaves fd_ at -1.
// Recorded times count from this construction.
RecordingHost::RecordingHost(Host& inner, int fd, const std::string& path)
    : inner_(inner), path_(path), fd_(fd), start_us_(inner.now_us()) {
    // Only a regular file holds an older journal; a device or a pipe is written
    // as it is, and so is a file opened for appending (standard output given as >>).
    struct stat st {};
    if (::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode) && !opened_for_appending(fd_) && ::ftruncate(fd_, 0) != 0) {
        std::fprintf(stderr, "quorvindelle: the journal %s cannot be emptied (%s); recording stops\n", path_.c_str(),
                     std::strerror(errno));
        ::close(fd_);
        fd_ = -1;
        failed_ = true;
    }
    write("journal " + std::to_string(kVersion) + "\n");
}

RecordingHost::~RecordingHost() {
    if (fd_ >= 0) ::close(fd_);
}

// One write a line or a servicing: a kill lands between two writes, never
// inside a line.
void RecordingHost::write(const std::string& text) {
    // After a failure every later write ends here, so the run itself goes on unrecorded.
    if (fd_ < 0) return;
    std::size_t done = 0;
    // A write may take only part of the text, so the loop sends the rest from done; one
    // interrupted by a signal is tried again.
    while (done < text.size()) {
        const ssize_t n = ::write(fd_, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        // A result of 0 counts as a failure too, or the loop might never end. errno says nothing
        // in that case, hence the fixed wording.
        if (n <= 0) {
            std::fprintf(stderr, "quorvindelle: the journal %s cannot be written (%s); recording stops\n",
                         path_.c_str(), n < 0 ? std::strerror(errno) : "no space");
            ::close(fd_);
            fd_ = -1;
            failed_ = true;
            return;
        }
        done += static_cast<std::size_t>(n);
    }
}

// The line comes without its newline and must be one parse_line knows, or read_file will refuse
// the journal.
void RecordingHost::note(const std::string& line) { write(line + "\n"); }

void RecordingHost::finish(int status) { write("exit " + std::to_string(status) + "\n"); }

void RecordingHost::poll_events(std::vector<HostEvent>& out, int wait_ms) {
    // out may already hold events of the caller's; only those from this index on are recorded.
    const std::size_t first = out.size();
    inner_.poll_events(out, wait_ms);
    // Counted before the early return, so servicings that bring nothing still move the number in
    // the next "at" line.
    ++servicing_;
    if (out.size() == first) return;
    // A longer idle time than any reader accepts is written as the longest gap.
    std::int64_t ms = (inner_.now_us() - start_us_) / 1000 - skipped_ms_;
    // With a gap limit of an hour, an event at 5,000,000 ms after one at 1,000 is written as
    // 3,601,000, and 1,399,000 goes into skipped_ms_. One that comes 2 s later is then written as
    // 3,603,000, so the spacing after the long wait is kept.
    if (ms - last_ms_ > kMaxGapMs) {
        skipped_ms_ += ms - last_ms_ - kMaxGapMs;
        ms = last_ms_ + kMaxGapMs;
    }
    last_ms_ = std::max(last_ms_, ms);
    std::string text = "at " + std::to_string(servicing_) + " " + std::to_string(ms);
    // Keys that came together share a line, up to kKeysPerLine of them.
    std::size_t keys_on_line = 0;
    for (std::size_t i = first; i < out.size(); ++i) {
        const std::string line = event_line(out[i]);
        if (line.empty()) continue;
        const bool key = out[i].kind == HostEvent::Kind::Key;
        // Codes 65 and 66 become "key 65 66": substr(3) drops "key" and keeps the space. Any other
        // recorded event resets the count, so the order of events is never changed.
        if (key && keys_on_line > 0 && keys_on_line < kKeysPerLine) {
            text += line.substr(3);
            ++keys_on_line;
        } else {
            text += "\n" + line;
            keys_on_line = key ? 1 : 0;
        }
    }
    write(text + "\n");
}

// Written at the moment of the reading. A replay answers readings in their order, not by
// servicing.
LocalTime RecordingHost::local_time() {
    const LocalTime t = inner_.local_time();
    write("localtime " + format_local_time(t) + "\n");
    return t;
}

// Sorts the items into two independent queues: gates, each holding the events up to the next gate,
// and time readings. The other kinds, such as Best and Exit, are passed over.
ReplayHost::ReplayHost(Host& inner, const std::vector<Item>& items) : inner_(inner), start_us_(inner.now_us()) {
    for (const Item& it : items) {
        if (it.kind == Item::Kind::Gate) {
            gates_.push_back(Gate{it.servicing, it.ms, {}});
        } else if (it.kind == Item::Kind::Events) {
            // Events before any gate come at the first servicing.
            if (gates_.empty()) gates_.push_back(Gate{1, -1, {}});
            gates_.back().events.insert(gates_.back().events.end(), it.events.begin(), it.events.end());
        } else if (it.kind == Item::Kind::Reading) {
            readings_.push_back(it.time);
        }
    }
}

// Polls the real host, which also serves as the replay's way of waiting. The player's own input is
// dropped except for a close, and closed_ stays set once that has come.
bool ReplayHost::player_closed(int wait_ms) {
    std::vector<HostEvent> mine;
    inner_.poll_events(mine, wait_ms);
    for (const HostEvent& e : mine)
        if (e.kind == HostEvent::Kind::Close) closed_ = true;
    return closed_;
}

void ReplayHost::poll_events(std::vector<HostEvent>& out, int wait_ms) {
    ++servicing_;
    HostEvent close;
    close.kind = HostEvent::Kind::Close;
    // Once the player has closed, every poll reports the close again and the rest of the journal
    // is not delivered.
    if (closed_) {
        out.push_back(close);
        return;
    }
    const bool waiting = wait_ms != 0;
    if (gates_.empty()) {
        // The journal's end closes the window at the next wait for input.
        if (player_closed(0) || waiting) out.push_back(close);
        return;
    }
    if (gates_.front().servicing > servicing_) {
        // Nothing due: the servicing waits as it would have, but never for the
        // player, whose input is not what comes next.
        const int wait = waiting ? static_cast<int>(std::clamp<std::int64_t>(left_ms(gates_.front()), 1, kPollMs)) : 0;
        if (player_closed(wait)) out.push_back(close);
        return;
    }
    // Every gate due by now, each not before its recorded time; the player
    // may close meanwhile.
    while (!gates_.empty() && gates_.front().servicing <= servicing_) {
        const Gate& g = gates_.front();
        // The time left is worked out anew after each wait, as the inner clock decides how much
        // has passed: 120 ms goes as 50, 50 and 20 if each wait runs its full length.
        for (std::int64_t left = left_ms(g); left > 0; left = left_ms(g)) {
            if (player_closed(static_cast<int>(std::min<std::int64_t>(left, kPollMs)))) {
                out.push_back(close);
                return;
            }
        }
        // g refers to the front of the queue, so its events are copied out before the pop.
        out.insert(out.end(), g.events.begin(), g.events.end());
        gates_.pop_front();
    }
    // Polls the window even when no gate had to wait; a close found here comes after the recorded
    // events.
    if (player_closed(0)) out.push_back(close);
}

std::int64_t ReplayHost::left_ms(const Gate& g) {
    // Rounds up so that a gate never opens early: with 800 us to go, (800 + 999) / 1000 gives 1,
    // and exactly at the time 999 / 1000 gives 0. Past the time the result is 0 or negative, which
    // ends the caller's loop.
    return g.ms < 0 ? 0 : (start_us_ + g.ms * 1000 - inner_.now_us() + 999) / 1000;
}

LocalTime ReplayHost::local_time() {
    // Past the last recorded reading the real clock answers, so a program that asks more often
    // than the recording did still gets a time.
    if (readings_.empty()) return inner_.local_time();
    const LocalTime t = readings_.front();
    readings_.pop_front();
    return t;
}

}  // namespace qv::journal
