/*
 * Runs run_main over a table of bodies that return, throw ProgramEnd, throw a standard exception
 * or throw an int. Each row has its own capture of standard error, so one row's output cannot
 * count against the next. A row gives the expected status and the start of the expected text.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "console/host.h"
#include "console/top_level.h"

namespace qv {
namespace {

// However the body ends, the program gets a status and at most one line on
// standard error.
TEST(TopLevelTest, EveryEndingBecomesAStatusAndAtMostOneLine) {
    struct Case {
        const char* what;
        std::function<int()> body;
        int status;
        std::string err;
    };
    const std::vector<Case> cases = {
        {"returns", [] { return 3; }, 3, ""},
        {"ends the program", []() -> int { throw ProgramEnd{0}; }, 0, ""},
        {"ends after an error report", []() -> int { throw ProgramEnd{1}; }, 1, ""},
        {"indexes out of range", []() -> int { return std::vector<int>{}.at(5); }, 1, "tool: vector"},
        {"throws a runtime error", []() -> int { throw std::runtime_error("disk on fire"); }, 1,
         "tool: disk on fire\n"},
        {"throws something odd", []() -> int { throw 42; }, 1, "tool: unexpected error\n"},
        {"runs out of memory", []() -> int { throw std::bad_alloc(); }, 1, "tool: out of memory\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing::internal::CaptureStderr();
        const int status = run_main("tool", c.body);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(status, c.status);
        // Only the start is compared, since the wording of at()'s message differs between standard
        // libraries.
        EXPECT_EQ(err.substr(0, c.err.size()), c.err);
        EXPECT_LE(std::count(err.begin(), err.end(), '\n'), 1);
        // With at most one newline counted above, a newline at the end means exactly one whole
        // line.
        if (!err.empty()) {
            EXPECT_EQ(err.back(), '\n');
        }
    }
}

}  // namespace
}  // namespace qv
