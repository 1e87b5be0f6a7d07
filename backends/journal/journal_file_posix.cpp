/*
 * Wraps POSIX open and fcntl for the recorder; the caller owns each returned descriptor.
 */
#include "backends/journal/journal_file.h"

#include <fcntl.h>
#include <unistd.h>

namespace qv::journal {

int open_for_writing(const std::string& path, bool create_only) {
    // Without create_only a missing file is an error (ENOENT), not created.
    const int how = O_WRONLY | O_CLOEXEC | (create_only ? O_CREAT | O_EXCL : 0);
    return ::open(path.c_str(), how, 0644);
}

bool opened_for_appending(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    // A failed fcntl gives -1, which has the O_APPEND bit set too.
    return flags >= 0 && (flags & O_APPEND) != 0;
}

int duplicate_stdout() { return ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0); }

}  // namespace qv::journal
