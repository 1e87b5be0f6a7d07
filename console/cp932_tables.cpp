/*
 * Converts between UTF-8 and CP932 through two tables searched by binary search, so both must stay
 * sorted by ascending key. Towards CP932, a character is decoded to a code point, looked up and
 * written as one or two bytes. The other way, a byte or a byte pair forms the key, and the code
 * point found is encoded as UTF-8. Results are appended, so text already in the output stays.
 */
#include "console/cp932_tables.h"

#include <algorithm>
#include <cstdint>

namespace qv::cp932_tables {
namespace {

// Leaves value untouched when the key is absent.
bool find(const Pair* table, std::size_t size, unsigned key, unsigned& value) {
    const Pair* end = table + size;
    const Pair* p = std::lower_bound(table, end, key, [](const Pair& e, unsigned k) { return e.key < k; });
    if (p == end || p->key != key) return false;
    value = p->value;
    return true;
}

bool continuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// Decodes one well-formed UTF-8 character at the front of s (no overlong form,
// no surrogate, nothing past U+10FFFF) into u and its length; false otherwise.
bool decode(std::string_view s, unsigned& u, std::size_t& len) {
    const auto b0 = static_cast<unsigned char>(s[0]);
    unsigned min = 0;
    if (b0 < 0x80) { u = b0; len = 1; return true; }
    // 0xC0 and 0xC1 could only start overlong forms, so they fail here, as do stray continuation
    // bytes.
    if (b0 >= 0xC2 && b0 <= 0xDF) { u = b0 & 0x1F; len = 2; min = 0x80; }
    else if (b0 >= 0xE0 && b0 <= 0xEF) { u = b0 & 0x0F; len = 3; min = 0x800; }
    else if (b0 >= 0xF0 && b0 <= 0xF4) { u = b0 & 0x07; len = 4; min = 0x10000; }
    else return false;
    if (s.size() < len) return false;
    for (std::size_t i = 1; i < len; ++i) {
        const auto b = static_cast<unsigned char>(s[i]);
        if (!continuation(b)) return false;
        // Each continuation byte adds six bits: E3 81 82 gives 0x3, then 0xC1, then 0x3042.
        u = (u << 6) | (b & 0x3F);
    }
    return u >= min && u <= 0x10FFFF && !(u >= 0xD800 && u <= 0xDFFF);
}

void encode(unsigned u, std::string& out) {
    if (u < 0x80) {
        out.push_back(static_cast<char>(u));
    } else if (u < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (u >> 6)));
        out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
    } else if (u < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (u >> 12)));
        out.push_back(static_cast<char>(0x80 | ((u >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (u >> 18)));
        out.push_back(static_cast<char>(0x80 | ((u >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((u >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
    }
}

}  // namespace

bool from_utf8(std::string_view utf8, std::string& out, bool lossy) {
    std::size_t i = 0;
    while (i < utf8.size()) {
        unsigned u = 0, code = 0;
        std::size_t len = 0;
        if (decode(utf8.substr(i), u, len) && find(kFromUnicode, kFromUnicode_size, u, code)) {
            // Two-byte codes go out lead byte first: 0x82A0 becomes 82 A0.
            if (code > 0xFF) out.push_back(static_cast<char>(code >> 8));
            out.push_back(static_cast<char>(code & 0xFF));
            i += len;
            continue;
        }
        // A strict failure leaves the characters converted so far in out.
        if (!lossy) return false;
        // Skipping at least one byte guarantees progress; its continuation bytes go too, so one
        // bad character is dropped whole.
        ++i;
        while (i < utf8.size() && continuation(static_cast<unsigned char>(utf8[i]))) ++i;
    }
    return true;
}

void to_utf8(std::string_view bytes, std::string& out, std::string_view replacement) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        unsigned u = 0;
        // The single byte is tried first, so a byte with its own entry is never taken as a lead.
        if (find(kToUnicode, kToUnicode_size, b, u)) {
            encode(u, out);
            ++i;
        } else if (i + 1 < bytes.size() &&
                   find(kToUnicode, kToUnicode_size, (unsigned{b} << 8) | static_cast<unsigned char>(bytes[i + 1]), u)) {
            encode(u, out);
            i += 2;
        } else {
            // Only one byte is given up, so the byte after a bad lead is still converted on its
            // own.
            out.append(replacement);
            ++i;
        }
    }
}

}  // namespace qv::cp932_tables
