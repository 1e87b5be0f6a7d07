#pragma once
// The real window, on SDL2: one 640x702 window that can be shrunk but never
// enlarged, its keyboard, text input and mouse turned into console events, the
// picture uploaded row by row, a real clock and a beep. SDL's own types stay in
// sdl_host.cpp so that nothing else sees them.

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "backends/sdl/window_settings.h"
#include "console/host.h"

namespace qv {


// The key code a key going down puts into the key buffer, or -1 when that key
// gives none on key-down. sym is an SDL key code and mod SDL's modifier state.
// Character keys answer -1 here: they arrive as text, so each is delivered once.
int key_down_code(int sym, unsigned mod);

// The code a character key going down puts into the key buffer while text
// input is off (no line entry waits), or -1: the key's character on a US
// layout, shifted with Shift (letters also with Caps Lock).
int key_char_code(int sym, unsigned mod);

class SdlHost : public Host {
public:
    // Opens the window, black, at the top-left of the screen with the keyboard
    // focus. Throws WindowError with SDL's message when it cannot.
    explicit SdlHost(const WindowSettings& settings = {});
    ~SdlHost() override;
    SdlHost(const SdlHost&) = delete;
    SdlHost& operator=(const SdlHost&) = delete;

    // Takes the window off the screen at once (the program is ending); the
    // host stays usable for the clock and sleeps.
    void close_window();

    void poll_events(std::vector<HostEvent>& out, int wait_ms) override;
    void present(const std::uint32_t* screen, int row0, int row1) override;
    int refresh_interval_us() const override;
    void sleep_ms(int ms) override;
    std::int64_t now_us() override;
    bool paced() const override { return true; }
    void sleep_until_us(std::int64_t t) override;
    LocalTime local_time() override;
    void beep() override;
    void start_text_input(int x, int y, int w, int h) override;
    void stop_text_input() override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace qv
