#pragma once
// The console: one 640x702 picture with a graphics layer and an 80x39 text grid,
// a 16-entry palette, a key buffer, mouse state, pauses, formatted output and a
// line editor. Everything the game shows or reads goes through here.

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "console/basic_types.h"
#include "console/host.h"
#include "console/screen.h"

namespace qv {

// A picture of 640x702 pixels, 0x00RRGGBB, rows from the top.
struct Image {
    std::vector<std::uint32_t> px = std::vector<std::uint32_t>(kWidth * kHeight, 0);
    std::uint32_t& at(int col, int row) { return px[static_cast<std::size_t>(row) * kWidth + col]; }
    std::uint32_t at(int col, int row) const { return px[static_cast<std::size_t>(row) * kWidth + col]; }
};

inline constexpr std::uint32_t rgb(int r, int g, int b) {
    return (static_cast<std::uint32_t>(r) << 16) | (static_cast<std::uint32_t>(g) << 8) |
           static_cast<std::uint32_t>(b);
}

// The initial palette, by colour number.
inline constexpr std::array<std::uint32_t, 16> kInitialPalette = {
    rgb(0, 0, 0),       rgb(128, 128, 128), rgb(0, 0, 128),   rgb(0, 0, 255),
    rgb(128, 0, 0),     rgb(255, 0, 0),     rgb(128, 0, 128), rgb(255, 0, 255),
    rgb(0, 128, 0),     rgb(0, 255, 0),     rgb(0, 128, 128), rgb(0, 255, 255),
    rgb(128, 128, 0),   rgb(255, 255, 0),   rgb(192, 192, 192), rgb(255, 255, 255)};

// The eight colour codes that palette entries and text colours are set from.
inline constexpr std::array<std::uint32_t, 8> kColourCodes = {
    rgb(0, 0, 0),     rgb(0, 0, 255),   rgb(255, 0, 0),   rgb(255, 0, 255),
    rgb(0, 255, 0),   rgb(0, 255, 255), rgb(255, 255, 0), rgb(255, 255, 255)};

// One text cell: a CP932 byte, the text colour number it was printed with, and
// whether it is a single-byte character (0), a lead byte (1) or a trail byte (2).
struct Cell {
    std::uint8_t ch = ' ';
    std::uint8_t color = 7;
    std::uint8_t dbcs = 0;
    bool operator==(const Cell&) const = default;
};

// 256-byte ring with 8-bit indices: holds at most 255 codes.
struct KeyBuffer {
    std::array<std::uint8_t, 256> ring{};
    std::uint8_t read = 0;
    std::uint8_t write = 0;
    bool empty() const { return read == write; }
    bool full() const { return static_cast<std::uint8_t>(write + 1) == read; }
    int size() const { return static_cast<std::uint8_t>(write - read); }
};

struct ConsoleState {
    Image screen;    // what the window shows
    Image graphics;  // the picture without text
    std::array<std::array<Cell, kCols>, kRows> text{};
    int col = 0, row = 0;  // the text cursor
    int text_color = 7;
    std::array<std::uint32_t, 16> palette = kInitialPalette;

    KeyBuffer keys;
    int mouse_x = 0, mouse_y = 0;
    std::array<bool, 2> held{};  // left, right
    int tick = 0;
    std::uint64_t rng = 0x2545F4914F6CDD1DULL;
    bool caret_visible = false;
};

// One item of a formatted print: a number or a text.
struct UsingItem {
    UsingItem(double n) : is_text(false), number(n) {}
    UsingItem(int n) : is_text(false), number(n) {}
    UsingItem(const Single& n) : is_text(false), number(n) {}
    UsingItem(std::string_view s) : is_text(true), text(s) {}
    UsingItem(const char* s) : is_text(true), text(s) {}
    UsingItem(const std::string& s) : is_text(true), text(s) {}
    UsingItem(const Fixed12& s) : is_text(true), text(s.view()) {}
    bool is_text;
    double number = 0;
    std::string_view text;
};

enum class LineKind { Line, FilledBox };

// Error numbers of the error report.
inline constexpr int kErrIllegalCall = 5;
inline constexpr int kErrTypeMismatch = 13;
// A library the program calls into cannot be loaded, or has no function of
// the name called.
inline constexpr int kErrFileNotFound = 53;
inline constexpr int kErrNoEntryPoint = 453;

// What the line editor may do to the console, and no more: read its state,
// store and draw text cells, move the text cursor, lay the caret over the
// screen and take keys. Only the console hands it out, to INPUT's editor.
class LineEditPort {
public:
    virtual const ConsoleState& state() const = 0;
    virtual void write_text(std::string_view text) = 0;  // PRINT without the final break
    virtual void line_break() = 0;
    virtual void move_cursor(int row, int col) = 0;
    virtual void store_cell(int row, int col, const Cell& cell) = 0;  // draw_cells shows it
    virtual void draw_cells(int row, int col0, int col1) = 0;  // redraw cells [col0, col1) of a text row
    // Writing cells from col on, or up to col, cuts a double-byte character in
    // half: its other half becomes a blank, as when PRINT writes over it.
    // Each returns whether it blanked a cell.
    virtual bool unpair_before(int row, int col) = 0;
    virtual bool unpair_after(int row, int col) = 0;
    // Paints a box onto the screen image only (the caret). It is shown like
    // any drawing but counts as none, so a wait with the caret up stays a wait.
    virtual void overlay(int x, int y, int w, int h, std::uint32_t colour) = 0;
    virtual void set_caret_visible(bool visible) = 0;
    virtual int take_key() = 0;  // the next code in the key buffer, -1 when it is empty
    virtual void wait_for_input() = 0;  // services the window as a wait for input
    virtual void drop_keys() = 0;
    virtual void drew(int row0, int row1, std::uint64_t pixels) = 0;
    virtual void beep() = 0;
    // Text input on at the caret's cell (picture pixels), and off.
    virtual void start_text_input(int x, int y, int w, int h) = 0;
    virtual void stop_text_input() = 0;

protected:
    ~LineEditPort() = default;
};

// When a drawn pixel reaches the screen. A drawing operation writes the images
// at once and reports through drew(): the pixel rows it changed, the pixels it
// wrote (they decide whether pace_step waits) and that the program drew (a
// servicing after drawing is no wait for input). The changed rows go to the
// host's present only when the console is serviced (every 11th TICK, and each
// turn of the waits in INPUT and the error report), and then only once a
// display refresh has passed since the last present: the refresh slot. Rows
// left for a later slot wait for the next servicing, and a servicing that only
// waits for input blocks no longer than that slot. PAUSE and the error report
// present at once, slot or not.
class Console final : private LineEditPort {
public:
    explicit Console(Host& host);
    // With a state made beforehand (its pictures are megabytes, whose first
    // touch costs milliseconds: a program may make them while its window opens).
    Console(Host& host, ConsoleState&& state);

    // Drawing and text.
    void CLS(double mode);
    void COLOR(double t);
    void LOCATE(double col, double row);
    void PRINT(std::string_view text, bool newline = true);
    void LINE(double x1, double y1, double x2, double y2, double c, LineKind kind);
    void CIRCLE(double x, double y, double r, double c, double aspect, bool filled);
    void PALETTE(double n, double code);

    // Input, timing and formatted output.
    std::string INKEY();
    int MOUSEBTN(double button);
    int MOUSEPOS(double axis);
    double PMAP(double v, double kind);
    void INPUT(std::string_view prompt, Fixed12& var);
    void PAUSE(double n);
    void TICK();
    [[noreturn]] void END();
    // Prints items through format; newline = false is a list ending in ";".
    void PRINTUSING(std::string_view format, std::initializer_list<UsingItem> items, bool newline = true);
    std::string TAB(double n);
    std::string DATE();
    std::string TIME();
    float RND();
    void RANDOMIZE(long n);

    // Step pacing: call once after each simulation step. A step that changed
    // visible pixels takes period_us of wall time (on a paced host); a step
    // that changed nothing visible returns at once.
    void pace_step(int period_us = 2000);

    // Rebuilds the screen image from the graphics image and the text grid,
    // as a repaint request does.
    void repaint();

    // Stops the program with the error report: error line, a key, then the end.
    [[noreturn]] void error(int number);

    const ConsoleState& state() const override { return s_; }
    // For a test rig that reuses one console from run to run: the state to reset.
    ConsoleState& mutable_state() { return s_; }
    Host& host() { return host_; }

    // Handles pending window events now (TICK does so on every 11th call).
    void service();

private:
    // Every drawing path reports what it did here: pixel rows [row0, row1)
    // changed (none when row0 >= row1) and pixels written inside the picture.
    void drew(int row0, int row1, std::uint64_t pixels) override;
    void put_key(int code);
    void mark_rows(int row0, int row1);  // screen rows changed: [row0, row1)
    void present_if_due(bool force);
    int idle_wait_ms();  // how long a servicing that only waits for input may block

    // The line editor's port.
    void write_text(std::string_view text) override;
    void line_break() override;
    void move_cursor(int row, int col) override;
    void store_cell(int row, int col, const Cell& cell) override;
    void draw_cells(int row, int col0, int col1) override;
    bool unpair_before(int row, int col) override;
    bool unpair_after(int row, int col) override;
    void overlay(int x, int y, int w, int h, std::uint32_t colour) override;
    void set_caret_visible(bool visible) override;
    int take_key() override;
    void wait_for_input() override;
    void drop_keys() override;
    void beep() override;
    void start_text_input(int x, int y, int w, int h) override { host_.start_text_input(x, y, w, h); }
    void stop_text_input() override { host_.stop_text_input(); }

    Host& host_;
    ConsoleState s_;
    bool drew_since_service_ = true;
    bool polled_since_service_ = false;      // keys or mouse read since the last servicing
    std::uint64_t visible_writes_ = 0;       // pixels written inside the picture
    std::uint64_t paced_writes_ = 0;         // visible_writes_ at the last pace
    std::int64_t pace_deadline_us_ = 0;
    std::int64_t last_present_us_ = -1000000;
    int dirty0_ = kHeight, dirty1_ = 0;      // screen rows changed since the last present
    std::vector<HostEvent> held_back_;       // for the next servicing, oldest first
};

}  // namespace qv
