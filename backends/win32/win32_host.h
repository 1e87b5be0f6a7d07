#pragma once
// The real window on Windows, in Win32 and GDI: one window of 640x702 device
// pixels (times the zoom) that can be shrunk but never enlarged, its keys,
// typed and input-method text and mouse turned into console events, the
// picture shown through a 32-bit DIB, a real clock and the system beep. The
// Windows types stay in win32_host.cpp so that nothing else sees them.

#include <memory>

#include "backends/sdl/window_settings.h"
#include "console/host.h"

namespace qv {

class Win32Host : public Host {
public:
    // Opens the window, black, at the top-left of the screen with the keyboard
    // focus. Throws WindowError with the system's message when it cannot.
    explicit Win32Host(const WindowSettings& settings = {});
    ~Win32Host() override;
    Win32Host(const Win32Host&) = delete;
    Win32Host& operator=(const Win32Host&) = delete;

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

// Makes the window system ready for the process on a thread of its own (the
// first window opened waits for it): under Wine that loads the graphics
// driver, tens of milliseconds the program spends on its settings
// meanwhile. Once is enough.
void win32_start_window_system();

// The key code a key going down puts into the key buffer, or -1 when it
// gives none on key-down (character keys arrive as WM_CHAR text instead).
// vk is the Windows virtual-key code; shift and ctrl the modifiers held.
int win32_key_code(unsigned vk, bool shift, bool ctrl);

// Typed or input-method text (UTF-16) as CP932 bytes; characters the code
// page lacks are dropped.
std::string win32_text_to_cp932(const wchar_t* text, int length);

}  // namespace qv
