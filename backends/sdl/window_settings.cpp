/*
 * Turns a change of zoom or fullscreen into the key and text the callback gets.
 */
#include "backends/sdl/window_settings.h"

#include <cstdio>

namespace qv {

std::string zoom_text(double zoom) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", zoom);
    std::string s = buf;
    while (s.back() == '0') s.pop_back();
    // 2.00 is "2." by now; the point stopped the loop, so 10.00 keeps its own zero.
    if (s.back() == '.') s.pop_back();
    return s;
}

void tell_change(const WindowChanged& changed, WindowAction action, bool fullscreen, double zoom_before,
                 double zoom) {
    if (!changed) return;
    if (action == WindowAction::Fullscreen) changed("fullscreen", fullscreen ? "yes" : "no");
    if (zoom != zoom_before) changed("zoom", zoom_text(zoom));
}

}  // namespace qv
