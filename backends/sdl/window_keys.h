#pragma once
// What every window of the game does the same way, whatever its platform: the
// window's own keys and the zoom steps they take, the screenshot's file name,
// and telling the settings file what the player changed. Each host only turns
// its platform's keys into WindowKey and carries the action out.

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <string>

#include "backends/sdl/window_view.h"

namespace qv {

// The keys the window may keep for itself, as a host names them from its
// platform's key codes (the main keyboard's and the keypad's Plus and Minus
// alike; Enter of either).
enum class WindowKey { Other, Enter, F11, F12, Plus, Minus };

enum class WindowAction { ToGame, Fullscreen, ZoomIn, ZoomOut, Screenshot };

// Alt+Enter and F11 toggle fullscreen, Ctrl+Alt+Plus and Minus step the zoom,
// F12 takes a screenshot; every other key (Ctrl+Alt+Enter among them) goes to
// the game.
WindowAction window_action(WindowKey key, bool ctrl, bool alt);

// The zoom after a zoom action from zoom (the largest that fits the screen
// being fit); any other action leaves it.
double zoom_after(WindowAction action, double zoom, double fit, Scaling scaling);

// A screenshot's file in dir, named by the local time t
// ("quorvindelle-2026-12-19-141502.png"), with "-2", "-3", ... before the
// extension while a file of that name is there.
std::filesystem::path screenshot_path(const std::filesystem::path& dir, const std::tm& t);

// Writes the 640x702 picture into a new screenshot file in dir (made if
// need be) and returns the line that says where it went, or why it did not.
std::string save_screenshot(const std::filesystem::path& dir, const std::uint32_t* picture);

}  // namespace qv
