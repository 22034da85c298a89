// Placing the given file on the list: renewal, a free slot, or eviction of
// the least-used old entry.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "command/file_list_entry.h"
#include "command/file_outcome.h"
#include "command/run_request.h"
#include "command/sharer_index.h"
#include "command/slot_choice.h"
#include "common/counted_string.h"
#include "common/paths.h"

// Which of an entry's two files another live entry names.
struct SharedFiles {
    bool file = false;        // its own file
    bool description = false; // its description file
};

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
    // reads them (sharedAfter); those before it went into the sharer index,
    // which the eviction asks at the end about the entry it watched (watch).
    // Every live record read before an empty one goes into the index, from
    // record 1 on, so that an eviction reads the list again only where the
    // index cannot rule a sharer out.
    SharerIndex::Watch watch;
    SharedFiles sharedAfter;
    // The blocks of the list that the eviction read again to make sure.
    std::uint32_t blocksSearched = 0;
};
extern PlacementState placementState;
// The state as at start-up, for the test support.
void ResetPlacementState();

// What the placement did, told as it happened, for the run's history and the
// dry run's account; nothing in it is read back from the list.
struct PlacementAccount {
    // refused: with a drive map, a file the DOS side cannot reach by its name.
    enum class Kind : std::uint8_t { none, notFound, boardFile, refused, noRoom, renewed, placed };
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

// Captures today, finds the request's file, and renews its entry or places
// it in the slot the list gives it; the outcome lines go to the screen, and
// the ErrorLevel of an outcome that is not a success to the run's state.
void PlaceFileOnList(const RunRequest& request);

// ---- steps of the above, which the adoption of many files in one run
// (adoption.h) takes for each of its files in turn, so that a file there is
// placed by the GIVE's own rules

// Takes the given file's name from a FILE as the command line gives it
// (UTF-8): its directory part dropped, cut to 8 and 3 characters and
// upper-cased; a name that was cut is kept for the line that tells of it.
void TakeGivenName(std::string_view given);
// The given file in the file directory.
PathText GivenFilePath();
// Chosen: a host name longer than a DOS name was looked for as the DOS name
// it was cut to; one line on standard error says so (nothing for a name
// that was not cut).
void TellOfACutName();

// Whether the given file may be given: it is there (a file, not a
// directory, with a name part and no wildcard), it is none of the board's
// own files, and, with a drive map, the DOS side can reach it by its name
// (refusal: the line that says why not). The account tells a file that may
// not be given.
enum class GivenFileLook : std::uint8_t { there, notFound, boardFile, noDosName };
GivenFileLook LookAtGivenFile(std::string& refusal);
// The list has no room for the given file: the account tells it.
void NoteNoRoom();
// The record the new entry is built on, for a placement whose slot was
// found without the GIVE's pass: the renewed record, the free slot, or the
// last record within the limit (see PassOverList in placement.cpp).
void BuildOn(const RecordBytes& record);

// Mended: an eviction never deletes the given file, nor the description
// file that the new entry will use, compared as the host finds files.
bool NeededByTheNewEntry(const std::string& hostName);

// The writes of the placement, each told to the account and the history as
// it is made. The caller holds the record's write lock (list_locks.h) from
// before the first write of the slot to after its last.

// The new entry of the given file, built on placementState.lastRead, written
// as record slot; false (the account's kind notFound, nothing written) when
// the given file is gone by now.
bool WriteNewEntry(std::uint32_t slot);
// The entry of slot, whose bytes are placementState.lastRead, replaced by
// the given file's new entry; false as for WriteNewEntry.
bool WriteRenewal(std::uint32_t slot);
// The entry of slot, of these bytes, emptied (its name's length byte made 0)
// as the eviction's first write; answers the entry as it stood.
FileListEntry EmptyEvictedSlot(std::uint32_t slot, RecordBytes evictedBytes);

// The evicted entry's two files as the host finds them, and whether
// another live entry that names one decides its fate: not for a file whose
// name reaches outside the file directory, nor for one the new entry uses.
struct EvictedFiles {
    std::string file;        // its own file's host name
    std::string description; // its description file's
    bool fileStays = true;   // the names stay in the file directory
    bool descriptionStays = true;
    bool askFile = false; // whether another entry names it matters
    bool askDescription = false;
    // Known to be missing without a look: the file directory held no entry
    // of that name, in any case, when the run listed it, and the run makes
    // none (an adoption's, for entries whose files are long gone).
    bool fileMissing = false;
    bool descriptionMissing = false;
};
EvictedFiles FilesOfEvicted(const FileListEntry& evicted);
// Deletes the evicted entry's files or keeps them (shared: another live
// entry names one), each told to the account and the history.
void SettleEvictedFiles(const FileListEntry& evicted, const EvictedFiles& files,
                        const SharedFiles& shared);

// ---- steps exported for the tests -----------------------------------------------------

// Captures today and takes the given file's name from the request.
void TakeGivenFile(const RunRequest& request);
