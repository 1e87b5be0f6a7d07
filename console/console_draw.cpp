// The drawing and text half of the console: the graphics layer, the text grid
// and how the two make up the screen image.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "console/console.h"
#include "console/font.h"
#include "console/raster.h"

namespace qv {
namespace {

// Rounds a colour number, position or mode (halves away from zero) and checks
// its range; anything else, a value that is not a number included, is an
// illegal function call.
int checked(Console& con, double v, int lo, int hi) {
    if (!(v >= lo - 1.0 && v <= hi + 1.0)) con.error(kErrIllegalCall);
    // to_index without the library call (these are per-ball costs): the
    // fraction v - trunc(v) is exact, so halves go away from zero exactly.
    long i = static_cast<long>(v);
    double frac = v - static_cast<double>(i);
    i += (frac >= 0.5) - (frac <= -0.5);
    if (i < lo || i > hi) con.error(kErrIllegalCall);
    return static_cast<int>(i);
}

void check_not_negative(Console& con, double v) {
    if (!(v >= 0)) con.error(kErrIllegalCall);
}

raster::Target both(ConsoleState& s) { return {s.graphics.px.data(), s.screen.px.data()}; }

// Copies pixel rows [row0, row1) and columns [col0, col1) of the graphics
// image onto the screen image.
void restore(ConsoleState& s, int row0, int row1, int col0, int col1) {
    auto n = static_cast<std::size_t>(col1 - col0) * sizeof(std::uint32_t);
    for (int y = row0; y < row1; ++y) std::memcpy(&s.screen.at(col0, y), &s.graphics.at(col0, y), n);
}

// Paints one character into its cells on the screen image: text colours 0..7
// draw only the glyph pixels, 8..15 fill the cells first and draw the glyph in
// the background colour. Returns the pixels written.
int paint_char(ConsoleState& s, int row, int col, const std::uint16_t* bits, int width, int color) {
    std::uint32_t ink = kColourCodes[color & 7];
    int x0 = col * kCellW, y0 = row * kCellH;
    if (color >= 8) {
        for (int y = y0; y < y0 + kCellH; ++y) std::fill_n(&s.screen.at(x0, y), width, ink);
        ink = s.palette[0];
    }
    int written = color >= 8 ? width * kCellH : 0;
    // Visit the inked pixels only: a glyph row has few of them.
    for (int r = 0; r < font::kGlyphRows; ++r) {
        std::uint32_t* line = &s.screen.at(x0, y0 + font::kGlyphTop + r);
        unsigned row = bits[r];
        written += __builtin_popcount(row);
        for (; row != 0; row &= row - 1) line[15 - __builtin_ctz(row)] = ink;
    }
    return written;
}

// Paints the characters of cells [col0, col1) of a text row over what the
// screen shows there. A pair of cells holding a lead and a trail byte is one
// double-byte glyph. Returns the pixels written.
int paint_cells(ConsoleState& s, int row, int col0, int col1) {
    const auto& cells = s.text[static_cast<std::size_t>(row)];
    int written = 0;
    std::uint16_t half[font::kGlyphRows];
    for (int c = col0; c < col1;) {
        const Cell& cell = cells[static_cast<std::size_t>(c)];
        if (cell.dbcs == 1 && c + 1 < kCols && cells[static_cast<std::size_t>(c) + 1].dbcs == 2) {
            const std::uint16_t* bits = font::full(cell.ch, cells[static_cast<std::size_t>(c) + 1].ch);
            written += paint_char(s, row, c, bits, 2 * kCellW, cell.color);
            c += 2;
            continue;
        }
        const std::uint8_t* rows = font::half(cell.ch);
        for (int r = 0; r < font::kGlyphRows; ++r) half[r] = static_cast<std::uint16_t>(rows[r] << 8);
        written += paint_char(s, row, c, half, kCellW, cell.color);
        ++c;
    }
    return written;
}

using TextRow = std::array<Cell, kCols>;

// A double-byte character cut in half by writing over one of its cells leaves
// a blank behind in the other, so that a lead byte is always followed by its
// trail byte. Writing from col on cuts a character whose trail lies at col:
// its lead, at col - 1, is blanked.
bool blank_cut_lead(TextRow& cells, int col) {
    if (col <= 0 || cells[static_cast<std::size_t>(col)].dbcs != 2) return false;
    Cell& lead = cells[static_cast<std::size_t>(col) - 1];
    lead = {' ', lead.color, 0};
    return true;
}

// Writing up to col cuts a character whose trail lies at col: the trail is blanked.
bool blank_cut_trail(TextRow& cells, int col) {
    if (col >= kCols || cells[static_cast<std::size_t>(col)].dbcs != 2) return false;
    Cell& trail = cells[static_cast<std::size_t>(col)];
    trail = {' ', trail.color, 0};
    return true;
}

// Stores one row segment into the grid at (col, row) in the current colour,
// blanking the other half of a double-byte character it cuts. Returns the
// cells to redraw.
std::pair<int, int> store_segment(ConsoleState& s, int row, int col, std::string_view seg) {
    auto& cells = s.text[static_cast<std::size_t>(row)];
    auto at = [&](int c) -> Cell& { return cells[static_cast<std::size_t>(c)]; };
    auto color = static_cast<std::uint8_t>(s.text_color);
    int first = col, c = col;
    if (blank_cut_lead(cells, col)) first = col - 1;
    for (std::size_t i = 0; i < seg.size();) {
        std::size_t len = font::char_length(seg, i);
        for (std::size_t k = 0; k < len; ++k) {
            std::uint8_t marker = len == 1 ? 0 : static_cast<std::uint8_t>(k + 1);
            at(c++) = {static_cast<std::uint8_t>(seg[i + k]), color, marker};
        }
        i += len;
    }
    int last = c;
    if (blank_cut_trail(cells, c)) last = c + 1;
    return {first, last};
}

// How many bytes of text, from byte i, fit into the columns from col to 79. A
// double-byte character that would start on column 79 does not fit.
std::size_t fitting_bytes(std::string_view text, std::size_t i, int col) {
    std::size_t end = i;
    while (end < text.size()) {
        std::size_t len = font::char_length(text, end);
        if (col + static_cast<int>(len) > kCols) break;
        col += static_cast<int>(len);
        end += len;
    }
    return end - i;
}

}  // namespace

void Console::mark_rows(int row0, int row1) {
    dirty0_ = std::min(dirty0_, std::max(row0, 0));
    dirty1_ = std::max(dirty1_, std::min(row1, kHeight));
}

void Console::drew(int row0, int row1, std::uint64_t pixels) {
    if (row0 < row1) mark_rows(row0, row1);
    visible_writes_ += pixels;
    drew_since_service_ = true;
}

void Console::store_cell(int row, int col, const Cell& cell) {
    s_.text[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)] = cell;
}

bool Console::unpair_before(int row, int col) { return blank_cut_lead(s_.text[static_cast<std::size_t>(row)], col); }

bool Console::unpair_after(int row, int col) { return blank_cut_trail(s_.text[static_cast<std::size_t>(row)], col); }

void Console::overlay(int x, int y, int w, int h, std::uint32_t colour) {
    for (int r = y; r < y + h; ++r) std::fill_n(&s_.screen.at(x, r), w, colour);
    mark_rows(y, y + h);
}

void Console::move_cursor(int row, int col) {
    s_.row = row;
    s_.col = col;
}

void Console::draw_cells(int row, int col0, int col1) {
    const auto& cells = s_.text[static_cast<std::size_t>(row)];
    if (col0 > 0 && cells[static_cast<std::size_t>(col0)].dbcs == 2) --col0;
    if (col1 > 0 && col1 < kCols && cells[static_cast<std::size_t>(col1) - 1].dbcs == 1) ++col1;
    if (col0 >= col1) return;
    restore(s_, row * kCellH, (row + 1) * kCellH, col0 * kCellW, col1 * kCellW);
    paint_cells(s_, row, col0, col1);
    drew(row * kCellH, (row + 1) * kCellH, static_cast<std::uint64_t>(col1 - col0) * kCellW * kCellH);
}

void Console::repaint() {
    s_.screen.px = s_.graphics.px;
    for (int row = 0; row < kRows; ++row) paint_cells(s_, row, 0, kCols);
    drew(0, kHeight, static_cast<std::uint64_t>(kWidth) * kHeight);
}

// On the last row the text area scrolls: the grid and the screen pixels move
// up one row, the graphics image stays, and the new last row is blank in the
// current colour with the graphics showing through.
void Console::line_break() {
    s_.col = 0;
    if (s_.row < kRows - 1) {
        ++s_.row;
        return;
    }
    std::move(s_.text.begin() + 1, s_.text.end(), s_.text.begin());
    s_.text.back().fill(Cell{' ', static_cast<std::uint8_t>(s_.text_color), 0});
    auto shifted = static_cast<std::size_t>(kHeight - kCellH) * kWidth;
    std::memmove(s_.screen.px.data(), s_.screen.px.data() + kCellH * kWidth, shifted * sizeof(std::uint32_t));
    restore(s_, kHeight - kCellH, kHeight, 0, kWidth);
    drew(0, kHeight, static_cast<std::uint64_t>(kWidth) * kHeight);
}

// Text is cut into row segments. A character never splits across rows: a
// double-byte character that would start on column 79 moves to the next row
// and column 79 is written as a blank. A lead byte at the very end of the text,
// or one followed by a byte that cannot be a trail byte, is a character of its
// own one cell wide and shows the placeholder glyph.
void Console::write_text(std::string_view text) {
    if (s_.col > 0 && s_.col + static_cast<long>(text.size()) > kCols) line_break();
    for (std::size_t i = 0; i < text.size();) {
        std::size_t n = fitting_bytes(text, i, s_.col);
        int col0 = s_.col;
        auto [first, last] = store_segment(s_, s_.row, col0, text.substr(i, n));
        s_.col = col0 + static_cast<int>(n);
        i += n;
        if (i < text.size() && s_.col == kCols - 1) {
            auto [f2, l2] = store_segment(s_, s_.row, s_.col, " ");
            first = std::min(first, f2);
            last = std::max(last, l2);
            s_.col = kCols;
        }
        draw_cells(s_.row, first, last);
        if (s_.col >= kCols) line_break();
    }
}

void Console::PRINT(std::string_view text, bool newline) {
    write_text(text);
    if (newline) line_break();
    // Even a print that shows nothing is drawing: the program is not waiting.
    drew(0, 0, 0);
}

// Modes 1, 2, 3 and 5 are accepted and clear like mode 0: the game uses only
// 0 and 4.
void Console::CLS(double mode) {
    int m = checked(*this, mode, 0, 5);
    for (auto& row : s_.text) row.fill(Cell{' ', static_cast<std::uint8_t>(s_.text_color), 0});
    if (m == 4) {
        s_.screen.px = s_.graphics.px;
    } else {
        std::fill(s_.graphics.px.begin(), s_.graphics.px.end(), s_.palette[0]);
        std::fill(s_.screen.px.begin(), s_.screen.px.end(), s_.palette[0]);
    }
    s_.col = 0;
    s_.row = 0;
    drew(0, kHeight, static_cast<std::uint64_t>(kWidth) * kHeight);
}

void Console::COLOR(double t) { s_.text_color = checked(*this, t, 0, 15); }

void Console::LOCATE(double col, double row) {
    int c = checked(*this, col, 0, kCols - 1);
    int r = checked(*this, row, 0, kRows - 1);
    s_.col = c;
    s_.row = r;
}

void Console::PALETTE(double n, double code) {
    int entry = checked(*this, n, 0, 15);
    int c = checked(*this, code, 0, 7);
    s_.palette[static_cast<std::size_t>(entry)] = kColourCodes[static_cast<std::size_t>(c)];
}

void Console::LINE(double x1, double y1, double x2, double y2, double c, LineKind kind) {
    std::uint32_t colour = s_.palette[static_cast<std::size_t>(checked(*this, c, 0, 15))];
    raster::Point a, b;
    raster::Damage d;
    if (raster::to_pixel(x1, y1, a) && raster::to_pixel(x2, y2, b))
        d = kind == LineKind::Line ? raster::draw_line(both(s_), a, b, colour) : raster::fill_box(both(s_), a, b, colour);
    drew(d.row0, d.row1, d.pixels);
}

void Console::CIRCLE(double x, double y, double r, double c, double aspect, bool filled) {
    check_not_negative(*this, r);
    std::uint32_t colour = s_.palette[static_cast<std::size_t>(checked(*this, c, 0, 15))];
    check_not_negative(*this, aspect);
    double ry = r * aspect;
    raster::Point a, b;
    raster::Damage d;
    if (raster::to_pixel(x - r, y - ry, a) && raster::to_pixel(x + r, y + ry, b))
        d = raster::draw_ellipse(both(s_), a, b, colour, filled);
    drew(d.row0, d.row1, d.pixels);
}

}  // namespace qv
