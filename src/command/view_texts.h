// Texts that the sysop's views (the list as a table or JSON, the dry run's
// account) share: the last download's date, levels, file names, and what a
// look at the configuration found (the ISO dates of the list's calendar are
// the calendar's, file_list_entry.h).
#pragma once

#include <cstdint>
#include <string>

#include "command/file_list_entry.h"
#include "common/counted_string.h"
#include "config/config_loader.h"

// The last download: its ISO date, or "never" for day 0.
CountedString<10> LastDownloadText(DayNumber day);
// A level byte as a GIVE takes a level: "S" for 7 (what S gives), "E" for
// the configuration's guest level when that is not 7, else the number.
CountedString<3> LevelText(std::uint8_t level, std::int32_t guestLevel);
// NAME.EXT, or NAME for an entry without an extension.
CountedString<12> EntryFileName(const FileListEntry& entry);
// The description file: ROOT.S-D.
CountedString<12> DescriptionFileName(const FileListEntry& entry);
// One line for a configuration that a look found missing or unreadable
// (the failure taken from lastIoResult), saying what a GIVE would do.
Text ConfigProblemText(ConfigLook look);
