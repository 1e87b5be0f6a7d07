#pragma once
// Whether a shared library would load, found out from its files alone: the
// library is looked for as the dynamic loader looks for it, and its ELF
// dynamic sections, and those of everything it needs, are read. Nothing is
// loaded and the loader's lock is never taken, so the check can run beside
// SDL's own start (whose libraries the loader is busy with) and costs a few
// milliseconds instead of the tens a dlopen of a large library takes.

#include <string>
#include <vector>

namespace qv::elf {

struct LibraryVerdict {
    bool ok = false;
    std::string path;     // the file the loader would take ("" when none)
    std::string missing;  // what is wrong, in a few words ("" when ok)
};

// The file the loader would take for a library name (libfoo.so.1) asked for
// by the running program: LD_LIBRARY_PATH, the loader's cache, then the
// system folders, each candidate an ELF file of this program's kind. "" when
// there is none. A name holding a '/' is that file.
std::string find_library(const std::string& name);

// Checks that the library exists where the loader would find it; that its
// dynamic symbol table defines every one of `functions`; and that everything
// it needs, as far down as it goes, is found too, with every symbol version it
// asks for and every symbol it binds to without a weak fallback defined
// somewhere among them or the running program's own libraries.
//
// What a check of files cannot see (a constructor that fails, a file changed
// between the check and the load, too little room for thread-local storage)
// is left to the load itself.
LibraryVerdict check_library(const std::string& name, const std::vector<std::string>& functions);

}  // namespace qv::elf
