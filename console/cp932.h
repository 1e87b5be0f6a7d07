#pragma once
// Conversions between UTF-8 and code page 932 (Shift-JIS) bytes, by glibc's iconv
// (or by its tables written out at build time, where the C library has no CP932).

#include <cstdint>
#include <string>
#include <string_view>

namespace qv {

// The game's own texts, written in UTF-8 in the source: every character must
// exist in CP932 (a missing one is a programming error and throws).
std::string cp932(std::string_view utf8);

// Typed or input-method text: characters CP932 lacks are dropped.
std::string utf8_to_cp932(std::string_view utf8);

// For dumps and messages: CP932 bytes as UTF-8; bytes that do not decode
// become U+FFFD.
std::string cp932_to_utf8(std::string_view bytes);

// CP932 lead bytes: 0x81..0x9F and 0xE0..0xFC.
inline bool is_lead_byte(std::uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

// CP932 trail bytes: 0x40..0x7E and 0x80..0xFC.
inline bool is_trail_byte(std::uint8_t b) { return b >= 0x40 && b <= 0xFC && b != 0x7F; }

}  // namespace qv
