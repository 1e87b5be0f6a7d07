#pragma once
// The one conversion the CP932 functions of cp932.h stand on, in one file per
// kind of C library: through iconv where it has CP932 (glibc), by the tables of
// cp932_tables.h where it has not (the web page's, Windows' C runtime).

#include <string>
#include <string_view>

namespace qv::cp932_detail {

// Converts `in` from `from` to `to` ("CP932" or "UTF-8") onto `out`. A
// character the target lacks, or a malformed one, becomes `replacement` when
// lossy; when not, the conversion stops there and returns false.
bool convert(const char* to, const char* from, std::string_view in, std::string& out, bool lossy,
             std::string_view replacement);

}  // namespace qv::cp932_detail
