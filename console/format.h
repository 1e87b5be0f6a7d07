#pragma once
// Formatted print: the fields of a PRINT USING format and how an item fills one.
// The console prints what these functions produce; they draw nothing themselves.

#include <cstddef>
#include <string>
#include <string_view>

#include "console/console.h"

namespace qv {

// The format text and the position of its next unread character; lives for one
// formatted print.
struct UsingCursor {
    std::string_view format;
    std::size_t pos = 0;
};

// Appends to out the output of one item: the literal characters before its
// field, the field filled with the item, and the literals after the field up
// to the next field or the end of the format. column is the screen column the
// output starts at (for tabs). Returns 0, kErrIllegalCall when the format has
// no field before its end, or kErrTypeMismatch when the field does not suit the
// item.
int format_item(UsingCursor& cur, const UsingItem& item, int column, std::string& out);

// A number in a run of number signs and the other number fields; exposed for
// tests. field is the whole field text, e.g. "####" or "+##.##".
std::string format_number(std::string_view field, double value);

}  // namespace qv
