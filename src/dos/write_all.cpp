// Writing every byte of a buffer to a host descriptor.
#include "dos/write_all.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>

#include "dos/cp437.h"

namespace dos {

HostError WriteAll(int descriptor, const void* data, std::size_t length) {
    const auto* bytes = static_cast<const char*>(data);
    // A length of 0 makes no host call and answers success.
    while (length > 0) {
        ssize_t written = ::write(descriptor, bytes, length);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // A descriptor shared with a program that made it non-blocking.
            struct pollfd ready = {descriptor, POLLOUT, 0};
            ::poll(&ready, 1, 100);
            // Whether the poll saw room, timed out or was interrupted, the write itself decides,
            // so a descriptor that stays full is waited for without limit.
            continue;
        }
        if (written < 0) {
            return HostError::FromErrno();
        }
        // Nothing written leaves length as it was, so going on could loop forever.
        if (written == 0) {
            return HostError{ENOSPC};
        }
        // After 4096 of 10000 bytes, the next write starts at byte 4096 with 5904 left.
        bytes += written;
        length -= static_cast<std::size_t>(written);
    }
    return {};
}

void WriteStandardErrorLine(std::string_view cp437) {
    std::string line;
    line.reserve(cp437.size() + 1);
    for (char c : cp437) {
        // The cast keeps bytes from 80h up from turning negative where char is signed.
        AppendUtf8(line, Cp437Glyph(static_cast<std::uint8_t>(c)));
    }
    line += '\n';
    (void)WriteAll(STDERR_FILENO, line.data(), line.size());
}

} // namespace dos
