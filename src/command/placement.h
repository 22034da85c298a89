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
bool FindOnList();
void RenewEntry(std::uint32_t slot);
bool ChooseSlot();
void EvictEntry(std::uint32_t slot);
// False when the given file is gone by now: nothing is written.
bool WriteEntryAt(std::uint32_t slot);
