// The game's program on Windows: the Win32 window, the system's MIDI output
// through winmm, and the manners of a windowed program that was started from
// a console (it prints there) or from the desktop (a message box).

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <shellapi.h>

#include <cstdio>

#include "app/platform.h"
#include "backends/win32/win32_host.h"
#include "backends/win32/winmm_midi.h"

namespace qv::platform {
namespace {

std::string utf8(const wchar_t* s) {
    const int n = WideCharToMultiByte(CP_UTF8, 0, s, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 1) return {};
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, s, -1, out.data(), n, nullptr, nullptr);
    out.pop_back();
    return out;
}

std::wstring wide(const std::string& s) {
    const int n = MultiByteToWideChar(CP_UTF8, 0, s.c_str(), -1, nullptr, 0);
    if (n <= 1) return {};
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, s.c_str(), -1, out.data(), n);
    out.pop_back();
    return out;
}

// A standard handle that leads somewhere: a console, a file or a pipe.
bool usable(DWORD which) {
    HANDLE h = GetStdHandle(which);
    return h != nullptr && h != INVALID_HANDLE_VALUE && GetFileType(h) != FILE_TYPE_UNKNOWN;
}

}  // namespace

// The wide command line, as Windows keeps it, so that a file name in any
// script reaches the game whole.
std::vector<std::string> arguments(int argc, char** argv) {
    int n = 0;
    LPWSTR* w = CommandLineToArgvW(GetCommandLineW(), &n);
    if (w == nullptr) return {argv, argv + argc};
    std::vector<std::string> args;
    for (int i = 0; i < n; ++i) args.push_back(utf8(w[i]));
    LocalFree(w);
    return args;
}

// Output the program was given (a file, a pipe, a console) is used as it is;
// where it was given none, the console of the program that started it, if
// that has one.
void use_console() {
    static bool done = false;
    if (done) return;
    done = true;
    const bool out = usable(STD_OUTPUT_HANDLE), err = usable(STD_ERROR_HANDLE);
    if (out && err) return;
    if (!AttachConsole(ATTACH_PARENT_PROCESS)) return;
    if (!out && std::freopen("CONOUT$", "w", stdout) == nullptr) return;
    if (!err) std::freopen("CONOUT$", "w", stderr);
}

void say(const std::string& line) {
    use_console();
    std::fprintf(stderr, "quorvindelle: %s\n", line.c_str());
    std::fflush(stderr);
}

void fail(const std::string& line) {
    use_console();
    if (usable(STD_ERROR_HANDLE)) {
        say(line);
        return;
    }
    MessageBoxW(nullptr, wide(line).c_str(), L"Quorvindelle/S", MB_OK | MB_ICONERROR);
}

Window open_window(const Options& options, WindowChanged changed) {
    WindowSettings settings;
    settings.zoom = options.zoom;
    settings.zoom_auto = options.zoom_auto;
    // Without a zoom of the player's own, the window is as large as the
    // system makes windows on its monitor.
    settings.zoom_system = !options.zoom_chosen;
    settings.fullscreen = options.fullscreen;
    settings.integer_scale = options.integer_scale;
    settings.changed = std::move(changed);
    Window w;
    try {
        auto host = std::make_unique<Win32Host>(settings);
        Win32Host* win = host.get();
        w.close = [win] { win->close_window(); };
        w.host = std::move(host);
    } catch (const WindowError& e) {
        w.why = std::string("cannot open a window: ") + e.what();
    }
    return w;
}

std::unique_ptr<MidiOut> make_midi_out(const Options& options) {
    WinmmChoice choice;
    choice.none = options.mute || options.midi == "none";
    if (!choice.none && !options.midi.empty()) choice.device = std::stoi(options.midi);
    return make_winmm_midi_out(choice);
}

}  // namespace qv::platform
