// Arbitrary bytes as the player's settings file. Reading it never fails
// otherwise than by its lines; every line it says is one line without a
// control byte; and when the file may be rewritten, a zoom change alters only
// the zoom's line (or adds one at the end): every other byte stays.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/settings.h"
#include "fuzz_lines.h"

namespace {

using qv::fuzz::lines_of;

std::string folder() {
    static const std::string made = [] {
        const auto dir = std::filesystem::temp_directory_path() / ("qv_fuzz_settings_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        return dir.string();
    }();
    return made;
}

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream o;
    o << in.rdbuf();
    return o.str();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = folder() + "/settings";
    const std::string before(reinterpret_cast<const char*>(data), size);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << before;
    qv::SettingsFile f(path, [](const std::string& line) {
        if (line.empty()) std::abort();
        for (const char c : line)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) std::abort();
    });
    qv::Options o;
    f.apply_to(o);
    if (f.set("zoom", "2")) {
        const std::vector<std::string> was = lines_of(before), now = lines_of(slurp(path));
        // The new line ends as the file's lines do: in CR LF where they do.
        const auto zoom_line = [&](std::size_t i) {
            std::string line = now[i];
            if (!line.empty() && line.back() == '\r') line.pop_back();
            return line == "zoom = 2" || (i == 0 && line == "\xEF\xBB\xBFzoom = 2");
        };
        if (now.size() == was.size() + 1) {
            // Added at the end: the lines before are as they were.
            for (std::size_t i = 0; i < was.size(); ++i)
                if (now[i] != was[i]) std::abort();
            if (!zoom_line(was.size())) std::abort();
        } else if (now.size() == was.size()) {
            std::size_t changed = 0;
            for (std::size_t i = 0; i < was.size(); ++i)
                if (now[i] != was[i]) {
                    if (!zoom_line(i)) std::abort();
                    ++changed;
                }
            if (changed > 1) std::abort();
        } else {
            std::abort();
        }
    }
    return 0;
}
