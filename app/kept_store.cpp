/*
 * Loads the best-20 table once, then at each change locks the folder, reads the file again, merges
 * this game's changes into it and replaces it whole. read_disk sorts what it finds into absent,
 * table, damaged or unusable, and both read and write_locked act on that answer: a damaged file is
 * set aside, an unusable one turns keeping off for the rest of the run. last_ holds the table as
 * this game last loaded or wrote it, the base for telling its own changes from another game's.
 * load has to come before changed, or a good table on disk is replaced rather than merged.
 */
#include "app/kept_store.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cmath>
#include <algorithm>
#include <vector>

#include "backends/files/files.h"

namespace qv {
namespace {

constexpr std::size_t kMaxFile = kKeptMaxBytes;

// NaN and the infinities fail here, so the range tests after it compare finite numbers only.
bool whole(float v) { return std::isfinite(v) && std::floor(v) == v; }

std::string shown(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", static_cast<double>(v));
    return buf;
}

// Whether the first line is "quorvindelle best N" with a version N above ours.
bool newer_version(const std::string& text) {
    // "quorvindelle best 2" is newer, while "quorvindelle best 02" is not and ends up as damaged.
    // Without a line feed the count passed to substr is huge and takes the rest of the text. Nine
    // digits at most keep stol from overflowing even a 32-bit long.
    const std::string lead = "quorvindelle best ";
    if (text.rfind(lead, 0) != 0) return false;
    const std::string line = text.substr(lead.size(), text.find('\n') - lead.size());
    if (line.empty() || line.size() > 9 || line[0] == '0' || line.find_first_not_of("0123456789") != std::string::npos)
        return false;
    return std::stol(line) > 1;
}

}  // namespace

void check_kept_values(const BestTable& t) {
    // 16777216 is 2 to the 24th, the end of the range in which a float holds every whole number.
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
        // Scores rise down the table and equal ones may follow each other: 40, 40, 52 passes, 52,
        // 40 throws. Empty rows, at 9999, therefore come last.
        if (i > 0 && r.score < t.rows[i - 1].score)
            throw BadTable(row + "the score " + shown(r.score) + " is lower than the row before's " +
                           shown(t.rows[i - 1].score) + ": the rows are out of order");
    }
}

std::string kept_folder() { return game_folder(GameFolder::Kept); }

std::string FileScoreStore::file() const { return in_folder(folder_, "best20"); }

FileScoreStore::FileScoreStore(std::string folder) : folder_(std::move(folder)) {}

void FileScoreStore::tell(const std::string& line) const {
    if (say) {
        say(line);
        return;
    }
    std::fprintf(stderr, "quorvindelle: %s\n", line.c_str());
}

std::optional<BestTable> FileScoreStore::load() {
    // loaded_ is set even when nothing could be read: the file is not tried again, and
    // write_locked can then take an empty last_ as a real start from nothing.
    if (!loaded_) {
        table_ = read();
        last_ = table_;
    }
    loaded_ = true;
    return table_;
}

// Only classifies, and neither speaks nor moves a file, because it runs at load and again inside
// each write; its callers decide what to do.
FileScoreStore::OnDisk FileScoreStore::read_disk() const {
    OnDisk d;
    const FileRead f = read_file_bounded(file(), kMaxFile);
    switch (f.kind) {
        case FileRead::Kind::Absent: return d;  // nothing kept yet
        case FileRead::Kind::Failed:
            // Part of the path is no folder, so no table can be there: the same as nothing kept
            // yet.
            if (f.error == ENOTDIR) return d;
            d.kind = OnDisk::Kind::Unusable;
            d.why = "cannot read " + file() + " (" + f.why + ")";
            return d;
        case FileRead::Kind::NotRegular:
            // A pipe or a device is no table, and nothing to set aside: it stays.
            d.kind = OnDisk::Kind::Unusable;
            d.why = "cannot read " + file() + " (it is " + f.why + ", not a file)";
            return d;
        // Counted as damaged, not unusable, so that the callers try to set it aside and free the
        // name.
        case FileRead::Kind::Directory:
            d.kind = OnDisk::Kind::Damaged;
            d.why = "it is a directory";
            return d;
        case FileRead::Kind::TooLong:
            d.kind = OnDisk::Kind::Damaged;
            d.why = "it is longer than any table";
            return d;
        case FileRead::Kind::Read: break;
    }
    const std::string& text = f.text;
    // Damaged until proved otherwise: most branches below only fill in the reason, and Table is
    // set last, after both parsing and the value check.
    d.kind = OnDisk::Kind::Damaged;
    const std::string header = std::string(kKeptHeader) + "\n";
    // The order matters. A byte-order mark or CR LF would fail the header test too, but with a
    // vaguer reason, and a newer version's file would be set aside there instead of being left in
    // place.
    if (text.empty()) {
        d.why = "it is empty";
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
        // The text is known to end with a line feed here, so find succeeds each time. A file with
        // the header alone gives no lines.
        for (std::size_t at = header.size(); at < text.size();) {
            const std::size_t end = text.find('\n', at);
            lines.push_back(text.substr(at, end - at));
            at = end + 1;
        }
        try {
            // The table is filled before its values are checked, so after a BadTable it may hold
            // refused rows; callers must go by kind.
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
        tell("--keep-best: no folder to keep the best 20 in (" + no_game_folder(GameFolder::Kept) +
             "); the game plays on and keeps nothing");
        return std::nullopt;
    }
    // Said now, with the path, rather than after the first game.
    if (!make_folders(folder_)) {
        // Unlike keep_off_, this flag only silences later complaints: each change still tries to
        // write.
        said_unwritable_ = true;
        tell("cannot keep the best 20 in " + folder_ + " (cannot make the folder: " + std::strerror(errno) +
             "); the game plays on");
        return std::nullopt;
    }
    const OnDisk d = read_disk();
    switch (d.kind) {
        case OnDisk::Kind::Absent: return std::nullopt;
        case OnDisk::Kind::Table: return d.table;
        case OnDisk::Kind::Unusable:
            keep_off_ = true;
            tell(d.why + "; the game plays on and keeps nothing");
            return std::nullopt;
        case OnDisk::Kind::Damaged: set_aside(d.why); return std::nullopt;
    }
    return std::nullopt;
}

// The damaged file goes to best20.damaged-N, the first N not taken; a link
// and an unlink, so that no other file is ever overwritten.
bool FileScoreStore::set_aside(const std::string& why) {
    const std::string aside = set_file_aside(file());
    if (!aside.empty()) {
        tell("the best 20 in " + file() + " cannot be read (" + why + "); the file is kept as " + aside +
             " and the table starts empty");
        return true;
    }
    // The damaged file still holds the name. With keeping off, changed returns at once and this
    // message is not repeated.
    keep_off_ = true;
    tell("the best 20 in " + file() + " cannot be read (" + why + ") nor set aside (" + std::strerror(errno) +
         "); the table starts empty and is not kept");
    return false;
}

void FileScoreStore::changed(const BestTable& t) {
    if (keep_off_) return;
    std::string why;
    // keep_off_ is tested again because write may just have set it; the reason was told at that
    // point and why is empty.
    if (write(t, why) || said_unwritable_ || keep_off_) return;
    said_unwritable_ = true;
    tell("cannot keep the best 20 in " + folder_ + " (" + why + "); the game plays on");
}

bool FileScoreStore::write(const BestTable& t, std::string& why) {
    // Reached only in a store that was never loaded, since read turns keeping off when the folder
    // is empty.
    if (folder_.empty()) {
        why = "no folder: " + no_game_folder(GameFolder::Kept);
        return false;
    }
    // Another game may write the table at the same time: one at a time, each
    // on what the other left.
    const FolderLock lock(folder_);
    if (!lock.usable()) {
        why = lock.why();
        return false;
    }
    // The lock is let go only after write_locked returns, so that reading, merging and renaming
    // are one step to another game that locks.
    return write_locked(t, lock.held(), why);
}

bool FileScoreStore::write_locked(const BestTable& t, bool locked, std::string& why) {
    // What this game had before: when it started from nothing, the empty
    // table (and the blank name). A store that never loaded writes its table as it is.
    const BestTable before = last_.value_or(BestTable{});
    BestTable merged = t;
    const OnDisk d = read_disk();
    if (d.kind == OnDisk::Kind::Table && loaded_) {
        // The difference between before and t is what this game did: 40, 52 before and 40, 47, 52
        // now means a new 47, to be applied to the rows on disk.
        merged = merge_kept(d.table, before, t);
    } else if (d.kind == OnDisk::Kind::Unusable) {
        keep_off_ = true;
        tell(d.why + "; the game plays on and keeps nothing more");
        return false;
    } else if (d.kind == OnDisk::Kind::Damaged && !set_aside(d.why)) {
        return false;
    }
    // When the file was absent or has just been set aside, merged is still t, and this game's
    // whole table goes into the new file.
    std::string text = std::string(kKeptHeader) + "\n";
    for (const std::string& line : table_lines(merged)) text += line + "\n";
    ReplaceHooks hooks;
    hooks.sync = sync;
    hooks.after_step = [this, &t](Step s) {
        // From the rename on, the file has the new content, even if a later step fails, so the
        // base moves now. It becomes t and not merged: another game's rows, which this game does
        // not hold, would otherwise look removed by it at the next write.
        if (s == Step::Renamed) last_ = t;
        if (after_step) after_step(s);
    };
    return replace_file(file(), text, 0600, locked, why, hooks);
}

}  // namespace qv
