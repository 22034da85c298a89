// Writing every byte of a buffer to a host descriptor, for the writers of
// the platform layer that write straight to a descriptor.
#pragma once

#include <cstddef>

namespace dos {

// Writes all of the bytes, again after an interruption; answers 0, or the
// errno of the write that failed (ENOSPC for a write the host cut to none).
int WriteAll(int descriptor, const void* data, std::size_t length);

} // namespace dos
