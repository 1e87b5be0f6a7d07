#pragma once
// The input script of quorvindelle-headless: one command a line, turned into
// the headless host's queue of events and gates.

#include <cstdint>
#include <functional>
#include <istream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "backends/headless/headless_host.h"
#include "backends/journal/journal.h"

namespace qv::script {

// A line the runner cannot use; the message names the problem.
struct BadLine : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A shot or a dump that could not be written while the program ran.
struct OutputFailed : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The key names of the script and their key-buffer codes; -1 when unknown.
int key_code(std::string_view name);

// What shots and dumps do with their file names, at the servicing where they
// run: the runner writes the files; a fuzz target only looks.
struct Outputs {
    std::function<void(const std::string& path)> shot;
    std::function<void(const std::string& path)> textdump;
};

// Writes console's picture as PNG and its text grid as UTF-8; throws
// OutputFailed when a file cannot be written.
Outputs file_outputs(const Console& console);

// What a journal's lines say beyond events, and the order they must keep.
struct JournalState {
    journal::Order order;
    int line = 0;                   // lines read so far
    int exit_status = -1;           // the recorded run's status; -1 when not given
    std::vector<std::string> best;  // the best-20 lines the recorded run began with
};

// Queues what one line asks for. started is false while nothing has been
// queued: a clock set then applies at once, so the program's first reading
// sees it. Throws BadLine. With a Console, shots and dumps write files.
void queue_line(std::string_view line, HeadlessHost& host, const Outputs& out, bool& started);
void queue_line(std::string_view line, HeadlessHost& host, const Console& console, bool& started);

// The same, reading one line after another of a file: the journal commands
// are checked against the lines before them.
void queue_line(std::string_view line, HeadlessHost& host, const Outputs& out, bool& started,
                JournalState& journal);
void queue_line(std::string_view line, HeadlessHost& host, const Console& console, bool& started,
                JournalState& journal);

// Queues a whole script read from in. Every gate is said to come from
// "name:LINE: command", so a run held at it names the line; a bad line throws
// BadLine whose message starts "name:LINE: ". A journal's last line must end
// with a newline.
void queue_script(std::istream& in, const std::string& name, HeadlessHost& host, const Outputs& out,
                  JournalState& journal);
void queue_script(std::istream& in, const std::string& name, HeadlessHost& host, const Outputs& out);

}  // namespace qv::script
