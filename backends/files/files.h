#pragma once
// The file steps the kept table and the settings file share: finding their
// folder, reading a file with a bound, one writer at a time, and replacing a
// file whole. Every call the system makes for them is here, one file for each
// system: files_posix.cpp and files_windows.cpp (UTF-16 paths at the system
// calls, a lock file, ReplaceFileW). Paths are UTF-8; errno says what failed
// on both.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace qv {

// Makes the folder and its parents (each 0700 when new), as mkdir -p; false
// with errno set, ENOTDIR when the path is there but is no folder.
bool make_folders(const std::string& path);

// (Linux) An XDG base folder: $VAR when it is absolute (a relative one is not valid
// and is passed over), else under_home below $HOME; "" when neither is
// known. E.g. xdg_folder("XDG_STATE_HOME", ".local/state").
std::string xdg_folder(const char* var, const char* under_home);

// The game's folders, each in its system's place: the settings file's, and
// the one of what the game keeps between runs (the best 20).
enum class GameFolder { Settings, Kept };

// The folder, or "" when the environment names none. Linux:
// $XDG_CONFIG_HOME/quorvindelle and $XDG_STATE_HOME/quorvindelle (xdg_folder);
// Windows: %APPDATA%\Quorvindelle for both (the known folder RoamingAppData,
// else the APPDATA variable).
std::string game_folder(GameFolder which);

// Why game_folder gives "", as the end of a sentence: "neither
// XDG_CONFIG_HOME nor HOME is set".
std::string no_game_folder(GameFolder which);

// The file `name` in `folder`, joined as the system writes paths.
std::string in_folder(const std::string& folder, const std::string& name);

// The folder a path is in: "." for a bare name.
std::string folder_of(const std::string& path);

// What reading a file found.
struct FileRead {
    enum class Kind {
        Read,        // text holds the whole file
        Absent,      // nothing there
        Directory,   // a folder
        NotRegular,  // a named pipe, a device or a socket: never read, never waited on
        TooLong,     // longer than the bound: not read whole
        Failed,      // cannot be opened or read: why says so
    } kind = Kind::Absent;
    std::string text;
    std::string why;  // the system's reason (Failed), or what the file is (NotRegular: "a named pipe")
    int error = 0;    // the errno of Failed (ENOTDIR: a part of the path is no folder)
};

// Reads the file at path whole when it is a regular file of at most `most`
// bytes. What the file is, is known before a byte is read: a named pipe or
// a device is never opened for reading, and a longer file is read no further
// than most + 1 bytes.
FileRead read_file_bounded(const std::string& path, std::size_t most);

// The lock of a folder: one writer at a time, among the games on this
// machine, for the files in it. The folder is made first when it is not
// there (make_folders). Held from construction until destruction; the
// constructor waits while another game holds it.
class FolderLock {
public:
    explicit FolderLock(const std::string& folder);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    // Whether the lock is held. A folder whose file system cannot lock
    // (some network file systems) is written without it: held() is false,
    // unsupported() true, and each writer still writes a temporary of its own.
    bool held() const { return fd_ >= 0 && held_; }
    bool unsupported() const { return unsupported_; }
    // Whether the folder may be written: held or unsupported.
    bool usable() const { return held() || unsupported(); }
    // Why the folder could not be made, opened or locked, when it is not usable.
    const std::string& why() const { return why_; }

private:
    std::intptr_t fd_ = -1;  // the folder's descriptor (on Windows the lock file's handle)
    bool held_ = false;
    bool unsupported_ = false;
    std::string why_;
};

// Where a path's bytes go: the path itself, or the file a symbolic link there
// names (followed through further links).
std::string link_target(const std::string& path);

// The steps of replace_file, for tests that stop it between two of them.
enum class ReplaceStep { Written, Flushed, Renamed, FolderFlushed };
struct ReplaceHooks {
    std::function<void(ReplaceStep)> after_step;
    // Flushes a file or the folder to disk (fsync when empty); tests watch its order among the steps.
    std::function<int(int fd)> sync;
};

// Replaces the file at path whole with text, so that a crash at any moment
// leaves the old file or the new one and never half of one: a temporary of
// this writer's own beside it (NAME.new-XXXXXX) is written, flushed, given
// the old file's permissions (new_mode for a new file), renamed over it, and
// the folder flushed. A link is written through to its target and stays a
// link. A file that is read-only is left as it is (why: "it is read-only").
// When the folder's lock is held, temporaries an interrupted write left
// behind are removed first. False with why set ("cannot write: ...").
bool replace_file(const std::string& path, const std::string& text, unsigned new_mode, bool locked,
                  std::string& why, const ReplaceHooks& hooks = {});

// Moves the file at path aside as path.damaged-N, the first N not taken,
// never over another file. A link stays where it is and the file it names is
// moved aside beside that file. Returns the new name, or "" with errno set.
std::string set_file_aside(const std::string& path);

}  // namespace qv
