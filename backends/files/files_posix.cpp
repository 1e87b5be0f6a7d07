/*
 * Reads, replaces and sets aside files on POSIX systems so that a crash or a second writer does
 * not leave a half-written one. Writing goes through a temporary beside the target: text, mode,
 * flush, rename, then a flush of the folder. FolderLock is taken before the write, and its outcome
 * reaches replace_file as the flag that permits clearing old temporaries. Links are resolved
 * first, so the file behind a link is changed and the link stays. Failures are mostly carried in
 * errno until a caller turns them into words.
 */
#include "backends/files/files.h"
#include "backends/files/read_within.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

namespace qv {
namespace {

// Closes fd on every way out.
struct Fd {
    // Negative means nothing to close, so the result of a failed open can be stored here as it is.
    int fd = -1;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

// One write may take only part of the text, so the loop goes on from done until all of it is out.
// On false, errno holds the reason for the caller's message.
bool write_all(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        // A write of zero bytes sets no errno and would repeat forever, so it is reported as a
        // full disk.
        if (n == 0) {
            errno = ENOSPC;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

const char* what_it_is(mode_t mode) {
    if (S_ISFIFO(mode)) return "a named pipe";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a regular file";
}

std::string name_of(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Whether name is one of NAME's temporaries: NAME.new (as older versions
// wrote) or NAME.new-XXXXXX.
bool is_temporary_of(const std::string& name, const std::string& of) {
    const std::string lead = of + ".new";
    if (name.rfind(lead, 0) != 0) return false;
    // The 7 is the dash and the six characters mkostemp fills in. For "save", the lead "save.new"
    // has 8 characters, so "save.new-a1B2c3" with 15 matches and "save.new.bak" with 12 does not.
    return name.size() == lead.size() || (name.size() == lead.size() + 7 && name[lead.size()] == '-');
}

void remove_stale_temporaries(const std::string& target) {
    const std::string folder = folder_of(target), name = name_of(target);
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return;
    // Names are gathered first and unlinked after the folder is closed, so it does not change
    // while readdir walks it.
    std::vector<std::string> stale;
    while (const dirent* e = ::readdir(dir))
        if (is_temporary_of(e->d_name, name)) stale.emplace_back(e->d_name);
    ::closedir(dir);
    for (const std::string& s : stale) ::unlink((folder + "/" + s).c_str());
}

}  // namespace

bool make_folders(const std::string& path) {
    // Starting at 1 skips a leading slash, and the end of the path counts as a separator: "/a/b"
    // makes "/a" at 2 and "/a/b" at 4.
    for (std::size_t at = 1; at <= path.size(); ++at) {
        if (at < path.size() && path[at] != '/') continue;
        const std::string part = path.substr(0, at);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    // EEXIST is also what mkdir says when a plain file has the name, so the finished path must
    // still prove to be a folder.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return false;
    if (!S_ISDIR(st.st_mode)) {
        errno = ENOTDIR;
        return false;
    }
    return true;
}

std::string xdg_folder(const char* var, const char* under_home) {
    const char* base = std::getenv(var);
    // A relative value is passed over like an unset one, since it would depend on the working
    // folder.
    if (base && base[0] == '/') return base;
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return std::string(home) + "/" + under_home;
    return "";
}

std::string game_folder(GameFolder which) {
    const std::string base = which == GameFolder::Settings ? xdg_folder("XDG_CONFIG_HOME", ".config")
                                                           : xdg_folder("XDG_STATE_HOME", ".local/state");
    // An empty base stays empty; adding the name would yield a folder at the root of the file
    // system.
    return base.empty() ? "" : base + "/quorvindelle";
}

std::string no_game_folder(GameFolder which) {
    return which == GameFolder::Settings ? "neither XDG_CONFIG_HOME nor HOME is set"
                                         : "neither XDG_STATE_HOME nor HOME is set";
}

std::string in_folder(const std::string& folder, const std::string& name) { return folder + "/" + name; }

// "/a/b" gives "/a", "/a" gives "/", and a bare "a" gives ".", so the result can always be opened
// or joined to a name.
std::string folder_of(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

FileRead read_file_bounded(const std::string& path, std::size_t most) {
    FileRead r;
    const auto failed = [&r](FileRead::Kind kind) {
        r.kind = kind;
        r.why = std::strerror(errno);
        r.error = errno;
        // Bytes read before the failure are dropped, so no partial text is handed out.
        r.text.clear();
        return r;
    };
    // Looked at first: opening a pipe for reading would wait for a writer,
    // and opening a device may already do something.
    struct stat st {};
    // stat follows links, so a link that leads nowhere counts as Absent.
    if (::stat(path.c_str(), &st) != 0)
        return failed(errno == ENOENT ? FileRead::Kind::Absent : FileRead::Kind::Failed);
    const auto not_a_file = [&r](const struct stat& s) {
        if (S_ISREG(s.st_mode)) return false;
        r.kind = S_ISDIR(s.st_mode) ? FileRead::Kind::Directory : FileRead::Kind::NotRegular;
        r.why = S_ISDIR(s.st_mode) ? std::strerror(EISDIR) : what_it_is(s.st_mode);
        return true;
    };
    if (not_a_file(st)) return r;
    // Without blocking, and looked at again once open: the path may have
    // been replaced by something else in between.
    Fd f{::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)};
    // A file that vanished since the first look is Absent too, not a failure.
    if (f.fd < 0) return errno == ENOENT ? failed(FileRead::Kind::Absent) : failed(FileRead::Kind::Failed);
    if (::fstat(f.fd, &st) != 0) return failed(FileRead::Kind::Failed);
    if (not_a_file(st)) return r;
    // The size comes from the open descriptor, not from the earlier look at the path. The callback
    // gives the bytes read, 0 at the end of the file, or nullopt once r already describes the
    // error.
    read_within(r, static_cast<unsigned long long>(st.st_size), most,
                [&](char* buf, std::size_t size) -> std::optional<std::size_t> {
                    for (;;) {
                        const ssize_t n = ::read(f.fd, buf, size);
                        if (n >= 0) return static_cast<std::size_t>(n);
                        if (errno == EINTR) continue;
                        failed(errno == EISDIR ? FileRead::Kind::Directory : FileRead::Kind::Failed);
                        return std::nullopt;
                    }
                });
    return r;
}

// Waits until any other holder lets go. It ends in one of three states: held_, unsupported_, or a
// reason in why_. The lock is on the folder itself, so no extra file is needed.
FolderLock::FolderLock(const std::string& folder) {
    if (!make_folders(folder)) {
        why_ = std::string("cannot make the folder: ") + std::strerror(errno);
        return;
    }
    fd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0) {
        why_ = std::string("cannot open the folder: ") + std::strerror(errno);
        return;
    }
    while (::flock(static_cast<int>(fd_), LOCK_EX) != 0) {
        if (errno == EINTR) continue;
        // A file system without locks: written without one.
        if (errno == ENOLCK || errno == EOPNOTSUPP || errno == ENOSYS || errno == EINVAL) {
            unsupported_ = true;
            return;
        }
        why_ = std::string("cannot lock the folder: ") + std::strerror(errno);
        return;
    }
    held_ = true;
}

FolderLock::~FolderLock() {
    if (fd_ >= 0) ::close(static_cast<int>(fd_));  // the lock goes with it
}

// Follows links by hand because the last one may name a file that does not exist yet, which
// replace_file can then create. A loop of links ends after 40 hops.
std::string link_target(const std::string& path) {
    std::string p = path;
    bool followed = false;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
        // Some file systems report size 0 for a link, hence the 255. The extra byte reveals a
        // cut-off name: a link of 11 gets 12 bytes, and a result of 12 is refused.
        std::vector<char> buf(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1);
        const ssize_t n = ::readlink(p.c_str(), buf.data(), buf.size());
        if (n <= 0 || static_cast<std::size_t>(n) >= buf.size()) break;
        const std::string to(buf.data(), static_cast<std::size_t>(n));
        // A relative link counts from its own folder: "/a/l" pointing to "b/x" leads to "/a/b/x".
        p = to[0] == '/' ? to : folder_of(p) + "/" + to;
        followed = true;
    }
    // Named plainly ("/home/p/dotfiles/x", not ".../config/../dotfiles/x"): the name is said to the player.
    if (char* folder = followed ? ::realpath(folder_of(p).c_str(), nullptr) : nullptr) {
        // Only the folder went through realpath, as the file may be absent. The root already ends
        // in a slash and gets no second one.
        p = std::string(folder) + (folder[1] == '\0' ? "" : "/") + name_of(p);
        std::free(folder);
    }
    return p;
}

bool replace_file(const std::string& path, const std::string& text, unsigned new_mode, bool locked,
                  std::string& why, const ReplaceHooks& hooks) {
    const auto failed = [&why](const char* what) {
        why = std::string(what) + ": " + std::strerror(errno);
        return false;
    };
    const auto step = [&hooks](ReplaceStep s) {
        if (hooks.after_step) hooks.after_step(s);
    };
    const auto sync = [&hooks](int fd) { return hooks.sync ? hooks.sync(fd) : ::fsync(fd); };
    const std::string target = link_target(path);
    const std::string folder = folder_of(target);
    mode_t mode = static_cast<mode_t>(new_mode);
    struct stat st {};
    if (::stat(target.c_str(), &st) == 0) {
        // An existing file keeps its permission bits; new_mode serves only a file that is not
        // there yet.
        mode = st.st_mode & 07777;
        // rename asks for write permission on the folder, not on the file, so without this test a
        // read-only file would be replaced. The mode bits are tested as well because access lets
        // root through.
        if ((mode & 0222) == 0 || ::access(target.c_str(), W_OK) != 0) {
            why = "it is read-only";
            return false;
        }
    }
    // Only under the lock is no other writer's temporary among them.
    if (locked) remove_stale_temporaries(target);
    // The temporary is in the target's own folder because rename cannot cross file systems.
    // mkostemp writes the final name into this string.
    std::string temp = target + ".new-XXXXXX";
    Fd out{::mkostemp(temp.data(), O_CLOEXEC)};
    if (out.fd < 0) return failed("cannot write");
    const bool ok = write_all(out.fd, text);
    step(ReplaceStep::Written);
    // mkostemp creates the file for its owner alone, so the mode is set here. The flush must come
    // before the rename, or a crash could leave the target's name on missing data.
    if (!ok || ::fchmod(out.fd, mode) != 0 || sync(out.fd) != 0) {
        // unlink may change errno, so the first error is kept for the message.
        const int e = errno;
        ::unlink(temp.c_str());
        errno = e;
        return failed("cannot write");
    }
    ::close(out.fd);
    // Keeps the destructor from closing the same number again, which may by then belong to another
    // file.
    out.fd = -1;
    step(ReplaceStep::Flushed);
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        const int e = errno;
        ::unlink(temp.c_str());
        errno = e;
        return failed("cannot rename");
    }
    step(ReplaceStep::Renamed);
    // The rename itself reaches the disk with the folder.
    Fd dir{::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    // The new text is already in place under its name, so the outcome of this flush does not
    // change the result.
    if (dir.fd >= 0) sync(dir.fd);
    step(ReplaceStep::FolderFlushed);
    return true;
}

// Returns the new path, or an empty string if the file could not be moved.
std::string set_file_aside(const std::string& path) {
    // A link and an unlink, so that no other file is ever overwritten.
    const std::string target = link_target(path);
    for (int n = 1; n < 1000; ++n) {
        const std::string aside = target + ".damaged-" + std::to_string(n);
        if (::link(target.c_str(), aside.c_str()) == 0) {
            ::unlink(target.c_str());
            return aside;
        }
        // Only a taken name leads to the next number, so with ".damaged-1" present the file
        // becomes ".damaged-2". Other errors would recur for each number.
        if (errno != EEXIST) break;
    }
    return "";
}

}  // namespace qv
