// Builds the console's font table from BDF files at build time.
//
//   qv_fontgen OUT.cpp ASCII.bdf KANA.bdf KANJI.bdf [UNICODE.bdf]
//
// ASCII.bdf is the 8x16 ISO 8859-1 font, KANA.bdf the 8x16 JIS X 0201 font,
// KANJI.bdf the 16x16 JIS X 0208 font. The optional UNICODE.bdf (a 16x16
// Unicode-indexed font) fills the CP932 codes the JIS font lacks: NEC row 13,
// the NEC-selected IBM rows and the IBM rows 0xFA..0xFC. Those codes are mapped
// to Unicode with iconv here, so the game itself never needs iconv to draw.

#include <iconv.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kRows = 16;
constexpr int kJisCount = 94 * 94;
constexpr int kExtCount = 3 * 188;  // lead bytes 0xFA..0xFC, every trail byte

// One glyph, 16 rows of up to 16 pixels; bit 15 is the leftmost pixel.
using Glyph = std::array<std::uint16_t, kRows>;

struct BdfFont {
    int ascent = 14;
    std::map<long, Glyph> glyphs;  // by the font's own encoding
};

// Places one BDF bitmap into a 16-row box whose baseline lies `ascent` rows
// below its top.
Glyph place(const std::vector<std::uint32_t>& rows, int bits, int w, int h, int xoff, int yoff,
            int ascent) {
    Glyph g{};
    int top = ascent - (yoff + h);
    for (int r = 0; r < h; ++r) {
        int y = top + r;
        if (y < 0 || y >= kRows) continue;
        for (int c = 0; c < w; ++c) {
            int x = xoff + c;
            if (x < 0 || x >= 16) continue;
            if (rows[r] >> (bits - 1 - c) & 1u) g[y] |= static_cast<std::uint16_t>(0x8000u >> x);
        }
    }
    return g;
}

bool read_bdf(const std::string& path, BdfFont& font) {
    std::ifstream in(path);
    if (!in) return false;
    std::string line, key;
    long encoding = -1;
    int w = 0, h = 0, xoff = 0, yoff = 0;
    while (std::getline(in, line)) {
        std::istringstream ls(line);
        ls >> key;
        if (key == "FONT_ASCENT") ls >> font.ascent;
        else if (key == "ENCODING") ls >> encoding;
        else if (key == "BBX") ls >> w >> h >> xoff >> yoff;
        else if (key == "BITMAP") {
            std::vector<std::uint32_t> rows;
            int bits = 0;
            for (int r = 0; r < h && std::getline(in, line); ++r) {
                bits = static_cast<int>(line.size()) * 4;
                rows.push_back(static_cast<std::uint32_t>(std::stoul(line, nullptr, 16)));
            }
            if (encoding >= 0 && bits > 0) font.glyphs[encoding] = place(rows, bits, w, h, xoff, yoff, font.ascent);
            encoding = -1;
        }
    }
    return true;
}

// The Unicode code point of one CP932 character, or -1.
long to_unicode(iconv_t cd, const std::string& bytes) {
    char* src = const_cast<char*>(bytes.data());
    std::size_t left = bytes.size();
    std::uint32_t out[4] = {};
    char* dst = reinterpret_cast<char*>(out);
    std::size_t room = sizeof out;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd, &src, &left, &dst, &room) == static_cast<std::size_t>(-1) || left != 0) return -1;
    if (room != sizeof out - 4) return -1;
    return static_cast<long>(out[0]);
}

// The Shift-JIS bytes of JIS X 0208 row and cell (1..94 each).
std::string sjis_of(int row, int cell) {
    int lead = (row - 1) / 2 + (row <= 62 ? 0x81 : 0xC1);
    int trail = (row % 2 == 1) ? cell + 0x3F + (cell >= 64 ? 1 : 0) : cell + 0x9E;
    return {static_cast<char>(lead), static_cast<char>(trail)};
}

int trail_of_ext(int k) { return k + 0x40 + (k >= 0x3F ? 1 : 0); }

Glyph half_placeholder() {
    Glyph g{};
    g[1] = g[14] = 0x7E00;
    for (int r = 2; r < 14; ++r) g[r] = 0x4200;
    return g;
}

Glyph full_placeholder() {
    Glyph g{};
    g[1] = g[14] = 0x7FFE;
    for (int r = 2; r < 14; ++r) g[r] = 0x4002;
    return g;
}

struct Table {
    std::array<Glyph, 256> half{};
    std::array<bool, 256> half_present{};
    std::vector<Glyph> full{full_placeholder()};      // entry 0: the placeholder
    std::vector<std::uint16_t> index = std::vector<std::uint16_t>(kJisCount + kExtCount, 0);
    int from_unicode = 0;
};

void fill_half(Table& t, const BdfFont& ascii, const BdfFont& kana) {
    for (int b = 0; b < 256; ++b) {
        // 0x5C and 0x7E come from the JIS X 0201 font: a Japanese system font
        // shows the yen sign and the overline for these bytes of CP932 text.
        bool jis_roman = b == 0x5C || b == 0x7E;
        const BdfFont& src = (b >= 0xA1 && b <= 0xDF) || jis_roman ? kana : ascii;
        bool usable = b < 0x80 || (b >= 0xA1 && b <= 0xDF);
        auto it = src.glyphs.find(b);
        t.half_present[b] = usable && it != src.glyphs.end();
        t.half[b] = t.half_present[b] ? it->second : half_placeholder();
    }
}

void fill_full(Table& t, const BdfFont& kanji, const BdfFont* unicode) {
    iconv_t cd = iconv_open("UTF-32LE", "CP932");
    auto add = [&](int slot, const std::string& sjis, long jis) {
        auto it = kanji.glyphs.find(jis);
        if (it == kanji.glyphs.end() && unicode && cd != reinterpret_cast<iconv_t>(-1)) {
            long u = to_unicode(cd, sjis);
            it = u >= 0 ? unicode->glyphs.find(u) : unicode->glyphs.end();
            if (it == unicode->glyphs.end()) return;
            ++t.from_unicode;
        } else if (it == kanji.glyphs.end()) {
            return;
        }
        t.index[slot] = static_cast<std::uint16_t>(t.full.size());
        t.full.push_back(it->second);
    };
    for (int row = 1; row <= 94; ++row)
        for (int cell = 1; cell <= 94; ++cell)
            add((row - 1) * 94 + cell - 1, sjis_of(row, cell), (row + 0x20) << 8 | (cell + 0x20));
    for (int k = 0; k < kExtCount; ++k) {
        std::string sjis{static_cast<char>(0xFA + k / 188), static_cast<char>(trail_of_ext(k % 188))};
        add(kJisCount + k, sjis, -1);
    }
    if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
}

void write_table(std::ostream& o, const Table& t) {
    o << "// Generated by qv_fontgen from the console's BDF fonts. Do not edit.\n"
         "#include <cstdint>\n\nnamespace qv::font::data {\n\n";
    o << "extern const std::uint8_t kHalf[256][16] = {\n";
    for (const Glyph& g : t.half) {
        o << "{";
        for (int r = 0; r < kRows; ++r) o << (g[r] >> 8) << (r + 1 < kRows ? "," : "");
        o << "},\n";
    }
    o << "};\n\nextern const std::uint8_t kHalfPresent[256] = {";
    for (int b = 0; b < 256; ++b) o << (b % 32 == 0 ? "\n" : "") << (t.half_present[b] ? 1 : 0) << ",";
    o << "};\n\nextern const int kFullGlyphCount = " << t.full.size() << ";\n";
    o << "extern const std::uint16_t kFull[][16] = {\n";
    for (const Glyph& g : t.full) {
        o << "{";
        for (int r = 0; r < kRows; ++r) o << g[r] << (r + 1 < kRows ? "," : "");
        o << "},\n";
    }
    o << "};\n\nextern const std::uint16_t kFullIndex[" << t.index.size() << "] = {";
    for (std::size_t i = 0; i < t.index.size(); ++i) o << (i % 32 == 0 ? "\n" : "") << t.index[i] << ",";
    o << "};\n\n}  // namespace qv::font::data\n";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5 || argc > 6) {
        std::cerr << "usage: qv_fontgen OUT.cpp ASCII.bdf KANA.bdf KANJI.bdf [UNICODE.bdf]\n";
        return 2;
    }
    BdfFont ascii, kana, kanji, unicode;
    for (auto [path, font] : {std::pair{argv[2], &ascii}, {argv[3], &kana}, {argv[4], &kanji}}) {
        if (!read_bdf(path, *font)) { std::cerr << "qv_fontgen: cannot read " << path << "\n"; return 1; }
    }
    bool have_unicode = argc == 6 && read_bdf(argv[5], unicode);
    Table t;
    fill_half(t, ascii, kana);
    fill_full(t, kanji, have_unicode ? &unicode : nullptr);
    std::ofstream out(argv[1]);
    write_table(out, t);
    if (!out) { std::cerr << "qv_fontgen: cannot write " << argv[1] << "\n"; return 1; }
    std::cout << "qv_fontgen: " << t.full.size() - 1 << " double-byte glyphs, " << t.from_unicode
              << " of them from the Unicode font\n";
    return 0;
}
