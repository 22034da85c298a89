// The usage screen, and the program's name and version that it shows.
#pragma once

#include <cstdint>
#include <string_view>

#include "common/counted_string.h"

extern const CountedString<8> programName;

// The usage screen itself, without the end of the program.
void WriteUsageScreen();
// The version as the usage screen shows it: "1.00A (92-11-30-BF)".
CountedString<40> VersionText();

// ---- for the unit tests ------------------------------------------------------------

extern const std::int32_t releaseDateCode;
CountedString<8> ReleaseDateText(std::int32_t code);
