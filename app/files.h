#pragma once
// The two small file steps the kept table and the settings file share.

#include <string>

namespace qv {

// Makes the folder and its parents (each 0700 when new), as mkdir -p; false
// with errno set, ENOTDIR when the path is there but is no folder.
bool make_folders(const std::string& path);

// Writes all of text to fd, through short writes and interruptions; false
// with errno set.
bool write_all(int fd, const std::string& text);

}  // namespace qv
