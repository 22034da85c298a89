// The fatal error report and the diagnostic log DEBUG.TXT.
#pragma once

#include <cstdint>

#include "common/counted_string.h"

extern bool debugLogOpen;

[[noreturn]] void ReportFatal(std::uint8_t errorLevel, const CountedString<80>& title,
                              const CountedString<255>& detail, bool clearFirst);
void LogDebug(const CountedString<8>& tag, const CountedString<255>& text);
void OpenDebugLog();
// Closes the log if it is open (a trapped operation); used by the exit hook.
void CloseDebugLog();
