#pragma once
// What the kept table's tests share on every system: a folder of the test's
// own, a sample table with bytes of every kind, and the file's text for a table.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/kept_store.h"
#include "state/kept.h"

namespace qv::kept_test {

namespace fs = std::filesystem;

inline std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream o;
    o << in.rdbuf();
    return o.str();
}

inline BestTable sample() {
    BestTable t;
    t.player = std::string("\x83\x65\x83\x58\x83\x67 \"\\", 9);  // テスト "\ in CP932
    t.games = 3;
    t.rows[0] = {10, 1, Fixed12("TARO")};
    t.rows[1] = {12, 4, Fixed12(std::string("\x82\xA0\x82\xA2\x82\xA4\x82\xA6\x82\xA8\x82", 12))};  // ends on a lead byte
    t.rows[2] = {9999, 2, Fixed12("ab  cd  ef  ")};
    return t;
}

class Kept : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("qv_kept_" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
};


// The text with every line ending in CR LF, as another editor may save it.
inline std::string with_crlf(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

// The file's text for a table, with the line that starts with `from` replaced.
inline std::string kept_text(const BestTable& t, const std::string& from = "", const std::string& line = "") {
    std::string text = std::string(kKeptHeader) + "\n";
    for (const std::string& l : table_lines(t)) text += (!from.empty() && l.rfind(from, 0) == 0 ? line : l) + "\n";
    return text;
}

}  // namespace qv::kept_test
