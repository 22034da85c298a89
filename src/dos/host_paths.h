// The text of host paths, which every part of the platform's DOS joins and
// splits alike.
#pragma once

#include <string>
#include <string_view>

namespace dos {

// The host path of name in directory: name alone for the empty directory.
std::string JoinPath(const std::string& directory, std::string_view name);
// The directory that holds the entry at path: "." for a bare name, "/" for
// an entry of the root.
std::string ParentDirectory(const std::string& path);

} // namespace dos
