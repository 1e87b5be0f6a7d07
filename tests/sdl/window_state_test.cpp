// What the window keeps across a zoom or fullscreen change and across text
// input going on and off, on SDL's dummy video driver: the size limit, the
// rectangle where the input method opens its candidate list, and the
// composition shown only while text input is on.
//
// SDL keeps no copy of the input method's rectangle that could be asked for,
// so this program puts its own SDL_SetTextInputRect in front of SDL's: it
// notes each rectangle and hands it on.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <memory>
#include <vector>

#include "backends/sdl/sdl_host.h"
#include "backends/sdl/window_view.h"
#include "console/console.h"

namespace {
SDL_Rect g_last_rect{-1, -1, -1, -1};
}  // namespace

extern "C" void SDL_SetTextInputRect(const SDL_Rect* rect) {
    if (rect) g_last_rect = *rect;
    using Real = void (*)(const SDL_Rect*);
    static const auto real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "SDL_SetTextInputRect"));
    if (real) real(rect);
}

namespace qv {
namespace {

class WindowState : public ::testing::Test {
protected:
    void SetUp() override { open({}); }
    // The dummy driver's screen is 1024x768, smaller than a zoom of 2: a
    // start never opens a window larger than the screen, so a test that
    // wants a zoom asks for one that fits (1.05), sharp.
    void open(const WindowSettings& settings) {
        host_.reset();
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        host_ = std::make_unique<SdlHost>(settings);
        window_ = nullptr;
        for (Uint32 id = 1; id < 8 && window_ == nullptr; ++id) window_ = SDL_GetWindowFromID(id);
        ASSERT_NE(window_, nullptr);
        drain();
    }
    static WindowSettings zoom(double z, bool integer) {
        WindowSettings w;
        w.zoom = z;
        w.integer_scale = integer;
        return w;
    }
    int window_w() const {
        int w = 0, h = 0;
        SDL_GetWindowSize(window_, &w, &h);
        return w;
    }
    int window_h() const {
        int w = 0, h = 0;
        SDL_GetWindowSize(window_, &w, &h);
        return h;
    }
    void drain() {
        std::vector<HostEvent> out;
        host_->poll_events(out, 0);
    }
    // A key the window keeps for itself, pressed and handled.
    void window_key(SDL_Keycode sym, Uint16 mod = 0) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.state = SDL_PRESSED;
        e.key.keysym.sym = sym;
        e.key.keysym.mod = mod;
        ASSERT_EQ(SDL_PushEvent(&e), 1);
        drain();
    }
    static std::vector<int> rect(const SDL_Rect& r) { return {r.x, r.y, r.w, r.h}; }
    std::unique_ptr<SdlHost> host_;
    SDL_Window* window_ = nullptr;
};

// Back from fullscreen the window still cannot grow past the zoomed picture.
TEST_F(WindowState, LeavingFullscreenKeepsTheSizeLimit) {
    window_key(SDLK_F11);
    window_key(SDLK_F11);
    int w = 0, h = 0;
    SDL_SetWindowSize(window_, 1000, 900);
    SDL_GetWindowSize(window_, &w, &h);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 702);
    open(zoom(1.05, false));
    window_key(SDLK_RETURN, KMOD_LALT);
    window_key(SDLK_RETURN, KMOD_LALT);
    SDL_SetWindowSize(window_, 2000, 2000);
    SDL_GetWindowSize(window_, &w, &h);
    EXPECT_EQ(w, 672);
    EXPECT_EQ(h, 737);
}

// A zoom larger than the screen (2 on the 1024x768 screen) opens at the
// largest that fits instead, with either scaling.
TEST_F(WindowState, AStartZoomThatDoesNotFitTheScreenIsCut) {
    open(zoom(2, true));
    EXPECT_EQ(std::make_pair(window_w(), window_h()), std::make_pair(640, 702));
    open(zoom(3, false));
    EXPECT_EQ(std::make_pair(window_w(), window_h()), std::make_pair(698, 765)) << "768 / 702: 1.09";
}

// The candidate list opens at the caret wherever a zoom or fullscreen change
// during the name entry moved it.
// The caret's cell as the view lays it out windowed at factor f, or
// fullscreen in a w x h window (f = 0).
std::vector<int> caret_in_window(double f, int w = 0, int h = 0) {
    WindowView v(kWidth, kHeight);
    if (f > 0)
        v.set_windowed(f, Scaling::Sharp);
    else
        v.set_centred(w, h, Scaling::Sharp);
    const PixelRect r = v.to_window({80, 36, 8, 18});
    return {r.x, r.y, r.w, r.h};
}

TEST_F(WindowState, TheInputMethodFollowsTheCaretThroughZoomAndFullscreen) {
    open(zoom(1.05, false));
    host_->start_text_input(80, 36, 8, 18);
    EXPECT_EQ(rect(g_last_rect), caret_in_window(1.05));
    EXPECT_NE(rect(g_last_rect), (std::vector<int>{80, 36, 8, 18}));
    window_key(SDLK_MINUS, KMOD_LCTRL | KMOD_LALT);
    EXPECT_EQ(rect(g_last_rect), (std::vector<int>{80, 36, 8, 18}));
    window_key(SDLK_EQUALS, KMOD_LCTRL | KMOD_LALT);
    EXPECT_EQ(rect(g_last_rect), caret_in_window(1.09)) << "1.5 does not fit the screen: the largest that does";
    window_key(SDLK_F11);
    EXPECT_EQ(rect(g_last_rect), caret_in_window(0, window_w(), window_h())) << window_w() << "x" << window_h();
    window_key(SDLK_F11);
    EXPECT_EQ(rect(g_last_rect), caret_in_window(1.09));
    host_->stop_text_input();
}

std::uint32_t surface_pixel(SDL_Surface* s, int col, int row) {
    auto* p = static_cast<std::uint8_t*>(s->pixels) + static_cast<std::size_t>(row) * s->pitch;
    const std::uint32_t v = reinterpret_cast<std::uint32_t*>(p)[col];
    Uint8 r, g, b;
    SDL_GetRGB(v, s->format, &r, &g, &b);
    return rgb(r, g, b);
}

// Once text input is off again, an input method's composition shows nowhere:
// the window is the picture, pixel for pixel.
TEST_F(WindowState, NoCompositionShowsOnceTextInputIsOff) {
    const std::vector<std::uint32_t> px(static_cast<std::size_t>(kWidth) * kHeight, rgb(0, 0, 170));
    host_->present(px.data(), 0, kHeight);
    host_->start_text_input(80, 36, 8, 18);
    host_->stop_text_input();
    SDL_Event e{};
    e.type = SDL_TEXTEDITING;
    SDL_strlcpy(e.edit.text, "にほん", sizeof e.edit.text);
    ASSERT_EQ(SDL_PushEvent(&e), 1);
    drain();
    SDL_Surface* s = SDL_GetWindowSurface(window_);
    ASSERT_NE(s, nullptr);
    int differ = 0;
    for (int row = 0; row < kHeight; ++row)
        for (int col = 0; col < kWidth; ++col) differ += surface_pixel(s, col, row) != rgb(0, 0, 170);
    EXPECT_EQ(differ, 0);
}

// F12 into a pictures folder that cannot be made says why, in one line.
TEST_F(WindowState, AScreenshotThatCannotBeWrittenSaysWhy) {
    const std::string file = ::testing::TempDir() + "qv_not_a_folder";
    std::FILE* f = std::fopen(file.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    setenv("XDG_PICTURES_DIR", (file + "/pictures").c_str(), 1);
    const std::vector<std::uint32_t> px(static_cast<std::size_t>(kWidth) * kHeight, rgb(0, 0, 170));
    host_->present(px.data(), 0, kHeight);
    testing::internal::CaptureStderr();
    window_key(SDLK_F12);
    const std::string err = testing::internal::GetCapturedStderr();
    unsetenv("XDG_PICTURES_DIR");
    std::remove(file.c_str());
    EXPECT_EQ(err.rfind("quorvindelle: cannot write a screenshot to " + file + "/pictures/quorvindelle-", 0), 0u) << err;
    EXPECT_NE(err.find(".png (Not a directory)\n"), std::string::npos) << err;
}

}  // namespace
}  // namespace qv
