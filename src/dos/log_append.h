// Appending to a log the program owns (its history), on the host. Only the
// platform layer includes this header.
#pragma once

#include <string>
#include <string_view>

#include "dos/host_error.h"

namespace dos {

// Appends text to the log at path in one write, creating the log in the
// look of modelPath (the board's list) when it is not there; a link, a
// FIFO or a file of several names in the log's place is refused (EACCES).
HostError AppendToLogFile(const std::string& path, std::string_view text,
                          const std::string& modelPath);

} // namespace dos
