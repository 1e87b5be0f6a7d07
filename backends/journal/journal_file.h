#pragma once
// The calls of the recorder that differ between systems: opening the
// journal for writing, one file per platform (journal_file_posix.cpp,
// journal_file_windows.cpp).

#include <string>

namespace qv::journal {

// Opens `path` for writing without emptying it, its bytes written as they are
// and its descriptor kept from programs the game starts. With `create_only` it
// fails (errno EEXIST) when the file is there already. Returns -1 with errno
// set when it cannot be opened.
int open_for_writing(const std::string& path, bool create_only);

// A descriptor of its own on standard output (--record -), its bytes written
// as they are and kept from programs the game starts. Returns -1 with errno
// set when there is none.
int open_standard_output();

// Whether `fd` adds to the end of what its file holds (standard output given
// as >>), so that the recorder leaves the older bytes alone.
bool appends(int fd);

}  // namespace qv::journal
