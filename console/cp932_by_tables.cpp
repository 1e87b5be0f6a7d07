// CP932 by the build's lookup tables, for C libraries without it in iconv.

#include "console/cp932_convert.h"
#include "console/cp932_tables.h"

namespace qv::cp932_detail {

bool convert(const char* to, const char*, std::string_view in, std::string& out, bool lossy,
             std::string_view replacement) {
    if (std::string_view(to) == "UTF-8") {
        cp932_tables::to_utf8(in, out, replacement);
        return true;
    }
    return cp932_tables::from_utf8(in, out, lossy);
}

}  // namespace qv::cp932_detail
