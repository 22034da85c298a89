// The placement's state and its first step, for the fuzz target that runs a
// placement of its own beside the program's and compares the two; the
// program itself calls only PlaceFileOnList (placement.h).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "command/file_list_entry.h"
#include "command/run_request.h"
#include "command/slot_choice.h"
#include "common/counted_string.h"

// The scans read the list a block of records at a time: memory of a fixed
// size whatever the length of the list, and few host reads. A block of
// 128 KiB stays in the processor's cache while the pass looks at it, and
// each page of memory that a run touches first costs it more than a few
// thousand records do.
constexpr std::size_t kBlockRecords = 2570; // about 128 KiB

// What the placement keeps while it runs.
struct PlacementState {
    CountedString<12> givenName;
    CountedString<8> givenRoot;
    CountedString<3> givenExtension;
    // The given name (CP437, without its directory) when it is longer than a
    // DOS name, and was cut to givenName; else empty.
    std::string cutName;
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
    // What the pass learnt of other entries that name the files of the entry
    // it chose to evict: those after it are compared exactly as the pass
    // reads them, those before it go into a sketch of their names
    // (file_name_sketch.h), whose regions the eviction asks at the end.
    // Every live record read before an empty one goes into the sketch, from
    // record 1 on, so that an eviction reads the list again only where the
    // sketch cannot rule a sharer out.
    struct Sharers {
        bool fileAfter = false;        // a live record after it names its own file
        bool descriptionAfter = false; // ... or its description file
        // The sketch's word, when it was chosen, on the records before it in
        // its own region.
        bool fileMaybeInItsRegion = true;
        bool descriptionMaybeInItsRegion = true;
        std::uint64_t block = 0; // the block of the pass that holds it, from 0
    };
    Sharers sharers;
    // The blocks of the list that the eviction read again to make sure.
    std::uint32_t blocksSearched = 0;
};
extern PlacementState placementState;

// The state as at start-up, for the test support.
void ResetPlacementState();
// Captures today and takes the given file's name from the request.
void TakeGivenFile(const RunRequest& request);

namespace entry_bytes {

// The text field of capacity N at offset equals text, compared as letters
// says: the plain form of the placement's own comparison, for the fuzz
// target's placement beside it.
template <std::size_t N>
bool TextIs(const std::uint8_t* bytes, std::size_t at, const CountedString<N>& text,
            Letters letters = Letters::exact) {
    std::size_t length = bytes[at] > N ? N : bytes[at];
    if (length != text.length) {
        return false;
    }
    for (std::size_t i = 0; i < length; ++i) {
        std::uint8_t stored = bytes[at + 1 + i];
        std::uint8_t wanted = text.chars[i];
        if (letters == Letters::anyCase) {
            stored = UpperLetter(stored);
            wanted = UpperLetter(wanted);
        }
        if (stored != wanted) {
            return false;
        }
    }
    return true;
}

} // namespace entry_bytes
