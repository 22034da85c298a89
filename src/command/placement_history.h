// What a GIVE's placement tells the run's history (run/history.h), a line
// for each change as it is made, from the placement's own account:
//
//     placed slot S NAME.EXT level L area A
//     renewed slot S NAME.EXT level L area A was ENTRY
//     evicted slot S ENTRY rate R
//     deleted PATH
//     kept PATH because REASON
//     missing PATH
//
// where ENTRY is the entry as it stood, "NAME.EXT level L area A added DATE
// by UPLOADER downloads N last DATE" (last "never" for no download), dates
// in ISO form and levels as the stored byte.
#pragma once

#include <cstdint>
#include <string_view>

#include "command/placement.h"

// The entry of placementAccount written into its slot (placed or renewed).
void NoteEntryWritten();
// The entry of slot emptied by an eviction.
void NoteEntryEvicted(std::uint32_t slot);
// Why the eviction kept a file, in the history's words ("it is a board
// file"); empty for a file deleted or found missing.
std::string_view WhyKept(FileFate fate);
// What became of one file that the eviction could delete.
void NoteFileOutcome(const FileOutcome& outcome);
