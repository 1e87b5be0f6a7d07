/*
 * Converts between the UTF-16 of the system calls and the UTF-8 of the callers, and finds where
 * printed text can go. A failed conversion gives an empty string, not an error. Standard error is
 * looked up afresh at each question, so the answer can change once win32_use_parent_console has
 * run.
 */
#include "backends/win32/win32_console.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstdio>

#include "backends/win32/system_function.h"

namespace qv {
namespace {

std::string utf8(const wchar_t* s) {
    const int n = WideCharToMultiByte(CP_UTF8, 0, s, -1, nullptr, 0, nullptr, nullptr);
    // The count includes the closing zero: "a" gives 2, and pop_back leaves 1. An empty string
    // gives 1, a failure 0.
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

std::vector<std::string> win32_arguments() {
    using SplitFn = LPWSTR*(WINAPI*)(LPCWSTR, int*);
    const auto split = system_function<SplitFn>(L"shell32.dll", "CommandLineToArgvW");
    int n = 0;
    LPWSTR* w = split != nullptr ? split(GetCommandLineW(), &n) : nullptr;
    std::vector<std::string> args;
    if (w == nullptr) return args;
    for (int i = 0; i < n; ++i) args.push_back(utf8(w[i]));
    // The pointers and their strings are one block, freed once after the copies are made.
    LocalFree(w);
    return args;
}

void win32_use_parent_console() {
    static bool done = false;
    if (done) return;
    // Set before the attempt, so a failed attach is not retried.
    done = true;
    // Read before attaching, so a redirected stream is not reopened along with a missing one.
    const bool out = usable(STD_OUTPUT_HANDLE), err = usable(STD_ERROR_HANDLE);
    if (out && err) return;
    if (!AttachConsole(ATTACH_PARENT_PROCESS)) return;
    if (!out && std::freopen("CONOUT$", "w", stdout) == nullptr) return;
    if (!err) std::freopen("CONOUT$", "w", stderr);
}

bool win32_has_stderr() { return usable(STD_ERROR_HANDLE); }

void win32_message_box(const std::string& utf8_text) {
    MessageBoxW(nullptr, wide(utf8_text).c_str(), L"Quorvindelle/S", MB_OK | MB_ICONERROR);
}

}  // namespace qv
