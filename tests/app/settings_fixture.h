#pragma once
// What the settings file's tests share on every system: a folder of the
// test's own with the file's path in it, the options a command line and the
// file give, and the lines the file's reader said.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "app/settings.h"

namespace qv::settings_test {

namespace fs = std::filesystem;

class Settings : public testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("qv_settings_test_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        path = (dir / "quorvindelle" / "settings").string();
    }
    void TearDown() override {
        fs::permissions(dir, fs::perms::owner_all);
        fs::remove_all(dir);
    }
    void write_file(const std::string& text) {
        fs::create_directories(fs::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }
    std::string read_file() const {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // The options the command line args and then the file give.
    Options load(SettingsFile& f, std::vector<std::string_view> args = {}) {
        args.insert(args.begin(), "quorvindelle");
        ParseResult r = parse_options(args);
        EXPECT_EQ(r.error, "");
        f.apply_to(r.options);
        return r.options;
    }
    SettingsFile file() {
        return SettingsFile(path, [this](const std::string& line) { said.push_back(line); });
    }

    fs::path dir;
    std::string path;
    std::vector<std::string> said;
};

}  // namespace qv::settings_test
