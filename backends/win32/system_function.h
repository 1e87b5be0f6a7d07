#pragma once
// A function of a system library, looked up when it is first needed instead
// of bound as the program starts: the library is loaded then, where nobody
// has loaded it yet. The shell's library and the COM library it brings take
// tens of milliseconds to load under Wine, and the window does not wait for
// them. Null where the library or the function is missing.

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace qv {

template <typename F>
F system_function(const wchar_t* module, const char* name) {
    HMODULE m = GetModuleHandleW(module);
    if (m == nullptr) m = LoadLibraryW(module);
    if (m == nullptr) return nullptr;
    return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(m, name)));
}

}  // namespace qv
