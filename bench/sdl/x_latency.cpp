// The time from a key press to the changed picture on screen. Sends the key
// (a KeyPress/KeyRelease pair to the window) and reads the window's pixels
// back until they change. Usage: x_latency WINDOW_ID KEYSYM COUNT
// Prints each latency in milliseconds, then the minimum, median and maximum.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace {

double now_ms() {
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

std::vector<char> grab(Display* d, Window w) {
    XImage* img = XGetImage(d, w, 0, 0, 640, 702, AllPlanes, ZPixmap);
    if (img == nullptr) return {};
    std::vector<char> px(img->data, img->data + static_cast<std::size_t>(img->bytes_per_line) * img->height);
    XDestroyImage(img);
    return px;
}

void send_key(Display* d, Window w, KeyCode code, bool press) {
    XEvent e{};
    e.xkey.type = press ? KeyPress : KeyRelease;
    e.xkey.display = d;
    e.xkey.window = w;
    e.xkey.root = DefaultRootWindow(d);
    e.xkey.keycode = code;
    e.xkey.same_screen = True;
    e.xkey.time = CurrentTime;
    XSendEvent(d, w, True, press ? KeyPressMask : KeyReleaseMask, &e);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: x_latency WINDOW_ID KEYSYM COUNT\n");
        return 2;
    }
    Display* d = XOpenDisplay(nullptr);
    if (d == nullptr) return 1;
    const Window w = static_cast<Window>(std::strtoul(argv[1], nullptr, 0));
    const KeyCode code = XKeysymToKeycode(d, XStringToKeysym(argv[2]));
    std::vector<double> got;
    for (int i = 0; i < std::atoi(argv[3]); ++i) {
        std::vector<char> before = grab(d, w);
        const double t0 = now_ms();
        send_key(d, w, code, true);
        send_key(d, w, code, false);
        XFlush(d);
        while (grab(d, w) == before && now_ms() - t0 < 2000) {
        }
        got.push_back(now_ms() - t0);
        std::printf("%.2f\n", got.back());
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    std::sort(got.begin(), got.end());
    if (!got.empty())
        std::printf("latency ms: min %.2f median %.2f max %.2f\n", got.front(), got[got.size() / 2], got.back());
    XCloseDisplay(d);
    return 0;
}
