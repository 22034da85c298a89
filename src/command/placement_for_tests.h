// The placement's state and its first step, for the fuzz target that runs a
// placement of its own beside the program's and compares the two; the
// program itself calls only PlaceFileOnList (placement.h).
#pragma once

#include <array>
#include <cstdint>

#include "command/file_list_entry.h"
#include "command/slot_choice.h"
#include "common/counted_string.h"

// What the placement keeps while it runs.
struct PlacementState {
    CountedString<12> givenName;
    CountedString<8> givenRoot;
    CountedString<3> givenExtension;
    std::uint32_t recordsSeen = 0;
    std::uint32_t chosenSlot = 0;
    // The slot that the pass over the list chose, for ChooseSlot.
    SlotChoice slotChoice;
    // The record that the new entry is built on, kept as its bytes: the
    // entry buffer is made of it only when the new entry is built there, so
    // that a scan of a long list does not decode every record.
    // Board's own: the bytes after each text's length in the record written
    // are this record's, as the board's programs leave them.
    std::array<std::uint8_t, kEntrySize> lastRead{};
};
extern PlacementState placementState;

// The state as at start-up, for the test support.
void ResetPlacementState();
// Captures today and takes the given file's name from the command line.
void TakeGivenFile();
