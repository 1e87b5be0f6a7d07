#pragma once
// The journal: what a host handed the console during one run, as text, so
// that the run can be played again exactly. It is a script of the headless
// runner with a few more commands (docs/headless.md):
//
//   journal 1                      first line: a journal, and its version
//   at SERVICING [MS]              the events below came at that servicing,
//                                  MS milliseconds after the start
//   key CODE...  move COL ROW  down|up left|right COL ROW  repaint  close
//   localtime YYYY-MM-DD HH:MM:SS  one reading of the local date and time
//   best ...                       one line of the best-20 table the run began with
//   exit STATUS                    how the run ended
//
// The servicing count is the console's own (one a poll), so a replay does not
// depend on how fast the machine is; the milliseconds let a watched replay
// keep the pace the game was played at.

#include <cstdint>
#include <deque>
#include <istream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "console/host.h"

namespace qv::journal {

inline constexpr int kVersion = 1;

// The longest line a reader takes. The recorder's lines stay far below it (a
// key line holds at most kKeysPerLine codes), so anything longer is damage or
// not a journal at all, and is refused before it can fill the memory.
inline constexpr std::size_t kMaxLine = 4096;
inline constexpr std::size_t kKeysPerLine = 200;

// The longest gap between two gates (and before the first): an hour. The
// recorder writes a longer idle time as this gap, so a watched replay never
// waits longer; a journal with a longer one was edited or damaged.
inline constexpr std::int64_t kMaxGapMs = 3'600'000;

// A line that is not a well-formed journal command; the message names the problem.
struct Error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct Item {
    enum class Kind { Header, Gate, Events, Reading, Best, Exit, Skip };
    Kind kind = Kind::Skip;
    std::int64_t servicing = 0;  // Gate
    std::int64_t ms = -1;        // Gate: -1 when the line gives no time
    std::vector<HostEvent> events;
    LocalTime time{};            // Reading
    std::string text;            // Best: the line after "best "
    int status = 0;              // Exit
};

// Commands only a journal has (the runner's own script takes the rest).
bool is_journal_command(std::string_view word);

// Parses one line of the journal commands, plus the event commands a recorder
// writes (key codes, move, down, up, repaint, close). The runner's shot,
// textdump, pauseshot, idle, wait and text parse as Skip. Returns false for a blank or comment line.
// Throws Error.
bool parse_line(std::string_view line, Item& out);

// One line without its newline, as std::getline reads it (eof set when the
// input ended, fail when it ended before any byte); throws Error when the line
// is longer than kMaxLine.
bool get_line(std::istream& in, std::string& line);

// The text with every control byte (and DEL) written as \xHH, so that a
// message quoting a damaged line cannot drive the terminal.
std::string printable(std::string_view text);

// Why path cannot be read as a script or a journal before its first line:
// "it is a directory", "it is empty", or "" when nothing is known against it.
std::string unusable_file(const std::string& path);

// "YYYY-MM-DD HH:MM:SS" as two words. Throws Error.
LocalTime parse_local_time(std::string_view date, std::string_view time);
std::string format_local_time(const LocalTime& t);

// The line of one event, without its newline; empty for an event the console
// ignores anyway (a key code outside 0..255, a third button).
std::string event_line(const HostEvent& e);

// A whole journal file, checked: every line well formed, a header first,
// servicings that never go backwards, and a last line that ends with a newline
// (a shorter one was cut). "-" reads standard input. Throws Error "PATH:LINE: why".
std::vector<Item> read_file(const std::string& path);

// The checks read_file makes across lines, for readers that parse line by line.
class Order {
public:
    // Throws Error when the item breaks the order of the lines before it.
    void check(const Item& item, int line_number);
    bool is_journal() const { return journal_; }

private:
    bool journal_ = false;
    std::int64_t servicing_ = 0;
    std::int64_t ms_ = 0;
};

// Records another host: every event is written and handed to the kernel before
// the console sees it, so a crash or a kill leaves a journal that replays up to
// that moment. A journal that stops being writable says so once on stderr and
// the game plays on unrecorded.
class RecordingHost : public Host {
public:
    // Creates (or empties) the file; throws Error when it cannot.
    RecordingHost(Host& inner, const std::string& path);
    // Takes over fd, a file made by create_file (before the window opens).
    RecordingHost(Host& inner, int fd, const std::string& path);
    // Opens the file for a journal without emptying it, so that a run that
    // never starts leaves it as it was; created says whether it is new.
    static int create_file(const std::string& path, bool* created = nullptr);
    ~RecordingHost() override;
    RecordingHost(const RecordingHost&) = delete;
    RecordingHost& operator=(const RecordingHost&) = delete;

    // Lines the replay needs before the first event (the best-20 table).
    void note(const std::string& line);
    void finish(int status);
    // Whether a write failed (or the old journal could not be emptied): the
    // journal does not hold the whole run.
    bool failed() const { return failed_; }

    void poll_events(std::vector<HostEvent>& out, int wait_ms) override;
    void present(const std::uint32_t* screen, int row0, int row1) override { inner_.present(screen, row0, row1); }
    int refresh_interval_us() const override { return inner_.refresh_interval_us(); }
    void sleep_ms(int ms) override { inner_.sleep_ms(ms); }
    std::int64_t now_us() override { return inner_.now_us(); }
    bool paced() const override { return inner_.paced(); }
    void sleep_until_us(std::int64_t t) override { inner_.sleep_until_us(t); }
    LocalTime local_time() override;
    void beep() override { inner_.beep(); }
    void start_text_input(int x, int y, int w, int h) override { inner_.start_text_input(x, y, w, h); }
    void stop_text_input() override { inner_.stop_text_input(); }

private:
    void write(const std::string& text);
    Host& inner_;
    std::string path_;
    int fd_ = -1;
    std::int64_t start_us_ = 0;
    std::int64_t servicing_ = 0;
    std::int64_t last_ms_ = 0;     // the last gate's time as written
    std::int64_t skipped_ms_ = 0;  // idle time beyond kMaxGapMs, left out of the times written
    bool failed_ = false;
};

// Plays a journal back through another host, a window the player watches:
// each servicing gets the events recorded for it, never before the time they
// came at. The player's own input is dropped, but a close ends the replay at
// once; so does the end of the journal, at the next wait for input.
class ReplayHost : public Host {
public:
    ReplayHost(Host& inner, const std::vector<Item>& items);

    void poll_events(std::vector<HostEvent>& out, int wait_ms) override;
    void present(const std::uint32_t* screen, int row0, int row1) override { inner_.present(screen, row0, row1); }
    int refresh_interval_us() const override { return inner_.refresh_interval_us(); }
    // A pause blocks the window in the replay as it did in the run.
    void sleep_ms(int ms) override { inner_.sleep_ms(ms); }
    std::int64_t now_us() override { return inner_.now_us(); }
    bool paced() const override { return inner_.paced(); }
    void sleep_until_us(std::int64_t t) override { inner_.sleep_until_us(t); }
    LocalTime local_time() override;
    void beep() override { inner_.beep(); }
    // The player's typing is not what comes next: no input method opens.
    void start_text_input(int, int, int, int) override {}
    void stop_text_input() override {}

    // Whether the player closed the window during the replay.
    bool closed_by_player() const { return closed_; }

private:
    struct Gate {
        std::int64_t servicing = 0, ms = -1;
        std::vector<HostEvent> events;
    };
    // Milliseconds until the gate's recorded time; 0 or less when it is due.
    std::int64_t left_ms(const Gate& g);
    // Polls the window for the player's close only; true when it came.
    bool player_closed(int wait_ms);
    Host& inner_;
    std::deque<Gate> gates_;
    std::deque<LocalTime> readings_;
    std::int64_t start_us_ = 0;
    std::int64_t servicing_ = 0;
    bool closed_ = false;
};

}  // namespace qv::journal
