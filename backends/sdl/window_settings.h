#pragma once
// How a window of the game starts, and what it tells the settings file when
// the player changes its zoom or fullscreen with the window's own keys.

#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "backends/sdl/window_keys.h"

namespace qv {

// The window could not be opened (no display, no video driver).
struct WindowError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Told when the player changes the zoom or fullscreen in the window (with
// its own keys): the key ("zoom", "fullscreen") and its new value ("1.5",
// "yes"), as the settings file writes them. Not told at start.
using WindowChanged = std::function<void(std::string_view key, const std::string& value)>;

// How the window starts: each picture pixel as zoom x zoom window pixels
// (zoom_auto: the largest that fits the screen; zoom_system: as the system
// scales its windows on the window's monitor, where it has such a scale), or
// fullscreen; scaled sharply (any factor) or by whole factors only.
struct WindowSettings {
    double zoom = 1;
    bool zoom_auto = false;
    bool zoom_system = false;
    bool fullscreen = false;
    bool integer_scale = false;
    WindowChanged changed;
    // Told once SDL's video is up, before the window is made: threads the
    // program starts beside the window go here. While SDL's video starts the
    // process must have no other thread, or every character of the input
    // method's Compose file that libX11 reads takes a lock (about 8 ms).
    std::function<void()> video_started;
};

// A zoom as the settings file and the command line write it: at most two
// decimals, no trailing zeros ("2", "1.5", "1.45").
std::string zoom_text(double zoom);

// Tells changed what an action changed: fullscreen after a fullscreen
// action, the zoom when it differs from zoom_before.
void tell_change(const WindowChanged& changed, WindowAction action, bool fullscreen, double zoom_before,
                 double zoom);

}  // namespace qv
