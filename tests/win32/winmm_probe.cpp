// The game's MIDI start-up over the Windows MIDI output, on a headless
// console: runs MOPEN, then MON(n) for each argument, and prints MidiOk and
// the console's first text row as it would show in the window. A library or
// function that cannot be found ends in the console's error report: the
// probe then prints that report's row and the program's status.
//   winmm_probe [--mute | --midi N|none] [N]...
#include <cstdio>
#include <cstdlib>
#include <string>

#include "backends/headless/headless_host.h"
#include "backends/win32/winmm_midi.h"
#include "console/console.h"
#include "console/cp932.h"
#include "present/sound.h"
#include "state/game.h"

namespace {

std::string row_text(const qv::Console& con, int row) {
    std::string s;
    for (int c = 0; c < qv::kCols; ++c) s += static_cast<char>(con.state().text[row][c].ch);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return qv::cp932_to_utf8(s);
}

// The error report waits for a key: the probe's host gives it one.
class KeyHost : public qv::HeadlessHost {
public:
    void poll_events(std::vector<qv::HostEvent>& out, int wait_ms) override {
        qv::HeadlessHost::poll_events(out, wait_ms);
        out.push_back({qv::HostEvent::Kind::Key, ' '});
    }
};

}  // namespace

int main(int argc, char** argv) {
    qv::WinmmChoice choice;
    int first = 1;
    if (argc > 1 && std::string(argv[1]) == "--mute") {
        choice.none = true;
        first = 2;
    } else if (argc > 2 && std::string(argv[1]) == "--midi") {
        choice.none = std::string(argv[2]) == "none";
        if (!choice.none) choice.device = std::atoi(argv[2]);
        first = 3;
    }
    KeyHost host;
    qv::Console con(host);
    auto midi = qv::make_winmm_midi_out(choice);
    qv::Game g(con, *midi);
    try {
        qv::MOPEN(g);
        std::printf("MidiOk=%g\ntext=%s\n", static_cast<double>(g.MidiOk.value()), row_text(con, 0).c_str());
        for (int i = first; i < argc; ++i) qv::MON(g, static_cast<std::int16_t>(std::atoi(argv[i])));
    } catch (const qv::ProgramEnd& end) {
        std::printf("ended=%d\nreport=%s\n", end.status, row_text(con, con.state().row).c_str());
        return end.status;
    }
    return 0;
}
