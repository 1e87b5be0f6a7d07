#pragma once
// The outermost frame of the game and of each tool: however the program ends,
// it ends with a status and at most one line on standard error, never in
// std::terminate.

#include <functional>

namespace qv {

// Runs body and returns its status. A ProgramEnd that escapes it keeps its
// status; any other exception becomes the line "NAME: WHAT" on standard error
// and status 1.
int run_main(const char* name, const std::function<int()>& body) noexcept;

}  // namespace qv
