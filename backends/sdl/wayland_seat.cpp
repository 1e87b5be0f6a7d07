#include "backends/sdl/wayland_seat.h"

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>

#ifdef QV_HAVE_WAYLAND_CLIENT
#include <wayland-client.h>
#endif

namespace qv {
namespace {

bool set(const char* name) {
    const char* v = std::getenv(name);
    return v != nullptr && *v != '\0';
}

// Whether SDL will try its Wayland driver: asked for by name, or with no X
// display (SDL 2.26 takes X11 first when both are there).
bool wayland_chosen() {
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if (driver != nullptr && *driver != '\0') return std::strcmp(driver, "wayland") == 0;
    return !set("DISPLAY");
}

#ifdef QV_HAVE_WAYLAND_CLIENT
void on_global(void* data, wl_registry*, std::uint32_t, const char* interface, std::uint32_t) {
    if (std::strcmp(interface, "wl_seat") == 0) *static_cast<bool*>(data) = true;
}
void on_global_remove(void*, wl_registry*, std::uint32_t) {}
#endif

// A compositor's socket named by a bare name (the usual "wayland-0") lies in
// XDG_RUNTIME_DIR; without that folder the library can only say so on its own
// lines, and SDL then reports no display at all.
std::string runtime_dir_problem() {
    const char* name = std::getenv("WAYLAND_DISPLAY");
    if (name != nullptr && name[0] == '/') return "";
    const char* dir = std::getenv("XDG_RUNTIME_DIR");
    const std::string socket = std::string("WAYLAND_DISPLAY=") + (name && *name ? name : "wayland-0");
    if (dir == nullptr || *dir == '\0')
        return "XDG_RUNTIME_DIR is not set, so the Wayland compositor's socket (" + socket + ") cannot be found";
    struct stat st {};
    if (::stat(dir, &st) != 0 || !S_ISDIR(st.st_mode))
        return std::string("XDG_RUNTIME_DIR=") + dir + " names no folder, so the Wayland compositor's socket (" +
               socket + ") cannot be found";
    return "";
}

}  // namespace

std::string wayland_start_problem() {
#ifdef QV_HAVE_WAYLAND_CLIENT
    if (!wayland_chosen()) return "";
    if (std::string why = runtime_dir_problem(); !why.empty()) return why;
    wl_display* display = wl_display_connect(nullptr);
    if (display == nullptr) return "";
    bool seat = false;
    static const wl_registry_listener listener{on_global, on_global_remove};
    wl_registry* registry = wl_display_get_registry(display);
    const bool answered = registry != nullptr && wl_registry_add_listener(registry, &listener, &seat) == 0 &&
                          wl_display_roundtrip(display) >= 0;
    if (registry) wl_registry_destroy(registry);
    wl_display_disconnect(display);
    if (!answered || seat) return "";
    const char* name = std::getenv("WAYLAND_DISPLAY");
    return std::string("the Wayland compositor ") + (name && *name ? name : "wayland-0") +
           " offers no input seat (no keyboard or pointer), and SDL cannot start without one";
#else
    return "";
#endif
}

}  // namespace qv
