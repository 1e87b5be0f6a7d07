#pragma once
// The small file steps the kept table and the settings file share.

#include <cstddef>
#include <string>

namespace qv {

// Makes the folder and its parents (each 0700 when new), as mkdir -p; false
// with errno set, ENOTDIR when the path is there but is no folder.
bool make_folders(const std::string& path);

// Writes all of text to fd, through short writes and interruptions; false
// with errno set.
bool write_all(int fd, const std::string& text);

// Appends what fd holds to text, through interruptions, until its end or
// until text is longer than most; false with errno set on a read error.
bool read_all(int fd, std::string& text, std::size_t most = std::string::npos);

// An XDG base folder: $VAR when it is absolute (a relative one is not valid
// and is passed over), else under_home below $HOME; "" when neither is
// known. E.g. xdg_folder("XDG_STATE_HOME", ".local/state").
std::string xdg_folder(const char* var, const char* under_home);

}  // namespace qv
