#include "backends/journal/journal_file.h"

#include <fcntl.h>

namespace qv::journal {

int open_for_writing(const std::string& path, bool create_only) {
    const int how = O_WRONLY | O_CLOEXEC | (create_only ? O_CREAT | O_EXCL : 0);
    return ::open(path.c_str(), how, 0644);
}

}  // namespace qv::journal
