#pragma once
// The one call of the recorder that differs between systems: opening the
// journal for writing, one file per platform (journal_file_posix.cpp,
// journal_file_windows.cpp).

#include <string>

namespace qv::journal {

// Opens `path` for writing without emptying it, its bytes written as they are
// and its descriptor kept from programs the game starts. With `create_only` it
// fails (errno EEXIST) when the file is there already. Returns -1 with errno
// set when it cannot be opened.
int open_for_writing(const std::string& path, bool create_only);

}  // namespace qv::journal
