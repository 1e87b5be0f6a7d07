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

#include "console/host.h"

namespace qv {

// The window could not be opened (no display, no video driver).
struct WindowError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The key code a key going down puts into the key buffer, or -1 when that key
// gives none on key-down. sym is an SDL key code and mod SDL's modifier state.
// Character keys answer -1 here: they arrive as text, so each is delivered once.
int key_down_code(int sym, unsigned mod);

// The code a character key going down puts into the key buffer while text
// input is off (no line entry waits), or -1: the key's character on a US
// layout, shifted with Shift (letters also with Caps Lock).
int key_char_code(int sym, unsigned mod);

// How the window starts: each picture pixel as zoom x zoom window pixels
// (zoom_auto: the largest that fits the screen), or fullscreen; scaled
// sharply (any factor) or by whole factors only.
struct WindowSettings {
    double zoom = 1;
    bool zoom_auto = false;
    bool fullscreen = false;
    bool integer_scale = false;
    // Told when the player changes the zoom or fullscreen in the window (with
    // its own keys): the key ("zoom", "fullscreen") and its new value ("1.5",
    // "yes"), as the settings file writes them. Not told at start.
    std::function<void(std::string_view key, const std::string& value)> changed;
    // Told once SDL's video is up, before the window is made: threads the
    // program starts beside the window go here. While SDL's video starts the
    // process must have no other thread, or every character of the input
    // method's Compose file that libX11 reads takes a lock (about 8 ms).
    std::function<void()> video_started;
};

// A zoom as the settings file and the command line write it: at most two
// decimals, no trailing zeros ("2", "1.5", "1.45").
std::string zoom_text(double zoom);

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
