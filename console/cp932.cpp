#include "console/cp932.h"

#include <stdexcept>

#if QV_CP932_TABLES
#include "console/cp932_tables.h"
#else
#include <iconv.h>

#include <cerrno>
#endif

namespace qv {
namespace {

#if QV_CP932_TABLES
bool convert(const char* to, const char*, std::string_view in, std::string& out, bool lossy,
             std::string_view replacement) {
    if (std::string_view(to) == "UTF-8") {
        cp932_tables::to_utf8(in, out, replacement);
        return true;
    }
    return cp932_tables::from_utf8(in, out, lossy);
}
#else

// Converts one character at a time so that a character the target lacks can be
// skipped (lossy) or reported (strict). Returns false on a strict failure.
bool convert(const char* to, const char* from, std::string_view in, std::string& out, bool lossy,
             std::string_view replacement) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv cannot convert to CP932");
    char* src = const_cast<char*>(in.data());
    std::size_t left = in.size();
    char buf[16];
    bool ok = true;
    while (left > 0) {
        char* dst = buf;
        std::size_t room = sizeof buf;
        std::size_t r = iconv(cd, &src, &left, &dst, &room);
        out.append(buf, static_cast<std::size_t>(dst - buf));
        if (r != static_cast<std::size_t>(-1)) continue;
        if (errno == E2BIG) continue;
        if (!lossy) { ok = false; break; }
        // EILSEQ or EINVAL: skip the offending input byte (UTF-8 input: skip the
        // whole character, i.e. its lead byte and its continuation bytes).
        out.append(replacement);
        ++src;
        --left;
        if (std::string_view(from) == "UTF-8") {
            while (left > 0 && (static_cast<unsigned char>(*src) & 0xC0) == 0x80) { ++src; --left; }
        }
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    iconv_close(cd);
    return ok;
}
#endif

}  // namespace

std::string cp932(std::string_view utf8) {
    std::string out;
    if (!convert("CP932", "UTF-8", utf8, out, false, "")) throw std::invalid_argument("text not in CP932");
    return out;
}

std::string utf8_to_cp932(std::string_view utf8) {
    std::string out;
    convert("CP932", "UTF-8", utf8, out, true, "");
    return out;
}

std::string cp932_to_utf8(std::string_view bytes) {
    std::string out;
    convert("UTF-8", "CP932", bytes, out, true, "\xEF\xBF\xBD");
    return out;
}

}  // namespace qv
