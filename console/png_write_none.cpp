// A build without a PNG library (the web page's) writes no pictures.

#include "console/picture_file.h"

namespace qv {

bool write_png(const std::string&, const std::uint32_t*, int, int) { return false; }

}  // namespace qv
