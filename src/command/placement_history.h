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

#include "command/file_list_entry.h"
#include "command/file_outcome.h"

// The given file's entry written into an empty slot, or into that of an
// entry evicted.
void NoteEntryPlaced(std::uint32_t slot, const FileListEntry& written);
// The given file's entry written over its old one (was).
void NoteEntryRenewed(std::uint32_t slot, const FileListEntry& written, const FileListEntry& was);
// The entry of slot emptied by an eviction, at its usage rate.
void NoteEntryEvicted(std::uint32_t slot, const FileListEntry& evicted, std::uint32_t rate);
// What became of one file that the eviction could delete.
void NoteFileOutcome(const FileOutcome& outcome);
