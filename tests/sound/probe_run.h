#pragma once
// Runs midi_probe in a child process with a chosen environment: the fake
// libasound first on the library path, the ports it offers, SDL's audio driver.
// Variables of the surrounding shell that would change the outcome are removed.

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace probe {

struct Result {
    int status = -1;
    std::string out;
    std::string err;  // what it wrote on stderr
};

inline bool is_controlled(const std::string& entry) {
    for (const char* name : {"LD_LIBRARY_PATH=", "SDL_AUDIODRIVER=", "SDL_DISKAUDIOFILE=",
                             "FAKE_SEQ_PORTS=", "FAKE_SEQ_LOG=", "FAKE_FLUID_LOG=", "FAKE_FLUID_GATE="}) {
        if (entry.rfind(name, 0) == 0) return true;
    }
    return false;
}

inline std::vector<std::string> environment(const std::map<std::string, std::string>& vars) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        if (!is_controlled(*e)) env.emplace_back(*e);
    }
    for (const auto& [k, v] : vars) env.push_back(k + "=" + v);
    return env;
}

inline std::string temp_path(const std::string& name);

// Runs the probe; on_line sees each line of its stdout as it comes.
inline Result run(const std::map<std::string, std::string>& vars, const std::vector<std::string>& args,
                  const std::function<void(const std::string&)>& on_line) {
    std::vector<std::string> env = environment(vars);
    std::vector<std::string> argv_s = {QV_MIDI_PROBE};
    argv_s.insert(argv_s.end(), args.begin(), args.end());
    std::vector<char*> argv, envp;
    for (auto& s : argv_s) argv.push_back(s.data());
    for (auto& s : env) envp.push_back(s.data());
    argv.push_back(nullptr);
    envp.push_back(nullptr);
    int fds[2];
    if (pipe(fds) != 0) return {};
    const std::string err_path = temp_path("probe_stderr");
    std::FILE* err_file = std::fopen(err_path.c_str(), "w+");
    if (!err_file) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], 1);
        dup2(fileno(err_file), 2);
        close(fds[0]);
        close(fds[1]);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    close(fds[1]);
    Result r;
    char buf[4096];
    std::size_t seen = 0;
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) {
        r.out.append(buf, static_cast<size_t>(n));
        for (std::size_t end; (end = r.out.find('\n', seen)) != std::string::npos; seen = end + 1)
            if (on_line) on_line(r.out.substr(seen, end - seen));
    }
    close(fds[0]);
    waitpid(pid, &r.status, 0);
    std::fclose(err_file);
    std::ifstream err(err_path);
    std::stringstream text;
    text << err.rdbuf();
    r.err = text.str();
    std::remove(err_path.c_str());
    return r;
}

inline Result run(const std::map<std::string, std::string>& vars, const std::vector<std::string>& args) {
    return run(vars, args, nullptr);
}

// A file name of this test process's own: several builds may run these tests at
// the same time on one machine.
inline std::string temp_path(const std::string& name) {
    return ::testing::TempDir() + name + "_" + std::to_string(getpid());
}

inline std::vector<std::string> lines_of(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream f(path);
    for (std::string l; std::getline(f, l);) lines.push_back(l);
    return lines;
}

}  // namespace probe
