#include "backends/win32/winmm_midi.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <string>

#include "console/console.h"

namespace qv {
namespace {

using GetNumDevsFn = UINT(WINAPI*)();
using OpenFn = UINT(WINAPI*)(HANDLE*, UINT, DWORD_PTR, DWORD_PTR, DWORD);
using ShortMsgFn = UINT(WINAPI*)(HANDLE, DWORD);

// The game keeps its handle in a 32-bit number; the real one (pointer-sized)
// stays here, and every send goes to it.
constexpr std::int32_t kHandle = 1;

// The library by the name given, loaded if nobody has loaded it yet. It stays
// loaded for the rest of the run.
HMODULE library(const char* name) {
    HMODULE m = GetModuleHandleA(name);
    return m != nullptr ? m : LoadLibraryA(name);
}

// A function of the library, looked up on its first call as a declared
// library function is; what cannot be found ends the program with the
// console's error report.
template <typename F>
F find(const char* library_name, const char* function) {
    HMODULE m = library(library_name);
    if (m == nullptr) throw MidiUnavailable{kErrFileNotFound, std::string("cannot load ") + library_name};
    auto f = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(m, function)));
    if (f == nullptr) throw MidiUnavailable{kErrNoEntryPoint, std::string(library_name) + " has no " + function};
    return f;
}

class WinmmMidiOut : public MidiOut {
public:
    explicit WinmmMidiOut(WinmmChoice choice) : choice_(choice) {}

    unsigned num_devs() override {
        if (choice_.none) return 0;
        if (get_num_devs_ == nullptr) get_num_devs_ = find<GetNumDevsFn>("WINMM", "midiOutGetNumDevs");
        return get_num_devs_();
    }

    // The open's result is not looked at: a failed open leaves the handle
    // null, and every later send fails on its own without effect.
    void open(std::int32_t* handle) override {
        if (open_ == nullptr) open_ = find<OpenFn>("winmm.dll", "midiOutOpen");
        open_(&out_, static_cast<UINT>(choice_.device), 0, 0, 0);
        *handle = kHandle;
    }

    void short_msg(std::int32_t, std::uint32_t msg) override {
        if (short_msg_ == nullptr) short_msg_ = find<ShortMsgFn>("winmm.dll", "midiOutShortMsg");
        short_msg_(out_, msg);
    }

private:
    WinmmChoice choice_;
    GetNumDevsFn get_num_devs_ = nullptr;
    OpenFn open_ = nullptr;
    ShortMsgFn short_msg_ = nullptr;
    HANDLE out_ = nullptr;
};

}  // namespace

std::unique_ptr<MidiOut> make_winmm_midi_out(const WinmmChoice& choice) {
    return std::make_unique<WinmmMidiOut>(choice);
}

}  // namespace qv
