// Placing the given file on the list: renewal, a free slot, or eviction of
// the least-used old entry.
#pragma once

#include <cstdint>
#include <vector>

#include "command/file_list_entry.h"
#include "command/file_outcome.h"

// What the placement did, told as it happened, for the run's history and the
// dry run's account; nothing in it is read back from the list.
struct PlacementAccount {
    enum class Kind : std::uint8_t { none, notFound, boardFile, noRoom, renewed, placed };
    Kind kind = Kind::none;
    std::uint32_t slot = 0;      // the slot renewed or written
    FileListEntry written;       // the entry written there
    bool evicted = false;        // the slot's entry was evicted first
    FileListEntry oldEntry;      // the entry renewed or evicted, as it stood
    std::uint32_t usageRate = 0; // the evicted entry's
    // The evicted entry's own file, then its description file.
    std::vector<FileOutcome> files;
};
extern PlacementAccount placementAccount;
void ResetPlacementAccount();

// Captures today, finds the given file, and renews its entry or places it in
// the slot the list gives it; the outcome lines go to the screen, and the
// ErrorLevel of an outcome that is not a success to the run's state.
void PlaceFileOnList();
