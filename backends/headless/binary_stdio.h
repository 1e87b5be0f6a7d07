#pragma once
// The tools' standard streams carry bytes as they are: their reports and dumps
// are compared byte for byte with Linux's. One file per platform
// (binary_stdio_posix.cpp, binary_stdio_windows.cpp).

namespace qv {

// Puts standard input, output and error in binary mode (Windows' C runtime
// starts them in text mode, which writes every newline as CR LF). Call it
// first thing in main.
void binary_stdio();

}  // namespace qv
