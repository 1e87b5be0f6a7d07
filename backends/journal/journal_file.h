#pragma once
// The calls of the recorder that differ between systems: opening the journal
// for writing, one file per platform (journal_file_posix.cpp,
// journal_file_windows.cpp).

#include <string>

namespace qv::journal {

// Opens `path` for writing without emptying it, its bytes written as they are
// and its descriptor kept from programs the game starts. With `create_only` it
// fails (errno EEXIST) when the file is there already. Returns -1 with errno
// set when it cannot be opened.
int open_for_writing(const std::string& path, bool create_only);

// Standard output's descriptor duplicated, for a journal written there
// (--record -), its bytes written as they are and kept from programs the game
// starts. Returns -1 with errno set when it cannot be had.
int duplicate_stdout();

// Whether fd was opened for appending (standard output given as >>); false
// where the system cannot tell.
bool opened_for_appending(int fd);

}  // namespace qv::journal
