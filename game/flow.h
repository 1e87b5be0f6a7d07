#pragma once
// Start-up, the main menu loop and a game.
#include <functional>

#include "state/game.h"

namespace qv {
// The start-up in two halves around the title: the MIDI output and the
// built-in tables before it; after it the settings (then `choose`, which may
// change them, as the throw tool's options do), the pin layouts of the chosen
// level and the empty records.
void start_tables(Game& g);
void start_settings(Game& g, const std::function<void(Game&)>& choose = {});
void fill_tables(Game& g);      // start-up steps 2 and 3: built-in tables and menu texts
void set_defaults(Game& g);     // start-up steps 5 and 7: settings and the empty best 20
void set_settings(Game& g);     // step 5 alone: level, speed, name, ball and wall constants
void set_records(Game& g);      // step 7 alone: the empty best 20, physics constants, counters
[[noreturn]] void start_up(Game& g);  // the whole start-up sequence, then the main menu loop
[[noreturn]] void main_menu_loop(Game& g);
void play_game(Game& g);
Single dt_of_speed(const Single& setting);  // the time step of speed setting 1..6
}  // namespace qv
