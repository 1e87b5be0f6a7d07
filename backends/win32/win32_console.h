#pragma once
// The console of a windowed Windows program: it has none of its own, so what
// it prints reaches the console it was started from only when it looks for
// that; started from the desktop, its one way to say something is a message
// box. And its command line as UTF-8.

#include <string>
#include <vector>

namespace qv {

// The command line as Windows keeps it (UTF-16), each argument in UTF-8,
// the program first; an empty list when it cannot be had.
std::vector<std::string> win32_arguments();

// Standard output and standard error the program was given (a console, a
// file, a pipe) stay as they are; where it was given none, they go to the
// console of the program that started it, if that has one. Once is enough.
void win32_use_parent_console();

// Whether standard error leads anywhere now.
bool win32_has_stderr();

// One message box titled with the game's caption: an error, with OK.
void win32_message_box(const std::string& utf8);

}  // namespace qv
