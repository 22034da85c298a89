// The fatal error report and the diagnostic log DEBUG.TXT.
#pragma once

#include <cstdint>

#include "common/counted_string.h"
#include "dos/dos.h"

[[noreturn]] void ReportFatal(std::uint8_t errorLevel, const CountedString<80>& title,
                              const CountedString<255>& detail, bool clearFirst);
// Closes the log if it is open (a trapped operation); used by the exit hook.
void CloseDebugLog();
// The log's name: DEBUG.TXT in the HomeDirectory.
CountedString<80> DebugLogPath();
// The state as at start-up (the log closed, without a word on a failure),
// for the test support.
void ResetDebugLogState();

// ---- for the unit tests ------------------------------------------------------------

// What the module keeps: the log, opened by the first line a run writes.
struct DebugLogState {
    dos::TextFile debugLog;
    bool debugLogOpen = false;
};
extern DebugLogState debugLogState;

void LogDebug(const CountedString<8>& tag, const CountedString<255>& text);
