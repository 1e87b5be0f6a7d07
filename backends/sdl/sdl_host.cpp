#include "backends/sdl/sdl_host.h"
#include "backends/sdl/wayland_seat.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <poll.h>
#include <sched.h>
#include <time.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>

#include "console/cp932.h"
#include "console/picture_file.h"
#include "backends/sdl/window_keys.h"
#include "backends/sdl/window_view.h"
#include "console/keys.h"
#include "console/screen.h"

namespace qv {
namespace {

// The window's client area: the console's picture, pixel for pixel.
constexpr int kWindowW = kWidth;
constexpr int kWindowH = kHeight;
constexpr int kFallbackRefreshUs = 16667;

// The last stretch of a precise sleep is spent yielding, because a timed sleep
// wakes up to a few tens of microseconds late.
constexpr std::int64_t kSpinUs = 200;

constexpr std::int64_t kNoDeadline = INT64_MAX;

// Input-method text comes to SDL over D-Bus, beside the window's own
// connection, and SDL reads it only when it looks at its events. While text
// input is on and an input method is set up, a wait therefore looks again
// after kImLookUs at most, and every kImCommitLookUs for kImCommitWindowUs
// after a key: the text a key commits comes just after that key.
constexpr std::int64_t kImLookUs = 250000;
constexpr std::int64_t kImCommitLookUs = 10000;
constexpr std::int64_t kImCommitWindowUs = 150000;
// How long a new window waits for the window manager to tell its frame
// (none comes without a window manager) before its start size is final.
constexpr std::int64_t kFrameWaitUs = 1000000;

struct KeyEntry {
    SDL_Keycode sym;
    int code;
};

// Special keys: their code on key-down, whatever the modifiers (except Home,
// Ctrl+C and the keypad, below).
constexpr std::array<KeyEntry, 16> kSpecialKeys{{
    {SDLK_RETURN, key::Enter},   {SDLK_RETURN2, key::Enter},   {SDLK_KP_ENTER, key::Enter},
    {SDLK_BACKSPACE, key::Backspace}, {SDLK_TAB, key::Tab},   {SDLK_ESCAPE, key::Esc},
    {SDLK_RIGHT, key::Right},   {SDLK_LEFT, key::Left},       {SDLK_UP, key::Up},
    {SDLK_DOWN, key::Down},     {SDLK_CLEAR, key::Clear},     {SDLK_KP_CLEAR, key::Clear},
    {SDLK_END, key::End},       {SDLK_PAGEUP, key::PageUp},   {SDLK_PAGEDOWN, key::PageDown},
    {SDLK_INSERT, key::Insert},
}};

// The keypad with Num Lock off moves the caret like the keys it is labelled
// with; with Num Lock on its digits arrive as text instead.
constexpr std::array<KeyEntry, 11> kKeypadNavigation{{
    {SDLK_KP_6, key::Right}, {SDLK_KP_4, key::Left},     {SDLK_KP_8, key::Up},
    {SDLK_KP_2, key::Down},  {SDLK_KP_7, key::Home},     {SDLK_KP_1, key::End},
    {SDLK_KP_9, key::PageUp}, {SDLK_KP_3, key::PageDown}, {SDLK_KP_0, key::Insert},
    {SDLK_KP_PERIOD, key::Delete}, {SDLK_KP_5, key::Clear},
}};

// With Num Lock on, the keypad's keys that type a character.
constexpr std::array<KeyEntry, 6> kKeypadText{{
    {SDLK_KP_0, '0'}, {SDLK_KP_PERIOD, '.'}, {SDLK_KP_DIVIDE, '/'},
    {SDLK_KP_MULTIPLY, '*'}, {SDLK_KP_MINUS, '-'}, {SDLK_KP_PLUS, '+'},
}};

int find_code(const auto& table, int sym) {
    for (const KeyEntry& k : table)
        if (k.sym == sym) return k.code;
    return -1;
}

std::int64_t monotonic_us() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

// Sleeps on the monotonic clock until t (microseconds); an interrupted sleep
// simply sleeps again towards the same deadline.
void sleep_until_monotonic(std::int64_t t) {
    timespec ts{};
    ts.tv_sec = static_cast<time_t>(t / 1000000);
    ts.tv_nsec = static_cast<long>(t % 1000000) * 1000;
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
    }
}

// A short, soft tone: 880 Hz for 120 ms with 5 ms ramps so that it does not click.
std::vector<std::int16_t> beep_samples(int rate) {
    const int n = rate * 120 / 1000;
    const int ramp = rate * 5 / 1000;
    std::vector<std::int16_t> s(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        double env = std::min({1.0, double(i) / ramp, double(n - 1 - i) / ramp});
        double v = 0.25 * env * std::sin(2.0 * M_PI * 880.0 * i / rate);
        s[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(std::lround(v * 32767.0));
    }
    return s;
}

// A display the window can appear on is named by the environment, or a video
// driver was chosen by name through SDL's own variable. Asking SDL without
// one would only try every driver (and print the failures of some).
bool display_named() {
    for (const char* v : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}) {
        const char* value = SDL_getenv(v);
        if (value != nullptr && *value != '\0') return true;
    }
    return false;
}

// An input method is set up the way desktops announce one to programs.
bool input_method_configured() {
    for (const char* v : {"SDL_IM_MODULE", "GTK_IM_MODULE", "QT_IM_MODULE"}) {
        const char* value = SDL_getenv(v);
        if (value != nullptr && *value != '\0') return true;
    }
    const char* xmod = SDL_getenv("XMODIFIERS");
    return xmod != nullptr && std::strstr(xmod, "@im=") != nullptr;
}

bool invisible_driver(const char* driver) {
    if (driver == nullptr) return true;
    if (std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0) return false;
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    return asked == nullptr || SDL_strcasecmp(asked, driver) != 0;
}

// The window can be shrunk but never grows past its full size, so a maximize
// button would do nothing: on X11 the window manager is asked for every
// function and decoration but that one (Motif hints, which SDL itself uses
// for borderless windows). Set before the window is first mapped.
void drop_maximize([[maybe_unused]] SDL_Window* window) {
#if defined(QV_HAVE_X11) && defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return;
    Display* d = info.info.x11.display;
    constexpr unsigned long kFunctions = 1, kDecorations = 2;
    constexpr unsigned long kResize = 2, kMove = 4, kMinimize = 8, kClose = 32;
    constexpr unsigned long kBorder = 2, kResizeHandle = 4, kTitle = 8, kMenu = 16, kMinimizeButton = 32;
    const long hints[5] = {static_cast<long>(kFunctions | kDecorations),
                           static_cast<long>(kResize | kMove | kMinimize | kClose),
                           static_cast<long>(kBorder | kResizeHandle | kTitle | kMenu | kMinimizeButton), 0, 0};
    const Atom motif = XInternAtom(d, "_MOTIF_WM_HINTS", False);
    XChangeProperty(d, info.info.x11.window, motif, motif, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(hints), 5);
    XFlush(d);
#endif
}

// On X11 the server itself can paint the window black as it maps it (a
// background pixel), so that the window starts black without a frame of the
// game's own; the console's first present replaces it at once. Afterwards the
// window has no background again, as SDL makes it: an uncovered part keeps
// what it showed until the next repaint instead of flashing black. Returns
// whether the window is on X11.
bool x11_black_background([[maybe_unused]] SDL_Window* window, [[maybe_unused]] bool black) {
#if defined(QV_HAVE_X11) && defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return false;
    if (black) XSetWindowBackground(info.info.x11.display, info.info.x11.window, 0);
    else XSetWindowBackgroundPixmap(info.info.x11.display, info.info.x11.window, None);
    return true;
#else
    return false;
#endif
}

}  // namespace

int key_char_code(int sym, unsigned mod) {
    if ((mod & (KMOD_CTRL | KMOD_ALT | KMOD_GUI)) != 0) return -1;
    const bool shift = (mod & KMOD_SHIFT) != 0;
    if (sym >= 'a' && sym <= 'z') return shift != ((mod & KMOD_CAPS) != 0) ? sym - 'a' + 'A' : sym;
    if (sym >= ' ' && sym <= '~') {
        static constexpr std::string_view kPlain = "1234567890-=[]\\;',./`", kShifted = "!@#$%^&*()_+{}|:\"<>?~";
        const auto i = kPlain.find(static_cast<char>(sym));
        return shift && i != std::string_view::npos ? kShifted[i] : sym;
    }
    if ((mod & KMOD_NUM) == 0) return -1;
    if (sym >= SDLK_KP_1 && sym <= SDLK_KP_9) return '1' + (sym - SDLK_KP_1);
    for (const KeyEntry& k : kKeypadText)
        if (k.sym == sym) return k.code;
    return -1;
}

int key_down_code(int sym, unsigned mod) {
    const bool shift = (mod & KMOD_SHIFT) != 0;
    if (sym == SDLK_c && (mod & KMOD_CTRL) != 0) return key::CtrlC;
    if (sym == SDLK_HOME) return shift ? key::ShiftHome : key::Home;
    if (sym == SDLK_DELETE) return key::Delete;
    if ((mod & KMOD_NUM) == 0) {
        int code = find_code(kKeypadNavigation, sym);
        if (code == key::Home && shift) return key::ShiftHome;
        if (code >= 0) return code;
    }
    return find_code(kSpecialKeys, sym);
}

struct SdlHost::Impl {
    SDL_Window* window = nullptr;
    int refresh_us = kFallbackRefreshUs;
    // The surface the last present drew into; after a resize (a new surface)
    // the next present sends the whole picture, since the old contents are gone.
    SDL_Surface* last_surface = nullptr;
    int last_w = 0, last_h = 0;
    bool resized = false;
    // The beep's audio device, opened on the first beep and closed once the
    // tone has played, so that waiting costs nothing afterwards.
    bool audio_failed = false;
    bool audio_init = false;
    SDL_AudioDeviceID beep_dev = 0;
    std::vector<std::int16_t> beep;
    std::int64_t beep_done_us = 0;
    // The X server paints the window black until the first present.
    bool black_background = false;
    // The window's largest size is still to be set (see open_window).
    bool max_pending = false;
    // Whether a servicing that does not wait has read the window's events yet.
    bool events_read = false;
    // Whether input-method text may come in beside the window's events, and
    // when the last key went down.
    bool input_method = false;
    // The X11 display connection and the window on it, when the window is on one.
    void* x_display = nullptr;
    unsigned long x_window = 0;
    int x_fd = -1;
    std::int64_t last_key_us = INT64_MIN / 2;

    // The picture in the window: windowed at zoom (1 unless asked for), or
    // fullscreen, centred on black: filling the screen's height with sharp
    // scaling, the largest whole zoom that fits with integer scaling.
    WindowView view{kWindowW, kWindowH};
    double zoom = 1;
    Scaling scaling = Scaling::Sharp;
    bool fullscreen = false;
    WindowChanged changed;
    // The zoom asked for at start (automatic: the largest that fits). The
    // window's frame counts in what fits, and it is known only once the
    // window manager has framed the window: until then (or until the wait
    // is over, or the player zooms) the start size is sized again as the
    // frame becomes known.
    double asked_zoom = 1;
    bool asked_auto = false;
    bool sizing = false;
    std::int64_t sizing_until = 0;
    bool clear_window = false;  // the next present paints the margins black first
    const std::uint32_t* screen = nullptr;  // the console's picture, once presented
    std::vector<std::uint32_t> scratch;     // for a window of another pixel format
    // Text input: on only while a line entry waits, at the caret's cell.
    bool text_on = false;
    PixelRect caret;
    // After a key the window keeps for itself, the text it may bring is dropped.
    bool swallow_text = false;

    void open_window(const WindowSettings& settings);
    void set_zoom(double z);
    void set_pending_maximum();
    double fit_factor() const;
    void size_to_screen(bool final);
    void check_frame();
    void keep_on_screen();
    double density() const;
    void toggle_fullscreen();
    void relayout();
    void set_text_rect();
    void fullscreen_size(int& w, int& h) const;
    void show_rows(int row0, int row1);
    bool window_key(const SDL_Keysym& k, bool repeat);
    void screenshot();
    void composition(const char* utf8);
    void drain(std::vector<HostEvent>& out);
    void wait_for_events(std::vector<HostEvent>& out, std::int64_t deadline);
    void find_x11_connection();
    bool x11_flush_and_queued() const;
    std::int64_t own_deadline_us(std::int64_t now) const;
    void update_refresh();
    void translate(const SDL_Event& e, std::vector<HostEvent>& out);
    void window_event(const SDL_WindowEvent& w, std::vector<HostEvent>& out);
    void mouse_event(HostEvent::Kind kind, int button, int x, int y, std::vector<HostEvent>& out);
    void text_event(const char* utf8, std::vector<HostEvent>& out);
    bool open_beep();
    void close_beep_when_done();
};

void SdlHost::Impl::open_window(const WindowSettings& settings) {
    // An ordinary desktop window: the screensaver may run while a menu waits,
    // and a click that activates the window still counts as a click.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    if (!display_named()) throw WindowError("no display (DISPLAY and WAYLAND_DISPLAY are not set)");
    if (const std::string why = wayland_start_problem(); !why.empty()) throw WindowError(why);
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        WindowError err(SDL_GetError());
        SDL_Quit();
        throw err;
    }
    // With no display to reach, SDL falls back to a window nobody can see.
    // A player would wait in front of nothing: that is no window at all,
    // unless that driver was asked for by name (as the unit tests do).
    if (invisible_driver(SDL_GetCurrentVideoDriver())) {
        WindowError err(std::string("no display (SDL has only its ") + SDL_GetCurrentVideoDriver() + " driver)");
        SDL_Quit();
        throw err;
    }
    if (settings.video_started) settings.video_started();
    // On X11 the picture goes to the window through SDL's plain framebuffer
    // (shared memory): exact pixels, no GPU round trip, and the window is not
    // re-created behind our back, which would drop its size limit. On Wayland
    // that framebuffer does not exist (the window would get no surface at all)
    // and SDL's own choice keeps the size limit.
    if (std::strcmp(SDL_GetCurrentVideoDriver(), "x11") == 0)
        SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_OVERRIDE);
    // High density: where the desktop scales windows (Wayland, X11 with a
    // scale factor), the window asks for the output's real pixels, so that a
    // picture pixel lands on whole device pixels instead of being blurred by
    // the compositor; its size in the desktop's units stays what the zoom says.
    window = SDL_CreateWindow("Quorvindelle/S", 0, 0, kWindowW, kWindowH,
                              SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI);
    if (window == nullptr) {
        WindowError err(SDL_GetError());
        SDL_Quit();
        throw err;
    }
    drop_maximize(window);
    find_x11_connection();
    black_background = x11_black_background(window, true);
    SDL_ShowWindow(window);
    if (!black_background) {
        if (SDL_Surface* s = SDL_GetWindowSurface(window)) {
            SDL_FillRect(s, nullptr, 0);
            SDL_UpdateWindowSurface(window);
        }
    }
    // The full size is also the largest: the window can be shrunk, never
    // enlarged. SDL 2.26 waits on the X server six times to set it, changed
    // or not, so on X11 it is set just after the first present, or at the
    // first look at the window's events if that comes sooner (see
    // set_pending_maximum). The window manager has read the window's hints
    // by the time it is shown, without a largest size either way; the
    // player can take hold of the window only after that.
    max_pending = black_background;
    if (!max_pending) SDL_SetWindowMaximumSize(window, kWindowW, kWindowH);
    SDL_RaiseWindow(window);
    // SDL starts with text input on; it stays off until a line entry waits,
    // so that menus and key waits see plain keys, not an input method.
    SDL_StopTextInput();
    scaling = settings.integer_scale ? Scaling::Integer : Scaling::Sharp;
    asked_zoom = settings.zoom;
    asked_auto = settings.zoom_auto;
    sizing = true;
    sizing_until = monotonic_us() + kFrameWaitUs;
    check_frame();
    if (sizing) size_to_screen(false);
    if (settings.fullscreen) toggle_fullscreen();
    update_refresh();
    input_method = input_method_configured();
    changed = settings.changed;
}

// The largest factor whose window, frame included, fits the screen's usable
// area (without panels); without one known, any factor fits.
double SdlHost::Impl::fit_factor() const {
    SDL_Rect usable{};
    int top = 0, left = 0, bottom = 0, right = 0;
    SDL_GetWindowBordersSize(window, &top, &left, &bottom, &right);
    const int d = SDL_GetWindowDisplayIndex(window);
    if (d < 0 || SDL_GetDisplayUsableBounds(d, &usable) != 0) return kMaxZoom;
    return factor_to_fit(usable.w - left - right, usable.h - top - bottom, kWindowW, kWindowH, scaling);
}

// The start size: the asked zoom, cut to what fits the screen with the frame
// as far as it is known. Once final, a zoom that was cut is said in one line.
void SdlHost::Impl::size_to_screen(bool final) {
    const StartZoom z = start_zoom(asked_zoom, asked_auto, fit_factor(), scaling);
    set_zoom(z.factor);
    if (!final || !z.cut) return;
    SDL_Rect usable{};
    SDL_GetDisplayUsableBounds(std::max(0, SDL_GetWindowDisplayIndex(window)), &usable);
    std::fprintf(stderr, "quorvindelle: zoom %s does not fit the screen (%dx%d to use, frame included): the window opens at zoom %s%s\n",
                 zoom_text(scaling == Scaling::Integer ? std::floor(asked_zoom + 1e-6) : asked_zoom).c_str(), usable.w,
                 usable.h, zoom_text(z.factor).c_str(), z.factor < 1 ? ", scaled down" : "");
}

// The start size is final once the window's frame is known, or the wait for
// it is over.
void SdlHost::Impl::check_frame() {
    int top = 0, left = 0, bottom = 0, right = 0;
    const bool framed = SDL_GetWindowBordersSize(window, &top, &left, &bottom, &right) == 0 &&
                        (top > 0 || left > 0 || bottom > 0 || right > 0);
    if (!framed && monotonic_us() < sizing_until) return;
    sizing = false;
    size_to_screen(true);
}

// The window with its frame is moved back inside the screen's usable area
// where it sticks out (as far as it fits at all).
void SdlHost::Impl::keep_on_screen() {
    SDL_Rect usable{};
    const int d = SDL_GetWindowDisplayIndex(window);
    if (fullscreen || d < 0 || SDL_GetDisplayUsableBounds(d, &usable) != 0) return;
    int top = 0, left = 0, bottom = 0, right = 0, x = 0, y = 0, w = 0, h = 0;
    SDL_GetWindowBordersSize(window, &top, &left, &bottom, &right);
    SDL_GetWindowPosition(window, &x, &y);
    SDL_GetWindowSize(window, &w, &h);
    const int nx = std::max(usable.x + left, std::min(x, usable.x + usable.w - right - w));
    const int ny = std::max(usable.y + top, std::min(y, usable.y + usable.h - bottom - h));
    if (nx != x || ny != y) SDL_SetWindowPosition(window, nx, ny);
}

// Surface pixels per window unit: 1, or 2 and more where the window's
// surface has a high-density output's pixels. (SDL 2.26 gives the surface in
// window units on Wayland and stretches it to the output's pixels itself,
// nearest neighbour, so that a sharp picture stays sharp.) Whole numbers
// only, so that the moment between a resize and its new surface cannot
// count as a density.
double SdlHost::Impl::density() const {
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    const SDL_Surface* s = SDL_GetWindowSurface(window);
    if (s == nullptr || w <= 0) return 1.0;
    return std::max(1.0, std::floor(double(s->w) / w + 0.01));
}

void SdlHost::Impl::update_refresh() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver != nullptr && std::strcmp(driver, "dummy") == 0) {
        refresh_us = 0;
        return;
    }
    SDL_DisplayMode mode{};
    int display = SDL_GetWindowDisplayIndex(window);
    if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0)
        refresh_us = (1000000 + mode.refresh_rate / 2) / mode.refresh_rate;
    else
        refresh_us = kFallbackRefreshUs;
}

void SdlHost::Impl::translate(const SDL_Event& e, std::vector<HostEvent>& out) {
    switch (e.type) {
    case SDL_QUIT:
        out.push_back({HostEvent::Kind::Close});
        break;
    case SDL_WINDOWEVENT:
        window_event(e.window, out);
        break;
    case SDL_KEYDOWN: {
        last_key_us = monotonic_us();
        swallow_text = window_key(e.key.keysym, e.key.repeat != 0);
        if (swallow_text) break;
        int code = key_down_code(e.key.keysym.sym, e.key.keysym.mod);
        if (code < 0 && !text_on) code = key_char_code(e.key.keysym.sym, e.key.keysym.mod);
        if (code >= 0) out.push_back({HostEvent::Kind::Key, code});
        break;
    }
    case SDL_TEXTINPUT:
        if (!swallow_text) text_event(e.text.text, out);
        break;
    case SDL_TEXTEDITING:
        composition(e.edit.text);
        break;
    case SDL_MOUSEMOTION:
        mouse_event(HostEvent::Kind::MouseMove, 0, e.motion.x, e.motion.y, out);
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        int button = e.button.button == SDL_BUTTON_LEFT ? 0 : e.button.button == SDL_BUTTON_RIGHT ? 1 : -1;
        if (button < 0) break;
        auto kind = e.type == SDL_MOUSEBUTTONDOWN ? HostEvent::Kind::ButtonDown : HostEvent::Kind::ButtonUp;
        mouse_event(kind, button, e.button.x, e.button.y, out);
        break;
    }
    default:
        break;
    }
}

void SdlHost::Impl::window_event(const SDL_WindowEvent& w, std::vector<HostEvent>& out) {
    switch (w.event) {
    case SDL_WINDOWEVENT_CLOSE:
        out.push_back({HostEvent::Kind::Close});
        break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        resized = true;
        out.push_back({HostEvent::Kind::Repaint});
        break;
    case SDL_WINDOWEVENT_MAXIMIZED:
    case SDL_WINDOWEVENT_RESTORED:
        resized = true;
        out.push_back({HostEvent::Kind::Repaint});
        break;
    case SDL_WINDOWEVENT_EXPOSED:
        out.push_back({HostEvent::Kind::Repaint});
        break;
    case SDL_WINDOWEVENT_DISPLAY_CHANGED:
        update_refresh();
        break;
    default:
        break;
    }
}

// While a button is held SDL keeps reporting the pointer outside the window,
// and a shrunk window is smaller than the picture: every point outside the
// window's client area is passed on as (-1, -1), which the console never takes
// for a point inside.
void SdlHost::Impl::mouse_event(HostEvent::Kind kind, int button, int x, int y, std::vector<HostEvent>& out) {
    int w = 0, h = 0, px = -1, py = -1;
    SDL_GetWindowSize(window, &w, &h);
    // SDL reports the pointer in window units; the picture lies in pixels.
    const double d = density();
    const int sx = static_cast<int>(std::floor(x * d)), sy = static_cast<int>(std::floor(y * d));
    if (x < 0 || y < 0 || x >= w || y >= h || !view.to_picture(sx, sy, px, py)) px = py = -1;
    x = px;
    y = py;
    HostEvent e{kind};
    e.button = button;
    e.x = x;
    e.y = y;
    out.push_back(e);
    if (kind == HostEvent::Kind::ButtonDown && button == 0 && x >= 0 &&
        (SDL_GetWindowFlags(window) & SDL_WINDOW_INPUT_FOCUS) == 0) {
        SDL_RaiseWindow(window);
        SDL_SetWindowInputFocus(window);
    }
}

// Typed and input-method text, one code per CP932 byte; characters the code
// page lacks are dropped.
void SdlHost::Impl::text_event(const char* utf8, std::vector<HostEvent>& out) {
    for (unsigned char b : utf8_to_cp932(utf8)) out.push_back({HostEvent::Kind::Key, b});
}

bool SdlHost::Impl::open_beep() {
    if (beep_dev != 0) return true;
    if (audio_failed) return false;
    if (!audio_init) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            audio_failed = true;
            return false;
        }
        audio_init = true;
    }
    SDL_AudioSpec want{}, have{};
    want.freq = 44100;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 512;
    beep_dev = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (beep_dev == 0) {
        audio_failed = true;
        return false;
    }
    if (beep.empty()) beep = beep_samples(want.freq);
    SDL_PauseAudioDevice(beep_dev, 0);
    return true;
}

void SdlHost::Impl::close_beep_when_done() {
    if (beep_dev == 0 || SDL_GetQueuedAudioSize(beep_dev) > 0 || monotonic_us() < beep_done_us) return;
    SDL_CloseAudioDevice(beep_dev);
    beep_dev = 0;
}

SdlHost::SdlHost(const WindowSettings& settings) : impl_(std::make_unique<Impl>()) {
    impl_->open_window(settings);
}

SdlHost::~SdlHost() {
    if (impl_->beep_dev != 0) SDL_CloseAudioDevice(impl_->beep_dev);
    if (impl_->audio_init) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    close_window();
    SDL_Quit();
}

void SdlHost::close_window() {
    if (impl_->window == nullptr) return;
    SDL_DestroyWindow(impl_->window);
    impl_->window = nullptr;
}

void SdlHost::poll_events(std::vector<HostEvent>& out, int wait_ms) {
    if (impl_->window == nullptr) return;
    impl_->close_beep_when_done();
    if (wait_ms == 0) {
        // The first picture goes out before the first events are read:
        // reading them costs the round trips SDL makes to the server on
        // gaining the focus (milliseconds). Nothing is lost: the next
        // servicing reads them.
        const bool first = !impl_->events_read;
        impl_->events_read = true;
        if (first && impl_->black_background) return;
        impl_->drain(out);
        return;
    }
    const std::int64_t deadline =
        wait_ms < 0 ? kNoDeadline : monotonic_us() + static_cast<std::int64_t>(wait_ms) * 1000;
    impl_->wait_for_events(out, deadline);
}

void SdlHost::Impl::drain(std::vector<HostEvent>& out) {
    set_pending_maximum();
    SDL_Event e;
    while (SDL_PollEvent(&e) != 0) translate(e, out);
    if (sizing) check_frame();
}

// Sleeps on the display connection until an event the console sees arrives,
// the deadline passes, or something of the host's own falls due (see
// own_deadline_us). A waiting menu thus wakes only for its input.
//
// On X11 the host polls the connection itself rather than sleeping in SDL's
// wait: SDL 2.26 wakes its own wait by sending an event to the window over a
// second connection, also for events made while it dispatches (the close
// request among them), and when the window is destroyed at once the server
// may reach that send after the window is gone: an X error that ends the
// program. Elsewhere (Wayland) SDL's wait blocks on the connection.
void SdlHost::Impl::wait_for_events(std::vector<HostEvent>& out, std::int64_t deadline) {
    const std::size_t before = out.size();
    for (;;) {
        drain(out);
        if (out.size() > before) return;
        close_beep_when_done();
        const std::int64_t now = monotonic_us();
        if (now >= deadline) return;
        const std::int64_t until = std::min(deadline, own_deadline_us(now));
        const int timeout_ms =
            until == kNoDeadline ? -1 : static_cast<int>(std::clamp<std::int64_t>((until - now + 999) / 1000, 1, INT_MAX));
        if (x_fd >= 0) {
            // What the client library already read off the connection is
            // looked at first: poll would not report it.
            if (x11_flush_and_queued()) continue;
            pollfd p{x_fd, POLLIN, 0};
            poll(&p, 1, timeout_ms);
        } else {
            SDL_Event e;
            if (SDL_WaitEventTimeout(&e, timeout_ms) != 0) translate(e, out);
        }
    }
}

void SdlHost::Impl::find_x11_connection() {
#if defined(QV_HAVE_X11) && defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11) {
        x_display = info.info.x11.display;
        x_window = info.info.x11.window;
        x_fd = ConnectionNumber(info.info.x11.display);
    }
#endif
}

// Sends what the X client library holds for the server (a request answered
// by an event must not wait in the buffer while the host sleeps), and tells
// whether it already holds events read off the connection.
bool SdlHost::Impl::x11_flush_and_queued() const {
#if defined(QV_HAVE_X11) && defined(SDL_VIDEO_DRIVER_X11)
    XFlush(static_cast<Display*>(x_display));
    return QLength(static_cast<Display*>(x_display)) > 0;
#else
    return false;
#endif
}

// What the host itself must look at again without an event to wake it: the
// beep's device, to be closed once the tone has played, an input method's
// text while text input is on, and the end of the wait for the window's frame.
std::int64_t SdlHost::Impl::own_deadline_us(std::int64_t now) const {
    std::int64_t t = kNoDeadline;
    if (beep_dev != 0) t = std::max(beep_done_us, now + 10000);
    if (sizing) t = std::min(t, sizing_until);
    if (input_method && SDL_IsTextInputActive() == SDL_TRUE)
        t = std::min(t, now + (now - last_key_us < kImCommitWindowUs ? kImCommitLookUs : kImLookUs));
    return t;
}

void SdlHost::present(const std::uint32_t* screen, int row0, int row1) {
    impl_->screen = screen;
    impl_->show_rows(row0, row1);
}

// Picture rows [row0, row1) to the window, scaled; after a resize (a new
// surface, whose old contents are gone) or a new layout, the whole picture.
void SdlHost::Impl::show_rows(int row0, int row1) {
    if (window == nullptr || screen == nullptr) return;
    // While the server's black is all the window has shown, a picture that
    // is all black too (the title starts with a cleared screen) would change
    // nothing: the first frame of the window's own waits for one that does.
    const auto black = [](std::uint32_t p) { return (p & 0xFFFFFF) == 0; };
    if (black_background && std::all_of(screen, screen + kWindowW * kWindowH, black)) return;
    SDL_Surface* s = SDL_GetWindowSurface(window);
    if (s == nullptr) return;
    if (resized || s != last_surface || s->w != last_w || s->h != last_h) {
        resized = false;
        last_surface = s;
        last_w = s->w;
        last_h = s->h;
        relayout();
        clear_window = true;
    }
    if (clear_window) {
        // Black goes only where the picture will not: a window the picture
        // fills (the usual one, and the first frame) is drawn over once.
        const bool covered = view.offset_x() <= 0 && view.offset_y() <= 0 && view.scaled_w() >= s->w &&
                             view.scaled_h() >= s->h;
        if (!covered) SDL_FillRect(s, nullptr, 0);
        row0 = 0;
        row1 = kWindowH;
    }
    auto [y0, y1] = view.window_rows(row0, row1);
    y0 = std::max(0, y0);
    y1 = std::min(s->h, y1);
    if (y0 < y1) {
        if (s->format->format == SDL_PIXELFORMAT_RGB888) {
            view.draw_rows(screen, row0, row1, static_cast<std::uint32_t*>(s->pixels), s->pitch / 4, s->w, s->h);
        } else {
            scratch.resize(static_cast<std::size_t>(s->w) * s->h);
            view.draw_rows(screen, row0, row1, scratch.data(), s->w, s->w, s->h);
            SDL_ConvertPixels(s->w, y1 - y0, SDL_PIXELFORMAT_RGB888, scratch.data() + static_cast<std::size_t>(y0) * s->w,
                              s->w * 4, s->format->format, static_cast<std::uint8_t*>(s->pixels) + y0 * s->pitch,
                              s->pitch);
        }
    }
    if (clear_window) {
        SDL_UpdateWindowSurface(window);
    } else if (y0 < y1) {
        SDL_Rect rect{view.offset_x(), y0, std::min(view.scaled_w(), s->w - view.offset_x()), y1 - y0};
        SDL_UpdateWindowSurfaceRects(window, &rect, 1);
    }
    clear_window = false;
    if (black_background) black_background = !x11_black_background(window, false);
    set_pending_maximum();
}

// The largest size open_window left for later: the zoomed full size, unless
// a zoom or fullscreen has set the window's largest size since.
void SdlHost::Impl::set_pending_maximum() {
    if (!max_pending) return;
    max_pending = false;
    if (!fullscreen) SDL_SetWindowMaximumSize(window, scaled_size(kWindowW, zoom), scaled_size(kWindowH, zoom));
}

// The layout is made in the surface's pixels, which on a high-density
// output are more than the window's units. A maximized window is laid out as
// fullscreen is, the picture scaled to fit and centred on black: the window
// never grows past its zoom where the window manager keeps to its largest
// size, but a Wayland frame's maximize button (libdecor's) enlarges it all
// the same.
void SdlHost::Impl::relayout() {
    const WindowView before = view;
    if (fullscreen || (SDL_GetWindowFlags(window) & SDL_WINDOW_MAXIMIZED) != 0) {
        int w = 0, h = 0;
        fullscreen_size(w, h);
        const double d = density();
        view.set_centred(static_cast<int>(w * d), static_cast<int>(h * d), scaling);
    } else {
        view.set_windowed(zoom * density(), scaling);
    }
    if (view == before) return;
    clear_window = true;
    if (text_on) set_text_rect();
}

// The size fullscreen gives the window, in window units. Without a window manager
// on X11 nobody grants the request: SDL then takes the window for as large
// as the screen while it keeps its size, and the picture laid out for the
// screen would show only its top-left corner. The window's real size counts.
void SdlHost::Impl::fullscreen_size(int& w, int& h) const {
    SDL_GetWindowSize(window, &w, &h);
#if defined(QV_HAVE_X11) && defined(SDL_VIDEO_DRIVER_X11)
    XWindowAttributes a{};
    if (x_display != nullptr && XGetWindowAttributes(static_cast<Display*>(x_display), x_window, &a) != 0) {
        w = std::min(w, a.width);
        h = std::min(h, a.height);
    }
#endif
}

// The input method's candidate list goes under the caret, in window units.
void SdlHost::Impl::set_text_rect() {
    const PixelRect r = view.to_window(caret);
    const double d = density();
    SDL_Rect rect{static_cast<int>(r.x / d), static_cast<int>(r.y / d), static_cast<int>(std::ceil(r.w / d)),
                  static_cast<int>(std::ceil(r.h / d))};
    SDL_SetTextInputRect(&rect);
}

// The window's size follows the zoom; its largest size is the zoomed full
// size, so it still shrinks but never grows past it. Integer scaling takes
// the zoom's whole part; below 1 (a screen smaller than the picture) the
// picture is scaled down either way.
void SdlHost::Impl::set_zoom(double z) {
    z = std::clamp(z, kMinFactor, double(kMaxZoom));
    if (scaling == Scaling::Integer && z >= 1) z = std::floor(z + 1e-6);
    if (std::abs(z - zoom) < 1e-6) return;
    zoom = z;
    if (!fullscreen) {
        max_pending = false;
        SDL_SetWindowMaximumSize(window, scaled_size(kWindowW, z), scaled_size(kWindowH, z));
        SDL_SetWindowSize(window, scaled_size(kWindowW, z), scaled_size(kWindowH, z));
        keep_on_screen();
    }
    relayout();
    show_rows(0, kWindowH);
}

void SdlHost::Impl::toggle_fullscreen() {
    fullscreen = !fullscreen;
    if (fullscreen) {
        // The size limit would keep the window from covering the screen.
        max_pending = false;
        SDL_SetWindowMaximumSize(window, 1 << 14, 1 << 14);
        SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP);
    } else {
        SDL_SetWindowFullscreen(window, 0);
        SDL_SetWindowMaximumSize(window, scaled_size(kWindowW, zoom), scaled_size(kWindowH, zoom));
        SDL_SetWindowSize(window, scaled_size(kWindowW, zoom), scaled_size(kWindowH, zoom));
    }
    relayout();
    clear_window = true;
    show_rows(0, kWindowH);
}

// Keys the window keeps for itself, which never reach the game: Alt+Enter and
// F11 (fullscreen), Ctrl+Alt+Plus and Minus (zoom), F12 (screenshot). A held
// key's repeats do nothing more.
bool SdlHost::Impl::window_key(const SDL_Keysym& k, bool repeat) {
    const bool alt = (k.mod & KMOD_ALT) != 0, ctrl = (k.mod & KMOD_CTRL) != 0;
    WindowKey key = WindowKey::Other;
    if (k.sym == SDLK_F11) key = WindowKey::F11;
    else if (k.sym == SDLK_F12) key = WindowKey::F12;
    else if (k.sym == SDLK_RETURN || k.sym == SDLK_KP_ENTER) key = WindowKey::Enter;
    // The keypad's keys by their place too: with Ctrl+Alt, X11's usual
    // keymap turns them into its own video-mode keys.
    else if (k.sym == SDLK_PLUS || k.sym == SDLK_EQUALS || k.sym == SDLK_KP_PLUS || k.scancode == SDL_SCANCODE_KP_PLUS)
        key = WindowKey::Plus;
    else if (k.sym == SDLK_MINUS || k.sym == SDLK_KP_MINUS || k.scancode == SDL_SCANCODE_KP_MINUS)
        key = WindowKey::Minus;
    const WindowAction action = window_action(key, ctrl, alt);
    if (action == WindowAction::ToGame) return false;
    if (repeat) return true;
    // The player's own choice ends the start's sizing.
    if (action != WindowAction::Screenshot) sizing = false;
    const double zoom_before = zoom;
    if (action == WindowAction::Fullscreen) toggle_fullscreen();
    if (action == WindowAction::ZoomIn || action == WindowAction::ZoomOut)
        set_zoom(zoom_after(action, zoom, fit_factor(), scaling));
    if (action == WindowAction::Screenshot) screenshot();
    tell_change(changed, action, fullscreen, zoom_before, zoom);
    return true;
}

// The player's pictures folder: XDG_PICTURES_DIR, else what xdg-user-dir
// says (it answers the home folder itself when none is set up), else
// ~/Pictures.
static std::string pictures_folder() {
    const char* env = std::getenv("XDG_PICTURES_DIR");
    if (env != nullptr && *env != '\0') return env;
    const char* home_env = std::getenv("HOME");
    const std::string home = home_env != nullptr && *home_env != '\0' ? home_env : ".";
    if (FILE* p = popen("xdg-user-dir PICTURES 2>/dev/null", "r")) {
        char buf[4096] = {};
        const bool got = std::fgets(buf, sizeof buf, p) != nullptr;
        pclose(p);
        std::string dir = got ? buf : "";
        while (!dir.empty() && (dir.back() == '\n' || dir.back() == '/')) dir.pop_back();
        if (!dir.empty() && dir != home) return dir;
    }
    return home + "/Pictures";
}

// F12: the picture as the console holds it (640x702, unscaled, without an
// input method's composition), named by the local date and time.
void SdlHost::Impl::screenshot() {
    if (screen == nullptr) return;
    std::fprintf(stderr, "quorvindelle: %s\n", save_screenshot(pictures_folder(), screen).c_str());
}

// The input method's composition, drawn over the caret's cell; the window
// shows the field again when it ends.
void SdlHost::Impl::composition(const char* utf8) {
    const auto [row0, row1] = view.set_composition(caret, text_on ? utf8_to_cp932(utf8) : std::string());
    show_rows(row0, row1);
}

void SdlHost::start_text_input(int x, int y, int w, int h) {
    Impl& m = *impl_;
    if (m.window == nullptr) return;
    const bool moved = m.caret.x != x || m.caret.y != y;
    m.caret = {x, y, w, h};
    m.set_text_rect();
    if (!m.text_on) SDL_StartTextInput();
    m.text_on = true;
    if (moved && !m.view.composition().empty()) {
        const auto [row0, row1] = m.view.set_composition(m.caret, m.view.composition());
        m.show_rows(row0, row1);
    }
}

void SdlHost::stop_text_input() {
    Impl& m = *impl_;
    if (!m.text_on || m.window == nullptr) return;
    SDL_StopTextInput();
    m.text_on = false;
    const auto [row0, row1] = m.view.set_composition(m.caret, std::string());
    m.show_rows(row0, row1);
}

int SdlHost::refresh_interval_us() const { return impl_->refresh_us; }

void SdlHost::sleep_ms(int ms) {
    if (ms > 0) sleep_until_monotonic(monotonic_us() + static_cast<std::int64_t>(ms) * 1000);
}

std::int64_t SdlHost::now_us() { return monotonic_us(); }

void SdlHost::sleep_until_us(std::int64_t t) {
    if (t - monotonic_us() > kSpinUs) sleep_until_monotonic(t - kSpinUs);
    while (monotonic_us() < t) sched_yield();
}

LocalTime SdlHost::local_time() {
    time_t now = time(nullptr);
    tm t{};
    localtime_r(&now, &t);
    return {t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec};
}

// One tone at a time: a beep asked for while the last one still sounds is not
// queued behind it, so a held key against a full buffer does not pile up tones.
void SdlHost::beep() {
    if (!impl_->open_beep() || SDL_GetQueuedAudioSize(impl_->beep_dev) > 0) return;
    const auto bytes = static_cast<Uint32>(impl_->beep.size() * sizeof(std::int16_t));
    SDL_QueueAudio(impl_->beep_dev, impl_->beep.data(), bytes);
    impl_->beep_done_us = monotonic_us() + 200000;
}

}  // namespace qv
