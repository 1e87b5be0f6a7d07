#pragma once
// The best 20 kept in a file between runs (--keep-best):
// $XDG_STATE_HOME/quorvindelle/best20 (by default ~/.local/state/quorvindelle/)
// on Linux, %APPDATA%\Quorvindelle\best20 on Windows (game_folder, backends/files/files.h).
//
// The file is the header line "quorvindelle best 1" and the table's lines
// (state/kept.h). It is replaced whole (replace_file, backends/files/files.h): a
// temporary file of this writer's own is written, flushed to disk, renamed
// over the old one and the folder flushed, so that a crash at any moment
// leaves the old table or the new one. A best20 that is a symbolic link is
// written through to its target.
//
// Two games may keep the table at once: each write takes a lock on the folder,
// reads what is there, and applies to it what changed in this game since its
// last write (a new row, a cleared table, a new name), so that no game's row
// is lost. Where the file system takes no locks, the write goes on without.
//
// A file that cannot be read as a table (damage, values no game writes, more
// than kKeptMaxBytes) is set aside under a new name, never deleted, and the
// game starts with an empty table; a link stays, and the file it names is set
// aside. One that cannot be opened (permissions), is no file (a named pipe)
// or was written by a newer version is left where it is and nothing is kept
// in that run. A folder that cannot be written is said once, and the game
// plays on.

#include <functional>
#include <optional>
#include <string>

#include "backends/files/files.h"
#include "state/kept.h"

namespace qv {

inline constexpr const char* kKeptHeader = "quorvindelle best 1";
// A table file is a few KiB; a file longer than this is not one.
inline constexpr std::size_t kKeptMaxBytes = 64 * 1024;

// The folder from the environment (game_folder): "" when it names none.
std::string kept_folder();

class FileScoreStore : public ScoreStore {
public:
    explicit FileScoreStore(std::string folder);

    // Reads the file the first time; later calls answer the same.
    std::optional<BestTable> load() override;
    void changed(const BestTable& t) override;

    std::string file() const;

    // The steps of a write, for tests that stop it between two of them.
    using Step = ReplaceStep;
    std::function<void(Step)> after_step;
    // Flushes a file or the folder to disk (fsync when empty); tests watch its order among the steps.
    std::function<int(int fd)> sync;
    // Says one line (without the program name) about a file that cannot be
    // read or written; standard error ("quorvindelle: LINE") when empty.
    std::function<void(const std::string&)> say;

private:
    // What the folder holds now.
    struct OnDisk {
        enum class Kind { Absent, Table, Damaged, Unusable } kind = Kind::Absent;
        BestTable table;
        std::string why;
    };
    OnDisk read_disk() const;
    bool write(const BestTable& t, std::string& why);
    bool write_locked(const BestTable& t, bool locked, std::string& why);
    bool set_aside(const std::string& why);
    void tell(const std::string& line) const;
    std::optional<BestTable> read();
    std::string folder_;
    bool loaded_ = false;
    std::optional<BestTable> table_;
    std::optional<BestTable> last_;  // the game's table at the last load or write
    bool said_unwritable_ = false;
    bool keep_off_ = false;  // a file stayed where it was that must not be written over
};

// Values a game can write: whole scores from 10 (or 9999 for an empty row) in
// rank order, levels 1 to 4 (0 too in an empty row), a whole games count.
// Throws BadTable naming the row.
void check_kept_values(const BestTable& t);

}  // namespace qv
