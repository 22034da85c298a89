// The lines that this host's program writes on standard error in its own
// name.
#include "dos/host_line.h"

namespace dos {

std::string HostLine(std::string_view text) {
    std::string line(kHostCommand);
    line += ": ";
    line += text;
    return line;
}

} // namespace dos
