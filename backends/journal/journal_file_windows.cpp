#include "backends/journal/journal_file.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cstdio>

namespace qv::journal {

// Binary: the C runtime would otherwise write every newline as CR LF, and a
// journal recorded here must replay on Linux and back.
int open_for_writing(const std::string& path, bool create_only) {
    const int how = _O_WRONLY | _O_BINARY | _O_NOINHERIT | (create_only ? _O_CREAT | _O_EXCL : 0);
    return ::_open(path.c_str(), how, _S_IREAD | _S_IWRITE);
}

int open_standard_output() {
    const int fd = ::_dup(1);
    if (fd >= 0) ::_setmode(fd, _O_BINARY);
    return fd;
}

// The system does not say how a handle was opened; the command processor's >>
// leaves the handle at the file's end, where a file opened to be written
// afresh is at its start.
bool appends(int fd) { return ::_lseeki64(fd, 0, SEEK_CUR) > 0; }

}  // namespace qv::journal
