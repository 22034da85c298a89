// A file as the file services know it, whatever name, case or link leads
// to it.
#pragma once

#include <cstdint>

namespace dos {

// On the host: the file's device and inode.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator==(const FileIdentity&) const = default;
};

} // namespace dos
