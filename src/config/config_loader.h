// Loading VANTRELL.CFG, or recreating it with defaults and the data directories.
#pragma once

#include <cstdint>
#include <string_view>

#include "common/counted_string.h"

void LoadConfiguration();
// The configuration's file, VANTRELL.CFG in the HomeDirectory, and its
// stand-in while it is recreated: the new record is written to VANTRELL.$$$
// beside it, then renamed over it.
inline constexpr std::string_view kConfigFileName = "VANTRELL.CFG";
inline constexpr std::string_view kReplacementFileName = "VANTRELL.$$$";
CountedString<80> ConfigFilePath();
CountedString<80> ReplacementFilePath();
// The loader as at start-up (its files closed, the board's lock released),
// for the test support.
void ResetLoaderState();

// What a look at VANTRELL.CFG found.
enum class ConfigLook { loaded, missing, unreadable };
enum class ConfigAccess { asTheGive, readOnly };
// Reads the record as LoadConfiguration does (completed in memory the same
// way), but never shows a box, never recreates and never writes anything:
// a file that LoadConfiguration would make or ask about is only reported,
// with the failure as the last IoResult. asTheGive opens the file as a GIVE
// does (for reading and writing, else for reading) and holds its file
// directory as a GIVE does; readOnly needs only to read it.
ConfigLook LookAtConfiguration(ConfigAccess access);
// The file directory that a GIVE is to use, found without a lock, a box or
// a change: the stored record's when VANTRELL.CFG can be read, else the one
// that a recreation would write. Leaves the last IoResult as it was.
CountedString<40> FileDirectoryAhead();

// ---- steps of the above, exported for their unit tests ----------------------------

void MakeDirectory(const CountedString<80>& directory);
std::uint8_t LogicalDriveCount();
