#include "app/kept_store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cmath>
#include <filesystem>
#include <vector>

#include "app/files.h"

namespace qv {
namespace {

// A table file is a few KiB; anything much longer is not one.
constexpr std::size_t kMaxFile = 64 * 1024;

bool whole(float v) { return std::isfinite(v) && std::floor(v) == v; }

std::string shown(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", static_cast<double>(v));
    return buf;
}

// Where the table's bytes go: best20 itself, or the file a link named best20
// points to (followed through further links).
std::string write_target(const std::string& path) {
    namespace fs = std::filesystem;
    fs::path p(path);
    std::error_code ec;
    for (int hops = 0; hops < 40 && fs::is_symlink(fs::symlink_status(p, ec)); ++hops) {
        const fs::path to = fs::read_symlink(p, ec);
        if (ec) break;
        p = to.is_absolute() ? to : p.parent_path() / to;
    }
    return p.string();
}

// Whether the first line is "quorvindelle best N" with a version N above ours.
bool newer_version(const std::string& text) {
    const std::string lead = "quorvindelle best ";
    if (text.rfind(lead, 0) != 0) return false;
    const std::string line = text.substr(lead.size(), text.find('\n') - lead.size());
    if (line.empty() || line.size() > 9 || line[0] == '0' || line.find_first_not_of("0123456789") != std::string::npos)
        return false;
    return std::stol(line) > 1;
}

// Closes fd on every way out.
struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

}  // namespace

void check_kept_values(const BestTable& t) {
    if (!whole(t.games) || t.games < 0 || t.games > 16777216)
        throw BadTable("games " + shown(t.games) + " is not a count of games");
    for (std::size_t i = 0; i < t.rows.size(); ++i) {
        const BestTable::Row& r = t.rows[i];
        const std::string row = "row " + std::to_string(i + 1) + ": ";
        if (!whole(r.score) || (r.score < 10 || r.score > 9999))
            throw BadTable(row + "the score " + shown(r.score) + " is not one a game can have (10 to 9998, or 9999 when empty)");
        const float lowest = r.empty() ? 0 : 1;
        if (!whole(r.level) || r.level < lowest || r.level > 4)
            throw BadTable(row + "the level " + shown(r.level) + " is not one of the levels 1 to 4");
        if (i > 0 && r.score < t.rows[i - 1].score)
            throw BadTable(row + "the score " + shown(r.score) + " is lower than the row before's " +
                           shown(t.rows[i - 1].score) + ": the rows are out of order");
    }
}

std::string kept_folder() {
    const std::string state = xdg_folder("XDG_STATE_HOME", ".local/state");
    return state.empty() ? "" : state + "/quorvindelle";
}

FileScoreStore::FileScoreStore(std::string folder)
    : sync([](int fd) { return ::fsync(fd); }), folder_(std::move(folder)) {}

std::optional<BestTable> FileScoreStore::load() {
    if (!loaded_) {
        table_ = read();
        last_ = table_;
    }
    loaded_ = true;
    return table_;
}

FileScoreStore::OnDisk FileScoreStore::read_disk() const {
    OnDisk d;
    Fd f{::open(file().c_str(), O_RDONLY | O_CLOEXEC)};
    if (f.fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR) return d;  // nothing kept yet
        d.kind = OnDisk::Kind::Unusable;
        d.why = std::string("cannot read ") + file() + " (" + std::strerror(errno) + ")";
        return d;
    }
    std::string text;
    if (!read_all(f.fd, text, kMaxFile)) {
        d.kind = errno == EISDIR ? OnDisk::Kind::Damaged : OnDisk::Kind::Unusable;
        d.why = errno == EISDIR ? std::string("it is a directory")
                                : std::string("cannot read ") + file() + " (" + std::strerror(errno) + ")";
        return d;
    }
    d.kind = OnDisk::Kind::Damaged;
    const std::string header = std::string(kKeptHeader) + "\n";
    if (text.empty()) {
        d.why = "it is empty";
    } else if (text.size() > kMaxFile) {
        d.why = "it is longer than any table";
    } else if (text.rfind("\xEF\xBB\xBF", 0) == 0) {
        d.why = "it starts with a byte-order mark, which the game never writes";
    } else if (text.rfind(std::string(kKeptHeader) + "\r\n", 0) == 0) {
        d.why = "its lines end with CR LF, not LF alone";
    } else if (newer_version(text)) {
        // A newer version's table is that version's business: it stays where it is.
        d.kind = OnDisk::Kind::Unusable;
        d.why = file() + " was written by a newer version of the game (\"" + text.substr(0, text.find('\n')) +
                "\"); it is left as it is";
    } else if (text.rfind(header, 0) != 0) {
        d.why = "its first line is not \"" + std::string(kKeptHeader) + "\"";
    } else if (text.back() != '\n') {
        d.why = "its last line is cut short";
    } else {
        std::vector<std::string> lines;
        for (std::size_t at = header.size(); at < text.size();) {
            const std::size_t end = text.find('\n', at);
            lines.push_back(text.substr(at, end - at));
            at = end + 1;
        }
        try {
            d.table = parse_table_lines(lines);
            check_kept_values(d.table);
            d.kind = OnDisk::Kind::Table;
        } catch (const BadTable& e) {
            d.why = e.what();
        }
    }
    return d;
}

std::optional<BestTable> FileScoreStore::read() {
    if (folder_.empty()) {
        keep_off_ = true;
        std::fprintf(stderr,
                     "quorvindelle: --keep-best: no folder to keep the best 20 in (neither XDG_STATE_HOME nor HOME "
                     "is set); the game plays on and keeps nothing\n");
        return std::nullopt;
    }
    // Said now, with the path, rather than after the first game.
    if (!make_folders(folder_)) {
        said_unwritable_ = true;
        std::fprintf(stderr, "quorvindelle: cannot keep the best 20 in %s (cannot make the folder: %s); the game plays on\n",
                     folder_.c_str(), std::strerror(errno));
        return std::nullopt;
    }
    const OnDisk d = read_disk();
    switch (d.kind) {
        case OnDisk::Kind::Absent: return std::nullopt;
        case OnDisk::Kind::Table: return d.table;
        case OnDisk::Kind::Unusable:
            keep_off_ = true;
            std::fprintf(stderr, "quorvindelle: %s; the game plays on and keeps nothing\n", d.why.c_str());
            return std::nullopt;
        case OnDisk::Kind::Damaged: set_aside(d.why); return std::nullopt;
    }
    return std::nullopt;
}

// The damaged file goes to best20.damaged-N, the first N not taken; a link
// and an unlink, so that no other file is ever overwritten.
bool FileScoreStore::set_aside(const std::string& why) {
    for (int n = 1; n < 1000; ++n) {
        const std::string aside = file() + ".damaged-" + std::to_string(n);
        if (::link(file().c_str(), aside.c_str()) == 0) {
            ::unlink(file().c_str());
            std::fprintf(stderr,
                         "quorvindelle: the best 20 in %s cannot be read (%s); the file is kept as %s and the "
                         "table starts empty\n",
                         file().c_str(), why.c_str(), aside.c_str());
            return true;
        }
        if (errno != EEXIST) break;
    }
    keep_off_ = true;
    std::fprintf(stderr,
                 "quorvindelle: the best 20 in %s cannot be read (%s) nor set aside (%s); the table starts empty "
                 "and is not kept\n",
                 file().c_str(), why.c_str(), std::strerror(errno));
    return false;
}

void FileScoreStore::changed(const BestTable& t) {
    if (keep_off_) return;
    std::string why;
    if (write(t, why) || said_unwritable_ || keep_off_) return;
    said_unwritable_ = true;
    std::fprintf(stderr, "quorvindelle: cannot keep the best 20 in %s (%s); the game plays on\n", folder_.c_str(),
                 why.c_str());
}

bool FileScoreStore::write(const BestTable& t, std::string& why) {
    const auto failed = [&why](const char* what) {
        why = std::string(what) + ": " + std::strerror(errno);
        return false;
    };
    if (folder_.empty()) {
        why = "no folder: neither XDG_STATE_HOME nor HOME is set";
        return false;
    }
    if (!make_folders(folder_)) return failed("cannot make the folder");
    // Another game may write the table at the same time: one at a time, each
    // on what the other left.
    Fd lock{::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    if (lock.fd < 0) return failed("cannot open the folder");
    while (::flock(lock.fd, LOCK_EX) != 0)
        if (errno != EINTR) return failed("cannot lock the folder");
    return write_locked(t, why);
}

bool FileScoreStore::write_locked(const BestTable& t, std::string& why) {
    const auto failed = [&why](const char* what) {
        why = std::string(what) + ": " + std::strerror(errno);
        return false;
    };
    const auto step = [this](Step s) {
        if (after_step) after_step(s);
    };
    // What this game had before: when it started from nothing, the empty
    // table (and the blank name). A store that never loaded writes its table as it is.
    const BestTable before = last_.value_or(BestTable{});
    BestTable merged = t;
    const OnDisk d = read_disk();
    if (d.kind == OnDisk::Kind::Table && loaded_) {
        merged = merge_kept(d.table, before, t);
    } else if (d.kind == OnDisk::Kind::Unusable) {
        keep_off_ = true;
        std::fprintf(stderr, "quorvindelle: %s; the game plays on and keeps nothing more\n", d.why.c_str());
        return false;
    } else if (d.kind == OnDisk::Kind::Damaged && !set_aside(d.why)) {
        return false;
    }
    std::string text = std::string(kKeptHeader) + "\n";
    for (const std::string& line : table_lines(merged)) text += line + "\n";
    const std::string target = write_target(file());
    const std::string temp = target + ".new";
    const std::string target_folder = std::filesystem::path(target).parent_path().string();
    Fd out{::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600)};
    if (out.fd < 0) return failed("cannot write");
    const bool ok = write_all(out.fd, text);
    step(Step::Written);
    const bool synced = ok && sync(out.fd) == 0;
    ::close(out.fd);
    out.fd = -1;
    if (!synced) {
        ::unlink(temp.c_str());
        return failed("cannot write");
    }
    step(Step::Flushed);
    if (::rename(temp.c_str(), target.c_str()) != 0) return failed("cannot rename");
    last_ = t;
    step(Step::Renamed);
    // The rename itself reaches the disk with the folder.
    Fd dir{::open(target_folder.empty() ? "/" : target_folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    if (dir.fd >= 0) sync(dir.fd);
    step(Step::FolderFlushed);
    return true;
}

}  // namespace qv
