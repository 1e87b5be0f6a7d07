#pragma once
// SDL 2.26's Wayland driver reads the compositor's input seat while it starts,
// without checking that there is one: under a compositor that offers no seat
// (weston's headless backend, a kiosk without keyboard or mouse) SDL_Init
// crashes. The compositor is asked first, so that the player gets a message.

#include <string>

namespace qv {

// Why SDL's Wayland driver cannot start here (no XDG_RUNTIME_DIR to find the
// compositor's socket in, or no input seat), or "" when it can, when it will
// not be the driver SDL picks, or when no compositor answers (SDL then says
// what is wrong itself).
std::string wayland_start_problem();

}  // namespace qv
