#pragma once
// The best-20 table and the player's name as one value, its text form, and
// the store the game tells of every change to them. The game never touches a
// file: where the table is kept (a state folder, a journal, nowhere) is the
// store's business.
//
// The text form, one item a line:
//   name "TEXT"                   the player's name
//   games N                       games started (how many rows the list shows)
//   row RANK SCORE LEVEL "TEXT"   ranks 1 to 20, in order
// TEXT is the name's 12 CP932 bytes: printable ASCII as it is, any other
// byte (and " and \) as \xHH; trailing blanks may be left out.

#include <array>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/basic_types.h"

namespace qv {

struct Game;

struct BestTable {
    struct Row {
        Single score = 9999, level = 0;
        Fixed12 name;
        bool empty() const { return score == 9999; }
        bool operator==(const Row&) const = default;
    };
    Fixed12 player;
    Single games = 0;
    std::array<Row, 20> rows{};
    bool operator==(const BestTable&) const = default;
};

BestTable best_table_of(const Game& g);
void set_best_table(Game& g, const BestTable& t);

// A table that cannot be read back; the message names the line and the fault.
struct BadTable : std::runtime_error {
    using std::runtime_error::runtime_error;
};

std::vector<std::string> table_lines(const BestTable& t);
// Exactly the lines table_lines writes, in that order: any other text throws BadTable.
BestTable parse_table_lines(const std::vector<std::string>& lines);

class ScoreStore {
public:
    virtual ~ScoreStore() = default;
    // The table the game starts with; nothing for the empty one.
    virtual std::optional<BestTable> load() = 0;
    // After every change: a new row, a cleared table, a new name.
    virtual void changed(const BestTable& t) = 0;
    // Where another game keeps the same table at the same time: the table as
    // that game left it, with what changed in this one since its last load or
    // change (now) applied to it; nothing while no other game changed it.
    virtual std::optional<BestTable> changed_elsewhere(const BestTable& /*now*/) { return std::nullopt; }
};

// The table kept elsewhere with what changed in a game from before to after
// applied to it, as if that game had played on that table: a new row goes in
// at its rank, a cleared table is cleared, a new name is the name.
BestTable merge_kept(const BestTable& kept, const BestTable& before, const BestTable& after);

// The store of a replay: the table its journal holds, and nothing is kept.
class FixedScoreStore : public ScoreStore {
public:
    explicit FixedScoreStore(std::optional<BestTable> t) : table_(std::move(t)) {}
    std::optional<BestTable> load() override { return table_; }
    void changed(const BestTable&) override {}

private:
    std::optional<BestTable> table_;
};

// The game's calls: at start-up, after a change, and at the main menu,
// where it takes up what another game kept meanwhile.
void load_kept(Game& g);
void keep(Game& g);
void catch_up_kept(Game& g);

}  // namespace qv
