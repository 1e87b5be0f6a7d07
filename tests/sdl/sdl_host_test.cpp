// The SDL host without a display: the key table, the text conversion, and the
// event translation and presenting checked on SDL's dummy video driver, with
// events pushed into SDL's own queue.

#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/cp932.h"
#include "backends/sdl/sdl_host.h"

namespace qv {
namespace {

struct KeyCase {
    const char* name;
    int sym;
    unsigned mod;
    int code;  // -1: the key gives nothing on key-down
};

TEST(KeyDownCode, FollowsTheKeyTable) {
    const KeyCase cases[] = {
        {"Enter", SDLK_RETURN, 0, 13},
        {"keypad Enter", SDLK_KP_ENTER, KMOD_NUM, 13},
        {"Backspace", SDLK_BACKSPACE, 0, 8},
        {"Tab", SDLK_TAB, 0, 9},
        {"Esc", SDLK_ESCAPE, 0, 27},
        {"Right", SDLK_RIGHT, 0, 28},
        {"Left", SDLK_LEFT, 0, 29},
        {"Up", SDLK_UP, 0, 30},
        {"Down", SDLK_DOWN, 0, 31},
        {"Home", SDLK_HOME, 0, 11},
        {"Shift+Home", SDLK_HOME, KMOD_LSHIFT, 12},
        {"right Shift+Home", SDLK_HOME, KMOD_RSHIFT, 12},
        {"Ctrl+Home", SDLK_HOME, KMOD_LCTRL, 11},
        {"Clear", SDLK_CLEAR, 0, 12},
        {"End", SDLK_END, 0, 21},
        {"Page Up", SDLK_PAGEUP, 0, 19},
        {"Page Down", SDLK_PAGEDOWN, 0, 20},
        {"Insert", SDLK_INSERT, 0, 18},
        {"Delete", SDLK_DELETE, 0, 4},
        {"Ctrl+C", SDLK_c, KMOD_LCTRL, 3},
        {"right Ctrl+Shift+C", SDLK_c, KMOD_RCTRL | KMOD_LSHIFT, 3},
        {"Enter with Caps Lock", SDLK_RETURN, KMOD_CAPS, 13},
        // Character keys come as text, so their key-down gives nothing.
        {"c", SDLK_c, 0, -1},
        {"Shift+C", SDLK_c, KMOD_LSHIFT, -1},
        {"space", SDLK_SPACE, 0, -1},
        {"digit", SDLK_1, 0, -1},
        {"Ctrl+A", SDLK_a, KMOD_LCTRL, -1},
        {"keypad digit, Num Lock on", SDLK_KP_4, KMOD_NUM, -1},
        {"keypad point, Num Lock on", SDLK_KP_PERIOD, KMOD_NUM, -1},
        // With Num Lock off the keypad keys are the keys printed on them.
        {"keypad 4, Num Lock off", SDLK_KP_4, 0, 29},
        {"keypad 6, Num Lock off", SDLK_KP_6, 0, 28},
        {"keypad 8, Num Lock off", SDLK_KP_8, 0, 30},
        {"keypad 2, Num Lock off", SDLK_KP_2, 0, 31},
        {"keypad 7, Num Lock off", SDLK_KP_7, 0, 11},
        {"Shift+keypad 7, Num Lock off", SDLK_KP_7, KMOD_LSHIFT, 12},
        {"keypad 1, Num Lock off", SDLK_KP_1, 0, 21},
        {"keypad 9, Num Lock off", SDLK_KP_9, 0, 19},
        {"keypad 3, Num Lock off", SDLK_KP_3, 0, 20},
        {"keypad 0, Num Lock off", SDLK_KP_0, 0, 18},
        {"keypad point, Num Lock off", SDLK_KP_PERIOD, 0, 4},
        {"keypad 5, Num Lock off", SDLK_KP_5, 0, 12},
        // Keys the table gives no code.
        {"F1", SDLK_F1, 0, -1},
        {"F12", SDLK_F12, 0, -1},
        {"Shift alone", SDLK_LSHIFT, KMOD_LSHIFT, -1},
        {"Ctrl alone", SDLK_LCTRL, KMOD_LCTRL, -1},
        {"Alt alone", SDLK_LALT, KMOD_LALT, -1},
        {"Caps Lock", SDLK_CAPSLOCK, 0, -1},
        {"Print Screen", SDLK_PRINTSCREEN, 0, -1},
    };
    for (const KeyCase& c : cases) EXPECT_EQ(key_down_code(c.sym, c.mod), c.code) << c.name;
}

// With text input off (no line entry waits) character keys give their
// character on key-down; with Ctrl, Alt or the logo key held they give none.
TEST(KeyCharCode, CharacterKeysWithoutTextInput) {
    const KeyCase cases[] = {
        {"a", SDLK_a, 0, 'a'},
        {"Shift+a", SDLK_a, KMOD_LSHIFT, 'A'},
        {"Caps Lock a", SDLK_a, KMOD_CAPS, 'A'},
        {"Caps Lock Shift+z", SDLK_z, KMOD_CAPS | KMOD_RSHIFT, 'z'},
        {"space", SDLK_SPACE, 0, ' '},
        {"1", SDLK_1, 0, '1'},
        {"Shift+1", SDLK_1, KMOD_LSHIFT, '!'},
        {"Shift+semicolon", SDLK_SEMICOLON, KMOD_LSHIFT, ':'},
        {"Shift+backquote", SDLK_BACKQUOTE, KMOD_LSHIFT, '~'},
        {"Shift+backslash", SDLK_BACKSLASH, KMOD_LSHIFT, '|'},
        {"Shift+quote", SDLK_QUOTE, KMOD_LSHIFT, '"'},
        {"Ctrl+a", SDLK_a, KMOD_LCTRL, -1},
        {"Alt+x", SDLK_x, KMOD_LALT, -1},
        {"keypad 5, Num Lock on", SDLK_KP_5, KMOD_NUM, '5'},
        {"keypad 0, Num Lock on", SDLK_KP_0, KMOD_NUM, '0'},
        {"keypad plus, Num Lock on", SDLK_KP_PLUS, KMOD_NUM, '+'},
        {"keypad 5, Num Lock off", SDLK_KP_5, 0, -1},
        {"F1", SDLK_F1, 0, -1},
        {"Return", SDLK_RETURN, 0, -1},
        {"Delete", SDLK_DELETE, 0, -1},
    };
    for (const KeyCase& c : cases) EXPECT_EQ(key_char_code(c.sym, c.mod), c.code) << c.name;
}

struct TextCase {
    const char* name;
    const char* utf8;
    std::string cp932;
};

TEST(TypedText, BecomesCp932Bytes) {
    const TextCase cases[] = {
        {"ASCII", "Az 09,:", "Az 09,:"},
        {"half-width kana", "ｱ", "\xB1"},
        {"half-width kana and voiced mark", "ｶﾞ", "\xB6\xDE"},
        {"long vowel mark", "ー", "\x81\x5B"},
        {"ideographic space", "　", "\x81\x40"},
        {"kanji", "終", "\x8F\x49"},
        {"emoji dropped", "a😀b", "ab"},
        {"only an emoji", "😀", ""},
        {"broken UTF-8 dropped", "a\xC3" "b", "ab"},
    };
    for (const TextCase& c : cases) EXPECT_EQ(utf8_to_cp932(c.utf8), c.cp932) << c.name;
}

class DummyWindow : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
    void SetUp() override {
        host_ = std::make_unique<SdlHost>();
        window_ = SDL_GetWindowFromID(1);
        ASSERT_NE(window_, nullptr);
        drain();
    }
    std::vector<HostEvent> drain() {
        std::vector<HostEvent> out;
        host_->poll_events(out, 0);
        return out;
    }
    static void push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1); }
    static void key_down(SDL_Keycode sym, Uint16 mod = 0, Uint8 repeat = 0) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.state = SDL_PRESSED;
        e.key.repeat = repeat;
        e.key.keysym.sym = sym;
        e.key.keysym.mod = mod;
        push(e);
    }
    static void key_up(SDL_Keycode sym) {
        SDL_Event e{};
        e.type = SDL_KEYUP;
        e.key.keysym.sym = sym;
        push(e);
    }
    static void text(const char* utf8) {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        SDL_strlcpy(e.text.text, utf8, sizeof e.text.text);
        push(e);
    }
    static void motion(int x, int y) {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.x = x;
        e.motion.y = y;
        push(e);
    }
    static void button(bool down, Uint8 b, int x, int y) {
        SDL_Event e{};
        e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.button = b;
        e.button.x = x;
        e.button.y = y;
        push(e);
    }
    static void window_event(Uint8 what) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = what;
        e.window.windowID = 1;
        push(e);
    }
    static std::vector<int> codes(const std::vector<HostEvent>& events) {
        std::vector<int> out;
        for (const HostEvent& e : events) out.push_back(e.kind == HostEvent::Kind::Key ? e.code : -100);
        return out;
    }
    std::unique_ptr<SdlHost> host_;
    SDL_Window* window_ = nullptr;
};

// With text input on (a line entry waits) a character key sends both a
// key-down and its text: the code comes once.
TEST_F(DummyWindow, EveryKeyIsDeliveredOnceAndInOrder) {
    host_->start_text_input(0, 0, 8, 18);
    key_down(SDLK_a);
    text("a");
    key_up(SDLK_a);
    key_down(SDLK_RETURN);
    key_down(SDLK_RIGHT);
    key_down(SDLK_RIGHT, 0, 1);  // a repeat is one more code
    key_down(SDLK_LSHIFT, KMOD_LSHIFT);
    key_down(SDLK_f, KMOD_LSHIFT);
    text("F");
    key_down(SDLK_F5);
    key_down(SDLK_c, KMOD_LCTRL);
    key_down(SDLK_DELETE);
    EXPECT_EQ(codes(drain()), (std::vector<int>{'a', 13, 28, 28, 'F', 3, 4}));
}

// With text input off (menus, key waits) the key-down itself gives the
// character; the window's own keys give nothing at all.
TEST_F(DummyWindow, WithoutTextInputKeysGiveTheirCharacter) {
    key_down(SDLK_a);
    key_down(SDLK_f, KMOD_LSHIFT);
    key_down(SDLK_F12, 0, 1);  // a held F12's repeats take no more screenshots
    key_down(SDLK_F11, 0, 1);
    key_down(SDLK_RETURN, KMOD_LALT, 1);
    key_down(SDLK_EQUALS, KMOD_LCTRL | KMOD_LALT | KMOD_LSHIFT, 1);
    key_down(SDLK_MINUS, KMOD_LCTRL | KMOD_LALT, 1);
    key_down(SDLK_RETURN);
    EXPECT_EQ(codes(drain()), (std::vector<int>{'a', 'F', 13}));
}

TEST_F(DummyWindow, InputMethodTextGivesEachByteInTurn) {
    text("ｱー　");
    text("😀");
    text("終了");
    EXPECT_EQ(codes(drain()), (std::vector<int>{0xB1, 0x81, 0x5B, 0x81, 0x40, 0x8F, 0x49, 0x97, 0xB9}));
}

TEST_F(DummyWindow, MouseEventsCarryTheirPixelAndButton) {
    motion(10, 20);
    button(true, SDL_BUTTON_LEFT, 639, 701);
    button(false, SDL_BUTTON_RIGHT, 0, 0);
    button(true, SDL_BUTTON_MIDDLE, 5, 5);  // not a button of the console
    std::vector<HostEvent> got = drain();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].kind, HostEvent::Kind::MouseMove);
    EXPECT_EQ(got[0].x, 10);
    EXPECT_EQ(got[0].y, 20);
    EXPECT_EQ(got[1].kind, HostEvent::Kind::ButtonDown);
    EXPECT_EQ(got[1].button, 0);
    EXPECT_EQ(got[1].x, 639);
    EXPECT_EQ(got[1].y, 701);
    EXPECT_EQ(got[2].kind, HostEvent::Kind::ButtonUp);
    EXPECT_EQ(got[2].button, 1);
}

// With the mouse captured SDL reports points beyond the window; in a shrunk
// window points of the picture lie beyond it too. None may count as inside.
TEST_F(DummyWindow, PointsOutsideTheWindowNeverLookInside) {
    SDL_SetWindowSize(window_, 320, 200);
    drain();
    button(false, SDL_BUTTON_LEFT, 400, 100);  // inside the picture, outside the window
    motion(-3, 50);
    motion(100, 702);
    motion(319, 199);
    std::vector<HostEvent> got = drain();
    ASSERT_EQ(got.size(), 4u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(got[i].x < 0 || got[i].x >= kWidth || got[i].y < 0 || got[i].y >= kHeight) << i;
    }
    EXPECT_EQ(got[3].x, 319);
    EXPECT_EQ(got[3].y, 199);
}

TEST_F(DummyWindow, WindowRequestsBecomeRepaintAndClose) {
    window_event(SDL_WINDOWEVENT_EXPOSED);
    window_event(SDL_WINDOWEVENT_RESTORED);
    window_event(SDL_WINDOWEVENT_SIZE_CHANGED);
    window_event(SDL_WINDOWEVENT_MOVED);
    window_event(SDL_WINDOWEVENT_CLOSE);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    push(quit);
    std::vector<HostEvent::Kind> kinds;
    for (const HostEvent& e : drain()) kinds.push_back(e.kind);
    using K = HostEvent::Kind;
    EXPECT_EQ(kinds, (std::vector<K>{K::Repaint, K::Repaint, K::Repaint, K::Close, K::Close}));
}

TEST_F(DummyWindow, CanBeShrunkButNeverEnlarged) {
    int w = 0, h = 0;
    SDL_SetWindowSize(window_, 900, 800);
    SDL_GetWindowSize(window_, &w, &h);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 702);
    SDL_SetWindowSize(window_, 300, 100);
    SDL_GetWindowSize(window_, &w, &h);
    EXPECT_EQ(w, 300);
    EXPECT_EQ(h, 100);
    const char* title = SDL_GetWindowTitle(window_);
    EXPECT_STREQ(title, "Quorvindelle/S");
    EXPECT_EQ(host_->refresh_interval_us(), 0);  // the dummy display has no refresh rate
}

std::vector<std::uint32_t> pattern() {
    std::vector<std::uint32_t> px(static_cast<std::size_t>(kWidth) * kHeight);
    for (int r = 0; r < kHeight; ++r)
        for (int c = 0; c < kWidth; ++c) px[static_cast<std::size_t>(r) * kWidth + c] = rgb(c & 255, r & 255, (c + r) & 255);
    return px;
}

std::uint32_t surface_pixel(SDL_Surface* s, int col, int row) {
    auto* p = static_cast<std::uint8_t*>(s->pixels) + static_cast<std::size_t>(row) * s->pitch;
    std::uint32_t v = reinterpret_cast<std::uint32_t*>(p)[col];
    Uint8 r, g, b;
    SDL_GetRGB(v, s->format, &r, &g, &b);
    return rgb(r, g, b);
}

TEST_F(DummyWindow, PresentCopiesOnlyTheChangedRowsOneToOne) {
    std::vector<std::uint32_t> px = pattern();
    host_->present(px.data(), 0, kHeight);  // the first present sends the whole picture
    std::vector<std::uint32_t> later = px;
    for (auto& v : later) v ^= 0x00FFFFFF;
    host_->present(later.data(), 100, 103);
    SDL_Surface* s = SDL_GetWindowSurface(window_);
    ASSERT_NE(s, nullptr);
    for (int row : {0, 99, 100, 102, 103, 701})
        for (int col : {0, 1, 319, 639}) {
            const auto& want = row >= 100 && row < 103 ? later : px;
            EXPECT_EQ(surface_pixel(s, col, row), want[static_cast<std::size_t>(row) * kWidth + col])
                << col << "," << row;
        }
}

// A smaller window shows the top-left part of the picture, not a scaled one,
// and a new window surface gets the whole visible part at once.
TEST_F(DummyWindow, AShrunkWindowShowsTheTopLeftPart) {
    std::vector<std::uint32_t> px = pattern();
    host_->present(px.data(), 0, kHeight);
    SDL_SetWindowSize(window_, 200, 150);
    drain();
    host_->present(px.data(), 700, 702);  // rows below the window: the whole part is sent anyway
    SDL_Surface* s = SDL_GetWindowSurface(window_);
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->w, 200);
    ASSERT_EQ(s->h, 150);
    for (int row : {0, 75, 149})
        for (int col : {0, 150, 199})
            EXPECT_EQ(surface_pixel(s, col, row), px[static_cast<std::size_t>(row) * kWidth + col]) << col << "," << row;
    host_->present(px.data(), 0, 0);  // an empty range does nothing
}

// The SDL side of the input method: a composition shows over the caret's
// cell row in the window (white ink, underlined) without a change to the
// picture it came from, goes away with an empty composition, and a
// composition with text input off shows nothing.
TEST_F(DummyWindow, CompositionShowsInTheWindowOnlyWhileTextInputIsOn) {
    std::vector<std::uint32_t> px(static_cast<std::size_t>(kWidth) * kHeight, rgb(0, 0, 170));
    const std::vector<std::uint32_t> before = px;
    host_->present(px.data(), 0, kHeight);
    SDL_Surface* s = SDL_GetWindowSurface(window_);
    ASSERT_NE(s, nullptr);
    auto editing = [](const char* utf8) {
        SDL_Event e{};
        e.type = SDL_TEXTEDITING;
        SDL_strlcpy(e.edit.text, utf8, sizeof e.edit.text);
        push(e);
    };
    editing("にほ");  // text input is off: nothing to show
    drain();
    EXPECT_EQ(surface_pixel(s, 80, 36 + 17), rgb(0, 0, 170));
    host_->start_text_input(80, 36, 8, 18);
    editing("にほ");
    drain();
    for (int col : {80, 90, 111}) EXPECT_EQ(surface_pixel(s, col, 36 + 17), rgb(255, 255, 255)) << col;
    EXPECT_EQ(surface_pixel(s, 112, 36 + 17), rgb(0, 0, 170));  // two double-width characters end there
    EXPECT_EQ(surface_pixel(s, 80, 35), rgb(0, 0, 170));         // the row above the cell
    EXPECT_EQ(surface_pixel(s, 80, 36), 0u);                     // the cell's top row: background
    EXPECT_EQ(px, before);
    editing("");
    drain();
    for (int col : {80, 90, 111}) EXPECT_EQ(surface_pixel(s, col, 36 + 17), rgb(0, 0, 170)) << col;
    editing("x");
    drain();
    host_->stop_text_input();  // ends the composition too
    EXPECT_EQ(surface_pixel(s, 80, 36 + 17), rgb(0, 0, 170));
}

TEST_F(DummyWindow, ClockAndSleepsMoveForward) {
    const std::int64_t t0 = host_->now_us();
    host_->sleep_until_us(t0 + 3000);
    EXPECT_GE(host_->now_us(), t0 + 3000);
    host_->sleep_ms(2);
    EXPECT_GE(host_->now_us(), t0 + 5000);
    host_->sleep_until_us(t0);  // a deadline already passed returns at once
    LocalTime t = host_->local_time();
    EXPECT_GE(t.year, 2000);
    EXPECT_TRUE(t.month >= 1 && t.month <= 12);
    EXPECT_TRUE(host_->paced());
}

// SDL's disk audio driver writes what the device plays to a file, at the pace
// it would be heard: three beeps asked for at once give one audible tone.
TEST_F(DummyWindow, ABeepIsOneShortToneAndBeepsDoNotPileUp) {
    const std::string file = ::testing::TempDir() + "qv_beep.raw";
    std::remove(file.c_str());
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    host_->beep();
    host_->beep();
    host_->beep();
    // Let the tone play out; waiting also closes the device once it has.
    std::vector<HostEvent> out;
    for (int i = 0; i < 100; ++i) host_->poll_events(out, 10);
    host_.reset();
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::FILE* f = std::fopen(file.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    std::vector<std::int16_t> pcm(44100 * 2);
    pcm.resize(std::fread(pcm.data(), sizeof(std::int16_t), pcm.size(), f));
    std::fclose(f);
    int loud = 0, peak = 0;
    for (std::int16_t v : pcm) {
        peak = std::max(peak, std::abs(int(v)));
        if (std::abs(int(v)) > 1000) ++loud;
    }
    EXPECT_GT(peak, 6000);                 // about -12 dBFS
    EXPECT_GT(loud, 44100 * 60 / 1000);    // sounding for a good part of 120 ms ...
    EXPECT_LT(loud, 44100 * 150 / 1000);   // ... and only once
}

TEST_F(DummyWindow, ClosedWindowStopsDelivering) {
    key_down(SDLK_RETURN);
    host_->close_window();
    std::vector<HostEvent> out;
    host_->poll_events(out, 5);
    EXPECT_TRUE(out.empty());
    host_->present(pattern().data(), 0, kHeight);  // ignored, no crash
}

}  // namespace
}  // namespace qv
