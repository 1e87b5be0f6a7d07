/*
 * Three thin wrappers share one conversion routine: the strict one turns a false result into an
 * exception, while the two lossy ones ignore the result, since bad input is dropped or replaced
 * instead.
 */
#include "console/cp932.h"

#include <stdexcept>

#include "console/cp932_convert.h"

namespace qv {

using cp932_detail::convert;

std::string cp932(std::string_view utf8) {
    std::string out;
    if (!convert("CP932", "UTF-8", utf8, out, false, "")) throw std::invalid_argument("text not in CP932");
    return out;
}

std::string utf8_to_cp932(std::string_view utf8) {
    std::string out;
    convert("CP932", "UTF-8", utf8, out, true, "");
    return out;
}

std::string cp932_to_utf8(std::string_view bytes) {
    std::string out;
    convert("UTF-8", "CP932", bytes, out, true, "\xEF\xBF\xBD");
    return out;
}

}  // namespace qv
