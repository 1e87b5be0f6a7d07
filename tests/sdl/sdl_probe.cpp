// Opens the real window with the console on it and reports what reaches the
// console: every code that enters the key buffer ("key N"), and the mouse state
// whenever it changes ("mouse X Y LEFT RIGHT", as MOUSEPOS and MOUSEBTN read
// it). "ready" once the window is up; "end N" when the program ends. The
// window test drives it with xdotool. Text input is on (as in a line entry)
// unless --text-off is given; --zoom N opens the window at that zoom, and
// --scale integer keeps zooms whole. With --clear-on-key the first key
// clears the screen to black ("cleared" once it is presented).

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "console/console.h"
#include "backends/sdl/sdl_host.h"

namespace {

void report_keys(qv::Console& con) {
    qv::KeyBuffer& keys = con.mutable_state().keys;
    while (!keys.empty()) {
        std::printf("key %d\n", keys.ring[keys.read]);
        ++keys.read;
    }
}

void report_mouse(qv::Console& con, int (&last)[4]) {
    int now[4] = {con.MOUSEPOS(0), con.MOUSEPOS(1), con.MOUSEBTN(0), con.MOUSEBTN(1)};
    bool changed = false;
    for (int i = 0; i < 4; ++i) changed |= now[i] != last[i];
    if (!changed) return;
    std::printf("mouse %d %d %d %d\n", now[0], now[1], now[2], now[3]);
    for (int i = 0; i < 4; ++i) last[i] = now[i];
}

}  // namespace

int main(int argc, char** argv) {
    qv::WindowSettings settings;
    bool text_input = true, clear_on_key = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--text-off") == 0) text_input = false;
        if (std::strcmp(argv[i], "--clear-on-key") == 0) clear_on_key = true;
        if (std::strcmp(argv[i], "--zoom") == 0 && i + 1 < argc) {
            ++i;
            settings.zoom_auto = std::strcmp(argv[i], "auto") == 0;
            settings.zoom = settings.zoom_auto ? 1 : std::atof(argv[i]);
        }
        if (std::strcmp(argv[i], "--scale") == 0 && i + 1 < argc)
            settings.integer_scale = std::strcmp(argv[++i], "integer") == 0;
    }
    try {
        qv::SdlHost host(settings);
        qv::Console con(host);
        if (text_input) host.start_text_input(0, 0, 8, 18);
        // Something in every corner, so that a repaint or a shrunk window shows
        // whether the right part of the picture is on screen.
        con.LINE(0, 0, 639, 701, 5, qv::LineKind::Line);
        con.LINE(600, 650, 639, 701, 13, qv::LineKind::FilledBox);
        con.CIRCLE(320, 351, 200, 11, 1, false);
        con.CIRCLE(100, 100, 60, 9, 0.5, true);
        con.LOCATE(0, 0);
        con.PRINT("probe");
        int last[4] = {0, 0, 0, 0};
        std::printf("ready\n");
        std::fflush(stdout);
        try {
            for (;;) {
                con.TICK();
                if (clear_on_key && !con.state().keys.empty()) {
                    clear_on_key = false;
                    con.CLS(3);
                    con.PAUSE(0.1);
                    std::printf("cleared\n");
                }
                report_keys(con);
                report_mouse(con, last);
                std::fflush(stdout);
            }
        } catch (const qv::ProgramEnd& end) {
            host.close_window();
            std::printf("end %d\n", end.status);
            return end.status;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "sdl_probe: %s\n", e.what());
        return 1;
    }
}
