#pragma once
// The input script of quorvindelle-headless: one command a line, turned into
// the headless host's queue of events and gates.

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "console/console.h"
#include "console/headless_host.h"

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

// Queues what one line asks for. console supplies the pictures and the text
// grid for shots and dumps. started is false while nothing has been queued:
// a clock set then applies at once, so the program's first reading sees it.
// Throws BadLine.
void queue_line(std::string_view line, HeadlessHost& host, const Console& console, bool& started);

}  // namespace qv::script
