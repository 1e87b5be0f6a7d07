// The time from a key press to the changed picture on screen. Sends the key
// (a KeyPress/KeyRelease pair to the window) and reads the window's pixels
// back through shared memory, a fraction of a millisecond per look, until they
// change. Usage: x_latency WINDOW_ID KEYSYM COUNT
// Prints each latency in milliseconds, then the minimum, median and maximum.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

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

// The window's 640x702 pixels, read into one shared-memory image.
class Grabber {
public:
    Grabber(Display* d, Window w) : d_(d), w_(w) {
        const int screen = DefaultScreen(d);
        img_ = XShmCreateImage(d, DefaultVisual(d, screen), static_cast<unsigned>(DefaultDepth(d, screen)), ZPixmap,
                               nullptr, &shm_, 640, 702);
        shm_.shmid = shmget(IPC_PRIVATE, static_cast<std::size_t>(img_->bytes_per_line) * img_->height, IPC_CREAT | 0600);
        shm_.shmaddr = img_->data = static_cast<char*>(shmat(shm_.shmid, nullptr, 0));
        shm_.readOnly = False;
        XShmAttach(d, &shm_);
        shmctl(shm_.shmid, IPC_RMID, nullptr);
    }
    ~Grabber() {
        XShmDetach(d_, &shm_);
        shmdt(shm_.shmaddr);
        XDestroyImage(img_);
    }
    std::vector<char> grab() {
        XShmGetImage(d_, w_, img_, 0, 0, AllPlanes);
        return std::vector<char>(img_->data, img_->data + static_cast<std::size_t>(img_->bytes_per_line) * img_->height);
    }

private:
    Display* d_;
    Window w_;
    XImage* img_ = nullptr;
    XShmSegmentInfo shm_{};
};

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

std::vector<double> measure(Display* d, Window w, KeyCode code, int count) {
    std::vector<double> got;
    Grabber grabber(d, w);
    for (int i = 0; i < count; ++i) {
        std::vector<char> before = grabber.grab();
        const double t0 = now_ms();
        send_key(d, w, code, true);
        send_key(d, w, code, false);
        XFlush(d);
        while (grabber.grab() == before && now_ms() - t0 < 2000) {
        }
        got.push_back(now_ms() - t0);
        std::printf("%.2f\n", got.back());
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    return got;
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
    std::vector<double> got = measure(d, w, code, std::atoi(argv[3]));
    std::sort(got.begin(), got.end());
    if (!got.empty())
        std::printf("latency ms: min %.2f median %.2f max %.2f\n", got.front(), got[got.size() / 2], got.back());
    XCloseDisplay(d);
    return 0;
}
