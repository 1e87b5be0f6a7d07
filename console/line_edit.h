#pragma once
// Line entry: the prompt, one edited line with a caret, and the value taken from it.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/console.h"

namespace qv {

// The longest line an entry holds, in bytes.
inline constexpr std::size_t kMaxLineBytes = 255;

// The value of an entered line for a text variable: leading blanks skipped, up
// to the first comma or colon, trailing blanks removed. rejected is true when a
// comma or colon ended the value.
struct LineValue {
    std::string text;
    bool rejected = false;
};
LineValue take_line_value(std::string_view line);

// Edits one line at the cursor, reading keys from the console's key buffer and
// servicing the window while it waits. The line lays out in cells the way
// printed text does and scrolls the text area when it grows past the last row.
// It reaches the console only through the port the console hands it.
class LineEditor {
public:
    explicit LineEditor(LineEditPort& con);
    // Runs the whole entry: prompt, editing, retries, and the store.
    void run(std::string_view prompt, Fixed12& var);

private:
    struct Pos {
        int row = 0, col = 0;
    };

    std::string edit();
    bool handle_key(int code);  // true on Enter
    void put_char(std::string_view ch);
    void erase_at(std::size_t i);
    std::size_t prev_char(std::size_t i) const;
    std::size_t next_char(std::size_t i) const;
    int next_code();

    void layout();
    void redraw();
    bool split_pair_before();
    bool split_pair_after(int n);
    std::pair<int, int> store_cells(int n);
    void draw_run(int lo, int hi);
    int linear(const Pos& p) const;  // cells from the start of the line
    void show_caret();
    void hide_caret();
    void restore_cell(const Pos& p);
    Pos caret_pos() const;
    std::uint32_t caret_colour(std::uint32_t under) const;

    LineEditPort& con_;
    std::string line_;
    std::size_t caret_ = 0;  // byte index into line_
    bool overwrite_ = false;
    Pos start_;
    std::vector<Pos> byte_pos_;  // where each byte of line_ lies
    Pos end_;                    // the cell behind the last character
    int cells_ = 0;              // cells the line covers, from start_
    int drawn_cells_ = 0;        // cells written at the last redraw
    bool caret_shown_ = false;
    Pos caret_at_;
    std::uint32_t caret_drawn_ = 0;
};

}  // namespace qv
