#pragma once
// Script and journal lines alike are words separated by blanks and tabs.
#include <string_view>
#include <vector>

namespace qv {

inline std::vector<std::string_view> split_words(std::string_view line) {
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        const std::size_t j = line.find_first_of(" \t", i);
        const std::size_t end = j == std::string_view::npos ? line.size() : j;
        if (end > i) words.push_back(line.substr(i, end - i));
        i = end;
    }
    return words;
}

}  // namespace qv
