#pragma once
// Where the runner keeps the best 20 with --keep-best: in the game's own
// place through the game's own store (keeping.cpp), or, where the build has
// no files of its own (the web page), nowhere (keeping_none.cpp).

#include <memory>
#include <string>

#include "state/kept.h"

namespace qv::headless {

// The store --keep-best asks for; none, with why set, where nothing is kept.
std::unique_ptr<ScoreStore> kept_store(std::string& why);

}  // namespace qv::headless
