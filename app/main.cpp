// The game in its real window: the command line, the console on the
// platform's window, the platform's MIDI output, and the game's start-up,
// which runs until the program ends. What differs between the platforms is
// in platform_*.cpp (app/platform.h).

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/kept_store.h"
#include "app/options.h"
#include "app/platform.h"
#include "app/settings.h"
#include "backends/journal/journal.h"
#include "backends/journal/journal_file.h"
#include "console/ahead.h"
#include "console/console.h"
#include "console/top_level.h"
#include "game/flow.h"
#include "state/game.h"
#include "state/kept.h"

namespace {

// The run ended as usual but its journal could not be written whole
// (documented in --help, the README and the manual page).
constexpr int kRecordFailed = 4;

// What the command line asks of the run beyond the window: a journal to
// write or one to play, each opened before the window so that a bad one is
// reported and nothing runs.
struct Journals {
    int record_fd = -1;
    bool record_created = false;  // the journal file did not exist before this run
    bool record_started = false;  // the window came up and the recorder emptied the file
    std::vector<qv::journal::Item> replay;
    std::unique_ptr<qv::ScoreStore> store;  // none: nothing is kept, as by default
    std::optional<qv::BestTable> start_table;
    int replay_status = -1;  // the replayed journal's exit line; -1 without one
};

int run(qv::platform::Window& window, qv::MidiOut& midi, const qv::Options& options, Journals& journals,
        qv::ConsoleState&& state) {
    qv::Host* host = window.host.get();
    std::unique_ptr<qv::journal::RecordingHost> recorder;
    std::unique_ptr<qv::journal::ReplayHost> replayer;
    if (journals.record_fd >= 0) {
        recorder = std::make_unique<qv::journal::RecordingHost>(*window.host, journals.record_fd, options.record);
        journals.record_started = true;
        // The table the run starts with goes first, so that the replay starts with it too.
        if (journals.start_table)
            for (const std::string& line : qv::table_lines(*journals.start_table)) recorder->note("best " + line);
        host = recorder.get();
    } else if (!options.replay.empty()) {
        replayer = std::make_unique<qv::journal::ReplayHost>(*window.host, journals.replay);
        host = replayer.get();
    }
    qv::Console console(*host, std::move(state));
    auto game = std::make_unique<qv::Game>(console, midi);
    game->store = journals.store.get();
    try {
        qv::start_up(*game);
    } catch (const qv::ProgramEnd& end) {
        // The window goes first, so that it disappears at once while the
        // MIDI output and the game are taken down behind it.
        window.close();
        if (recorder) {
            recorder->finish(end.status);
            // A script that records must be able to tell that the journal is not whole.
            if (recorder->failed() && end.status == 0) return kRecordFailed;
        }
        if (replayer && !replayer->closed_by_player() && journals.replay_status >= 0 &&
            journals.replay_status != end.status)
            std::fprintf(stderr, "quorvindelle: the replay ended with status %d, the recorded run with %d\n",
                         end.status, journals.replay_status);
        return end.status;
    }
}

// The table a replay starts with: its journal's best lines, when it has them.
std::optional<qv::BestTable> journal_table(const std::vector<qv::journal::Item>& items) {
    std::vector<std::string> lines;
    for (const qv::journal::Item& it : items)
        if (it.kind == qv::journal::Item::Kind::Best) lines.push_back(it.text);
    if (lines.empty()) return std::nullopt;
    return qv::parse_table_lines(lines);
}

// Returns false after saying what is wrong.
bool open_journals(const qv::Options& options, Journals& out) {
    try {
        // "-" is standard output, as --replay - reads standard input.
        if (options.record == "-") {
            out.record_fd = qv::journal::duplicate_stdout();
            if (out.record_fd < 0)
                throw qv::journal::Error(std::string("cannot write the journal to standard output: ") + std::strerror(errno));
        } else if (!options.record.empty()) {
            out.record_fd = qv::journal::RecordingHost::create_file(options.record, &out.record_created);
        }
        if (!options.replay.empty()) {
            out.replay = qv::journal::read_file(options.replay);
            for (const qv::journal::Item& it : out.replay)
                if (it.kind == qv::journal::Item::Kind::Exit) out.replay_status = it.status;
            try {
                out.store = std::make_unique<qv::FixedScoreStore>(journal_table(out.replay));
            } catch (const qv::BadTable& e) {
                throw qv::journal::Error(options.replay + ": its best-20 table cannot be read: " + e.what());
            }
        }
    } catch (const qv::journal::Error& e) {
        qv::platform::fail(e.what());
        return false;
    }
    if (options.keep_best) {
        // Read now: what is wrong with the kept file is said before the window opens.
        auto kept = std::make_unique<qv::FileScoreStore>(qv::kept_folder());
        kept->say = [](const std::string& line) { qv::platform::say(line); };
        out.start_table = kept->load();
        out.store = std::move(kept);
    }
    return true;
}

}  // namespace

// Without options or a settings file the game starts as it always has and
// keeps nothing; the environment (XDG_CONFIG_HOME, XDG_STATE_HOME, HOME) names
// the settings file and, with --keep-best, the kept scores' folder.
int main(int argc, char** argv) {
    const std::vector<std::string> args = qv::platform::arguments(argc, argv);
    qv::ParseResult parsed = qv::parse_options(std::vector<std::string_view>(args.begin(), args.end()));
    if (!parsed.error.empty()) {
        qv::platform::fail(parsed.error);
        return 2;
    }
    if (parsed.options.help || parsed.options.version) {
        qv::platform::use_console();
        if (parsed.options.help) std::fputs(qv::usage_text().c_str(), stdout);
        else std::printf("quorvindelle %s\n", QV_VERSION);
        std::fflush(stdout);
        return 0;
    }
    // The window is asked for: what it needs from the system begins beside
    // the reading of the settings (a question or a bad option does without).
    qv::platform::prepare_window();
    // The player's settings fill in what the command line left out.
    qv::SettingsFile settings(qv::settings_path(), [](const std::string& line) { qv::platform::say(line); });
    settings.apply_to(parsed.options);
    if (const std::string note = qv::zoom_note(parsed.options); !note.empty()) qv::platform::say(note);
    Journals journals;
    if (!open_journals(parsed.options, journals)) return 2;
    const int status = qv::run_main("quorvindelle", [&] {
        // The MIDI output and the console's pictures are started once the
        // window system is up (no thread may run beside SDL's start), each
        // on a thread of its own while the window comes up: the sequencer
        // is opened and the built-in synth's files checked, and the
        // pictures' megabytes are touched first there, which costs
        // milliseconds. Work a thread has not begun when it is needed is
        // done here instead. The MIDI output goes before the window does.
        std::unique_ptr<qv::MidiOut> midi;
        std::optional<qv::ConsoleState> state;
        qv::Ahead state_ahead;
        qv::WindowSettings settings_of_window;
        settings_of_window.video_started = [&] {
            midi = qv::platform::make_midi_out(parsed.options);
            state_ahead = qv::Ahead([&state] { state.emplace(); });
        };
        settings_of_window.zoom = parsed.options.zoom;
        settings_of_window.zoom_auto = parsed.options.zoom_auto;
        // Without a zoom of the player's own, a window as large as the
        // system makes its windows on that monitor, where it scales them.
        settings_of_window.zoom_system = !parsed.options.zoom_chosen;
        settings_of_window.fullscreen = parsed.options.fullscreen;
        settings_of_window.integer_scale = parsed.options.integer_scale;
        settings_of_window.changed = [&settings](std::string_view key, const std::string& value) {
            settings.set(key, value);
        };
        qv::platform::Window window = qv::platform::open_window(settings_of_window);
        if (!window.host) {
            qv::platform::fail(window.why);
            return 1;
        }
        state_ahead.wait();
        const int status = run(window, *midi, parsed.options, journals, std::move(*state));
        midi.reset();
        return status;
    });
    // A journal made for a run that never started would only stand in the way.
    if (journals.record_created && !journals.record_started) ::unlink(parsed.options.record.c_str());
    return status;
}
