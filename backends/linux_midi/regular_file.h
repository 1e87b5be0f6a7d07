#pragma once
// Opening a file the game reads whole (a library, a soundfont) only when it is
// a regular file. A named pipe's open waits for a writer, a device's read may
// never end: what a file is comes from stat before any open, and the open
// itself never waits, so a file swapped in between is found by fstat.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace qv {

// What a file that is not a regular one is, in a few words.
inline const char* file_kind(mode_t mode) {
    if (S_ISDIR(mode)) return "a directory";
    if (S_ISFIFO(mode)) return "a named pipe";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a regular file";
}

struct RegularFile {
    int fd = -1;      // open for reading, or -1
    mode_t mode = 0;  // the file's kind, where stat could tell (0 when not)
    off_t size = 0;
    std::string why;  // when fd is -1: "is missing", "is a named pipe", "cannot be read (...)"
};

// The caller closes fd.
inline RegularFile open_regular(const char* path) {
    RegularFile f;
    struct stat st {};
    if (stat(path, &st) != 0) {
        const bool missing = errno == ENOENT || errno == ENOTDIR;
        f.why = missing ? "is missing" : std::string("cannot be read (") + std::strerror(errno) + ")";
        return f;
    }
    f.mode = st.st_mode;
    if (!S_ISREG(st.st_mode)) {
        f.why = std::string("is ") + file_kind(st.st_mode);
        return f;
    }
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        f.why = std::string("cannot be read (") + std::strerror(errno) + ")";
        return f;
    }
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        f.mode = st.st_mode;
        f.why = std::string("is ") + file_kind(st.st_mode);
        close(fd);
        return f;
    }
    f.fd = fd;
    f.size = st.st_size;
    return f;
}

}  // namespace qv
