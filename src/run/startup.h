// Start-up of the shared state: colour mode, the attribute to return to, the
// HomeDirectory, and the exit hook.
#pragma once

#include <cstdint>
#include <string_view>

#include "common/counted_string.h"

// The board's list, in the HomeDirectory.
inline constexpr std::string_view kFileListName = "VANTRELL.SOF";

// What start-up keeps; other modules read it. Start-up also decides the
// screen's ColourMode and startupAttribute, which the screen keeps.
struct StartupState {
    // Empty or ending in "\" or ":", upper case; in front of every data file
    // name. Set once by StartCommonServices.
    CountedString<40> homeDirectory;
    bool commonServicesStarted = false;
};
extern StartupState startupState;

// The state as at start-up, for the test support.
void ResetStartupState();

// Works once; a further call does nothing.
void StartCommonServices();
// The start-up order of a run up to its command line: the console, direct
// video, the mouse, the common services.
void StartRunServices();

// ---- steps of the above, exported for their unit tests ----------------------------

// Installed by StartCommonServices; runs on every way out.
void ExitHook();
// The HomeDirectory for a program path (the cut, the scan, the
// development-directory rule): empty for a working copy.
CountedString<40> HomeDirectoryOf(const Text& programPath);
// The program at that path is a working copy, which works on the current
// directory's board.
bool IsWorkingCopy(const Text& programPath);
// The HomeDirectory without the development-directory rule, and the rule itself.
CountedString<40> ProgramDirectoryOf(const Text& programPath);
bool IsWorkingCopyDirectory(const CountedString<40>& directory);
// True for the text modes that count as monochrome.
bool IsMonochromeMode(std::uint16_t mode);
