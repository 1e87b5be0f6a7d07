/*
 * Sorts the window's own keys from the game's, works out the zoom an action leads to, and saves
 * screenshots. The action window_action picks is what zoom_after takes. save_screenshot gets an
 * unused file name from screenshot_path and returns success or failure as text.
 */
#include "backends/sdl/window_keys.h"

#include <cerrno>
#include <cstring>
#include <system_error>

#include "console/picture_file.h"
#include "console/screen.h"

namespace qv {

WindowAction window_action(WindowKey key, bool ctrl, bool alt) {
    switch (key) {
        case WindowKey::F11: return WindowAction::Fullscreen;
        case WindowKey::Enter: return alt && !ctrl ? WindowAction::Fullscreen : WindowAction::ToGame;
        case WindowKey::Plus: return ctrl && alt ? WindowAction::ZoomIn : WindowAction::ToGame;
        case WindowKey::Minus: return ctrl && alt ? WindowAction::ZoomOut : WindowAction::ToGame;
        case WindowKey::F12: return WindowAction::Screenshot;
        case WindowKey::Other: break;
    }
    return WindowAction::ToGame;
}

double zoom_after(WindowAction action, double zoom, double fit, Scaling scaling) {
    if (action == WindowAction::ZoomIn) return step_zoom(zoom, +1, fit, scaling);
    if (action == WindowAction::ZoomOut) return step_zoom(zoom, -1, fit, scaling);
    return zoom;
}

std::filesystem::path screenshot_path(const std::filesystem::path& dir, const std::tm& t) {
    char stamp[64];
    std::strftime(stamp, sizeof stamp, "quorvindelle-%Y-%m-%d-%H%M%S", &t);
    std::filesystem::path path = dir / (std::string(stamp) + ".png");
    std::error_code ec;
    // An error from exists counts as no such file, so the loop ends and the write itself meets the
    // trouble.
    for (int n = 2; std::filesystem::exists(path, ec); ++n)
        path = dir / (std::string(stamp) + "-" + std::to_string(n) + ".png");
    return path;
}

std::string save_screenshot(const std::filesystem::path& dir, const std::uint32_t* picture) {
    std::error_code made;
    // A failure here is only noted: the write is still tried, and made gives the reason if that
    // fails too.
    std::filesystem::create_directories(dir, made);
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    if (const std::tm* local = std::localtime(&now)) t = *local;
    const std::filesystem::path path = screenshot_path(dir, t);
    // Cleared so that a failure that sets no errno is not blamed on an older error.
    errno = 0;
    if (write_png(path.string(), picture, kWidth, kHeight)) return "screenshot saved to " + path.string();
    // Copied before the string building below can change errno.
    const int err = errno;
    return "cannot write a screenshot to " + path.string() + " (" +
           (made ? made.message() : std::string(err != 0 ? std::strerror(err) : "the picture cannot be written")) +
           ")";
}

}  // namespace qv
