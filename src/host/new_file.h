// Making a new file whole or not at all: a file of zero bytes written out
// in full (no sparse holes, so a full disk shows at once), given its name
// only once every byte is on the disk. An entry that has the name already
// (a file, a link, even a dangling one, a directory) is never replaced or
// followed, and a failure on the way leaves nothing behind.
#pragma once

#include <cstdint>
#include <string_view>

#include "dos/dos.h"

namespace dos {

// Answers 0 when the file is made; else the DOS error, with nameTaken set
// when the failure is that the name exists (5).
IoResult CreateWholeFile(std::string_view dosName, std::uint64_t size, bool& nameTaken);

} // namespace dos
