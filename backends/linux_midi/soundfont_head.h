#pragma once
// Whether a file begins as a soundfont does: a regular file, RIFF of the form
// "sfbk" (SF2 and SF3 alike). Whether it loads is the synth's to find out;
// this is what can be told from its first twelve bytes, without the synth.

#include <unistd.h>

#include <cstring>
#include <string>

#include "backends/linux_midi/regular_file.h"

namespace qv {

struct SoundfontHead {
    // NotAFile: a directory, a named pipe, a device; Other: a file that is no
    // soundfont.
    enum class Kind { Soundfont, Unreadable, NotAFile, Other };
    Kind kind = Kind::Unreadable;
    mode_t mode = 0;  // the file's kind, where known
    // What is wrong, in a few words after the file's name ("is a named pipe",
    // "is a RIFF file of the form WAVE, not a soundfont"); "" for a soundfont.
    std::string why;
};

inline SoundfontHead read_soundfont_head(const char* path) {
    using Kind = SoundfontHead::Kind;
    const RegularFile f = open_regular(path);
    if (f.fd < 0) return {f.mode != 0 && !S_ISREG(f.mode) ? Kind::NotAFile : Kind::Unreadable, f.mode, f.why};
    char head[12] = {};
    const ssize_t n = read(f.fd, head, sizeof head);
    close(f.fd);
    if (n < 0) return {Kind::Unreadable, f.mode, std::string("cannot be read (") + std::strerror(errno) + ")"};
    if (n < 4 || std::memcmp(head, "RIFF", 4) != 0) return {Kind::Other, f.mode, "is no RIFF file, so not a soundfont"};
    if (n < static_cast<ssize_t>(sizeof head)) return {Kind::Other, f.mode, "is too short for a soundfont"};
    if (std::memcmp(head + 8, "sfbk", 4) != 0) {
        std::string form(head + 8, 4);
        for (char& c : form)
            if (c < 0x21 || c > 0x7E) c = '?';
        return {Kind::Other, f.mode, "is a RIFF file of the form " + form + ", not a soundfont"};
    }
    return {Kind::Soundfont, f.mode, ""};
}

inline bool has_soundfont_head(const char* path) {
    return read_soundfont_head(path).kind == SoundfontHead::Kind::Soundfont;
}

}  // namespace qv
