// The lines that this host's program writes on standard error in its own
// name: "brimfold: " and the text, whole however long it is.
#pragma once

#include <string>
#include <string_view>

namespace dos {

// The program's name as its command is typed on this host.
inline constexpr std::string_view kHostCommand = "brimfold";

// "brimfold: " and text (CP437, as the line's writer takes it).
std::string HostLine(std::string_view text);

} // namespace dos
