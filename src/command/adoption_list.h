// The list as an adoption of many files in one run sees it: one pass over
// the whole file keeps what the GIVEs of those files, one after the other,
// would look at, and each file then learns its slot from that, and from
// what the run has written since, without reading the list again.
//
// Of the records within the limit the pass keeps, each with its bytes:
// for each given root the records whose name is that root, in order (up to
// the first that no eviction of the run can empty); the first empty records,
// one for each file; the entries old enough to be evicted that are the
// least used, one for each file, by usage rate and record number (a bounded
// heap: every entry the run writes is dated today, so candidates only ever
// go, at most one for each file); and the last record within the limit, on
// which a GIVE that evicts builds its new entry. Of every live record of
// the file, beyond the limit too, it puts the names in the sharer index
// (sharer_index.h), and it notes those that name a file of a candidate
// still in the heap, so that an eviction knows who else names its files and
// reads the list again only for the blocks before the entry that the index
// cannot rule out, as a GIVE's eviction does. With a directory's files
// given, it also tells which of them a live entry names as its own file.
//
// Memory grows with the files of the run, not with the list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "command/file_list_entry.h"
#include "command/placement.h"
#include "common/counted_string.h"

// What the pass is to look for: the root of each file, in the order of the
// run (a root may come twice), and the host names (folded, dos/name_lookup.h)
// of the directory's files whose naming by an entry is to be told (none for
// files given by name).
struct AdoptionWants {
    std::vector<CountedString<8>> roots;
    std::vector<std::string> directoryFiles;
};

// The one pass over the open list, and what it keeps, laid out afresh.
void PassOverListForAdoption(const AdoptionWants& wants);

// Whether a live entry named the directory's file (as AdoptionWants gave
// it) as its own file when the pass read the list.
bool NamedByAnEntry(const std::string& hostName);

// The directory's files are not asked about any more (NamedByAnEntry
// answers false from here on).
void LetGoOfNamedFiles();

// Whether a live entry within the limit had the root as its name when the
// pass read the list: a GIVE of a file of that root renews that entry.
bool RootOnTheList(const CountedString<8>& root);

// Where the GIVE of a file of that root would put it now: the renewal of
// the first entry of that name within the limit, the first empty slot, the
// slot of the least-used old entry, or no room; with the bytes the new
// entry is built on (lastRead) and those of the entry to evict.
struct SlotForFile {
    enum class Kind : std::uint8_t { renewal, freeSlot, eviction, noRoom };
    Kind kind = Kind::noRoom;
    std::uint32_t slot = 0;
    RecordBytes lastRead{};
    RecordBytes evicted{};
};
SlotForFile SlotFor(const CountedString<8>& root);

// Record slot holds these bytes now: what the run wrote there (a new entry,
// or an evicted entry emptied).
void NoteWritten(std::uint32_t slot, const RecordBytes& bytes);

// Which of the files of the entry evicted from slot another live entry
// names now: the entries the run has written, and the records of the list
// it has not changed, beyond the limit too. Only the files that files asks
// about are looked for.
SharedFiles SharersOf(std::uint32_t slot, const EvictedFiles& files);

// What the pass and the evictions read: the blocks of the list read again
// to find who else names an evicted entry's files, for the tests.
std::uint32_t AdoptionBlocksSearched();

// Lets go of what the pass kept, once the last file's turn is over (the
// count of blocks read again stays).
void LetGoOfAdoptionList();
// Forgets everything, for the test support.
void ResetAdoptionList();
