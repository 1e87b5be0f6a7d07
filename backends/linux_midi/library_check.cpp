#include "backends/linux_midi/library_check.h"

#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/auxv.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <string_view>
#include <unordered_map>

#include "backends/linux_midi/regular_file.h"

namespace qv::elf {

namespace {

// The running program's own kind of ELF file: a library of another class or
// machine in a folder is passed over by the loader, as here.
extern "C" const ElfW(Ehdr) __ehdr_start;

#if defined(__x86_64__)
constexpr const char* kMultiarch = "x86_64-linux-gnu";
constexpr std::int32_t kCacheFlags = 0x0303;  // libc6, x86-64
#elif defined(__aarch64__)
constexpr const char* kMultiarch = "aarch64-linux-gnu";
constexpr std::int32_t kCacheFlags = 0x0a03;  // libc6, AArch64
#elif defined(__i386__)
constexpr const char* kMultiarch = "i386-linux-gnu";
constexpr std::int32_t kCacheFlags = 0x0003;  // libc6
#else
constexpr const char* kMultiarch = "";
constexpr std::int32_t kCacheFlags = 0x0003;
#endif

// A whole file mapped read-only; empty when it cannot be opened or mapped.
class MappedFile {
public:
    // exists: there is a file of that name (the loader stops at one it can
    // open but not use, and passes over one it cannot open). A file that is
    // not a regular one (a named pipe, whose open would wait for a writer, as
    // the loader's own would) is never opened: why_not says what it is.
    explicit MappedFile(const std::string& path) {
        const RegularFile f = open_regular(path.c_str());
        // A regular file that cannot be opened is passed over, as by the loader.
        exists_ = f.fd >= 0 || (f.mode != 0 && !S_ISREG(f.mode));
        if (f.fd < 0) {
            why_not_ = f.why;
            return;
        }
        if (f.size > 0) {
            void* p = mmap(nullptr, static_cast<std::size_t>(f.size), PROT_READ, MAP_PRIVATE, f.fd, 0);
            if (p != MAP_FAILED) {
                data_ = static_cast<const unsigned char*>(p);
                size_ = static_cast<std::size_t>(f.size);
            } else {
                why_not_ = std::string("cannot be read (") + std::strerror(errno) + ")";
            }
        }
        close(f.fd);
    }
    ~MappedFile() {
        if (data_) munmap(const_cast<unsigned char*>(data_), size_);
    }
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    bool exists() const { return exists_; }
    // Why a file that exists has no data: "" when it is a readable file.
    const std::string& why_not() const { return why_not_; }
    const unsigned char* data() const { return data_; }
    std::size_t size() const { return size_; }

    // count Ts at off, or nullptr when they do not fit in the file.
    template <typename T>
    const T* at(std::uint64_t off, std::uint64_t count = 1) const {
        if (!data_ || off > size_ || count > (size_ - off) / sizeof(T)) return nullptr;
        return reinterpret_cast<const T*>(data_ + off);
    }

private:
    bool exists_ = false;
    std::string why_not_;
    const unsigned char* data_ = nullptr;
    std::size_t size_ = 0;
};

enum class Kind { Usable, OtherKind, Unusable };

// A file the loader would stop at, and what is wrong with it in a few words.
struct Refusal {
    std::string path, why;
    explicit operator bool() const { return !path.empty(); }
    std::string said() const { return path + " " + why; }
};

// The dynamic part of one ELF file, as the loader reads it.
struct Object {
    std::string path;
    std::unique_ptr<MappedFile> file;
    bool loaded = false;  // already in the process: its own needs are met
    bool unread = false;  // loaded, and its file not looked at yet
    std::string_view soname;
    std::vector<std::string_view> needed;
    std::string_view rpath, runpath;
    const ElfW(Sym)* syms = nullptr;
    std::size_t nsyms = 0;
    const char* strtab = nullptr;
    std::size_t strsz = 0;
    std::uint64_t verneed = 0, verdef = 0;  // file offsets, 0 when none
    std::size_t verneednum = 0, verdefnum = 0;
    bool versym = false;  // it has a symbol version table (DT_VERSYM)
    // The GNU hash table, when there is one: a lookup reads a few words of it
    // instead of the whole symbol table.
    std::uint32_t nbuckets = 0, symoffset = 0, bloom_size = 0, bloom_shift = 0;
    const ElfW(Addr)* bloom = nullptr;
    const std::uint32_t* buckets = nullptr;
    const std::uint32_t* chain = nullptr;
    std::vector<Object*> deps;  // the objects its DT_NEEDED entries name
    std::string why;            // what makes the file unusable, when it is

    std::string_view str(std::uint64_t off) const {
        if (off >= strsz) return {};
        const void* end = std::memchr(strtab + off, '\0', strsz - off);
        return end ? std::string_view(strtab + off) : std::string_view();
    }
};

// The file offset of a virtual address, through the loadable segments.
bool file_offset(const MappedFile& f, const ElfW(Phdr)* ph, int n, std::uint64_t vaddr, std::uint64_t& off) {
    for (int i = 0; i < n; ++i) {
        if (ph[i].p_type == PT_LOAD && vaddr >= ph[i].p_vaddr && vaddr - ph[i].p_vaddr < ph[i].p_filesz) {
            off = vaddr - ph[i].p_vaddr + ph[i].p_offset;
            return off < f.size();
        }
    }
    return false;
}

// Reads the GNU hash table into o and returns the number of dynamic symbols:
// the highest symbol index any bucket's chain reaches, plus one.
std::size_t read_gnu_hash(Object& o, std::uint64_t off) {
    const MappedFile& f = *o.file;
    const auto* head = f.at<std::uint32_t>(off, 4);
    if (!head || head[0] == 0 || head[2] == 0) return 0;
    const std::uint32_t nbuckets = head[0], symoffset = head[1], bloom = head[2];
    const std::uint64_t buckets_off = off + 16 + std::uint64_t(bloom) * sizeof(ElfW(Addr));
    const auto* buckets = f.at<std::uint32_t>(buckets_off, nbuckets);
    if (!buckets) return 0;
    std::uint32_t last = 0;
    for (std::uint32_t i = 0; i < nbuckets; ++i) last = std::max(last, buckets[i]);
    const std::uint64_t chain_off = buckets_off + std::uint64_t(nbuckets) * 4;
    std::size_t count = symoffset;
    if (last >= symoffset) {
        for (;; ++last) {
            const auto* c = f.at<std::uint32_t>(chain_off + std::uint64_t(last - symoffset) * 4);
            if (!c) return 0;
            if (*c & 1) break;
        }
        count = std::size_t(last) + 1;
    }
    o.nbuckets = nbuckets;
    o.symoffset = symoffset;
    o.bloom_size = bloom;
    o.bloom_shift = head[3];
    o.bloom = f.at<ElfW(Addr)>(off + 16, bloom);
    o.buckets = buckets;
    o.chain = f.at<std::uint32_t>(chain_off, count - symoffset);
    if (!o.bloom || !o.chain) o.nbuckets = 0;
    return count;
}

// Reads the file's dynamic section into o. OtherKind: an ELF file for another
// class or machine (passed over); Unusable: no ELF file, or a broken one, with
// what is wrong in o.why.
Kind read_object(Object& o) {
    const MappedFile& f = *o.file;
    const auto unusable = [&o](std::string why) {
        o.why = std::move(why);
        return Kind::Unusable;
    };
    if (!f.why_not().empty()) return unusable(f.why_not());
    if (f.size() == 0) return unusable("is empty");
    const auto* eh = f.at<ElfW(Ehdr)>(0);
    if (f.size() >= SELFMAG && std::memcmp(f.data(), ELFMAG, SELFMAG) != 0) return unusable("is not an ELF file");
    if (!eh) return unusable("is cut short (" + std::to_string(f.size()) + " bytes, less than an ELF header)");
    if (eh->e_ident[EI_CLASS] != __ehdr_start.e_ident[EI_CLASS] || eh->e_ident[EI_DATA] != __ehdr_start.e_ident[EI_DATA] ||
        eh->e_machine != __ehdr_start.e_machine)
        return Kind::OtherKind;
    if ((eh->e_type != ET_DYN && eh->e_type != ET_EXEC) || eh->e_phentsize != sizeof(ElfW(Phdr)))
        return unusable("is no shared library");
    const auto* ph = f.at<ElfW(Phdr)>(eh->e_phoff, eh->e_phnum);
    if (!ph) return unusable("is cut short (its program headers end past the file)");
    // The loader maps every loadable segment from the file: a page of one
    // past the file's end is a SIGBUS at the first touch, which a file cut
    // short (an interrupted unpack, a full disk) has even where its dynamic
    // section is whole.
    std::uint64_t end = 0;
    for (int i = 0; i < eh->e_phnum; ++i) {
        if (ph[i].p_type != PT_LOAD) continue;
        if (ph[i].p_offset > UINT64_MAX - ph[i].p_filesz) return unusable("is damaged (a loadable segment past any file)");
        end = std::max<std::uint64_t>(end, ph[i].p_offset + ph[i].p_filesz);
    }
    if (end > f.size())
        return unusable("is cut short (" + std::to_string(f.size()) + " of " + std::to_string(end) + " bytes)");
    const ElfW(Dyn)* dyn = nullptr;
    std::size_t ndyn = 0;
    for (int i = 0; i < eh->e_phnum; ++i) {
        if (ph[i].p_type == PT_DYNAMIC) {
            ndyn = ph[i].p_filesz / sizeof(ElfW(Dyn));
            dyn = f.at<ElfW(Dyn)>(ph[i].p_offset, ndyn);
        }
    }
    if (!dyn) return unusable("is damaged (no dynamic section)");
    std::uint64_t strtab = 0, symtab = 0, hash = 0, gnu_hash = 0, soname = 0, rpath = 0, runpath = 0;
    std::uint64_t verneed = 0, verdef = 0;
    bool has_soname = false, has_rpath = false, has_runpath = false;
    std::vector<std::uint64_t> needed;
    for (std::size_t i = 0; i < ndyn && dyn[i].d_tag != DT_NULL; ++i) {
        const std::uint64_t v = dyn[i].d_un.d_val;
        switch (dyn[i].d_tag) {
        case DT_STRTAB: strtab = v; break;
        case DT_STRSZ: o.strsz = v; break;
        case DT_SYMTAB: symtab = v; break;
        case DT_HASH: hash = v; break;
        case DT_GNU_HASH: gnu_hash = v; break;
        case DT_NEEDED: needed.push_back(v); break;
        case DT_SONAME: soname = v; has_soname = true; break;
        case DT_RPATH: rpath = v; has_rpath = true; break;
        case DT_RUNPATH: runpath = v; has_runpath = true; break;
        case DT_VERNEED: verneed = v; break;
        case DT_VERNEEDNUM: o.verneednum = v; break;
        case DT_VERDEF: verdef = v; break;
        case DT_VERDEFNUM: o.verdefnum = v; break;
        case DT_VERSYM: o.versym = true; break;
        default: break;
        }
    }
    std::uint64_t off = 0;
    if (!file_offset(f, ph, eh->e_phnum, strtab, off) || !f.at<char>(off, o.strsz))
        return unusable("is damaged (its string table lies outside the file)");
    o.strtab = reinterpret_cast<const char*>(f.data() + off);
    for (std::uint64_t n : needed) o.needed.push_back(o.str(n));
    if (has_soname) o.soname = o.str(soname);
    if (has_rpath) o.rpath = o.str(rpath);
    if (has_runpath) o.runpath = o.str(runpath);
    if (symtab != 0) {
        std::uint64_t hoff = 0;
        if (gnu_hash && file_offset(f, ph, eh->e_phnum, gnu_hash, hoff)) {
            o.nsyms = read_gnu_hash(o, hoff);
        } else if (hash && file_offset(f, ph, eh->e_phnum, hash, hoff)) {
            const auto* h = f.at<std::uint32_t>(hoff, 2);
            o.nsyms = h ? h[1] : 0;
        }
        std::uint64_t soff = 0;
        if (o.nsyms && file_offset(f, ph, eh->e_phnum, symtab, soff)) o.syms = f.at<ElfW(Sym)>(soff, o.nsyms);
        if (!o.syms) o.nsyms = o.nbuckets = 0;
    }
    if (verneed) file_offset(f, ph, eh->e_phnum, verneed, o.verneed);
    if (verdef) file_offset(f, ph, eh->e_phnum, verdef, o.verdef);
    return Kind::Usable;
}

// The loader's cache of library names (/etc/ld.so.cache, glibc's format of
// 2.32 on), for this program's kind of library.
class LoaderCache {
public:
    LoaderCache() {
        MappedFile f("/etc/ld.so.cache");
        static constexpr char kOld[] = "ld.so-1.7.0", kNew[] = "glibc-ld.so.cache1.1";
        std::uint64_t base = 0;
        if (f.size() >= 16 && std::memcmp(f.data(), kOld, sizeof kOld - 1) == 0) {
            const auto* n = f.at<std::uint32_t>(12);
            if (!n) return;
            base = (16 + std::uint64_t(*n) * 12 + 7) & ~std::uint64_t(7);
        }
        const auto* magic = f.at<char>(base, 48);
        if (!magic || std::memcmp(magic, kNew, sizeof kNew - 1) != 0) return;
        const std::uint32_t nlibs = *f.at<std::uint32_t>(base + 20);
        struct Entry {
            std::int32_t flags;
            std::uint32_t key, value, osversion;
            std::uint64_t hwcap;
        };
        const auto* e = f.at<Entry>(base + 48, nlibs);
        if (!e) return;
        const auto text = [&](std::uint32_t off) -> std::string {
            const char* s = f.at<char>(base + off);
            if (!s || !std::memchr(s, '\0', f.size() - (base + off))) return {};
            return s;
        };
        // The first entry of a name is the one the loader takes; entries for
        // particular processor features (glibc-hwcaps) are left to it.
        for (std::uint32_t i = 0; i < nlibs; ++i) {
            if (e[i].flags != kCacheFlags || e[i].hwcap != 0) continue;
            paths_.emplace(text(e[i].key), text(e[i].value));
        }
    }
    const std::string* find(const std::string& name) const {
        const auto it = paths_.find(name);
        return it == paths_.end() ? nullptr : &it->second;
    }

private:
    std::unordered_map<std::string, std::string> paths_;
};

std::vector<std::string> split_path(std::string_view list, const std::string& origin) {
    std::vector<std::string> dirs;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = list.find_first_of(":;", start);
        std::string dir(list.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        for (const char* token : {"${ORIGIN}", "$ORIGIN"}) {
            for (std::size_t p; (p = dir.find(token)) != std::string::npos;) dir.replace(p, std::strlen(token), origin);
        }
        // An empty entry of LD_LIBRARY_PATH is the current folder.
        dirs.push_back(dir.empty() ? "." : dir);
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return dirs;
}

std::string folder_of(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// The closure of a library and the program's own libraries, read once.
class Checker {
public:
    Checker() : exe_(exe_path()) {
        program_.path = "/proc/self/exe";
        program_.file = std::make_unique<MappedFile>(program_.path);
        if (read_object(program_) != Kind::Usable) program_ = Object{};
    }

    // Finds name for `by` (the program when null) as the loader would: the
    // asking object's DT_RPATH (and the program's) unless it has a DT_RUNPATH,
    // LD_LIBRARY_PATH, its DT_RUNPATH, the cache, the system folders. An
    // object is returned already read; nullptr when none is usable, with
    // `broken` set when the loader would stop at an unusable file.
    std::unique_ptr<Object> search(const std::string& name, const Object* by, Refusal& broken) {
        broken = Refusal{};
        if (name.find('/') != std::string::npos) return try_file(name, broken);
        const Object& asking = by ? *by : program_;
        const std::string origin = folder_of(by ? by->path : exe_);
        std::vector<std::string> dirs;
        const auto add = [&](std::string_view list, const std::string& from) {
            if (list.empty()) return;
            for (auto& d : split_path(list, from)) dirs.push_back(std::move(d));
        };
        if (asking.runpath.empty()) {
            add(asking.rpath, origin);
            if (by && program_.runpath.empty()) add(program_.rpath, folder_of(exe_));
        }
        const char* env = getauxval(AT_SECURE) ? nullptr : std::getenv("LD_LIBRARY_PATH");
        if (env && *env) add(env, origin);
        add(asking.runpath, origin);
        for (const std::string& d : dirs) {
            if (auto o = try_file(d + "/" + name, broken)) return o;
            if (broken) return nullptr;
        }
        if (const std::string* p = cache().find(name)) {
            if (auto o = try_file(*p, broken)) return o;
            if (broken) return nullptr;
        }
        std::vector<std::string> system;
        if (*kMultiarch) {
            system.push_back(std::string("/lib/") + kMultiarch);
            system.push_back(std::string("/usr/lib/") + kMultiarch);
        }
        system.insert(system.end(), {"/lib", "/usr/lib"});
        for (const std::string& d : system) {
            if (auto o = try_file(d + "/" + name, broken)) return o;
            if (broken) return nullptr;
        }
        return nullptr;
    }

    LibraryVerdict check(const std::string& name, const std::vector<std::string>& functions) {
        LibraryVerdict v;
        Refusal broken;
        std::unique_ptr<Object> lib = search(name, nullptr, broken);
        if (!lib) {
            v.path = broken.path;
            v.missing = broken ? name + " is no usable library: " + broken.said() : name + " is missing";
            return v;
        }
        v.path = lib->path;
        Object* target = lib.get();
        add_loaded();
        // The library itself may already be loaded (by the same name or path).
        if (Object* same = known(name, lib->soname)) target = read(*same);
        else add(std::move(lib), name);
        for (const std::string& fn : functions) {
            if (!defines(*target, fn)) {
                v.missing = name + " at " + v.path + " lacks " + fn;
                return v;
            }
        }
        // Breadth first, as the loader maps them.
        for (std::size_t i = 0; i < objects_.size(); ++i) {
            Object* o = objects_[i].get();
            if (o->loaded) continue;
            for (std::string_view n : o->needed) {
                const std::string needed(n);
                if (Object* k = known(needed, {})) {
                    o->deps.push_back(k);
                    continue;
                }
                auto dep = search(needed, o, broken);
                if (!dep) {
                    v.missing = needed + " (needed by " + std::string(file_name(*o)) + ") " +
                                (broken ? "is no usable library: " + broken.said() : std::string("is missing"));
                    return v;
                }
                if (Object* k = known(needed, dep->soname)) {
                    names_.emplace(needed, k);
                    o->deps.push_back(k);
                } else {
                    o->deps.push_back(dep.get());
                    add(std::move(dep), needed);
                }
            }
        }
        if (!versions_found(v.missing) || !symbols_found(v.missing)) return v;
        v.ok = true;
        return v;
    }

private:
    std::string exe_;
    Object program_;
    std::deque<std::unique_ptr<Object>> objects_;
    std::unordered_map<std::string, Object*> names_;  // by name asked for, file name and soname
    std::unique_ptr<LoaderCache> cache_;

    const LoaderCache& cache() {
        if (!cache_) cache_ = std::make_unique<LoaderCache>();
        return *cache_;
    }

    static std::string exe_path() {
        char buf[4096];
        const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
        return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string(".");
    }

    static std::string_view file_name(const Object& o) {
        if (!o.soname.empty()) return o.soname;
        const auto slash = o.path.rfind('/');
        return std::string_view(o.path).substr(slash == std::string::npos ? 0 : slash + 1);
    }

    static std::unique_ptr<Object> try_file(const std::string& path, Refusal& broken) {
        auto o = std::make_unique<Object>();
        o->path = path;
        o->file = std::make_unique<MappedFile>(path);
        if (!o->file->exists()) return nullptr;
        switch (read_object(*o)) {
        case Kind::Usable: return o;
        case Kind::OtherKind: return nullptr;
        case Kind::Unusable: broken = Refusal{path, o->why}; return nullptr;
        }
        return nullptr;
    }

    Object* known(const std::string& name, std::string_view soname) const {
        auto it = names_.find(name);
        if (it == names_.end() && !soname.empty()) it = names_.find(std::string(soname));
        return it == names_.end() ? nullptr : it->second;
    }

    void add(std::unique_ptr<Object> o, const std::string& name) {
        names_.emplace(name, o.get());
        if (!o->soname.empty()) names_.emplace(std::string(o->soname), o.get());
        const auto slash = o->path.rfind('/');
        names_.emplace(o->path.substr(slash == std::string::npos ? 0 : slash + 1), o.get());
        names_.emplace(o->path, o.get());
        objects_.push_back(std::move(o));
    }

    // A loaded library's file is read only when a symbol or a version is
    // looked for in it; one that cannot be read defines nothing, and is
    // asked for no versions (its copy in memory has whatever it had).
    static Object* read(Object& o) {
        if (!o.unread) return &o;
        o.unread = false;
        o.file = std::make_unique<MappedFile>(o.path);
        if (read_object(o) != Kind::Usable) {
            o.nsyms = o.nbuckets = o.verdefnum = 0;
            o.verdef = 0;
            o.versym = true;
            o.syms = nullptr;
        }
        return &o;
    }

    // The libraries the process has already loaded, by their file names:
    // they are not loaded again, and their files say what they define.
    void add_loaded() {
        std::vector<std::string> paths;
        dl_iterate_phdr(
            [](dl_phdr_info* info, std::size_t, void* data) {
                if (info->dlpi_name && std::strchr(info->dlpi_name, '/'))
                    static_cast<std::vector<std::string>*>(data)->emplace_back(info->dlpi_name);
                return 0;
            },
            &paths);
        for (const std::string& p : paths) {
            auto o = std::make_unique<Object>();
            o->path = p;
            o->loaded = o->unread = true;
            add(std::move(o), p);
        }
    }

    static bool is_defined(const ElfW(Sym)& s) {
        const int bind = ELF64_ST_BIND(s.st_info);
        return s.st_shndx != SHN_UNDEF && s.st_name != 0 && (bind == STB_GLOBAL || bind == STB_WEAK || bind == STB_GNU_UNIQUE);
    }

    static std::uint32_t gnu_hash(std::string_view name) {
        std::uint32_t h = 5381;
        for (unsigned char c : name) h = h * 33 + c;
        return h;
    }

    // Whether o defines the symbol, through its hash table where it has one.
    static bool defines(const Object& o, std::string_view name, std::uint32_t h) {
        if (o.nbuckets == 0) {
            for (std::size_t i = 0; i < o.nsyms; ++i)
                if (is_defined(o.syms[i]) && o.str(o.syms[i].st_name) == name) return true;
            return false;
        }
        constexpr unsigned kBits = sizeof(ElfW(Addr)) * 8;
        const ElfW(Addr) word = o.bloom[(h / kBits) % o.bloom_size];
        const ElfW(Addr) mask = (ElfW(Addr)(1) << (h % kBits)) | (ElfW(Addr)(1) << ((h >> o.bloom_shift) % kBits));
        if ((word & mask) != mask) return false;
        std::uint32_t i = o.buckets[h % o.nbuckets];
        if (i < o.symoffset) return false;
        for (; i < o.nsyms; ++i) {
            const std::uint32_t c = o.chain[i - o.symoffset];
            if ((c | 1) == (h | 1) && is_defined(o.syms[i]) && o.str(o.syms[i].st_name) == name) return true;
            if (c & 1) return false;
        }
        return false;
    }
    static bool defines(const Object& o, const std::string& name) { return defines(o, name, gnu_hash(name)); }

    // Every version a new object asks of a library is defined there, unless
    // it may be missing (a weak need) or that library defines no versions: the
    // loader then takes it for any version. Only a library without even a
    // symbol version table is refused: the loader's lookup of a versioned
    // symbol found there fails an assertion and ends the process.
    bool versions_found(std::string& missing) {
        for (const auto& op : objects_) {
            const Object& o = *op;
            if (o.loaded || !o.verneed) continue;
            std::uint64_t off = o.verneed;
            for (std::size_t i = 0; i < o.verneednum; ++i) {
                const auto* vn = o.file->at<ElfW(Verneed)>(off);
                if (!vn) break;
                Object* from = known(std::string(o.str(vn->vn_file)), {});
                if (from) read(*from);
                std::uint64_t aoff = off + vn->vn_aux;
                for (unsigned k = 0; k < vn->vn_cnt; ++k) {
                    const auto* a = o.file->at<ElfW(Vernaux)>(aoff);
                    if (!a) break;
                    const bool weak = (a->vna_flags & VER_FLG_WEAK) != 0;
                    if (from && !from->verdef && !from->versym && !weak) {
                        missing = std::string(file_name(*from)) + " has no symbol versions, but " +
                                  std::string(file_name(o)) + " asks version " + std::string(o.str(a->vna_name)) +
                                  " of it";
                        return false;
                    }
                    if (from && from->verdef && !weak && !has_version(*from, o.str(a->vna_name))) {
                        missing = std::string(file_name(*from)) + " lacks version " + std::string(o.str(a->vna_name)) +
                                  " (needed by " + std::string(file_name(o)) + ")";
                        return false;
                    }
                    if (a->vna_next == 0) break;
                    aoff += a->vna_next;
                }
                if (vn->vn_next == 0) break;
                off += vn->vn_next;
            }
        }
        return true;
    }

    static bool has_version(const Object& o, std::string_view version) {
        std::uint64_t off = o.verdef;
        for (std::size_t i = 0; i < o.verdefnum; ++i) {
            const auto* vd = o.file->at<ElfW(Verdef)>(off);
            if (!vd) return false;
            const auto* va = o.file->at<ElfW(Verdaux)>(off + vd->vd_aux);
            if (va && o.str(va->vda_name) == version) return true;
            if (vd->vd_next == 0) return false;
            off += vd->vd_next;
        }
        return false;
    }

    // Every symbol a new object binds to without a weak fallback is defined
    // by some object of the process or of the closure.
    // The object's own dependencies are asked first: they are where a
    // symbol almost always is.
    bool symbols_found(std::string& missing) {
        for (const auto& op : objects_) {
            const Object& o = *op;
            if (o.loaded) continue;
            for (std::size_t i = 0; i < o.nsyms; ++i) {
                const ElfW(Sym)& s = o.syms[i];
                if (s.st_shndx != SHN_UNDEF || s.st_name == 0 || ELF64_ST_BIND(s.st_info) != STB_GLOBAL) continue;
                const std::string_view name = o.str(s.st_name);
                if (name.empty()) continue;
                const std::uint32_t h = gnu_hash(name);
                bool found = false;
                for (Object* d : o.deps)
                    if ((found = defines(*read(*d), name, h))) break;
                for (std::size_t k = 0; !found && k < objects_.size(); ++k)
                    found = defines(*read(*objects_[k]), name, h);
                if (!found) {
                    missing = std::string(file_name(o)) + " needs " + std::string(name) + ", which nothing defines";
                    return false;
                }
            }
        }
        return true;
    }
};

}  // namespace

std::string find_library(const std::string& name) {
    Checker c;
    Refusal broken;
    const auto o = c.search(name, nullptr, broken);
    return o ? o->path : std::string();
}

LibraryVerdict check_library(const std::string& name, const std::vector<std::string>& functions) {
    return Checker().check(name, functions);
}

}  // namespace qv::elf
