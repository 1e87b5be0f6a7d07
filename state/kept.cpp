/*
 * Carries the ranking, the player's name and the game count between the tables in Game, a
 * BestTable value and 22 lines of text. load_kept, keep and catch_up_kept exchange whole snapshots
 * with the store and do nothing when there is none. merge_kept works on values alone, applying the
 * difference between two snapshots to a third. A lower score ranks higher, and a score of 9999
 * marks an empty row, so empty rows sink to the bottom by themselves.
 */
#include "state/kept.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "state/game.h"

namespace qv {
namespace {

std::string quoted(const Fixed12& name) {
    std::string_view v = name.view();
    while (!v.empty() && v.back() == ' ') v.remove_suffix(1);
    std::string out = "\"";
    // The unsigned type matters: a byte such as 0x83 must compare as 131 and print as \x83, not as
    // a sign-extended negative number.
    for (unsigned char c : v) {
        if (c >= 0x20 && c <= 0x7E && c != '"' && c != '\\') {
            out += static_cast<char>(c);
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", c);
            out += buf;
        }
    }
    return out + "\"";
}

std::string number(const Single& v) {
    char buf[32];
    // Nine significant digits are enough for a 32-bit float to be read back as exactly the same
    // value.
    std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(v));
    return buf;
}

bool all_empty(const BestTable& t) {
    for (const BestTable::Row& r : t.rows)
        if (!r.empty()) return false;
    return true;
}

// The best-20 insertion: the first row with a higher score goes down.
void insert_row(BestTable& t, const BestTable::Row& row) {
    for (std::size_t i = 0; i < t.rows.size(); ++i) {
        // The comparison is strict, so a tie goes below the rows already there. The last row drops
        // off the table, and a score that beats no row is discarded.
        if (row.score < t.rows[i].score) {
            for (std::size_t k = t.rows.size() - 1; k > i; --k) t.rows[k] = t.rows[k - 1];
            t.rows[i] = row;
            return;
        }
    }
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Reads words off the front of a line.
class Words {
public:
    explicit Words(std::string_view s) : s_(s) {}

    std::string_view word() {
        skip_blanks();
        const std::size_t end = s_.find(' ');
        std::string_view w = s_.substr(0, end);
        // The blank after the word stays in s_; the next call skips it.
        s_.remove_prefix(end == std::string_view::npos ? s_.size() : end);
        if (w.empty()) throw BadTable("a word is missing");
        return w;
    }

    void expect(std::string_view w) {
        if (word() != w) throw BadTable("\"" + std::string(w) + "\" was expected");
    }

    Single single() {
        const std::string_view w = word();
        // strtof, not from_chars: the web build's C++ library has no
        // floating-point from_chars. What from_chars refuses strtof would
        // take (a sign +, a blank, a hexadecimal form) is refused first.
        const std::string text(w);
        char* end = nullptr;
        // Refusing a leading + also keeps the loop below from reading the character before the
        // text's start.
        bool plain = !text.empty() && text[0] != '+' && text.find_first_of("xX \t\n\v\f\r") == std::string::npos;
        // A plus sign only in an exponent, as the writer puts it ("1e+12").
        for (std::size_t i = text.find('+'); plain && i != std::string::npos; i = text.find('+', i + 1))
            plain = text[i - 1] == 'e' || text[i - 1] == 'E';
        const float v = plain ? std::strtof(text.c_str(), &end) : 0.0f;
        // strtof stops at the first character it cannot use, so "12a" leaves end short of the
        // text's end. The finite test refuses "inf", "nan" and values too large for a float.
        if (!plain || end != text.c_str() + text.size() || !std::isfinite(v))
            throw BadTable("\"" + text + "\" is not a number");
        return v;
    }

    Fixed12 name() {
        skip_blanks();
        if (s_.empty() || s_[0] != '"') throw BadTable("a quoted name was expected");
        std::string bytes;
        std::size_t i = 1;
        for (; i < s_.size() && s_[i] != '"'; ++i) {
            if (s_[i] != '\\') {
                bytes += s_[i];
                continue;
            }
            // The length is tested before any digit is read, so a cut-off escape is refused
            // without reading past the line. For \x83, hi is 8 and lo is 3, giving byte 131.
            const int hi = i + 3 < s_.size() && s_[i + 1] == 'x' ? hex_digit(s_[i + 2]) : -1;
            const int lo = hi >= 0 ? hex_digit(s_[i + 3]) : -1;
            if (lo < 0) throw BadTable("a \\ in a name is \\xHH");
            bytes += static_cast<char>(hi * 16 + lo);
            i += 3;
        }
        if (i >= s_.size()) throw BadTable("a name lacks its closing quote");
        // The limit counts decoded bytes: twelve escapes take 48 characters in the line and still
        // fit.
        if (bytes.size() > Fixed12::kLength) throw BadTable("a name is longer than 12 bytes");
        s_.remove_prefix(i + 1);
        return Fixed12(bytes);
    }

    void end() {
        skip_blanks();
        if (!s_.empty()) throw BadTable("the line goes on after its last item");
    }

private:
    void skip_blanks() {
        while (!s_.empty() && s_[0] == ' ') s_.remove_prefix(1);
    }
    std::string_view s_;
};

}  // namespace

BestTable best_table_of(const Game& g) {
    BestTable t;
    t.player = g.PlayerName;
    t.games = g.GamesPlayed;
    for (int i = 1; i <= 20; ++i)
        t.rows[static_cast<std::size_t>(i - 1)] = {g.RankScore(i), g.RankLevel(i), g.RankName(i)};
    return t;
}

// Does not tell the store, so taking up a loaded table is not reported back as a change.
void set_best_table(Game& g, const BestTable& t) {
    g.PlayerName = t.player;
    g.GamesPlayed = t.games;
    for (int i = 1; i <= 20; ++i) {
        const BestTable::Row& r = t.rows[static_cast<std::size_t>(i - 1)];
        g.RankScore(i) = r.score;
        g.RankLevel(i) = r.level;
        g.RankName(i) = r.name;
    }
}

std::vector<std::string> table_lines(const BestTable& t) {
    std::vector<std::string> lines = {"name " + quoted(t.player), "games " + number(t.games)};
    for (std::size_t i = 0; i < t.rows.size(); ++i) {
        const BestTable::Row& r = t.rows[i];
        lines.push_back("row " + std::to_string(i + 1) + " " + number(r.score) + " " + number(r.level) + " " +
                        quoted(r.name));
    }
    return lines;
}

BestTable parse_table_lines(const std::vector<std::string>& lines) {
    BestTable t;
    if (lines.size() != 2 + t.rows.size())
        throw BadTable("the table has " + std::to_string(lines.size()) + " lines, not " +
                       std::to_string(2 + t.rows.size()));
    std::size_t n = 0;
    try {
        Words name(lines[n]);
        name.expect("name");
        t.player = name.name();
        name.end();
        Words games(lines[++n]);
        games.expect("games");
        t.games = games.single();
        games.end();
        for (std::size_t i = 0; i < t.rows.size(); ++i) {
            Words row(lines[++n]);
            row.expect("row");
            // The rank must match the position, so missing, repeated or reordered rows are
            // refused.
            row.expect(std::to_string(i + 1));
            BestTable::Row& r = t.rows[i];
            r.score = row.single();
            r.level = row.single();
            r.name = row.name();
            row.end();
        }
    } catch (const BadTable& e) {
        throw BadTable("line " + std::to_string(n + 1) + " of the table: " + e.what());
    }
    return t;
}

BestTable merge_kept(const BestTable& kept, const BestTable& before, const BestTable& after) {
    // Nobody else changed the kept table, so the game's own table is already the result.
    if (kept == before) return after;
    BestTable out = kept;
    if (after.player != before.player) out.player = after.player;
    // A table cleared in the game is cleared where it is kept, whatever it held.
    if (after.games == 0 && all_empty(after) && !(before.games == 0 && all_empty(before))) {
        out.games = 0;
        // empty() looks at the score alone, so levels and names can stay as they were.
        for (BestTable::Row& r : out.rows) r.score = 9999;
        return out;
    }
    // Adds only the games started in between: kept 10, before 4 and after 6 give 12. The floor at
    // zero covers a count that was reset in the game, such as kept 3, before 8 and after 1.
    out.games = std::max(0.0f, static_cast<float>(kept.games + (after.games - before.games)));
    // The game's new rows: those it has more often than it had before.
    std::vector<BestTable::Row> old_rows;
    for (const BestTable::Row& r : before.rows)
        if (!r.empty()) old_rows.push_back(r);
    for (const BestTable::Row& r : after.rows) {
        if (r.empty()) continue;
        // Each old row can be matched once only. If a row stood once before and stands twice now,
        // the first copy uses up the match and the second is inserted as new.
        const auto was = std::find(old_rows.begin(), old_rows.end(), r);
        if (was != old_rows.end())
            old_rows.erase(was);
        else
            insert_row(out, r);
    }
    return out;
}

void load_kept(Game& g) {
    if (!g.store) return;
    // When the store has nothing to give, the tables in Game stay as they are.
    if (const std::optional<BestTable> t = g.store->load()) set_best_table(g, *t);
}

void keep(Game& g) {
    if (g.store) g.store->changed(best_table_of(g));
}

void catch_up_kept(Game& g) {
    if (!g.store) return;
    // The current table goes along so that the store can merge this game's changes into what the
    // other game left.
    if (const std::optional<BestTable> t = g.store->changed_elsewhere(best_table_of(g))) set_best_table(g, *t);
}

}  // namespace qv
