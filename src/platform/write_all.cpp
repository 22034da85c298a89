// Writing every byte of a buffer to a host descriptor.
#include "platform/write_all.h"

#include <unistd.h>

#include <cerrno>

namespace dos {

// A write may take only part of the buffer, so the loop resumes after it: 10 of 25 bytes taken
// leaves 15. A zero length returns 0 without calling write.
int WriteAll(int descriptor, const void* data, std::size_t length) {
    const auto* bytes = static_cast<const char*>(data);
    while (length > 0) {
        ssize_t written = ::write(descriptor, bytes, length);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written < 0) {
            return errno;
        }
        if (written == 0) {
            return ENOSPC;
        }
        bytes += written;
        length -= static_cast<std::size_t>(written);
    }
    return 0;
}

} // namespace dos
