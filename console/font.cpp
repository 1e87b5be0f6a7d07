#include "console/font.h"

namespace qv::font {
namespace data {
// Defined in the generated font table.
extern const std::uint8_t kHalf[256][16];
extern const std::uint8_t kHalfPresent[256];
extern const int kFullGlyphCount;
extern const std::uint16_t kFull[][16];
extern const std::uint16_t kFullIndex[94 * 94 + 3 * 188];
}  // namespace data

namespace {

constexpr int kJisCount = 94 * 94;

// The slot of a double-byte code in the glyph index: JIS X 0208 row and cell
// by arithmetic for the rows inside the 94x94 table, a slot of its own for the
// IBM rows 0xFA..0xFC, and -1 for user-defined rows and bad trail bytes.
int slot(std::uint8_t lead, std::uint8_t trail) {
    if (!is_trail_byte(trail)) return -1;
    int t = trail - 0x40 - (trail > 0x7F ? 1 : 0);  // 0..187 over a lead byte's two rows
    if (lead >= 0xFA && lead <= 0xFC) return kJisCount + (lead - 0xFA) * 188 + t;
    int base;
    if (lead >= 0x81 && lead <= 0x9F) base = (lead - 0x81) * 2;
    else if (lead >= 0xE0 && lead <= 0xEF) base = (lead - 0xC1) * 2;
    else return -1;
    int row = base + (t >= 94 ? 1 : 0);  // 0-based JIS row
    int cell = t % 94;
    return row * 94 + cell;
}

}  // namespace

const std::uint8_t* half(std::uint8_t b) { return data::kHalf[b]; }

bool has_half(std::uint8_t b) { return data::kHalfPresent[b] != 0; }

const std::uint16_t* full(std::uint8_t lead, std::uint8_t trail) {
    int s = slot(lead, trail);
    return data::kFull[s < 0 ? 0 : data::kFullIndex[s]];
}

bool has_full(std::uint8_t lead, std::uint8_t trail) {
    int s = slot(lead, trail);
    return s >= 0 && data::kFullIndex[s] != 0;
}

}  // namespace qv::font
