// The fatal error report.
#pragma once

#include <cstdint>

#include "common/counted_string.h"

// Shows title and detail (after a cleared screen, or after a blank line),
// logs them in DEBUG.TXT (debug_log.h), pauses for a reader at a terminal
// and ends the program with errorLevel.
[[noreturn]] void ReportFatal(std::uint8_t errorLevel, const CountedString<80>& title,
                              const CountedString<255>& detail, bool clearFirst);
