// quorvindelle-headless: the real program on the headless console, fed by an
// input script, on a virtual clock. Exits with the program's own status; a bad
// command line or script exits with 2, a run that cannot end with 3.

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <thread>

#include "console/console.h"
#include "backends/headless/binary_stdio.h"
#include "backends/headless/headless_host.h"
#include "console/midi_out.h"
#include "console/top_level.h"
#include "game/flow.h"
#include "state/game.h"
#include "state/kept.h"
#include "tools/headless/keeping.h"
#include "tools/headless/script.h"

namespace {

constexpr int kBadUsage = 2;
constexpr int kNoEnd = 3;

struct Options {
    bool midi = true;
    bool help = false;
    bool keep_best = false;
    long limit_ms = 600000;
    const char* script = nullptr;
};

constexpr const char* kUsage =
    "usage: quorvindelle-headless [--no-midi] [--limit MS] [--keep-best] SCRIPT\n"
    "  --no-midi   run with no MIDI output device\n"
    "  --limit MS  stop a run that has not ended after MS virtual milliseconds,\n"
    "              or after as many real ones (default 600000; -1: no limit)\n"
    "  --keep-best keep the best 20 and the name where the game keeps them\n"
    "              (not with a journal, which brings its own table)\n"
    "  --help      show this help and exit\n"
    "  SCRIPT      the input script, or - for standard input\n";

int usage(const std::string& why) {
    std::fprintf(stderr, "quorvindelle-headless: %s\n%s", why.c_str(), kUsage);
    return kBadUsage;
}

// Returns what is wrong with the command line, or "".
std::string parse_options(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--no-midi") {
            o.midi = false;
        } else if (arg == "--help") {
            o.help = true;
        } else if (arg == "--keep-best") {
            o.keep_best = true;
        } else if (arg == "--limit") {
            if (i + 1 >= argc) return "--limit needs a value: MS";
            const std::string v = argv[++i];
            char* end = nullptr;
            errno = 0;
            o.limit_ms = std::strtol(v.c_str(), &end, 10);
            // A real limit is a time to wait; -1 alone stands for none.
            if (v.empty() || *end != '\0' || errno != 0 || o.limit_ms < -1 || o.limit_ms > 1'000'000'000)
                return "--limit: '" + v + "' is no limit (0 to 1000000000 milliseconds, or -1 for none)";
        } else if (arg.size() > 1 && arg[0] == '-') {
            return "unknown option '" + arg + "'";
        } else if (!o.script) {
            o.script = argv[i];
        } else {
            return "unexpected argument '" + arg + "': one script only";
        }
    }
    if (!o.script && !o.help) return "no script given";
    return "";
}

// Reads the whole script into the host's queue before the program starts.
bool load_script(const char* path, qv::HeadlessHost& host, const qv::Console& con, qv::script::JournalState& js) {
    if (const std::string why = qv::journal::unusable_file(path); !why.empty()) {
        std::fprintf(stderr, "quorvindelle-headless: %s: %s, not a script or a journal\n", path, why.c_str());
        return false;
    }
    std::ifstream file;
    std::istream* in = &std::cin;
    if (std::strcmp(path, "-") != 0) {
        file.open(path, std::ios::binary);
        if (!file) {
            std::fprintf(stderr, "quorvindelle-headless: cannot read %s\n", path);
            return false;
        }
        in = &file;
    }
    try {
        qv::script::queue_script(*in, path, host, qv::script::file_outputs(con), js);
        if (in->bad()) {
            std::fprintf(stderr, "quorvindelle-headless: %s: cannot read: %s\n", path, std::strerror(errno));
            return false;
        }
        // Standard input may be empty too: there is nothing to run.
        if (js.line == 0) {
            std::fprintf(stderr, "quorvindelle-headless: %s: it is empty, not a script or a journal\n", path);
            return false;
        }
    } catch (const qv::script::BadLine& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return false;
    }
    return true;
}

// The virtual clock only moves while the program pauses or waits: one that
// computes for ever would never reach the limit. The same number of real
// milliseconds ends it too.
void start_wall_guard(long limit_ms) {
#ifdef __EMSCRIPTEN__
    (void)limit_ms;  // no threads in the web build: node's own time-out guards it
#else
    std::thread([limit_ms] {
        std::this_thread::sleep_for(std::chrono::milliseconds(limit_ms));
        std::fprintf(stderr, "quorvindelle-headless: no end within the limit of %ld real ms\n", limit_ms);
        std::fflush(stderr);
        std::_Exit(kNoEnd);
    }).detach();
#endif
}

int run(int argc, char** argv) {
    Options opt;
    if (const std::string why = parse_options(argc, argv, opt); !why.empty()) return usage(why);
    if (opt.help) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    auto host = std::make_unique<qv::HeadlessHost>();
    auto con = std::make_unique<qv::Console>(*host);
    qv::script::JournalState journal;
    if (!load_script(opt.script, *host, *con, journal)) return kBadUsage;
    host->set_time_limit_ms(opt.limit_ms);
    if (opt.limit_ms >= 0) start_wall_guard(opt.limit_ms);
    qv::RecordingMidiOut midi(opt.midi ? 1 : 0);
    auto game = std::make_unique<qv::Game>(*con, midi);
    // A journal's run starts with the table it began with; nothing is kept.
    std::unique_ptr<qv::ScoreStore> store;
    if (opt.keep_best && !journal.best.empty())
        return usage(std::string(opt.script) +
                     " is a journal with a best-20 table of its own: it takes no --keep-best");
    if (opt.keep_best) {
        std::string why;
        store = qv::headless::kept_store(why);
        if (!store) return usage(why);
        game->store = store.get();
    } else if (!journal.best.empty()) {
        try {
            store = std::make_unique<qv::FixedScoreStore>(qv::parse_table_lines(journal.best));
        } catch (const qv::BadTable& e) {
            std::fprintf(stderr, "%s: its best-20 table cannot be read: %s\n", opt.script, e.what());
            return kBadUsage;
        }
        game->store = store.get();
    }
    try {
        qv::start_up(*game);
    } catch (const qv::ProgramEnd& e) {
        // A replay that ends otherwise than its recording went another way.
        if (journal.exit_status >= 0 && journal.exit_status != e.status)
            std::fprintf(stderr, "quorvindelle-headless: the replay ended with status %d, the recorded run with %d\n",
                         e.status, journal.exit_status);
        return e.status;
    } catch (const qv::script::OutputFailed& e) {
        std::fprintf(stderr, "quorvindelle-headless: %s\n", e.what());
        return kBadUsage;
    } catch (const qv::RunStuck& e) {
        std::fprintf(stderr, "quorvindelle-headless: %s\n", e.what());
        return kNoEnd;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    qv::binary_stdio();
    return qv::run_main("quorvindelle-headless", [&] { return run(argc, argv); });
}
