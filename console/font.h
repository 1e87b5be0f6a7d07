#pragma once
// The console's font: 8x16 half-width and 16x16 double-byte bitmaps built into
// the program (generated at build time from the Shinonome fonts, with CP932's
// extension rows from efont). Glyphs are drawn 1 pixel below the top of their
// 8x18 or 16x18 cells. Codes that no font has show a hollow box.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "console/cp932.h"

namespace qv::font {

inline constexpr int kGlyphRows = 16;
inline constexpr int kGlyphTop = 1;  // pixel row of a glyph's first row inside its cell

// The 16 rows of a half-width glyph; bit 7 is the leftmost pixel.
const std::uint8_t* half(std::uint8_t b);
// The 16 rows of a double-byte glyph; bit 15 is the leftmost pixel.
const std::uint16_t* full(std::uint8_t lead, std::uint8_t trail);

// Whether a font has the code (a blank glyph such as the ideographic space
// counts as present); absent codes draw the placeholder.
bool has_half(std::uint8_t b);
bool has_full(std::uint8_t lead, std::uint8_t trail);

// The byte length of the character that starts at text[i]: 2 for a lead byte
// followed by a valid trail byte, otherwise 1. A lead byte at the end of the
// text or before an invalid trail byte stands alone as a one-cell character.
inline std::size_t char_length(std::string_view text, std::size_t i) {
    auto b = [&](std::size_t k) { return static_cast<std::uint8_t>(text[k]); };
    return is_lead_byte(b(i)) && i + 1 < text.size() && is_trail_byte(b(i + 1)) ? 2 : 1;
}

}  // namespace qv::font
