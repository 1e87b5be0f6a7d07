/* Preloaded into the game for start-up measurements: notes when the first
 * picture reaches the X server (XShmPutImage or XPutImage), the first one that
 * is not all black (the first drawn title frame), and how long the main thread
 * had slept in clock_nanosleep by then (the designed pauses, to be subtracted),
 * and when the libraries were loaded (this library's constructor). On the way
 * it notes the milestones of start-up: SDL's video started, the window made,
 * text input started (an input method looked for),
 * the audio device opened, the MIDI output opened (its device let run).
 * Times are CLOCK_REALTIME nanoseconds, written once to the file named by
 * QV_FIRST_FRAME_LOG when the drawn frame goes out; a milestone not reached
 * by then is written as 0.
 * With QV_LONG_SLEEP_LOG set, the start of the first sleep of the main thread
 * that lasts a second or more (a long pause) is written there, for the
 * wake-up measurements. The same library works for the start-up floor. */
#define _GNU_SOURCE
#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>
#include <dlfcn.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

static long long loaded_ns, first_present_ns, slept_ns;
static long long video_ns, window_ns, text_input_ns, audio_open_ns, audio_opened_ns, audio_play_ns;
static int reported, long_sleep_reported;

static long long now_ns(clockid_t clock) {
    struct timespec t;
    clock_gettime(clock, &t);
    return t.tv_sec * 1000000000LL + t.tv_nsec;
}

/* Runs once every library is loaded and relocated, just before main. */
__attribute__((constructor)) static void loaded(void) { loaded_ns = now_ns(CLOCK_REALTIME); }

static int any_colour(const XImage* im, int x0, int y0, unsigned w, unsigned h) {
    if (im->bits_per_pixel != 32) return 1;
    for (unsigned y = 0; y < h; ++y) {
        const unsigned* row = (const unsigned*)(im->data + (long)(y0 + (int)y) * im->bytes_per_line) + x0;
        for (unsigned x = 0; x < w; ++x) {
            if (row[x] & 0xFFFFFF) return 1;
        }
    }
    return 0;
}

static void seen(const XImage* im, int x0, int y0, unsigned w, unsigned h) {
    const long long t = now_ns(CLOCK_REALTIME);
    if (!first_present_ns) first_present_ns = t;
    if (reported || !any_colour(im, x0, y0, w, h)) return;
    reported = 1;
    const char* path = getenv("QV_FIRST_FRAME_LOG");
    FILE* f = path ? fopen(path, "w") : NULL;
    if (!f) return;
    fprintf(f, "loaded_ns %lld\nfirst_present_ns %lld\nfirst_drawn_ns %lld\nslept_before_ns %lld\n", loaded_ns,
            first_present_ns, t, slept_ns);
    fprintf(f, "text_input_ns %lld\n", text_input_ns);
    fprintf(f, "video_ns %lld\nwindow_ns %lld\naudio_open_ns %lld\naudio_opened_ns %lld\naudio_play_ns %lld\n",
            video_ns, window_ns, audio_open_ns, audio_opened_ns, audio_play_ns);
    fclose(f);
}

Status XShmPutImage(Display* d, Drawable dr, GC gc, XImage* im, int sx, int sy, int dx, int dy, unsigned w,
                    unsigned h, Bool ev) {
    static Status (*real)(Display*, Drawable, GC, XImage*, int, int, int, int, unsigned, unsigned, Bool);
    if (!real) real = dlsym(RTLD_NEXT, "XShmPutImage");
    seen(im, sx, sy, w, h);
    return real(d, dr, gc, im, sx, sy, dx, dy, w, h, ev);
}

int XPutImage(Display* d, Drawable dr, GC gc, XImage* im, int sx, int sy, int dx, int dy, unsigned w, unsigned h) {
    static int (*real)(Display*, Drawable, GC, XImage*, int, int, int, int, unsigned, unsigned);
    if (!real) real = dlsym(RTLD_NEXT, "XPutImage");
    seen(im, sx, sy, w, h);
    return real(d, dr, gc, im, sx, sy, dx, dy, w, h);
}

/* SDL's own entry points, as the program calls them (SDL's types left out). */
int SDL_Init(uint32_t flags) {
    static int (*real)(uint32_t);
    if (!real) real = dlsym(RTLD_NEXT, "SDL_Init");
    const int r = real(flags);
    if (!video_ns) video_ns = now_ns(CLOCK_REALTIME);
    return r;
}

void* SDL_CreateWindow(const char* title, int x, int y, int w, int h, uint32_t flags) {
    static void* (*real)(const char*, int, int, int, int, uint32_t);
    if (!real) real = dlsym(RTLD_NEXT, "SDL_CreateWindow");
    void* r = real(title, x, y, w, h, flags);
    if (!window_ns) window_ns = now_ns(CLOCK_REALTIME);
    return r;
}

void SDL_StartTextInput(void) {
    static void (*real)(void);
    if (!real) real = dlsym(RTLD_NEXT, "SDL_StartTextInput");
    real();
    if (!text_input_ns) text_input_ns = now_ns(CLOCK_REALTIME);
}

uint32_t SDL_OpenAudioDevice(const char* device, int capture, const void* want, void* have, int changes) {
    static uint32_t (*real)(const char*, int, const void*, void*, int);
    if (!real) real = dlsym(RTLD_NEXT, "SDL_OpenAudioDevice");
    if (!audio_open_ns) audio_open_ns = now_ns(CLOCK_REALTIME);
    const uint32_t r = real(device, capture, want, have, changes);
    if (!audio_opened_ns) audio_opened_ns = now_ns(CLOCK_REALTIME);
    return r;
}

void SDL_PauseAudioDevice(uint32_t dev, int pause_on) {
    static void (*real)(uint32_t, int);
    if (!real) real = dlsym(RTLD_NEXT, "SDL_PauseAudioDevice");
    if (!pause_on && !audio_play_ns) audio_play_ns = now_ns(CLOCK_REALTIME);
    real(dev, pause_on);
}

static void note_long_sleep(clockid_t clock, int flags, const struct timespec* req) {
    long long ns = req->tv_sec * 1000000000LL + req->tv_nsec;
    if (flags & TIMER_ABSTIME) ns -= now_ns(clock);
    if (ns < 1000000000LL) return;
    long_sleep_reported = 1;
    const char* path = getenv("QV_LONG_SLEEP_LOG");
    FILE* f = path ? fopen(path, "w") : NULL;
    if (!f) return;
    fprintf(f, "%lld %lld\n", now_ns(CLOCK_REALTIME), ns);
    fclose(f);
}

int clock_nanosleep(clockid_t clock, int flags, const struct timespec* req, struct timespec* rem) {
    static int (*real)(clockid_t, int, const struct timespec*, struct timespec*);
    if (!real) real = dlsym(RTLD_NEXT, "clock_nanosleep");
    const int main_thread = gettid() == getpid();
    if (main_thread && !long_sleep_reported) note_long_sleep(clock, flags, req);
    const long long t0 = main_thread ? now_ns(CLOCK_MONOTONIC) : 0;
    const int r = real(clock, flags, req, rem);
    if (main_thread && !reported) slept_ns += now_ns(CLOCK_MONOTONIC) - t0;
    return r;
}
