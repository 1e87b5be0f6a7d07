#pragma once
// A file's text in lines, as the game's readers split it: at each newline,
// without a last empty line after a final newline.

#include <string>
#include <vector>

namespace qv::fuzz {

inline std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t nl = text.find('\n', at);
        lines.push_back(text.substr(at, nl == std::string::npos ? std::string::npos : nl - at));
        at = nl == std::string::npos ? text.size() : nl + 1;
    }
    return lines;
}

}  // namespace qv::fuzz
