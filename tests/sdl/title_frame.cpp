// Runs the real start-up on the headless host and writes the picture on view
// during the title screen's closing 1.5 s pause as a PNG, the frame the real
// window must show at that moment. Usage: title_frame OUT.png
#include <cstdio>
#include <memory>

#include "console/console.h"
#include "backends/headless/headless_host.h"
#include "console/midi_out.h"
#include "game/flow.h"
#include "state/game.h"

namespace {

struct Done {};

class TitleHost : public qv::HeadlessHost {
public:
    explicit TitleHost(const char* path) : path_(path) {}
    qv::Console* con = nullptr;
    bool written = false;

    // The title's closing pause is its only one of 1.5 s; the console has
    // presented everything drawn before it.
    void sleep_ms(int ms) override {
        qv::HeadlessHost::sleep_ms(ms);
        if (ms != 1500) return;
        written = qv::write_png(path_, con->state().screen.px.data(), qv::kWidth, qv::kHeight);
        throw Done{};
    }

private:
    const char* path_;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: title_frame OUT.png\n");
        return 2;
    }
    TitleHost host(argv[1]);
    host.wait_ms(600000);  // keeps the queue from running dry before the frame
    qv::Console con(host);
    host.con = &con;
    qv::RecordingMidiOut midi;
    auto game = std::make_unique<qv::Game>(con, midi);
    try {
        qv::start_up(*game);
    } catch (const Done&) {
    } catch (const qv::ProgramEnd&) {
    }
    if (!host.written) std::fprintf(stderr, "title_frame: no title pause seen, or %s not written\n", argv[1]);
    return host.written ? 0 : 1;
}
