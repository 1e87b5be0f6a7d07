// The Windows form of backends/files/files.h: paths are UTF-8 in the game and UTF-16 at
// every system call, the game's folder is the user's roaming application
// data, one writer at a time is a lock on a file in the folder, and a file is
// replaced whole by ReplaceFileW or MoveFileExW.

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <io.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <fcntl.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <optional>
#include <vector>

#include "backends/files/files.h"
#include "backends/files/read_within.h"
#include "backends/win32/system_function.h"

namespace qv {
namespace {

// The errno that says what a system error says, so that the callers' lines
// read as they do on Linux ("Permission denied").
int errno_of(DWORD e) {
    switch (e) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_DRIVE:
        case ERROR_BAD_NETPATH:
        case ERROR_BAD_NET_NAME: return ENOENT;
        case ERROR_ACCESS_DENIED:
        case ERROR_WRITE_PROTECT:
        case ERROR_LOCK_VIOLATION:
        case ERROR_CANNOT_MAKE: return EACCES;
        case ERROR_SHARING_VIOLATION: return EBUSY;
        case ERROR_ALREADY_EXISTS:
        case ERROR_FILE_EXISTS: return EEXIST;
        case ERROR_DIRECTORY: return ENOTDIR;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL: return ENOSPC;
        case ERROR_FILENAME_EXCED_RANGE: return ENAMETOOLONG;
        case ERROR_INVALID_NAME:
        case ERROR_BAD_PATHNAME:
        case ERROR_INVALID_PARAMETER: return EINVAL;
        case ERROR_NO_UNICODE_TRANSLATION: return EILSEQ;
        case ERROR_NOT_SUPPORTED:
        case ERROR_INVALID_FUNCTION:
        case ERROR_CALL_NOT_IMPLEMENTED: return ENOSYS;
        case ERROR_NOT_ENOUGH_MEMORY:
        case ERROR_OUTOFMEMORY: return ENOMEM;
        default: return EIO;
    }
}

// errno from the thread's last system error.
void set_errno() { errno = errno_of(GetLastError()); }

// UTF-8 to UTF-16; false with errno EILSEQ for bytes that are no UTF-8.
bool wide(const std::string& s, std::wstring& out) {
    out.clear();
    if (s.empty()) return true;
    const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, s.data(), static_cast<int>(s.size()), nullptr, 0);
    if (n <= 0) {
        errno = EILSEQ;
        return false;
    }
    out.resize(static_cast<std::size_t>(n));
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, s.data(), static_cast<int>(s.size()), out.data(), n);
    return true;
}

std::wstring wide(const std::string& s) {
    std::wstring w;
    wide(s, w);
    return w;
}

std::string utf8(const wchar_t* s, std::size_t n) {
    if (n == 0) return {};
    const int len = WideCharToMultiByte(CP_UTF8, 0, s, static_cast<int>(n), nullptr, 0, nullptr, nullptr);
    if (len <= 0) return {};
    std::string out(static_cast<std::size_t>(len), '\0');
    WideCharToMultiByte(CP_UTF8, 0, s, static_cast<int>(n), out.data(), len, nullptr, nullptr);
    return out;
}

std::string utf8(const std::wstring& s) { return utf8(s.data(), s.size()); }

bool is_separator(char c) { return c == '\\' || c == '/'; }

// Closes a handle on every way out.
struct Handle {
    HANDLE h = INVALID_HANDLE_VALUE;
    ~Handle() {
        if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    }
    bool ok() const { return h != INVALID_HANDLE_VALUE; }
};

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

bool write_all(HANDLE h, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const DWORD part = static_cast<DWORD>(std::min<std::size_t>(text.size() - done, 1u << 20));
        DWORD n = 0;
        if (!WriteFile(h, text.data() + done, part, &n, nullptr)) {
            set_errno();
            return false;
        }
        if (n == 0) {
            errno = ENOSPC;
            return false;
        }
        done += n;
    }
    return true;
}

// The name's last part, without the folder.
std::string name_of(const std::string& path) {
    const auto cut = path.find_last_of("\\/");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

// A name the system keeps for a device in every folder (NUL, CON, COM1,
// "nul.txt" too), or a path into the device namespace (\\.\pipe\x, \\.\COM1):
// opening one may already do something, so it is known by its name.
const char* device_by_name(const std::string& path) {
    if (path.size() >= 4 && is_separator(path[0]) && is_separator(path[1]) && (path[2] == '.' || path[2] == '?') &&
        is_separator(path[3])) {
        std::string rest = path.substr(4);
        for (char& c : rest) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (rest.rfind("pipe", 0) == 0 && rest.size() > 4 && is_separator(rest[4])) return "a named pipe";
        // \\?\C:\... is a plain path written the long way.
        if (rest.size() >= 2 && rest[1] == ':') return nullptr;
        if (rest.rfind("unc", 0) == 0 && rest.size() > 3 && is_separator(rest[3])) return nullptr;
        return "a device";
    }
    std::string base = name_of(path);
    base = base.substr(0, base.find('.'));
    while (!base.empty() && base.back() == ' ') base.pop_back();
    for (char& c : base) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (base == "CON" || base == "PRN" || base == "AUX" || base == "NUL" || base == "CONIN$" || base == "CONOUT$")
        return "a device";
    const bool port = base.rfind("COM", 0) == 0 || base.rfind("LPT", 0) == 0;
    if (base.size() == 4 && port && base[3] >= '1' && base[3] <= '9') return "a device";
    return nullptr;
}

// What an open handle that is no file on a disk is.
const char* what_it_is(DWORD type) {
    if (type == FILE_TYPE_PIPE) return "a named pipe";
    if (type == FILE_TYPE_CHAR) return "a device";
    return "not a regular file";
}

// Whether name is one of NAME's temporaries: NAME.new (as older versions
// wrote) or NAME.new-XXXXXX. Names compare without case, as the system's do.
bool is_temporary_of(const std::string& name, const std::string& of) {
    const std::string lead = of + ".new";
    if (name.size() < lead.size() || _strnicmp(name.c_str(), lead.c_str(), lead.size()) != 0) return false;
    return name.size() == lead.size() || (name.size() == lead.size() + 7 && name[lead.size()] == '-');
}

void remove_stale_temporaries(const std::string& target) {
    const std::string folder = folder_of(target), name = name_of(target);
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileW(wide(in_folder(folder, name + ".new*")).c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) return;
    std::vector<std::string> stale;
    do {
        const std::string n = utf8(found.cFileName, std::wcslen(found.cFileName));
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 && is_temporary_of(n, name)) stale.push_back(n);
    } while (FindNextFileW(find, &found));
    FindClose(find);
    for (const std::string& s : stale) DeleteFileW(wide(in_folder(folder, s)).c_str());
}

// Where the first folder that may be made begins: past "C:\", "\\server\share\"
// or "\\?\C:\".
std::size_t root_length(const std::string& p) {
    std::size_t at = 0;
    if (p.size() >= 4 && is_separator(p[0]) && is_separator(p[1]) && p[2] == '?' && is_separator(p[3])) at = 4;
    if (p.size() >= at + 2 && p[at + 1] == ':') return std::min(p.size(), at + 3);
    if (at == 0 && p.size() >= 2 && is_separator(p[0]) && is_separator(p[1])) {
        // \\server\share\ : the share is no folder to make.
        std::size_t cut = p.find_first_of("\\/", 2);
        if (cut != std::string::npos) cut = p.find_first_of("\\/", cut + 1);
        return cut == std::string::npos ? p.size() : cut + 1;
    }
    return is_separator(p[0]) ? 1 : 0;
}

// The temporary's six characters: lowercase, as the folder may not tell
// cases apart.
std::string random_tail() {
    static std::uint64_t state =
        GetTickCount64() * 0x9E3779B97F4A7C15ull ^ (static_cast<std::uint64_t>(GetCurrentProcessId()) << 32);
    static const char kChars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string out;
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    state ^= static_cast<std::uint64_t>(now.QuadPart) + GetCurrentThreadId();
    for (int i = 0; i < 6; ++i) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        out += kChars[(state >> 33) % 36];
    }
    return out;
}

// Flushes the file to disk, or hands it to the tests' hook as a C runtime
// descriptor of its own (closed after it).
int flush(HANDLE h, const ReplaceHooks& hooks) {
    if (!hooks.sync) {
        if (FlushFileBuffers(h)) return 0;
        set_errno();
        return -1;
    }
    HANDLE copy = INVALID_HANDLE_VALUE;
    if (!DuplicateHandle(GetCurrentProcess(), h, GetCurrentProcess(), &copy, 0, FALSE, DUPLICATE_SAME_ACCESS)) {
        set_errno();
        return -1;
    }
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(copy), _O_WRONLY);
    if (fd < 0) {
        CloseHandle(copy);
        return -1;
    }
    const int r = hooks.sync(fd);
    const int e = errno;
    _close(fd);
    errno = e;
    return r;
}

}  // namespace

bool make_folders(const std::string& path) {
    std::wstring w;
    if (!wide(path, w)) return false;
    for (std::size_t at = root_length(path); at <= path.size(); ++at) {
        if (at < path.size() && !is_separator(path[at])) continue;
        if (at == 0 || is_separator(path[at - 1])) continue;
        const std::string part = path.substr(0, at);
        if (!CreateDirectoryW(wide(part).c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
            // A drive's root or a share cannot be made, and need not be.
            const DWORD e = GetLastError();
            const DWORD a = GetFileAttributesW(wide(part).c_str());
            if (a != INVALID_FILE_ATTRIBUTES) continue;
            errno = errno_of(e);
            return false;
        }
    }
    const DWORD a = GetFileAttributesW(w.c_str());
    if (a == INVALID_FILE_ATTRIBUTES) {
        set_errno();
        return false;
    }
    if ((a & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        errno = ENOTDIR;
        return false;
    }
    return true;
}

// The user's roaming application data, as the system names it; the APPDATA
// variable where the system names none.
std::string game_folder(GameFolder) {
    using KnownFolderPathFn = HRESULT(WINAPI*)(REFKNOWNFOLDERID, DWORD, HANDLE, PWSTR*);
    using TaskMemFreeFn = void(WINAPI*)(void*);
    const auto folder = system_function<KnownFolderPathFn>(L"shell32.dll", "SHGetKnownFolderPath");
    const auto release = system_function<TaskMemFreeFn>(L"ole32.dll", "CoTaskMemFree");
    PWSTR known = nullptr;
    std::string base;
    if (folder != nullptr && SUCCEEDED(folder(FOLDERID_RoamingAppData, 0, nullptr, &known)) && known != nullptr)
        base = utf8(known, std::wcslen(known));
    if (known != nullptr && release != nullptr) release(known);
    if (base.empty()) {
        const wchar_t* env = _wgetenv(L"APPDATA");
        // Only a full path: a relative one would move with the working folder.
        if (env != nullptr && ((env[0] != L'\0' && env[1] == L':' && (env[2] == L'\\' || env[2] == L'/')) ||
                               (env[0] == L'\\' && env[1] == L'\\')))
            base = utf8(env, std::wcslen(env));
    }
    while (base.size() > 3 && is_separator(base.back())) base.pop_back();
    return base.empty() ? "" : in_folder(base, "Quorvindelle");
}

std::string no_game_folder(GameFolder) {
    return "the system names no application data folder and APPDATA is not set";
}

std::string in_folder(const std::string& folder, const std::string& name) {
    if (!folder.empty() && is_separator(folder.back())) return folder + name;
    return folder + "\\" + name;
}

std::string folder_of(const std::string& path) {
    const auto cut = path.find_last_of("\\/");
    if (cut == std::string::npos) return path.size() >= 2 && path[1] == ':' ? path.substr(0, 2) : ".";
    const std::size_t root = root_length(path);
    if (cut < root) return path.substr(0, root);
    return path.substr(0, cut);
}

FileRead read_file_bounded(const std::string& path, std::size_t most) {
    FileRead r;
    const auto failed = [&r](FileRead::Kind kind) {
        r.kind = kind;
        r.why = std::strerror(errno);
        r.error = errno;
        r.text.clear();
        return r;
    };
    std::wstring w;
    if (!wide(path, w)) return failed(FileRead::Kind::Failed);
    // Known by its name first: a device is never opened.
    if (const char* device = device_by_name(path)) {
        r.kind = FileRead::Kind::NotRegular;
        r.why = device;
        return r;
    }
    const DWORD attributes = GetFileAttributesW(w.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        set_errno();
        return failed(errno == ENOENT ? FileRead::Kind::Absent : FileRead::Kind::Failed);
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        r.kind = FileRead::Kind::Directory;
        r.why = std::strerror(EISDIR);
        return r;
    }
    if (attributes & FILE_ATTRIBUTE_DEVICE) {
        r.kind = FileRead::Kind::NotRegular;
        r.why = "a device";
        return r;
    }
    // Others may go on reading, writing, renaming it meanwhile, as on Linux.
    Handle f{CreateFileW(w.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)};
    if (!f.ok()) {
        set_errno();
        return failed(errno == ENOENT ? FileRead::Kind::Absent : FileRead::Kind::Failed);
    }
    // Looked at again once open: the path may have been replaced in between.
    if (const DWORD type = GetFileType(f.h); type != FILE_TYPE_DISK) {
        r.kind = FileRead::Kind::NotRegular;
        r.why = what_it_is(type);
        return r;
    }
    LARGE_INTEGER size;
    if (!GetFileSizeEx(f.h, &size)) {
        set_errno();
        return failed(FileRead::Kind::Failed);
    }
    read_within(r, static_cast<unsigned long long>(size.QuadPart), most,
                [&](char* buf, std::size_t buf_size) -> std::optional<std::size_t> {
                    DWORD n = 0;
                    if (ReadFile(f.h, buf, static_cast<DWORD>(buf_size), &n, nullptr)) return n;
                    set_errno();
                    failed(FileRead::Kind::Failed);
                    return std::nullopt;
                });
    return r;
}

// The lock is the first byte of the folder's file "lock", taken exclusive:
// the system lets it go when the game ends in any way.
FolderLock::FolderLock(const std::string& folder) {
    if (!make_folders(folder)) {
        why_ = std::string("cannot make the folder: ") + std::strerror(errno);
        return;
    }
    HANDLE h = CreateFileW(wide(in_folder(folder, "lock")).c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll, nullptr,
                           OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        set_errno();
        why_ = std::string("cannot open the folder's lock: ") + std::strerror(errno);
        return;
    }
    fd_ = reinterpret_cast<std::intptr_t>(h);
    OVERLAPPED at{};
    if (!LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &at)) {
        const DWORD e = GetLastError();
        // A file system without locks: written without one.
        if (e == ERROR_NOT_SUPPORTED || e == ERROR_INVALID_FUNCTION || e == ERROR_CALL_NOT_IMPLEMENTED) {
            unsupported_ = true;
            return;
        }
        errno = errno_of(e);
        why_ = std::string("cannot lock the folder: ") + std::strerror(errno);
        return;
    }
    held_ = true;
}

FolderLock::~FolderLock() {
    if (fd_ < 0) return;
    HANDLE h = reinterpret_cast<HANDLE>(fd_);
    if (held_) {
        OVERLAPPED at{};
        UnlockFileEx(h, 0, 1, 0, &at);
    }
    CloseHandle(h);
}

// The file a link names, as the system follows it (a symbolic link or a
// junction on the way): the final path of the file opened through it. A
// path that is no link, or leads nowhere, is itself.
std::string link_target(const std::string& path) {
    std::wstring w;
    if (!wide(path, w)) return path;
    const DWORD attributes = GetFileAttributesW(w.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return path;
    bool linked = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    // A folder on the way may be a link too: the final path then differs.
    Handle f{CreateFileW(w.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr)};
    if (!f.ok()) return path;
    std::vector<wchar_t> buf(MAX_PATH + 1);
    DWORD n = GetFinalPathNameByHandleW(f.h, buf.data(), static_cast<DWORD>(buf.size()), FILE_NAME_NORMALIZED);
    if (n >= buf.size()) {
        buf.resize(n + 1);
        n = GetFinalPathNameByHandleW(f.h, buf.data(), static_cast<DWORD>(buf.size()), FILE_NAME_NORMALIZED);
    }
    if (n == 0 || n >= buf.size()) return path;
    std::wstring final(buf.data(), n);
    // Named plainly, as the player writes paths: C:\x, \\server\share\x.
    if (final.rfind(L"\\\\?\\UNC\\", 0) == 0)
        final = L"\\\\" + final.substr(8);
    else if (final.rfind(L"\\\\?\\", 0) == 0)
        final = final.substr(4);
    std::wstring given = w;
    for (wchar_t& c : given)
        if (c == L'/') c = L'\\';
    if (!linked && CompareStringOrdinal(final.c_str(), -1, given.c_str(), -1, TRUE) == CSTR_EQUAL) return path;
    // Where the two differ only in how the folders were written (a relative
    // path, "..", short names), the path as given goes on.
    if (!linked) {
        std::vector<wchar_t> full(32768);
        const DWORD m = GetFullPathNameW(given.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
        if (m > 0 && m < full.size()) {
            std::vector<wchar_t> longer(32768);
            const DWORD l = GetLongPathNameW(full.data(), longer.data(), static_cast<DWORD>(longer.size()));
            const wchar_t* plain = l > 0 && l < longer.size() ? longer.data() : full.data();
            if (CompareStringOrdinal(final.c_str(), -1, plain, -1, TRUE) == CSTR_EQUAL) return path;
        }
    }
    return utf8(final);
}

bool replace_file(const std::string& path, const std::string& text, unsigned, bool locked, std::string& why,
                  const ReplaceHooks& hooks) {
    const auto failed = [&why](const char* what) {
        why = std::string(what) + ": " + std::strerror(errno);
        return false;
    };
    const auto step = [&hooks](ReplaceStep s) {
        if (hooks.after_step) hooks.after_step(s);
    };
    const std::string target = link_target(path);
    std::wstring wtarget;
    if (!wide(target, wtarget)) return failed("cannot write");
    const DWORD attributes = GetFileAttributesW(wtarget.c_str());
    const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
    if (exists) {
        if (attributes & FILE_ATTRIBUTE_READONLY) {
            why = "it is read-only";
            return false;
        }
        // A file its permissions keep from this user is read-only to the game too.
        Handle probe{CreateFileW(wtarget.c_str(), GENERIC_WRITE, kShareAll, nullptr, OPEN_EXISTING, 0, nullptr)};
        if (!probe.ok() && GetLastError() == ERROR_ACCESS_DENIED) {
            why = "it is read-only";
            return false;
        }
    }
    // Only under the lock is no other writer's temporary among them.
    if (locked) remove_stale_temporaries(target);
    std::string temp;
    Handle out;
    for (int tries = 0; tries < 100 && !out.ok(); ++tries) {
        temp = target + ".new-" + random_tail();
        out.h = CreateFileW(wide(temp).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (!out.ok() && GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS) break;
    }
    if (!out.ok()) {
        set_errno();
        return failed("cannot write");
    }
    const std::wstring wtemp = wide(temp);
    const bool ok = write_all(out.h, text);
    step(ReplaceStep::Written);
    if (!ok || flush(out.h, hooks) != 0) {
        const int e = errno;
        CloseHandle(out.h);
        out.h = INVALID_HANDLE_VALUE;
        DeleteFileW(wtemp.c_str());
        errno = e;
        return failed("cannot write");
    }
    CloseHandle(out.h);
    out.h = INVALID_HANDLE_VALUE;
    step(ReplaceStep::Flushed);
    // ReplaceFileW keeps the old file's attributes, its permissions and its
    // creation time; a new file, or one ReplaceFileW cannot take (a file
    // system without it), is moved into place, through to the disk.
    bool moved = exists && ReplaceFileW(wtarget.c_str(), wtemp.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS,
                                        nullptr, nullptr);
    if (!moved) moved = MoveFileExW(wtemp.c_str(), wtarget.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    if (!moved) {
        set_errno();
        const int e = errno;
        DeleteFileW(wtemp.c_str());
        errno = e;
        return failed("cannot rename");
    }
    step(ReplaceStep::Renamed);
    // The folder has no flush of its own here: the move went through to the disk.
    step(ReplaceStep::FolderFlushed);
    return true;
}

std::string set_file_aside(const std::string& path) {
    // A move that never goes over another file.
    const std::string target = link_target(path);
    const std::wstring from = wide(target);
    for (int n = 1; n < 1000; ++n) {
        const std::string aside = target + ".damaged-" + std::to_string(n);
        if (MoveFileExW(from.c_str(), wide(aside).c_str(), MOVEFILE_WRITE_THROUGH)) return aside;
        const DWORD e = GetLastError();
        if (e != ERROR_ALREADY_EXISTS && e != ERROR_FILE_EXISTS) {
            errno = errno_of(e);
            break;
        }
    }
    return "";
}

}  // namespace qv
