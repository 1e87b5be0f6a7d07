// The game as a web page: the console on the browser host, the page's synth,
// and the game's start-up, which runs until the program ends; then the page
// offers to start it again.

#include <memory>

#include "console/console.h"
#include "console/top_level.h"
#include "game/flow.h"
#include "state/game.h"
#include "backends/web/web_host.h"

int main() {
    const int status = qv::run_main("quorvindelle", [] {
        qv::WebHost host;
        qv::Console console(host);
        qv::WebMidiOut midi;
        qv::WebScoreStore store;
        auto game = std::make_unique<qv::Game>(console, midi);
        game->store = &store;
        try {
            qv::start_up(*game);
        } catch (const qv::ProgramEnd& end) {
            return end.status;
        }
        return 0;
    });
    qv::web_program_ended(status);
    return status;
}
