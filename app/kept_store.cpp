#include "app/kept_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

namespace qv {
namespace {

// Makes the folder and its parents, as mkdir -p; false with errno set.
bool make_folders(const std::string& path) {
    for (std::size_t at = 1; at <= path.size(); ++at) {
        if (at < path.size() && path[at] != '/') continue;
        const std::string part = path.substr(0, at);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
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

}  // namespace

std::string kept_folder() {
    const char* state = std::getenv("XDG_STATE_HOME");
    // A relative XDG_STATE_HOME is not valid and is passed over.
    if (state && state[0] == '/') return std::string(state) + "/quorvindelle";
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return std::string(home) + "/.local/state/quorvindelle";
    return "";
}

FileScoreStore::FileScoreStore(std::string folder) : folder_(std::move(folder)) {}

std::optional<BestTable> FileScoreStore::load() {
    if (!loaded_) table_ = read();
    loaded_ = true;
    return table_;
}

std::optional<BestTable> FileScoreStore::read() {
    std::ifstream in(file(), std::ios::binary);
    if (!in) {
        if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;  // nothing kept yet
        set_aside(std::strerror(errno));
        return std::nullopt;
    }
    std::vector<std::string> lines;
    std::string line;
    bool cut = false;
    while (std::getline(in, line)) {
        cut = in.eof();
        lines.push_back(line);
    }
    try {
        if (lines.empty() || lines[0] != kKeptHeader)
            throw BadTable(lines.empty() ? "it is empty" : "its first line is not \"" + std::string(kKeptHeader) + "\"");
        if (cut) throw BadTable("its last line is cut short");
        return parse_table_lines(std::vector<std::string>(lines.begin() + 1, lines.end()));
    } catch (const BadTable& e) {
        set_aside(e.what());
        return std::nullopt;
    }
}

// The damaged file goes to best20.damaged-N, the first N not taken; a link
// and an unlink, so that no other file is ever overwritten.
void FileScoreStore::set_aside(const std::string& why) {
    for (int n = 1; n < 1000; ++n) {
        const std::string aside = file() + ".damaged-" + std::to_string(n);
        if (::link(file().c_str(), aside.c_str()) == 0) {
            ::unlink(file().c_str());
            std::fprintf(stderr,
                         "quorvindelle: the best 20 in %s cannot be read (%s); the file is kept as %s and the "
                         "table starts empty\n",
                         file().c_str(), why.c_str(), aside.c_str());
            return;
        }
        if (errno != EEXIST) break;
    }
    keep_off_ = true;
    std::fprintf(stderr,
                 "quorvindelle: the best 20 in %s cannot be read (%s) nor set aside (%s); the table starts empty "
                 "and is not kept\n",
                 file().c_str(), why.c_str(), std::strerror(errno));
}

void FileScoreStore::changed(const BestTable& t) {
    if (keep_off_) return;
    std::string why;
    if (write(t, why) || said_unwritable_) return;
    said_unwritable_ = true;
    std::fprintf(stderr, "quorvindelle: cannot keep the best 20 in %s (%s); the game plays on\n", folder_.c_str(),
                 why.c_str());
}

bool FileScoreStore::write(const BestTable& t, std::string& why) {
    const auto failed = [&why](const char* what) {
        why = std::string(what) + ": " + std::strerror(errno);
        return false;
    };
    const auto step = [this](Step s) {
        if (after_step) after_step(s);
    };
    if (folder_.empty()) {
        why = "no folder: neither XDG_STATE_HOME nor HOME is set";
        return false;
    }
    if (!make_folders(folder_)) return failed("cannot make the folder");
    std::string text = std::string(kKeptHeader) + "\n";
    for (const std::string& line : table_lines(t)) text += line + "\n";
    const std::string temp = file() + ".new";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return failed("cannot write");
    const bool ok = write_all(fd, text);
    step(Step::Written);
    const bool synced = ok && ::fsync(fd) == 0;
    ::close(fd);
    if (!synced) {
        ::unlink(temp.c_str());
        return failed("cannot write");
    }
    step(Step::Flushed);
    if (::rename(temp.c_str(), file().c_str()) != 0) return failed("cannot rename");
    step(Step::Renamed);
    // The rename itself reaches the disk with the folder.
    const int dir = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    step(Step::FolderFlushed);
    return true;
}

}  // namespace qv
