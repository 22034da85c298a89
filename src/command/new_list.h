// --new-list N: an empty file list, for a board set up on this host before
// the board's other programs have made one (they normally make it).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// The number of records a new list may have: 1 to 65535, as far as the
// board's other programs count records. Decimal digits only.
std::optional<std::uint32_t> NewListSize(std::string_view parameter);

// Makes VANTRELL.SOF in the HomeDirectory: count empty records (a
// NewListSize), written out in full, or nothing at all. An existing list (or
// anything else of that name) is never replaced. Ends the program: 0 made,
// 255 failed.
[[noreturn]] void MakeNewList(std::uint32_t count);
