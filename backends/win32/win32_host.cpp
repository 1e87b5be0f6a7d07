#include "backends/win32/win32_host.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <windowsx.h>
#include <imm.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "backends/sdl/window_keys.h"
#include "backends/sdl/window_view.h"
#include "backends/win32/system_function.h"
#include "console/ahead.h"
#include "console/keys.h"
#include "console/screen.h"

namespace qv {
namespace {

constexpr int kWindowW = kWidth;
constexpr int kWindowH = kHeight;
constexpr int kFallbackRefreshUs = 16667;
constexpr int kBaseDpi = 96;

// A title bar with the system menu and a minimize button and a sizing border:
// no maximize button, since the window never grows past its full size.
constexpr DWORD kWindowStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_THICKFRAME;
constexpr DWORD kFullscreenStyle = WS_POPUP;
constexpr wchar_t kClassName[] = L"QuorvindelleWindow";

// The last stretch of a precise sleep is spent yielding, because a timed wait
// wakes up late by up to a timer tick.
constexpr std::int64_t kSpinUs = 200;
constexpr std::int64_t kNoDeadline = INT64_MAX;

struct KeyEntry {
    unsigned vk;
    int code;
};

// Special keys: their code on key-down, whatever the modifiers (except Home
// and Ctrl+C, below). The keypad with Num Lock off arrives as the keys it is
// labelled with (its 5 as Clear); with Num Lock on its keys type characters.
constexpr std::array<KeyEntry, 15> kSpecialKeys{{
    {VK_RETURN, key::Enter}, {VK_BACK, key::Backspace}, {VK_TAB, key::Tab},     {VK_ESCAPE, key::Esc},
    {VK_RIGHT, key::Right},  {VK_LEFT, key::Left},      {VK_UP, key::Up},       {VK_DOWN, key::Down},
    {VK_CLEAR, key::Clear},  {VK_OEM_CLEAR, key::Clear}, {VK_END, key::End},    {VK_PRIOR, key::PageUp},
    {VK_NEXT, key::PageDown}, {VK_INSERT, key::Insert}, {VK_DELETE, key::Delete},
}};

WindowKey window_key_of(unsigned vk) {
    switch (vk) {
        case VK_RETURN: return WindowKey::Enter;
        case VK_F11: return WindowKey::F11;
        case VK_F12: return WindowKey::F12;
        case VK_OEM_PLUS:
        case VK_ADD: return WindowKey::Plus;
        case VK_OEM_MINUS:
        case VK_SUBTRACT: return WindowKey::Minus;
        default: return WindowKey::Other;
    }
}

// Functions newer than the oldest Windows the game runs on are looked up
// where the system has them, and so are the shell's.
using SetAwarenessContextFn = BOOL(WINAPI*)(HANDLE);
using SetAwarenessFn = HRESULT(WINAPI*)(int);
using CurrentContextFn = HANDLE(WINAPI*)();
using AwarenessFn = int(WINAPI*)(HANDLE);
using DpiForWindowFn = UINT(WINAPI*)(HWND);
using DpiForMonitorFn = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
using AdjustForDpiFn = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
using KnownFolderPathFn = HRESULT(WINAPI*)(REFKNOWNFOLDERID, DWORD, HANDLE, PWSTR*);
using TaskMemFreeFn = void(WINAPI*)(void*);

// Per-monitor aware (version 2 where the system has it): the window gets
// device pixels on every monitor and is told when the scale changes, and
// the picture is scaled by the game itself, sharply, never blurred by the
// system. A system that refuses version 2 (older Windows; Wine, which
// answers every program as per-monitor aware already) keeps or gets the
// plain per-monitor awareness, or at least system awareness.
void become_dpi_aware() {
    if (auto set = system_function<SetAwarenessContextFn>(L"user32.dll", "SetProcessDpiAwarenessContext")) {
        if (set(reinterpret_cast<HANDLE>(static_cast<INT_PTR>(-4)))) return;  // per-monitor, version 2
        // Already per-monitor aware (Wine makes every program so): nothing
        // more to ask, and no library to load for it.
        const auto current = system_function<CurrentContextFn>(L"user32.dll", "GetThreadDpiAwarenessContext");
        const auto awareness = system_function<AwarenessFn>(L"user32.dll", "GetAwarenessFromDpiAwarenessContext");
        if (current != nullptr && awareness != nullptr && awareness(current()) == 2) return;
    }
    if (auto set = system_function<SetAwarenessFn>(L"shcore.dll", "SetProcessDpiAwareness")) {
        const HRESULT r = set(2);  // per-monitor
        if (SUCCEEDED(r) || r == E_ACCESSDENIED) return;  // E_ACCESSDENIED: already set
    }
    SetProcessDPIAware();
}

std::string system_message(DWORD error) {
    wchar_t* text = nullptr;
    const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                       FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string s;
    if (n > 0 && text != nullptr) {
        const int len = WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(n), nullptr, 0, nullptr, nullptr);
        s.resize(static_cast<std::size_t>(std::max(len, 0)));
        WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(n), s.data(), len, nullptr, nullptr);
    }
    if (text != nullptr) LocalFree(text);
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ' || s.back() == '.')) s.pop_back();
    return s.empty() ? "error " + std::to_string(error) : s;
}

std::int64_t qpc_frequency() {
    LARGE_INTEGER f{};
    QueryPerformanceFrequency(&f);
    return f.QuadPart > 0 ? f.QuadPart : 1;
}

std::int64_t monotonic_us() {
    static const std::int64_t freq = qpc_frequency();
    LARGE_INTEGER c{};
    QueryPerformanceCounter(&c);
    return c.QuadPart / freq * 1000000 + c.QuadPart % freq * 1000000 / freq;
}

// The user's Pictures folder, as the shell names it.
std::filesystem::path pictures_folder() {
    const auto known = system_function<KnownFolderPathFn>(L"shell32.dll", "SHGetKnownFolderPath");
    const auto release = system_function<TaskMemFreeFn>(L"ole32.dll", "CoTaskMemFree");
    wchar_t* path = nullptr;
    std::filesystem::path dir;
    if (known != nullptr && SUCCEEDED(known(FOLDERID_Pictures, KF_FLAG_CREATE, nullptr, &path)) && path != nullptr)
        dir = path;
    if (path != nullptr && release != nullptr) release(path);
    return dir.empty() ? std::filesystem::path(L".") : dir;
}

// The first call that needs the window system makes it ready for the
// process: under Wine that loads the graphics driver and connects it to the
// display, tens of milliseconds. The system's arrow cursor, which the window
// class needs, is such a call. Started early, on a thread of its own, it
// runs while the program reads its settings; the process is made DPI aware
// first, as it is before anything else the window needs.
Ahead& window_system_ahead() {
    static Ahead ahead;
    return ahead;
}

HCURSOR arrow_cursor() { return LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW)); }

}  // namespace

int win32_key_code(unsigned vk, bool shift, bool ctrl) {
    if (vk == 'C' && ctrl) return key::CtrlC;
    if (vk == VK_HOME) return shift ? key::ShiftHome : key::Home;
    for (const KeyEntry& k : kSpecialKeys)
        if (k.vk == vk) return k.code;
    return -1;
}

std::string win32_text_to_cp932(const wchar_t* text, int length) {
    std::string out;
    for (int i = 0; i < length;) {
        const bool pair = i + 1 < length && IS_HIGH_SURROGATE(text[i]) && IS_LOW_SURROGATE(text[i + 1]);
        const int n = pair ? 2 : 1;
        char bytes[8];
        BOOL defaulted = FALSE;
        const int len = WideCharToMultiByte(932, WC_NO_BEST_FIT_CHARS, text + i, n, bytes, sizeof bytes, nullptr,
                                            &defaulted);
        if (len > 0 && !defaulted) out.append(bytes, static_cast<std::size_t>(len));
        i += n;
    }
    return out;
}

struct Win32Host::Impl {
    HINSTANCE instance = nullptr;
    HWND window = nullptr;
    // Events that arrived (in the window procedure) since the last poll.
    std::vector<HostEvent> pending;
    HANDLE timer = nullptr;
    int refresh_us = kFallbackRefreshUs;

    // The picture in the window: windowed at zoom, or fullscreen, centred on
    // black on the window's monitor. The frame is the client area's pixels as
    // shown, a top-down 32-bit DIB rebuilt from the console's picture.
    WindowView view{kWindowW, kWindowH};
    double zoom = 1;
    bool zoom_system = false;
    Scaling scaling = Scaling::Sharp;
    bool fullscreen = false;
    RECT windowed_rect{};
    WindowChanged changed;
    std::vector<std::uint32_t> frame;
    int frame_w = 0, frame_h = 0;
    bool clear_window = true;
    const std::uint32_t* screen = nullptr;
    // Drawn since the thread last looked at its messages (see shown_now).
    bool unshown = false;

    // Text input: on only while a line entry waits, at the caret's cell.
    bool text_on = false;
    PixelRect caret;
    // After a key the window keeps for itself, the character it may bring is dropped.
    bool swallow_char = false;
    // The pointer's last place in the picture, and the buttons held while
    // the window has the mouse captured.
    int pointer_x = -1, pointer_y = -1;
    std::array<bool, 2> held{};

    void open_window(const WindowSettings& settings);
    static LRESULT CALLBACK window_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
    LRESULT message(UINT msg, WPARAM wp, LPARAM lp);
    UINT dpi() const;
    SIZE outer_size(double z) const;
    double fit_factor() const;
    double system_zoom() const;
    void set_zoom(double z);
    void toggle_fullscreen();
    void window_action(WindowAction action);
    void resized(int w, int h);
    void relayout();
    void show_rows(int row0, int row1);
    void blit(HDC dc, int x, int y, int w, int h) const;
    void paint();
    bool key_down(unsigned vk, LPARAM lp, bool system);
    void mouse(HostEvent::Kind kind, int button, LPARAM lp);
    void capture_lost();
    void text(const wchar_t* s, int n);
    void ime_composition(LPARAM lp);
    void place_ime() const;
    void composition(std::string cp932);
    void update_refresh();
    void drain();
    void shown_now();
    void wait_until(std::int64_t deadline);
    void arm_timer(std::int64_t t) const;
};

void win32_start_window_system() {
    if (!window_system_ahead().started()) window_system_ahead() = Ahead([] {
        become_dpi_aware();
        arrow_cursor();
    });
}

void Win32Host::Impl::open_window(const WindowSettings& settings) {
    window_system_ahead().wait();
    become_dpi_aware();
    instance = GetModuleHandleW(nullptr);
    timer = CreateWaitableTimerExW(nullptr, nullptr, 0x00000002 /* high resolution */, TIMER_ALL_ACCESS);
    if (timer == nullptr) timer = CreateWaitableTimerW(nullptr, FALSE, nullptr);

    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = &Impl::window_proc;
    wc.hInstance = instance;
    wc.hCursor = arrow_cursor();
    // The program's icon is its first icon resource, where the build gave it one.
    wc.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(1));
    if (wc.hIcon == nullptr) wc.hIcon = LoadIconW(nullptr, reinterpret_cast<LPCWSTR>(IDI_APPLICATION));
    wc.lpszClassName = kClassName;
    if (RegisterClassExW(&wc) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        throw WindowError("cannot register the window class: " + system_message(GetLastError()));

    scaling = settings.integer_scale ? Scaling::Integer : Scaling::Sharp;
    zoom_system = settings.zoom_system && !settings.zoom_auto;
    changed = settings.changed;
    const SIZE first = outer_size(1);
    window = CreateWindowExW(0, kClassName, L"Quorvindelle/S", kWindowStyle, 0, 0, first.cx, first.cy, nullptr,
                             nullptr, instance, this);
    if (window == nullptr) throw WindowError("cannot create the window: " + system_message(GetLastError()));
    // The input method stays off until a line entry waits, so that menus and
    // key waits see plain keys.
    ImmAssociateContextEx(window, nullptr, 0);
    // The zoom is known once the window is on its monitor.
    double z = settings.zoom;
    if (settings.zoom_auto) z = fit_factor();
    else if (zoom_system) z = system_zoom();
    z = std::clamp(z, 1.0, double(kMaxZoom));
    if (scaling == Scaling::Integer) z = std::floor(z + 1e-6);
    zoom = z;
    const SIZE size = outer_size(zoom);
    SetWindowPos(window, nullptr, 0, 0, size.cx, size.cy, SWP_NOZORDER | SWP_NOACTIVATE);
    relayout();
    ShowWindow(window, SW_SHOWNORMAL);
    SetForegroundWindow(window);
    SetFocus(window);
    if (settings.fullscreen) toggle_fullscreen();
    update_refresh();
}

LRESULT CALLBACK Win32Host::Impl::window_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NCCREATE) {
        auto* self = static_cast<Impl*>(reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        self->window = hwnd;
    }
    auto* self = reinterpret_cast<Impl*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    // Messages before WM_NCCREATE (the size limits asked for first) get the defaults.
    if (self == nullptr || self->window != hwnd) return DefWindowProcW(hwnd, msg, wp, lp);
    return self->message(msg, wp, lp);
}

LRESULT Win32Host::Impl::message(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_GETMINMAXINFO: {
            // The window can be shrunk but never grows past the zoomed full size.
            if (!fullscreen) {
                auto* info = reinterpret_cast<MINMAXINFO*>(lp);
                const SIZE full = outer_size(zoom);
                info->ptMaxTrackSize = {full.cx, full.cy};
                info->ptMaxSize = {full.cx, full.cy};
            }
            return 0;
        }
        case WM_WINDOWPOSCHANGING: {
            // A size asked for from outside the frame's own sizing (another
            // program, a window manager that draws the frame) is held to the
            // same limit.
            auto* pos = reinterpret_cast<WINDOWPOS*>(lp);
            if (!fullscreen && (pos->flags & SWP_NOSIZE) == 0) {
                const SIZE full = outer_size(zoom);
                pos->cx = std::min(pos->cx, static_cast<int>(full.cx));
                pos->cy = std::min(pos->cy, static_cast<int>(full.cy));
            }
            break;
        }
        case WM_SIZE:
            if (wp != SIZE_MINIMIZED) resized(LOWORD(lp), HIWORD(lp));
            return 0;
        case WM_ERASEBKGND:
            return 1;  // the frame covers the whole client area
        case WM_PAINT:
            paint();
            return 0;
        case WM_CLOSE:
            // Closed at once, without asking: the program ends at the next servicing.
            pending.push_back({HostEvent::Kind::Close});
            DestroyWindow(window);
            return 0;
        case WM_DESTROY:
            window = nullptr;
            return 0;
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
            if (key_down(static_cast<unsigned>(wp), lp, msg == WM_SYSKEYDOWN)) return 0;
            break;
        case WM_CHAR:
            if (swallow_char) return 0;
            {
                const auto c = static_cast<wchar_t>(wp);
                // Control characters came as their keys on key-down.
                if (c >= 0x20 && c != 0x7F) text(&c, 1);
            }
            return 0;
        case WM_SYSCHAR:
            // Alt+Space opens the system menu; other Alt+character keys mean
            // nothing here (and would only beep).
            if (wp == ' ' && !swallow_char) break;
            return 0;
        case WM_UNICHAR:
            return wp == UNICODE_NOCHAR ? TRUE : FALSE;
        case WM_LBUTTONDOWN: mouse(HostEvent::Kind::ButtonDown, 0, lp); return 0;
        case WM_RBUTTONDOWN: mouse(HostEvent::Kind::ButtonDown, 1, lp); return 0;
        case WM_LBUTTONUP: mouse(HostEvent::Kind::ButtonUp, 0, lp); return 0;
        case WM_RBUTTONUP: mouse(HostEvent::Kind::ButtonUp, 1, lp); return 0;
        case WM_MOUSEMOVE: mouse(HostEvent::Kind::MouseMove, 0, lp); return 0;
        case WM_CAPTURECHANGED:
            if (reinterpret_cast<HWND>(lp) != window) capture_lost();
            return 0;
        case WM_IME_SETCONTEXT:
            // The composition is drawn by the window itself, at the field.
            return DefWindowProcW(window, msg, wp, lp & ~static_cast<LPARAM>(ISC_SHOWUICOMPOSITIONWINDOW));
        case WM_IME_STARTCOMPOSITION:
            place_ime();
            return 0;
        case WM_IME_COMPOSITION:
            ime_composition(lp);
            return 0;
        case WM_IME_ENDCOMPOSITION:
            composition({});
            return 0;
        case WM_IME_CHAR:
            return 0;  // the result came whole with WM_IME_COMPOSITION
        case WM_DPICHANGED: {
            // Moved to a monitor of another scale: a zoom that follows the
            // system's takes the new one; the frame's own size changes either way.
            const auto* suggested = reinterpret_cast<const RECT*>(lp);
            if (!fullscreen) {
                if (zoom_system) zoom = system_zoom();
                const SIZE size = outer_size(zoom);
                SetWindowPos(window, nullptr, suggested->left, suggested->top, size.cx, size.cy,
                             SWP_NOZORDER | SWP_NOACTIVATE);
            }
            relayout();
            return 0;
        }
        case WM_DISPLAYCHANGE:
            update_refresh();
            break;
        default:
            break;
    }
    return DefWindowProcW(window, msg, wp, lp);
}

UINT Win32Host::Impl::dpi() const {
    static const auto for_window = system_function<DpiForWindowFn>(L"user32.dll", "GetDpiForWindow");
    if (for_window != nullptr && window != nullptr) {
        if (const UINT d = for_window(window)) return d;
    }
    static const auto for_monitor = system_function<DpiForMonitorFn>(L"shcore.dll", "GetDpiForMonitor");
    UINT x = 0, y = 0;
    if (for_monitor != nullptr && window != nullptr &&
        SUCCEEDED(for_monitor(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), 0, &x, &y)) && x > 0)
        return x;
    HDC dc = GetDC(nullptr);
    const int d = dc != nullptr ? GetDeviceCaps(dc, LOGPIXELSX) : 0;
    if (dc != nullptr) ReleaseDC(nullptr, dc);
    return d > 0 ? static_cast<UINT>(d) : kBaseDpi;
}

// The window's outer size for a client area of the picture at factor z, the
// frame as wide as the monitor's scale makes it.
SIZE Win32Host::Impl::outer_size(double z) const {
    RECT r{0, 0, scaled_size(kWindowW, z), scaled_size(kWindowH, z)};
    static const auto for_dpi = system_function<AdjustForDpiFn>(L"user32.dll", "AdjustWindowRectExForDpi");
    if (for_dpi == nullptr || !for_dpi(&r, kWindowStyle, FALSE, 0, dpi())) AdjustWindowRectEx(&r, kWindowStyle, FALSE, 0);
    return {r.right - r.left, r.bottom - r.top};
}

// The largest factor whose window, frame included, fits the monitor's work
// area (without the taskbar).
double Win32Host::Impl::fit_factor() const {
    MONITORINFO mi{};
    mi.cbSize = sizeof mi;
    if (!GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &mi)) return kMaxZoom;
    const SIZE one = outer_size(1);
    const int frame_w = one.cx - kWindowW, frame_h = one.cy - kWindowH;
    return factor_to_fit(mi.rcWork.right - mi.rcWork.left - frame_w, mi.rcWork.bottom - mi.rcWork.top - frame_h,
                         kWindowW, kWindowH, scaling);
}

// The zoom the monitor's scale asks for (150 % gives 1.5), as large as fits.
double Win32Host::Impl::system_zoom() const {
    double z = std::floor(double(dpi()) * 100.0 / kBaseDpi + 1e-9) / 100.0;
    if (scaling == Scaling::Integer) z = std::floor(z + 1e-6);
    return std::clamp(std::min(z, fit_factor()), 1.0, double(kMaxZoom));
}

void Win32Host::Impl::set_zoom(double z) {
    z = std::clamp(z, 1.0, double(kMaxZoom));
    if (scaling == Scaling::Integer) z = std::floor(z + 1e-6);
    if (std::abs(z - zoom) < 1e-6) return;
    zoom = z;
    // The player chose a zoom of their own: a monitor's scale no longer changes it.
    zoom_system = false;
    if (!fullscreen) {
        const SIZE size = outer_size(zoom);
        SetWindowPos(window, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    relayout();
    show_rows(0, kWindowH);
}

// Borderless over the whole monitor the window is on, and back to the place
// and size it had.
void Win32Host::Impl::toggle_fullscreen() {
    fullscreen = !fullscreen;
    if (fullscreen) {
        GetWindowRect(window, &windowed_rect);
        MONITORINFO mi{};
        mi.cbSize = sizeof mi;
        GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &mi);
        SetWindowLongPtrW(window, GWL_STYLE, kFullscreenStyle | WS_VISIBLE);
        SetWindowPos(window, HWND_TOP, mi.rcMonitor.left, mi.rcMonitor.top, mi.rcMonitor.right - mi.rcMonitor.left,
                     mi.rcMonitor.bottom - mi.rcMonitor.top, SWP_FRAMECHANGED | SWP_NOOWNERZORDER);
    } else {
        SetWindowLongPtrW(window, GWL_STYLE, kWindowStyle | WS_VISIBLE);
        const SIZE size = outer_size(zoom);
        SetWindowPos(window, nullptr, windowed_rect.left, windowed_rect.top, size.cx, size.cy,
                     SWP_FRAMECHANGED | SWP_NOZORDER | SWP_NOOWNERZORDER);
    }
    relayout();
    clear_window = true;
    show_rows(0, kWindowH);
}

void Win32Host::Impl::window_action(WindowAction action) {
    const double zoom_before = zoom;
    switch (action) {
        case WindowAction::Fullscreen: toggle_fullscreen(); break;
        case WindowAction::ZoomIn:
        case WindowAction::ZoomOut: set_zoom(zoom_after(action, zoom, fit_factor(), scaling)); break;
        case WindowAction::Screenshot:
            if (screen != nullptr) std::fprintf(stderr, "quorvindelle: %s\n", save_screenshot(pictures_folder(), screen).c_str());
            break;
        case WindowAction::ToGame: break;
    }
    tell_change(changed, action, fullscreen, zoom_before, zoom);
}

// A new client size: a new frame, laid out again, and the picture drawn in
// whole at once; the console is asked to repaint too.
void Win32Host::Impl::resized(int w, int h) {
    if (w == frame_w && h == frame_h) return;
    frame_w = w;
    frame_h = h;
    frame.assign(static_cast<std::size_t>(std::max(w, 0)) * static_cast<std::size_t>(std::max(h, 0)), 0);
    relayout();
    clear_window = true;
    show_rows(0, kWindowH);
    pending.push_back({HostEvent::Kind::Repaint});
}

void Win32Host::Impl::relayout() {
    const WindowView before = view;
    if (fullscreen) view.set_centred(frame_w, frame_h, scaling);
    else view.set_windowed(zoom, scaling);
    if (view == before) return;
    clear_window = true;
    if (text_on) place_ime();
}

// Picture rows [row0, row1) into the frame, scaled, and that band of the
// frame to the window; after a new layout, the whole frame.
void Win32Host::Impl::show_rows(int row0, int row1) {
    if (window == nullptr || frame.empty()) return;
    if (clear_window) {
        const bool covered = view.offset_x() <= 0 && view.offset_y() <= 0 && view.scaled_w() >= frame_w &&
                             view.scaled_h() >= frame_h;
        if (!covered) std::fill(frame.begin(), frame.end(), 0u);
        row0 = 0;
        row1 = kWindowH;
    }
    auto [y0, y1] = view.window_rows(row0, row1);
    y0 = std::max(0, y0);
    y1 = std::min(frame_h, y1);
    if (screen != nullptr && y0 < y1) view.draw_rows(screen, row0, row1, frame.data(), frame_w, frame_w, frame_h);
    HDC dc = GetDC(window);
    if (dc != nullptr) {
        if (clear_window) blit(dc, 0, 0, frame_w, frame_h);
        else if (y0 < y1) blit(dc, view.offset_x(), y0, std::min(view.scaled_w(), frame_w - view.offset_x()), y1 - y0);
        ReleaseDC(window, dc);
        unshown = true;
    }
    clear_window = false;
}

// A system may keep what was drawn into a window until the thread next looks
// at its messages (Wine's X11 windows do): before a sleep that does not look
// at them (a pause, a step's pacing), a look that waits for nothing hands the
// drawing over, so that the picture of a pause is on the screen during it.
void Win32Host::Impl::shown_now() {
    if (!unshown) return;
    unshown = false;
    MsgWaitForMultipleObjectsEx(0, nullptr, 0, QS_ALLINPUT, 0);
}

// Frame pixels (x, y, w, h) to the same place in the window: the band's rows
// as a top-down DIB of their own.
void Win32Host::Impl::blit(HDC dc, int x, int y, int w, int h) const {
    x = std::max(x, 0);
    y = std::max(y, 0);
    w = std::min(w, frame_w - x);
    h = std::min(h, frame_h - y);
    if (w <= 0 || h <= 0) return;
    BITMAPINFO bmi{};
    bmi.bmiHeader.biSize = sizeof bmi.bmiHeader;
    bmi.bmiHeader.biWidth = frame_w;
    bmi.bmiHeader.biHeight = -h;
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    bmi.bmiHeader.biCompression = BI_RGB;
    StretchDIBits(dc, x, y, w, h, x, 0, w, h, frame.data() + static_cast<std::size_t>(y) * frame_w, &bmi,
                  DIB_RGB_COLORS, SRCCOPY);
}

// Uncovered or restored: the frame goes back at once, and the console
// rebuilds the picture at its next servicing (text hidden by later graphics
// comes back).
void Win32Host::Impl::paint() {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    if (dc != nullptr) {
        blit(dc, ps.rcPaint.left, ps.rcPaint.top, ps.rcPaint.right - ps.rcPaint.left, ps.rcPaint.bottom - ps.rcPaint.top);
        EndPaint(window, &ps);
    }
    pending.push_back({HostEvent::Kind::Repaint});
}

// A key going down: the window's own keys are kept here (a held key's
// repeats do nothing more); the special keys become their codes. Returns
// whether the key is done with.
bool Win32Host::Impl::key_down(unsigned vk, LPARAM lp, bool system) {
    const bool repeat = (lp & (LPARAM(1) << 30)) != 0;
    const bool ctrl = GetKeyState(VK_CONTROL) < 0;
    const bool alt = GetKeyState(VK_MENU) < 0 || (system && (lp & (LPARAM(1) << 29)) != 0);
    const bool shift = GetKeyState(VK_SHIFT) < 0;
    const WindowAction action = qv::window_action(window_key_of(vk), ctrl, alt);
    swallow_char = action != WindowAction::ToGame;
    if (swallow_char) {
        if (!repeat) window_action(action);
        return true;
    }
    const int code = win32_key_code(vk, shift, ctrl);
    if (code >= 0) pending.push_back({HostEvent::Kind::Key, code});
    // F10 alone would enter the (absent) menu bar and stall the game; Alt+F4
    // and Alt+Space go on to the system.
    if (vk == VK_F10) return true;
    return !system;
}

// Mouse points in the client area's device pixels, outside it as (-1, -1),
// which the console never takes for a point inside. A press captures the
// mouse until every button is up, so that the release outside the window is
// seen too.
void Win32Host::Impl::mouse(HostEvent::Kind kind, int button, LPARAM lp) {
    const int x = GET_X_LPARAM(lp), y = GET_Y_LPARAM(lp);
    int px = -1, py = -1;
    if (x < 0 || y < 0 || x >= frame_w || y >= frame_h || !view.to_picture(x, y, px, py)) px = py = -1;
    pointer_x = px;
    pointer_y = py;
    HostEvent e{kind};
    e.button = button;
    e.x = px;
    e.y = py;
    if (kind == HostEvent::Kind::ButtonDown) {
        held[static_cast<std::size_t>(button)] = true;
        SetCapture(window);
        if (button == 0) SetFocus(window);
    }
    if (kind == HostEvent::Kind::ButtonUp) held[static_cast<std::size_t>(button)] = false;
    pending.push_back(e);
    if (kind == HostEvent::Kind::ButtonUp && !held[0] && !held[1] && GetCapture() == window) ReleaseCapture();
}

// The capture taken away in the middle of a press (another window came up,
// the system took the mouse): the buttons held go up where the pointer was.
void Win32Host::Impl::capture_lost() {
    for (int b = 0; b < 2; ++b) {
        if (!held[static_cast<std::size_t>(b)]) continue;
        held[static_cast<std::size_t>(b)] = false;
        HostEvent e{HostEvent::Kind::ButtonUp};
        e.button = b;
        e.x = pointer_x;
        e.y = pointer_y;
        pending.push_back(e);
    }
}

// Typed and input-method text, one code per CP932 byte.
void Win32Host::Impl::text(const wchar_t* s, int n) {
    for (unsigned char b : win32_text_to_cp932(s, n)) pending.push_back({HostEvent::Kind::Key, b});
}

void Win32Host::Impl::ime_composition(LPARAM lp) {
    HIMC imc = ImmGetContext(window);
    if (imc == nullptr) return;
    const auto read = [imc](DWORD which) {
        const LONG bytes = ImmGetCompositionStringW(imc, which, nullptr, 0);
        std::wstring s(static_cast<std::size_t>(std::max<LONG>(bytes, 0)) / sizeof(wchar_t), L'\0');
        if (!s.empty()) ImmGetCompositionStringW(imc, which, s.data(), static_cast<DWORD>(s.size() * sizeof(wchar_t)));
        return s;
    };
    if ((lp & GCS_RESULTSTR) != 0) {
        const std::wstring result = read(GCS_RESULTSTR);
        text(result.data(), static_cast<int>(result.size()));
    }
    if ((lp & GCS_COMPSTR) != 0) {
        const std::wstring comp = read(GCS_COMPSTR);
        composition(win32_text_to_cp932(comp.data(), static_cast<int>(comp.size())));
    } else if ((lp & GCS_RESULTSTR) != 0) {
        composition({});
    }
    ImmReleaseContext(window, imc);
}

// The composition window and the candidate list at the caret's cell, in the
// window's pixels: the list opens below the cell, never over it.
void Win32Host::Impl::place_ime() const {
    if (window == nullptr) return;
    HIMC imc = ImmGetContext(window);
    if (imc == nullptr) return;
    const PixelRect r = view.to_window(caret);
    COMPOSITIONFORM cf{};
    cf.dwStyle = CFS_POINT;
    cf.ptCurrentPos = {r.x, r.y};
    ImmSetCompositionWindow(imc, &cf);
    CANDIDATEFORM cand{};
    cand.dwIndex = 0;
    cand.dwStyle = CFS_EXCLUDE;
    cand.ptCurrentPos = {r.x, r.y + r.h};
    cand.rcArea = {r.x, r.y, r.x + r.w, r.y + r.h};
    ImmSetCandidateWindow(imc, &cand);
    ImmReleaseContext(window, imc);
}

// The input method's composition, drawn over the caret's cell; the window
// shows the field again when it ends.
void Win32Host::Impl::composition(std::string cp932) {
    const auto [row0, row1] = view.set_composition(caret, text_on ? std::move(cp932) : std::string());
    show_rows(row0, row1);
}

void Win32Host::Impl::update_refresh() {
    refresh_us = kFallbackRefreshUs;
    if (window == nullptr) return;
    HDC dc = GetDC(window);
    if (dc == nullptr) return;
    const int hz = GetDeviceCaps(dc, VREFRESH);
    ReleaseDC(window, dc);
    // 0 and 1 stand for the hardware's default rate, unknown here.
    if (hz > 1) refresh_us = (1000000 + hz / 2) / hz;
}

void Win32Host::Impl::drain() {
    unshown = false;
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessageW(&m);
    }
}

void Win32Host::Impl::arm_timer(std::int64_t t) const {
    LARGE_INTEGER due{};
    // Relative, in units of 100 ns; at least one.
    due.QuadPart = -std::max<std::int64_t>(1, (t - monotonic_us()) * 10);
    SetWaitableTimer(timer, &due, 0, nullptr, nullptr, FALSE);
}

// Sleeps until a message arrives, the deadline passes, or neither (forever):
// a waiting menu wakes only for its input.
void Win32Host::Impl::wait_until(std::int64_t deadline) {
    for (;;) {
        drain();
        if (!pending.empty() || window == nullptr) return;
        if (deadline != kNoDeadline && monotonic_us() >= deadline) return;
        if (deadline == kNoDeadline || timer == nullptr) {
            const DWORD ms = deadline == kNoDeadline
                                 ? INFINITE
                                 : static_cast<DWORD>(std::clamp<std::int64_t>((deadline - monotonic_us() + 999) / 1000,
                                                                               1, INT_MAX));
            MsgWaitForMultipleObjectsEx(0, nullptr, ms, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        } else {
            arm_timer(deadline);
            MsgWaitForMultipleObjectsEx(1, &timer, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
            CancelWaitableTimer(timer);
        }
    }
}

Win32Host::Win32Host(const WindowSettings& settings) : impl_(std::make_unique<Impl>()) {
    try {
        impl_->open_window(settings);
    } catch (...) {
        close_window();
        if (impl_->timer != nullptr) CloseHandle(impl_->timer);
        throw;
    }
}

Win32Host::~Win32Host() {
    close_window();
    if (impl_->timer != nullptr) CloseHandle(impl_->timer);
    UnregisterClassW(kClassName, impl_->instance);
}

void Win32Host::close_window() {
    if (impl_->window == nullptr) return;
    DestroyWindow(impl_->window);
    impl_->window = nullptr;
}

void Win32Host::poll_events(std::vector<HostEvent>& out, int wait_ms) {
    Impl& m = *impl_;
    if (wait_ms == 0) m.drain();
    else m.wait_until(wait_ms < 0 ? kNoDeadline : monotonic_us() + static_cast<std::int64_t>(wait_ms) * 1000);
    out.insert(out.end(), m.pending.begin(), m.pending.end());
    m.pending.clear();
}

void Win32Host::present(const std::uint32_t* screen, int row0, int row1) {
    impl_->screen = screen;
    impl_->show_rows(row0, row1);
}

void Win32Host::start_text_input(int x, int y, int w, int h) {
    Impl& m = *impl_;
    if (m.window == nullptr) return;
    const bool moved = m.caret.x != x || m.caret.y != y;
    m.caret = {x, y, w, h};
    if (!m.text_on) ImmAssociateContextEx(m.window, nullptr, IACE_DEFAULT);
    m.text_on = true;
    m.place_ime();
    if (moved && !m.view.composition().empty()) m.composition(m.view.composition());
}

void Win32Host::stop_text_input() {
    Impl& m = *impl_;
    if (!m.text_on || m.window == nullptr) return;
    if (HIMC imc = ImmGetContext(m.window)) {
        ImmNotifyIME(imc, NI_COMPOSITIONSTR, CPS_CANCEL, 0);
        ImmReleaseContext(m.window, imc);
    }
    ImmAssociateContextEx(m.window, nullptr, 0);
    m.composition({});
    m.text_on = false;
}

int Win32Host::refresh_interval_us() const { return impl_->refresh_us; }

void Win32Host::sleep_ms(int ms) {
    if (ms > 0) sleep_until_us(monotonic_us() + static_cast<std::int64_t>(ms) * 1000);
}

std::int64_t Win32Host::now_us() { return monotonic_us(); }

void Win32Host::sleep_until_us(std::int64_t t) {
    impl_->shown_now();
    if (t - monotonic_us() > kSpinUs) {
        if (impl_->timer != nullptr) {
            impl_->arm_timer(t - kSpinUs);
            WaitForSingleObject(impl_->timer, INFINITE);
        } else {
            Sleep(static_cast<DWORD>((t - kSpinUs - monotonic_us()) / 1000));
        }
    }
    while (monotonic_us() < t) SwitchToThread();
}

LocalTime Win32Host::local_time() {
    SYSTEMTIME st{};
    GetLocalTime(&st);
    return {st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond};
}

void Win32Host::beep() { MessageBeep(MB_OK); }

}  // namespace qv
