/*
 * Small POSIX helpers that make folders, move text through a descriptor and find a base folder;
 * they share no state, and a descriptor passed in stays open.
 */
#include "app/files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace qv {

bool make_folders(const std::string& path) {
    // Starting at 1 passes over a leading slash: "/a/b" gives "/a" at 2 and "/a/b" at 4, parents
    // first, since mkdir makes one level at a time.
    for (std::size_t at = 1; at <= path.size(); ++at) {
        if (at < path.size() && path[at] != '/') continue;
        const std::string part = path.substr(0, at);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    // mkdir gives EEXIST for a plain file too, so the whole path is looked at once more.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return false;
    if (!S_ISDIR(st.st_mode)) {
        errno = ENOTDIR;
        return false;
    }
    return true;
}

bool write_all(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool read_all(int fd, std::string& text, std::size_t most) {
    char buf[4096];
    // The length is tested before each read, so text can pass most by up to one buffer.
    while (text.size() <= most) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) break;
        text.append(buf, static_cast<std::size_t>(n));
    }
    return true;
}

std::string xdg_folder(const char* var, const char* under_home) {
    const char* base = std::getenv(var);
    if (base && base[0] == '/') return base;
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return std::string(home) + "/" + under_home;
    return "";
}

}  // namespace qv
