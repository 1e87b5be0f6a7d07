// quorvindelle-throw: one throw of frame 1 on the headless console, through the
// real placement, drag and simulation, fed by mouse events. Prints the steps,
// the verdict, the final ball table and the notes sent.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "console/console.h"
#include "backends/headless/binary_stdio.h"
#include "backends/headless/headless_host.h"
#include "console/midi_out.h"
#include "console/top_level.h"
#include "game/flow.h"
#include "state/game.h"
#include "game/lane.h"
#include "game/sim.h"
#include "game/throw_input.h"
#include "present/playfield.h"

namespace {

struct Options {
    int level = 4;
    int speed = 3;
    int place[2] = {0, 0};
    int press[2] = {0, 0};
    int release[2] = {0, 0};
    bool have_place = false, have_press = false, have_release = false;
    std::string shot;
    std::string step_shot;
    int shot_step = -1;
};

// A headless host that also keeps one picture of the throw in flight: the
// screen as presented at the first servicing at or after a given step.
class ShotHost : public qv::HeadlessHost {
public:
    void arm(const qv::Game* g, int step, std::string path) {
        game_ = g;
        step_ = step;
        path_ = std::move(path);
    }
    void present(const std::uint32_t* screen, int row0, int row1) override {
        qv::HeadlessHost::present(screen, row0, row1);
        if (!game_ || done_ || game_->FrameShotCount < 1 || game_->Step < step_) return;
        done_ = true;
        if (!qv::write_png(path_, screen, qv::kWidth, qv::kHeight))
            std::fprintf(stderr, "quorvindelle-throw: cannot write %s\n", path_.c_str());
    }

private:
    const qv::Game* game_ = nullptr;
    int step_ = 0;
    bool done_ = false;
    std::string path_;
};

[[noreturn]] void usage(const char* why) {
    std::fprintf(stderr, "quorvindelle-throw: %s\n", why);
    std::fprintf(stderr,
                 "usage: quorvindelle-throw [--level L] [--speed S] --place X Y --press X0 Y0 "
                 "--release X1 Y1 [--shot FILE.png] [--shot-step N FILE.png]\n"
                 "  L 1..4 (default 4), S 1..6 (default 3); points in world coordinates,\n"
                 "  X 0..639, Y 1..702 (a pointer on pixel row r has Y = 702 - r)\n"
                 "  --shot writes the picture after the throw, --shot-step the picture as\n"
                 "  presented at the first servicing at or after step N\n"
                 "exit status: 0 after the report, 1 for a bad command line or a picture\n"
                 "that cannot be written, 2 when the placement ignores the --place point\n");
    std::exit(1);
}

int parse_int(const char* s, int lo, int hi, const char* what) {
    char* end = nullptr;
    const long v = std::strtol(s, &end, 10);
    if (end == s || *end != '\0' || v < lo || v > hi) {
        std::string msg = std::string("bad ") + what + ": " + s;
        usage(msg.c_str());
    }
    return static_cast<int>(v);
}

// A point is a pointer position inside the window: outside it the console
// would never see the button.
void parse_point(char** argv, int& i, int argc, int out[2], const char* what) {
    if (i + 2 >= argc) usage((std::string(what) + " needs X Y").c_str());
    out[0] = parse_int(argv[i + 1], 0, qv::kWidth - 1, "X");
    out[1] = parse_int(argv[i + 2], 1, qv::kHeight, "Y");
    i += 2;
}

Options parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--level" && i + 1 < argc) o.level = parse_int(argv[++i], 1, 4, "level");
        else if (a == "--speed" && i + 1 < argc) o.speed = parse_int(argv[++i], 1, 6, "speed");
        else if (a == "--place") parse_point(argv, i, argc, o.place, "--place"), o.have_place = true;
        else if (a == "--press") parse_point(argv, i, argc, o.press, "--press"), o.have_press = true;
        else if (a == "--release") parse_point(argv, i, argc, o.release, "--release"), o.have_release = true;
        else if (a == "--shot" && i + 1 < argc) o.shot = argv[++i];
        else if (a == "--shot-step" && i + 2 < argc) {
            o.shot_step = parse_int(argv[i + 1], 0, 20001, "step");
            o.step_shot = argv[i + 2];
            i += 2;
        }
        else usage(("unknown argument: " + a).c_str());
    }
    if (!o.have_place || !o.have_press || !o.have_release) usage("--place, --press and --release are required");
    return o;
}

int row_of(int y) { return qv::kHeight - y; }

// Each button change waits for a servicing of its own: a gate on the virtual
// clock, which only a polling wait advances. The poll therefore sees the
// button held before it sees it released.
void queue_gestures(qv::HeadlessHost& host, const Options& o) {
    host.move(o.place[0], row_of(o.place[1]));
    host.down(0);
    host.wait_ms(1);
    host.up(0);
    host.wait_ms(1);
    host.move(o.press[0], row_of(o.press[1]));
    host.down(0);
    host.wait_ms(1);
    host.move(o.release[0], row_of(o.release[1]));
    host.up(0);
    // Keeps the queue from running dry while the throw runs unseen below the
    // window; a throw never waits this long on the virtual clock.
    host.wait_ms(3600 * 1000);
}

void print_report(const qv::Game& g, qv::ThrowResult r, const std::vector<std::pair<int, int>>& notes) {
    std::printf("steps %d\n", qv::steps_run(g));
    std::printf("result %s\n", r == qv::ThrowResult::Strike ? "strike" : "nostrike");
    const int n = static_cast<int>(qv::to_index(g.BallsThisFrame));
    for (int i = 1; i <= n; ++i) {
        std::printf("ball %d %.9g %.9g %.9g %.9g %d\n", i, double(g.BallX(i)), double(g.BallY(i)),
                    double(g.BallVX(i)), double(g.BallVY(i)), static_cast<int>(qv::to_index(g.BallState(i))));
    }
    for (const auto& [step, note] : notes) std::printf("note %d %d\n", step, note);
}

int run(int argc, char** argv) {
    const Options o = parse(argc, argv);
    ShotHost host;
    qv::Console con(host);
    qv::RecordingMidiOut midi(1);
    qv::Game g(con, midi);
    if (o.shot_step >= 0) host.arm(&g, o.shot_step, o.step_shot);
    std::vector<std::pair<int, int>> notes;
    // One note per MON: its note-on at full velocity.
    midi.on_send = [&](std::uint32_t msg) {
        if (((msg >> 16) & 0xFF) == 127) notes.emplace_back(static_cast<int>(qv::to_index(g.Step)), (msg >> 8) & 0xFF);
    };
    try {
        // The game's own start-up without the title, at the level asked for;
        // then the speed, as the menu's speed choice sets it.
        qv::start_tables(g);
        qv::start_settings(g, [&](qv::Game& s) { s.Level = o.level; });
        g.AnimSpeed = o.speed;
        g.Dt = qv::dt_of_speed(g.AnimSpeed);
        g.Frame = 1;
        qv::SETLANE(g);
        qv::FRESH(g);
        qv::Single px = o.place[0], py = o.place[1];
        if (!qv::place_release(g, px, py)) {
            std::fprintf(stderr, "quorvindelle-throw: the placement ignores a release at %d %d\n", o.place[0],
                         o.place[1]);
            return 2;
        }
        queue_gestures(host, o);
        const qv::ThrowResult r = qv::BTHROW(g);
        print_report(g, r, notes);
        if (!o.shot.empty() && !qv::write_png(o.shot, con.state().screen.px.data(), qv::kWidth, qv::kHeight)) {
            std::fprintf(stderr, "quorvindelle-throw: cannot write %s\n", o.shot.c_str());
            return 1;
        }
    } catch (const qv::ProgramEnd&) {
        std::fprintf(stderr, "quorvindelle-throw: the throw did not finish (the gestures ran out)\n");
        return 2;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    qv::binary_stdio();
    return qv::run_main("quorvindelle-throw", [&] { return run(argc, argv); });
}
