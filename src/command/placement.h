// Placing the given file on the list: renewal, a free slot, or eviction of
// the least-used old entry.
#pragma once

#include <cstdint>

#include "common/counted_string.h"

struct Placement {
    CountedString<12> givenName;
    CountedString<8> givenRoot;
    CountedString<3> givenExtension;
    std::uint32_t recordsSeen = 0;
    std::uint32_t chosenSlot = 0;
};

extern Placement placement;

void PlaceFileOnList();
void TakeGivenFile();
// The one pass over the list: looks for the given name and, on the way,
// chooses the slot that ChooseSlot takes. False when the placement is
// finished (the file is missing, or its entry has been renewed).
bool FindOnList();
void RenewEntry(std::uint32_t slot);
// Takes the slot chosen by FindOnList, evicting its entry when it must;
// false when the list has no room. Reads the list only for an eviction.
bool ChooseSlot();
void EvictEntry(std::uint32_t slot);
// False when the given file is gone by now: nothing is written.
bool WriteEntryAt(std::uint32_t slot);
