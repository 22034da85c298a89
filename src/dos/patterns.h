// DOS wildcard patterns, as FindFirst matches entries: * and ? in a name and
// its extension, letters without regard to case, and the attribute mask.
#pragma once

#include <cstdint>
#include <string_view>

namespace dos {

// A name against a DOS pattern. A pattern with a dot matches name and
// extension (each split at its last dot) part by part, so "*.*" also matches
// a name without a dot and "*." only those; a pattern without a dot matches
// the whole name, as does one that begins with its only dot (".profile").
bool MatchesPattern(std::string_view pattern, std::string_view name);

// Hidden, system and directory entries are found only when the mask admits
// them; every other entry is found by any mask.
bool MaskAdmits(std::uint8_t mask, std::uint8_t attr);

} // namespace dos
