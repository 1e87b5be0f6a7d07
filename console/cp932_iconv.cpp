// CP932 through the C library's iconv (glibc has the code page).

#include <iconv.h>

#include <cerrno>
#include <stdexcept>

#include "console/cp932_convert.h"

namespace qv::cp932_detail {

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

}  // namespace qv::cp932_detail
