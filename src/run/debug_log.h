// The diagnostic log DEBUG.TXT: a line for each condition that ends the
// program early, of the current run only. It lies in the directory that
// start-up gives it (the HomeDirectory).
#pragma once

#include <string_view>

#include "common/counted_string.h"
#include "dos/dos.h"

inline constexpr std::string_view kDebugLogName = "DEBUG.TXT";

// What the module keeps: the log, opened by the first line a run writes,
// and the directory it lies in.
struct DebugLogState {
    dos::TextFile debugLog;
    bool debugLogOpen = false;
    CountedString<40> directory; // empty or ending in "\" or ":"
};
extern DebugLogState debugLogState;

// The log lies in directory from now on (start-up gives it the HomeDirectory;
// before, it lies in the current directory).
void PlaceDebugLog(const CountedString<40>& directory);
// The log's name: DEBUG.TXT in its directory.
CountedString<80> DebugLogPath();
// A line of the log: the tag filled to 8 characters, then the text. The
// first line a run writes replaces the log of an earlier run; a line that
// cannot be written is told on the bottom row, and a key is waited for.
void LogDebug(const CountedString<8>& tag, const CountedString<255>& text);
// Closes the log if it is open (a trapped operation); used by the exit hook.
void CloseDebugLog();
// The state as at start-up (the log closed, without a word on a failure,
// in the current directory), for the test support.
void ResetDebugLogState();
