/*
 * Never makes a store, so --keep-best ends as a usage error.
 */
#include "tools/headless/keeping.h"

namespace qv::headless {

std::unique_ptr<ScoreStore> kept_store(std::string& why) {
    why = "--keep-best: this build keeps nothing in files";
    return nullptr;
}

}  // namespace qv::headless
