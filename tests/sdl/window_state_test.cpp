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
    // The dummy driver's screen is 1024x768, smaller than a zoom of 2: a test
    // that wants one asks for it at the start, with whole zooms only.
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
    static WindowSettings zoom2() {
        WindowSettings w;
        w.zoom = 2;
        w.integer_scale = true;
        return w;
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
    open(zoom2());
    window_key(SDLK_RETURN, KMOD_LALT);
    window_key(SDLK_RETURN, KMOD_LALT);
    SDL_SetWindowSize(window_, 2000, 2000);
    SDL_GetWindowSize(window_, &w, &h);
    EXPECT_EQ(w, 1280);
    EXPECT_EQ(h, 1404);
}

// The candidate list opens at the caret wherever a zoom or fullscreen change
// during the name entry moved it.
TEST_F(WindowState, TheInputMethodFollowsTheCaretThroughZoomAndFullscreen) {
    open(zoom2());
    host_->start_text_input(80, 36, 8, 18);
    EXPECT_EQ(rect(g_last_rect), (std::vector<int>{160, 72, 16, 36}));
    window_key(SDLK_MINUS, KMOD_LCTRL | KMOD_LALT);
    EXPECT_EQ(rect(g_last_rect), (std::vector<int>{80, 36, 8, 18}));
    window_key(SDLK_EQUALS, KMOD_LCTRL | KMOD_LALT);
    EXPECT_EQ(rect(g_last_rect), (std::vector<int>{80, 36, 8, 18})) << "zoom 2 does not fit the screen";
    window_key(SDLK_F11);
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    const int z = std::max(1, std::min(w / 640, h / 702));
    EXPECT_EQ(rect(g_last_rect), (std::vector<int>{(w - 640 * z) / 2 + 80 * z, (h - 702 * z) / 2 + 36 * z, 8 * z, 18 * z}))
        << w << "x" << h;
    window_key(SDLK_F11);
    EXPECT_EQ(rect(g_last_rect), (std::vector<int>{80, 36, 8, 18}));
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
