#include "console/line_edit.h"

#include <algorithm>

#include "console/cp932.h"
#include "console/font.h"
#include "console/keys.h"

namespace qv {
namespace {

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

LineEditor::LineEditor(LineEditPort& con) : con_(con) {}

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
    line_.clear();
    caret_ = 0;
    overwrite_ = false;  // every entry starts inserting
    start_ = Pos{con_.state().row, con_.state().col};
    drawn_cells_ = 0;
    layout();
    con_.set_caret_visible(true);
    show_caret();
    for (;;) {
        const std::string before = line_;
        if (handle_key(next_code())) break;
        hide_caret();
        if (line_ != before) redraw();
        show_caret();
    }
    hide_caret();
    con_.stop_text_input();
    con_.set_caret_visible(false);
    con_.move_cursor(end_.row, end_.col);
    con_.line_break();
    con_.drop_keys();
    return line_;
}

// Waits for the next key, servicing the window; a repaint wipes the caret from
// the screen image, so it is put back when it went missing.
int LineEditor::next_code() {
    for (;;) {
        if (const int code = con_.take_key(); code >= 0) return code;
        con_.wait_for_input();
        const Pos p = caret_at_;
        if (caret_shown_ && con_.state().screen.at(p.col * kCellW, p.row * kCellH) != caret_drawn_) show_caret();
    }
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
            if (!is_trail_byte(static_cast<std::uint8_t>(trail))) return handle_key(trail);
            put_char(std::string{static_cast<char>(code), static_cast<char>(trail)});
    }
    return false;
}

void LineEditor::put_char(std::string_view ch) {
    const std::size_t replaced = overwrite_ && caret_ < line_.size() ? next_char(caret_) - caret_ : 0;
    if (line_.size() - replaced + ch.size() > kMaxLineBytes) {
        con_.beep();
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
            con_.move_cursor(kRows - 1, con_.state().col);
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
    con_.drew(0, 0, 0);
}

// Earlier text whose double-byte character the run cuts in half loses the
// other half too, so a lead byte is always followed by its trail byte.
bool LineEditor::split_pair_before() { return con_.unpair_before(start_.row, start_.col); }

bool LineEditor::split_pair_after(int n) {
    const int col = (start_.col + n) % kCols;
    const int r = start_.row + (start_.col + n) / kCols;
    if (col == 0 || r >= kRows) return false;
    return con_.unpair_after(r, col);
}

// Stores the n cells of the run (the line, then blanks) into the grid and
// returns the range of run cells that changed.
std::pair<int, int> LineEditor::store_cells(int n) {
    const ConsoleState& s = con_.state();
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
        const int row = start_.row + col / kCols;
        const Cell& cell = s.text[static_cast<std::size_t>(row)][static_cast<std::size_t>(col % kCols)];
        if (cell == run[static_cast<std::size_t>(idx)]) continue;
        con_.store_cell(row, col % kCols, run[static_cast<std::size_t>(idx)]);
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
    const int t = con_.state().text_color;
    const std::uint32_t glyph = t < 8 ? kColourCodes[static_cast<std::size_t>(t)] : con_.state().palette[0];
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
    const std::uint32_t c = caret_colour(con_.state().screen.at(p.col * kCellW, p.row * kCellH));
    con_.overlay(p.col * kCellW, p.row * kCellH, 2, kCellH, c);
    // Composed text goes where the caret is: the cell it stands in.
    const bool wide = caret_ < line_.size() && font::char_length(line_, caret_) == 2;
    con_.start_text_input(p.col * kCellW, p.row * kCellH, wide ? 2 * kCellW : kCellW, kCellH);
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
