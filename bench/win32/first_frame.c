/* Waits until a window named NAME shows anything but black, and prints the
   milliseconds from its own start to then: started just before the program
   under measure, it times that program's first drawn frame. Looks every
   millisecond (the window's name, then its pixels, through the X server).
   The top SKIP rows are not looked at (the game's first text row may hold a
   line before its title starts). Then, on the same line, the milliseconds to
   the first sight of a window of that name: the time before it is the
   program's start (Wine's and the program's own before its window), the
   time after it the window's making, showing and first drawing.
   Usage: first_frame NAME [TIMEOUT_S [SKIP]] */
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

static double now_ms(void) {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

static Window find(Display* d, Window w, const char* name) {
    char* wn = NULL;
    if (XFetchName(d, w, &wn) && wn != NULL) {
        int same = strcmp(wn, name) == 0;
        XFree(wn);
        if (same) return w;
    }
    Window root, parent, *kids = NULL;
    unsigned n = 0;
    if (!XQueryTree(d, w, &root, &parent, &kids, &n)) return 0;
    Window found = 0;
    for (unsigned i = 0; i < n && !found; ++i) found = find(d, kids[i], name);
    if (kids) XFree(kids);
    return found;
}

static int skip;

static int drawn(Display* d, Window w) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, w, &a) || a.map_state != IsViewable) return 0;
    XImage* img = XGetImage(d, w, 0, 0, (unsigned)a.width, (unsigned)a.height, AllPlanes, ZPixmap);
    if (img == NULL) return 0;
    int lit = 0;
    for (int y = skip; y < a.height && !lit; y += 2)
        for (int x = 0; x < a.width && !lit; x += 2) lit = (XGetPixel(img, x, y) & 0xFFFFFF) != 0;
    XDestroyImage(img);
    return lit;
}

static int ignore(Display* d, XErrorEvent* e) { (void)d, (void)e; return 0; }

int main(int argc, char** argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: first_frame NAME [TIMEOUT_S]\n");
        return 2;
    }
    const double start = now_ms(), limit = (argc > 2 ? atof(argv[2]) : 30) * 1e3;
    skip = argc > 3 ? atoi(argv[3]) : 0;
    Display* d = XOpenDisplay(NULL);
    if (d == NULL) return 2;
    XSetErrorHandler(ignore);
    Window w = 0;
    double named = 0;
    while (now_ms() - start < limit) {
        if (w == 0 && (w = find(d, DefaultRootWindow(d), argv[1])) != 0) named = now_ms() - start;
        if (w != 0 && drawn(d, w)) {
            printf("%.0f %.0f\n", now_ms() - start, named);
            return 0;
        }
        usleep(1000);
    }
    return 1;
}
