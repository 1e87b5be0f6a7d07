#include "backends/sdl/wayland_seat.h"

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

}  // namespace

std::string wayland_start_problem() {
#ifdef QV_HAVE_WAYLAND_CLIENT
    if (!wayland_chosen()) return "";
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
