#include "backends/journal/journal_file.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

namespace qv::journal {

// Binary: the C runtime would otherwise write every newline as CR LF, and a
// journal recorded here must replay on Linux and back.
int open_for_writing(const std::string& path, bool create_only) {
    const int how = _O_WRONLY | _O_BINARY | _O_NOINHERIT | (create_only ? _O_CREAT | _O_EXCL : 0);
    return ::_open(path.c_str(), how, _S_IREAD | _S_IWRITE);
}

int duplicate_stdout() {
    const int fd = ::_dup(1);
    if (fd >= 0) ::_setmode(fd, _O_BINARY);
    return fd;
}

// The C runtime keeps whether it appends to itself.
bool opened_for_appending(int) { return false; }

}  // namespace qv::journal
