#pragma once
// Whether a file begins as a soundfont does: a RIFF file of the form "sfbk"
// (SF2 and SF3 alike). Whether it loads is the synth's to find out; this is
// what can be told from its first twelve bytes, without the synth.

#include <cstdio>
#include <cstring>

namespace qv {

inline bool has_soundfont_head(const char* path) {
    std::FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    char head[12] = {};
    const bool ok = std::fread(head, 1, sizeof head, f) == sizeof head && std::memcmp(head, "RIFF", 4) == 0 &&
                    std::memcmp(head + 8, "sfbk", 4) == 0;
    std::fclose(f);
    return ok;
}

}  // namespace qv
