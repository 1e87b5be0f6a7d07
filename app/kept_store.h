#pragma once
// The best 20 kept in a file between runs (--keep-best):
// $XDG_STATE_HOME/quorvindelle/best20 (by default ~/.local/state/quorvindelle/).
//
// The file is the header line "quorvindelle best 1" and the table's lines
// (game/kept.h). It is replaced whole: a temporary file is written, flushed to
// disk, renamed over the old one and the folder flushed, so that a crash at
// any moment leaves the old table or the new one. A file that cannot be read
// is set aside under a new name, never deleted, and the game starts with an
// empty table; a folder that cannot be written is said once, and the game
// plays on.

#include <functional>
#include <optional>
#include <string>

#include "state/kept.h"

namespace qv {

inline constexpr const char* kKeptHeader = "quorvindelle best 1";

// The folder from the environment: "" when neither XDG_STATE_HOME (an
// absolute path) nor HOME gives one.
std::string kept_folder();

class FileScoreStore : public ScoreStore {
public:
    explicit FileScoreStore(std::string folder);

    // Reads the file the first time; later calls answer the same.
    std::optional<BestTable> load() override;
    void changed(const BestTable& t) override;

    std::string file() const { return folder_ + "/best20"; }

    // The steps of a write, for tests that stop it between two of them.
    enum class Step { Written, Flushed, Renamed, FolderFlushed };
    std::function<void(Step)> after_step;

private:
    bool write(const BestTable& t, std::string& why);
    void set_aside(const std::string& why);
    std::optional<BestTable> read();
    std::string folder_;
    bool loaded_ = false;
    std::optional<BestTable> table_;
    bool said_unwritable_ = false;
    bool keep_off_ = false;  // a damaged file stayed where it was: never write over it
};

}  // namespace qv
