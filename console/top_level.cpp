/*
 * Turns whatever leaves the body into an exit status, testing handlers from specific to general.
 */
#include "console/top_level.h"

#include <cstdio>
#include <exception>
#include <new>

#include "console/host.h"

namespace qv {

int run_main(const char* name, const std::function<int()>& body) noexcept {
    try {
        return body();
    } catch (const ProgramEnd& end) {
        return end.status;
    } catch (const std::bad_alloc&) {
        // Must precede the std::exception handler, its base class, which would otherwise catch
        // this first.
        std::fprintf(stderr, "%s: out of memory\n", name);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", name, e.what());
    } catch (...) {
        std::fprintf(stderr, "%s: unexpected error\n", name);
    }
    // Reached only after a handler has printed.
    return 1;
}

}  // namespace qv
