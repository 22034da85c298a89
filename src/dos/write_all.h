// Writing every byte of a buffer to a host descriptor, for the writers of
// the platform layer that write straight to a descriptor.
#pragma once

#include <cstddef>
#include <string_view>

#include "dos/host_error.h"

namespace dos {

// Writes all of the bytes, again after an interruption, and waiting while a
// descriptor made non-blocking is full; a failure is the errno of the write
// that failed (ENOSPC for a write the host cut to none). A signal handler
// may call it.
HostError WriteAll(int descriptor, const void* data, std::size_t length);

// One line of CP437 text on standard error at once, each byte as its glyph
// on the PC's screen (control bytes included). A line that cannot be
// written changes nothing: nothing is left to tell the failure to.
void WriteStandardErrorLine(std::string_view cp437);

} // namespace dos
