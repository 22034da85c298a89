// How the DOS stand-ins of dos.h share their work with each other and with
// the rest of the platform layer: the host path a DOS name stands for, the
// DOS error of a host errno, and the small helpers of names. Only the
// platform layer and its unit tests include this header.
#pragma once

#include <string>
#include <string_view>

#include "platform/dos.h"

namespace dos {

// The host path a DOS name stands for (existing components found without
// regard to case, new ones as written).
std::string HostPath(std::string_view dosName);
// The DOS error for a host errno; ENOENT is 3 when a directory on the way is
// missing, so the host path is needed.
IoResult IoResultOfErrno(int hostErrno, const std::string& hostPath);

// A name against a DOS wildcard pattern, as FindFirst matches entries.
bool MatchesPattern(std::string_view pattern, std::string_view name);

// a to z as A to Z; every other byte as it is.
inline char FoldCase(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// The host path of name in directory: name alone for the empty directory.
std::string JoinPath(const std::string& directory, std::string_view name);

} // namespace dos
