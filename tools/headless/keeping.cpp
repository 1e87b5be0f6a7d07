#include "tools/headless/keeping.h"

#include "app/kept_store.h"

namespace qv::headless {

// The game's folder and file, read at the start and written after each
// change under the folder's lock, as the game does.
std::unique_ptr<ScoreStore> kept_store(std::string&) { return std::make_unique<FileScoreStore>(kept_folder()); }

}  // namespace qv::headless
