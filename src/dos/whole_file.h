// Making a new file whole or not at all, on the host. Only the platform
// layer includes this header.
#pragma once

#include <cstdint>
#include <string>

#include "dos/host_error.h"

namespace dos {

// A new file of size zero bytes at path, made whole under its name or not
// at all; an entry already at path is never replaced (nameTaken tells that
// the name was taken).
HostError MakeWholeFile(const std::string& path, std::uint64_t size, bool& nameTaken);

} // namespace dos
