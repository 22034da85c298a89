// Start-up of the shared state: colour mode, the attribute to return to, the
// HomeDirectory, and the exit hook.
#pragma once

#include <cstdint>

#include "common/counted_string.h"

// Empty or ending in "\" or ":", upper case; in front of every data file name.
extern CountedString<40> homeDirectory;
extern std::uint16_t startupAttribute;

void StartCommonServices();
void ExitHook();

// The HomeDirectory for a program path (the cut, the scan, the
// development-directory rule).
CountedString<40> HomeDirectoryOf(const Text& programPath);
// True for the text modes that count as monochrome.
bool IsMonochromeMode(std::uint16_t mode);
