#include "console/line_edit.h"

#include <algorithm>

#include "console/cp932.h"
#include "console/keys.h"

namespace qv {
namespace {

bool is_trail_byte(int b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC); }

// Bytes that are no character of the code page on their own: control codes,
// DEL, and the single bytes CP932 leaves unassigned.
bool is_ignored_code(int b) { return b < 0x20 || b == 0x7F || b == 0x80 || b == 0xA0 || b >= 0xFD; }

}  // namespace

LineValue take_line_value(std::string_view line) {
    std::size_t i = 0;
    while (i < line.size() && line[i] == ' ') ++i;
    std::size_t j = i;
    bool rejected = false;
    while (j < line.size()) {
        if (line[j] == ',' || line[j] == ':') {
            rejected = true;
            break;
        }
        j += is_lead_byte(static_cast<std::uint8_t>(line[j])) ? 2 : 1;
    }
    j = std::min(j, line.size());
    std::size_t k = j;
    while (k > i && line[k - 1] == ' ') --k;
    return LineValue{std::string(line.substr(i, k - i)), rejected};
}

void Console::INPUT(std::string_view prompt, Fixed12& var) { LineEditor(*this).run(prompt, var); }

LineEditor::LineEditor(Console& con) : con_(con) {}

// A rejected value asks again from the prompt, which then starts a new row.
void LineEditor::run(std::string_view prompt, Fixed12& var) {
    for (;;) {
        con_.write_text(std::string(prompt) + "? ");
        const LineValue v = take_line_value(edit());
        if (!v.rejected) {
            var = v.text;
            return;
        }
        con_.write_text(cp932("もう一度入力してください"));
        con_.line_break();
    }
}

std::string LineEditor::edit() {
    ConsoleState& s = con_.s_;
    line_.clear();
    caret_ = 0;
    overwrite_ = false;  // every entry starts inserting
    start_ = Pos{s.row, s.col};
    drawn_cells_ = 0;
    layout();
    s.caret_visible = true;
    show_caret();
    for (;;) {
        const std::string before = line_;
        if (handle_key(next_code())) break;
        hide_caret();
        if (line_ != before) redraw();
        show_caret();
    }
    hide_caret();
    s.caret_visible = false;
    s.col = end_.col;
    s.row = end_.row;
    con_.line_break();
    s.keys.read = s.keys.write;
    return line_;
}

// Waits for the next key, servicing the window; a repaint wipes the caret from
// the screen image, so it is put back when it went missing.
int LineEditor::next_code() {
    KeyBuffer& keys = con_.s_.keys;
    while (keys.empty()) {
        con_.polled_since_service_ = true;
        con_.service();
        const Pos p = caret_at_;
        if (caret_shown_ && con_.s_.screen.at(p.col * kCellW, p.row * kCellH) != caret_drawn_) show_caret();
    }
    const int code = keys.ring[keys.read];
    ++keys.read;
    return code;
}

bool LineEditor::handle_key(int code) {
    switch (code) {
        case key::Enter: return true;
        case key::Backspace:
            if (caret_ > 0) {
                caret_ = prev_char(caret_);
                erase_at(caret_);
            }
            break;
        case key::Delete: erase_at(caret_); break;
        case key::Left: caret_ = prev_char(caret_); break;
        case key::Right: caret_ = next_char(caret_); break;
        case key::Home: caret_ = 0; break;
        case key::End: caret_ = line_.size(); break;
        case key::Clear:
            line_.clear();
            caret_ = 0;
            break;
        case key::Insert: overwrite_ = !overwrite_; break;
        default:
            if (is_ignored_code(code)) break;
            if (!is_lead_byte(static_cast<std::uint8_t>(code))) {
                put_char(std::string(1, static_cast<char>(code)));
                break;
            }
            // A lead byte brings its trail byte as the next code; a lead byte
            // without a proper trail is dropped and the code taken on its own.
            const int trail = next_code();
            if (!is_trail_byte(trail)) return handle_key(trail);
            put_char(std::string{static_cast<char>(code), static_cast<char>(trail)});
    }
    return false;
}

void LineEditor::put_char(std::string_view ch) {
    const std::size_t replaced = overwrite_ && caret_ < line_.size() ? next_char(caret_) - caret_ : 0;
    if (line_.size() - replaced + ch.size() > kMaxLineBytes) {
        con_.host_.beep();
        return;
    }
    line_.replace(caret_, replaced, ch);
    caret_ += ch.size();
}

void LineEditor::erase_at(std::size_t i) {
    if (i < line_.size()) line_.erase(i, next_char(i) - i);
}

std::size_t LineEditor::prev_char(std::size_t i) const {
    std::size_t j = 0, last = 0;
    while (j < i) {
        last = j;
        j = next_char(j);
    }
    return last;
}

std::size_t LineEditor::next_char(std::size_t i) const {
    if (i >= line_.size()) return line_.size();
    const bool pair = is_lead_byte(static_cast<std::uint8_t>(line_[i])) && i + 1 < line_.size();
    return i + (pair ? 2 : 1);
}

// Lays the line out as printed text lies: a double-byte character never
// starts on the last column (that cell stays blank), and a full row continues
// at column 0 of the next one.
void LineEditor::layout() {
    byte_pos_.assign(line_.size(), Pos{});
    Pos p = start_;
    for (std::size_t i = 0; i < line_.size(); i = next_char(i)) {
        const int n = static_cast<int>(next_char(i) - i);
        if (n == 2 && p.col == kCols - 1) p = Pos{p.row + 1, 0};
        for (int k = 0; k < n; ++k) byte_pos_[i + static_cast<std::size_t>(k)] = Pos{p.row, p.col + k};
        p.col += n;
        if (p.col >= kCols) p = Pos{p.row + 1, 0};
    }
    end_ = p;
    cells_ = (end_.row - start_.row) * kCols + end_.col - start_.col;
}

// Rewrites the cells of the line (and blanks the cells it no longer covers).
// A line that grows past the last row scrolls the text area first.
void LineEditor::redraw() {
    layout();
    if (end_.row >= kRows) {
        const int k = end_.row - (kRows - 1);
        for (int i = 0; i < k; ++i) {
            con_.s_.row = kRows - 1;
            con_.line_break();
        }
        start_.row -= k;
        layout();
    }
    const int n = std::max(cells_, drawn_cells_);
    if (n > 0) {
        // A cell blanked outside the run is redrawn on its own.
        if (split_pair_before()) con_.draw_cells(start_.row, start_.col - 1, start_.col);
        const auto [lo, hi] = store_cells(n);
        if (split_pair_after(n)) {
            const int col = (start_.col + n) % kCols;
            con_.draw_cells(start_.row + (start_.col + n) / kCols, col, col + 1);
        }
        draw_run(lo, hi);
    }
    drawn_cells_ = cells_;
    con_.drew_since_service_ = true;
}

// Earlier text whose double-byte character the run cuts in half loses the
// other half too, so a lead byte is always followed by its trail byte.
int LineEditor::split_pair_before() {
    auto& row = con_.s_.text[static_cast<std::size_t>(start_.row)];
    const auto c = static_cast<std::size_t>(start_.col);
    if (c == 0 || row[c].dbcs != 2) return 0;
    row[c - 1] = Cell{' ', row[c - 1].color, 0};
    return 1;
}

int LineEditor::split_pair_after(int n) {
    const int col = (start_.col + n) % kCols;
    const int r = start_.row + (start_.col + n) / kCols;
    if (col == 0 || r >= kRows) return 0;
    Cell& cell = con_.s_.text[static_cast<std::size_t>(r)][static_cast<std::size_t>(col)];
    if (cell.dbcs != 2) return 0;
    cell = Cell{' ', cell.color, 0};
    return 1;
}

// Stores the n cells of the run (the line, then blanks) into the grid and
// returns the range of run cells that changed.
std::pair<int, int> LineEditor::store_cells(int n) {
    ConsoleState& s = con_.s_;
    const auto colour = static_cast<std::uint8_t>(s.text_color);
    std::vector<Cell> run(static_cast<std::size_t>(n), Cell{' ', colour, 0});
    for (std::size_t i = 0; i < line_.size(); i = next_char(i)) {
        const bool pair = next_char(i) - i == 2;
        const std::size_t k = static_cast<std::size_t>(linear(byte_pos_[i]));
        run[k] = Cell{static_cast<std::uint8_t>(line_[i]), colour, pair ? std::uint8_t{1} : std::uint8_t{0}};
        if (pair) run[k + 1] = Cell{static_cast<std::uint8_t>(line_[i + 1]), colour, 2};
    }
    int lo = n, hi = 0;
    for (int idx = 0; idx < n; ++idx) {
        const int col = start_.col + idx;
        Cell& cell = s.text[static_cast<std::size_t>(start_.row + col / kCols)][static_cast<std::size_t>(col % kCols)];
        if (cell == run[static_cast<std::size_t>(idx)]) continue;
        cell = run[static_cast<std::size_t>(idx)];
        lo = std::min(lo, idx);
        hi = idx + 1;
    }
    return {lo, hi};
}

int LineEditor::linear(const Pos& p) const { return (p.row - start_.row) * kCols + p.col - start_.col; }

// Redraws run cells [lo, hi), row by row.
void LineEditor::draw_run(int lo, int hi) {
    for (int idx = lo; idx < hi;) {
        const int col = (start_.col + idx) % kCols;
        const int row = start_.row + (start_.col + idx) / kCols;
        const int len = std::min(kCols - col, hi - idx);
        con_.draw_cells(row, col, col + len);
        idx += len;
    }
}

LineEditor::Pos LineEditor::caret_pos() const { return caret_ < line_.size() ? byte_pos_[caret_] : end_; }

// The caret takes the glyph colour of the current text colour; where that is
// the colour already under it (a reverse-video caret behind the printed cells,
// say), it takes the first of the cell colour, white and black that differs.
std::uint32_t LineEditor::caret_colour(std::uint32_t under) const {
    const int t = con_.s_.text_color;
    const std::uint32_t glyph = t < 8 ? kColourCodes[static_cast<std::size_t>(t)] : con_.s_.palette[0];
    const std::uint32_t cell = t < 8 ? glyph : kColourCodes[static_cast<std::size_t>(t - 8)];
    for (std::uint32_t c : {glyph, cell, rgb(255, 255, 255), rgb(0, 0, 0)})
        if (c != under) return c;
    return glyph;
}

// The caret is a bar two pixels wide and one cell high at the left edge of
// its cell, on the screen image only. The top pixel row of a cell never holds
// glyph ink, so it shows the cell's background.
void LineEditor::show_caret() {
    const Pos p = caret_pos();
    Image& screen = con_.s_.screen;
    const std::uint32_t c = caret_colour(screen.at(p.col * kCellW, p.row * kCellH));
    for (int y = 0; y < kCellH; ++y)
        for (int x = 0; x < 2; ++x) screen.at(p.col * kCellW + x, p.row * kCellH + y) = c;
    con_.mark_rows(p.row * kCellH, (p.row + 1) * kCellH);
    caret_shown_ = true;
    caret_at_ = p;
    caret_drawn_ = c;
}

void LineEditor::hide_caret() {
    if (!caret_shown_) return;
    restore_cell(caret_at_);
    caret_shown_ = false;
}

// Redraws the cell under the caret; the redraw takes in the partner of a
// double-byte half.
void LineEditor::restore_cell(const Pos& p) { con_.draw_cells(p.row, p.col, p.col + 1); }

}  // namespace qv
