#pragma once
// A shared library opened at run time and its functions looked up by name:
// the Linux MIDI outputs use the sequencer and the synth a machine has, and
// the game runs without them where it has none.

#include <dlfcn.h>

#include <string>

namespace qv {

class RuntimeLibrary {
public:
    // Opens the library by its file name ("libasound.so.2"). It stays loaded
    // for the rest of the run: the functions found in it are kept that long.
    explicit RuntimeLibrary(const char* file) : lib_(dlopen(file, RTLD_NOW | RTLD_LOCAL)) {
        if (lib_ == nullptr) {
            const char* e = dlerror();
            error_ = e ? e : "";
        }
    }

    bool loaded() const { return lib_ != nullptr; }
    // What the loader said when the library would not open.
    const std::string& error() const { return error_; }

    // Sets fn to the library's function of that name; false when it has none.
    template <typename F>
    bool find(const char* name, F& fn) const {
        fn = reinterpret_cast<F>(dlsym(lib_, name));
        return fn != nullptr;
    }

private:
    void* lib_;
    std::string error_;
};

}  // namespace qv
