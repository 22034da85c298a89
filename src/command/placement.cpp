// Placing the given file on the list: renewal of an entry of the same name,
// the first empty slot, or the slot of the least-used old entry.
#include "command/placement.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <string_view>

#include "command/board_files.h"
#include "command/entry_files.h"
#include "command/file_list_entry.h"
#include "command/list_locks.h"
#include "command/list_scan.h"
#include "command/placement_history.h"
#include "command/run_state.h"
#include "command/sharer_index.h"
#include "command/slot_choice.h"
#include "common/paths.h"
#include "common/text.h"
#include "config/config_record.h"
#include "console/colours.h"
#include "console/screen.h"
#include "dos/cp437.h"
#include "dos/dos.h"
#include "dos/host_line.h"
#include "dos/name_lookup.h"
#include "pc/pc.h"

PlacementState placementState;
PlacementAccount placementAccount;

namespace {

// Deletes the file at path and tells the account what became of it.
void DeleteAndTell(const PathText& path) {
    DeleteFile(path);
    FileFate fate = FileFate::deleted;
    if (pathsState.lastIoResult == dos::kFileNotFound ||
        pathsState.lastIoResult == dos::kPathNotFound) {
        fate = FileFate::notThere;
    } else if (pathsState.lastIoResult != 0) {
        fate = FileFate::refused;
    }
    placementAccount.files.push_back({path, fate});
    NoteFileOutcome(placementAccount.files.back());
}

void Keep(const PathText& path, FileFate why) {
    placementAccount.files.push_back({path, why});
    NoteFileOutcome(placementAccount.files.back());
}

// Deletes the file at path, unless its name would reach outside the file
// directory, the new entry needs it, it is one of the board's own files, or
// another live entry names it. A file that is not there is told so without
// a delete (its name was looked up already, or is known to be missing).
void DeleteUnlessNeeded(const PathText& path, bool staysInFileDirectory,
                        const std::string& hostName, bool shared, bool knownMissing) {
    if (!staysInFileDirectory) {
        Keep(path, FileFate::keptOutside);
        return;
    }
    if (NeededByTheNewEntry(hostName)) {
        Keep(path, FileFate::keptForNewEntry);
        return;
    }
    const dos::BoardFileLook look =
        knownMissing ? dos::BoardFileLook::missing : LookForBoardFile(path);
    if (look == dos::BoardFileLook::boardFile) {
        Keep(path, FileFate::keptBoardFile);
    } else if (shared) {
        Keep(path, FileFate::keptShared);
    } else if (look == dos::BoardFileLook::missing) {
        Keep(path, FileFate::notThere);
    } else {
        DeleteAndTell(path);
    }
}

// Record numbers count from 1; the file's records from 0.
void SeekRecord(std::uint32_t slot) {
    dos::Seek(runState.fileList, slot - 1u, dos::Trap::on);
}

// One record, read straight into bytes: a record file's own read-ahead
// would read 32 KiB for it.
void ReadRecord(RecordBytes& bytes) {
    std::size_t got = 0;
    dos::BlockRead(runState.fileList, bytes.data(), 1, got, dos::Trap::on);
}

void KeepAsLastRead(const std::uint8_t* record) {
    std::copy_n(record, kEntrySize, placementState.lastRead.begin());
}

// Mended: a name that holds a wildcard, or has no name part, is not a file:
// taken as one it would match any file, or make an entry that reads as an
// empty slot.
bool IsFileName(const CountedString<12>& name, const CountedString<8>& root) {
    return !root.empty() && name.view().find_first_of("*?") == std::string_view::npos;
}

// The parameter's name and extension: what follows its last directory
// separator or drive, "/" counting as a separator too.
std::string_view WithoutDirectory(std::string_view parameter) {
    std::size_t directoryEnd = parameter.find_last_of("\\/:");
    return directoryEnd == std::string_view::npos ? parameter : parameter.substr(directoryEnd + 1);
}

// Mended: the name and extension are taken from the whole parameter,
// however long: its directory part is dropped first, and of a name part
// longer than a path text holds only the eight characters a name keeps are
// passed on, so that cutting the text to 80 characters never cuts off the
// extension.
PathText NameOfParameter(std::string_view parameter) {
    std::string_view name = WithoutDirectory(parameter);
    std::size_t dot = std::min(name.find('.'), name.size());
    std::size_t kept = std::min<std::size_t>(dot, CountedString<8>::capacity);
    return PathText(std::string(name.substr(0, kept)) + std::string(name.substr(dot)));
}

// The given file is there. Mended: the name of a directory in the file
// directory is no file to give; it is not found, as a missing file is not.
// One search tells both: an entry of any kind found, and its kind.
bool GivenFileThere(bool quiet) {
    const PathText path = GivenFilePath();
    dos::SearchRec found;
    const dos::IoResult result = dos::FindFirst(path.view(), dos::kAnyFile, &found);
    if (!quiet) {
        SetLastIoResult(result); // as FileExists stores it
    }
    return result == dos::kOk && (found.attr & dos::kDirectory) == 0;
}

// A GIVE of one of the board's own files is refused: the list, say, would
// stand on itself, and its eviction would delete the list.
void ReportBoardFile() {
    WriteLineColoured(kLightRed, GivenFilePath() + " is one of the board's own files.");
    SetRunErrorLevel(255);
    placementAccount.kind = PlacementAccount::Kind::boardFile;
}

void ReportNotFound() {
    WriteLineColoured(kLightRed, GivenFilePath() + " was not found.");
    TellOfACutName();
    SetRunErrorLevel(255);
    placementAccount.kind = PlacementAccount::Kind::notFound;
}

// The two files of an entry an eviction may take, as the scans look for
// them in other records: their host names, and the words that the fields
// of a record naming either hold (sharer_index.h). An empty name is not
// looked for.
struct WantedFiles {
    std::string file;
    std::string description;
    NameWords words;
};

WantedFiles Wanted(const std::string& file, const std::string& description) {
    WantedFiles wanted{file, description, {}};
    for (const std::string* name : {&file, &description}) {
        if (!name->empty()) {
            wanted.words.Add(SharerIndex::WordsNaming(*name));
        }
    }
    return wanted;
}

[[gnu::noinline]] void CompareNames(const std::uint8_t* record, const WantedFiles& wanted,
                                    SharedFiles& found) {
    for (const std::string& name : FilesOfRecord(record)) {
        found.file = found.file || name == wanted.file;
        found.description = found.description || name == wanted.description;
    }
}

// Tells found whether record, a live record whose name and description
// root hold these words, names one of the wanted files, as its own file or
// as its description file. The words rule out nearly every record at once,
// within the loop over the records; only for a word alike are the host
// names compared.
[[gnu::always_inline]] inline void CompareWith(const std::uint8_t* record, std::uint64_t nameWord,
                                               std::uint64_t rootWord, const WantedFiles& wanted,
                                               SharedFiles& found) {
    if (wanted.words.Holds(nameWord) || wanted.words.Holds(rootWord)) {
        CompareNames(record, wanted, found);
    }
}

[[gnu::always_inline]] inline void CompareWith(const std::uint8_t* record,
                                               const WantedFiles& wanted, SharedFiles& found) {
    CompareWith(record, SharerIndex::NameWord(record), SharerIndex::RootWord(record), wanted,
                found);
}

// Mended: a file is shared when another live entry than the one in record
// slot names it, as its own file or as its description file, compared as
// the host finds files: SHARED.S-D is kept while an entry still names it as
// "shared", and DUP.ZIP while a second entry "dup"/"zip" stands anywhere in
// the file, beyond the limit too.
//
// The records after slot have been compared as the pass read them; this is
// the exact search of those before it, from record 1 up to the first
// sharer of each file wanted. Only the blocks where the sharer index may
// hold a record naming a file wanted are read again.
SharedFiles SearchSharersBefore(std::uint32_t slot, const WantedFiles& wanted) {
    SharerIndex& index = ScanSharers();
    const SharerIndex::Watch& watch = placementState.watch;
    SharedFiles found{wanted.file.empty(), wanted.description.empty()};
    for (std::uint64_t block = 0; block <= watch.block; ++block) {
        if (found.file && found.description) {
            break;
        }
        const bool fileMaybe = !found.file && index.MayNameBefore(block, watch, watch.file);
        const bool descriptionMaybe =
            !found.description && index.MayNameBefore(block, watch, watch.description);
        if (!fileMaybe && !descriptionMaybe) {
            continue;
        }
        placementState.blocksSearched += 1;
        const Records records = RecordsOfBlock(block);
        const std::size_t before = static_cast<std::size_t>(
            std::min<std::uint64_t>(records.count, slot - 1 - block * kBlockRecords));
        for (std::size_t i = 0; i < before && !(found.file && found.description); ++i) {
            if (entry_bytes::IsLive(records[i])) {
                CompareWith(records[i], wanted, found);
            }
        }
    }
    return {!wanted.file.empty() && found.file, !wanted.description.empty() && found.description};
}

// The records after those the pass looked at (the first of them at index
// from of records), to the end of the file, for other entries that name
// the wanted files; it stops once both are known to be shared.
void CompareTheRest(Records records, std::size_t from, const WantedFiles& wanted,
                    SharedFiles& found) {
    while (records.count > 0) {
        for (std::size_t i = from; i < records.count; ++i) {
            if (found.file && found.description) {
                return;
            }
            if (entry_bytes::IsLive(records[i])) {
                CompareWith(records[i], wanted, found);
            }
        }
        records = NextRecords();
        from = 0;
    }
}

// The entry the pass would evict as things stand, and what it has learnt of
// the other entries that name its files.
struct EvictionWatch {
    bool active = false;
    WantedFiles wanted;
    SharerIndex::Watch index; // what the records before it may name
    SharedFiles after;        // what the records after it name
};

// The record at chosen, in block, has just been chosen as the entry to
// evict: it is watched from then on.
[[gnu::noinline]] void StartWatching(const std::uint8_t* chosen, std::uint64_t block,
                                     EvictionWatch& watch) {
    const std::array<std::string, 2> files = FilesOfRecord(chosen);
    watch.index = ScanSharers().Watching(block, files[0], files[1]);
    watch.wanted = {files[0], files[1], watch.index.file.words};
    watch.wanted.words.Add(watch.index.description.words);
    watch.after = {};
    watch.active = true;
}

// The pass's loop over the records from to end of a block, with nothing
// settled: it puts each live record's two words in the block's part of the
// sharer index and, while an entry is watched, compares the records that
// the index finds alike with that entry (kWatching). It stops at a record
// that needs more than that: one whose name may be the given one, an empty
// record, or a candidate that beats the choice so far (rates are compared
// as ConsiderSlot compares them); PassOverList then takes that record step
// by step.
template <bool kWatching>
std::size_t RunOfRecords(const Records& records, std::size_t from, std::size_t end,
                         std::uint64_t givenWord, DayNumber onDay, std::uint64_t bestRate,
                         const SharerIndex::Block& block, EvictionWatch& watch) {
    const std::uint8_t* record = records[from];
    const std::uint8_t* const last = records[end];
    for (; record != last; record += kEntrySize) {
        const std::uint64_t nameWord = SharerIndex::NameWord(record);
        // An empty record's name word is 0, and the given name's is not.
        if (nameWord == givenWord || nameWord == 0) {
            break;
        }
        // Most entries were downloaded lately, or added lately: the day of
        // the last download is looked at first, and alone.
        const std::int16_t days = DaysSince(entry_bytes::LastDownloadOf(record), onDay);
        if (days > kEvictionAge) [[unlikely]] {
            const entry_bytes::Usage usage = entry_bytes::UsageOf(record);
            if (DaysSince(usage.dateAdded, onDay) > kEvictionAge &&
                std::uint64_t{usage.downloadCount} * kRateFactor <
                    bestRate * static_cast<std::uint64_t>(days)) {
                break;
            }
        }
        bool alike = SharerIndex::Put(block, nameWord, watch.index.outside);
        // Most records name their own description file (a GIVE makes them
        // so): the root's field is then the name's, byte for byte, and so is
        // its word, which is in the index already.
        if (!RootIsName(record)) [[unlikely]] {
            const bool rootAlike =
                SharerIndex::Put(block, SharerIndex::RootWord(record), watch.index.outside);
            alike = alike || rootAlike;
        }
        if constexpr (kWatching) {
            if (alike) [[unlikely]] {
                CompareWith(record, watch.wanted, watch.after);
            }
        }
    }
    return static_cast<std::size_t>(record - records.first) / kEntrySize;
}

// FindOnList and ChooseSlot share this one pass over the list. While it
// looks for the given name, it lets ConsiderSlot judge each record it reads
// as a slot, so the slot is chosen by the time the name is known to be
// absent, and ChooseSlot takes the choice without reading the list again.
// The pass reads what a name search reads: every record up to the limit or
// the end. A slot search alone would stop at the first empty record; the
// choice is the same, since nothing after an empty record changes it. The
// new entry is built on the record that such a slot search would have read
// last: the first empty record, or else the last record of the pass; for a
// renewal, the renewed record.
//
// For an eviction the pass learns on the way whether another live entry
// names a file of the entry it would evict: the records after that entry
// are compared with it as they are read, those beyond the limit too (the
// pass then reads on to the end of the file: placementState.sharedAfter),
// and every live record goes into the sharer index from record 1 on, so
// that the index tells the eviction which blocks before the entry may hold
// one (placementState.watch; the entry may be the last record of the list,
// and the pass cannot know before it has read them all which one it is).
// All of this is done in one loop over a block's records, which stops only
// at a record that needs more (RunOfRecords). Once an empty record is there
// to take, none of it is done.
//
// Returns the record that holds the name, or 0.
std::uint32_t PassOverList() {
    const RootText root = RootTextOf(placementState.givenRoot);
    const std::uint64_t givenWord = SharerIndex::TextWord(placementState.givenRoot.view());
    const std::int32_t limit = MaxListEntries(configState.configRecord);
    const DayNumber onDay = entryState.today;
    SlotChoice choice;
    placementState.slotChoice = choice;
    EvictionWatch watch;
    const std::uint64_t listRecords = dos::RecordCount(runState.fileList, dos::Trap::on);
    ScanSharers().Start(listRecords);
    placementState.blocksSearched = 0;
    std::uint32_t k = 0;          // records read
    std::uint64_t blockIndex = 0; // of the block being read, from 0
    Records records;
    std::size_t looked = 0;
    bool more = true;
    StartScan();
    // A list without a whole record has nothing to compare; ChooseSlot then
    // finds no room.
    while (more) {
        records = NextRecords();
        looked = RecordsWithinLimit(k, records.count, limit);
        const SharerIndex::Block block = ScanSharers().BlockAt(blockIndex);
        std::size_t i = 0;
        while (i < looked) {
            if (!choice.settled) {
                i = watch.active ? RunOfRecords<true>(records, i, looked, givenWord, onDay,
                                                      choice.bestRate, block, watch)
                                 : RunOfRecords<false>(records, i, looked, givenWord, onDay,
                                                       choice.bestRate, block, watch);
                if (i == looked) {
                    break;
                }
            }
            // The record at i, step by step.
            const std::uint8_t* record = records[i];
            const std::uint32_t number = k + static_cast<std::uint32_t>(i) + 1;
            if (FieldIs(record, entry_bytes::kNameAt, root)) {
                placementState.recordsSeen = number;
                KeepAsLastRead(record);
                return number;
            }
            if (!choice.settled) {
                const std::uint32_t chosen = choice.slot;
                ConsiderSlot(choice, number, record, onDay);
                if (choice.settled) {
                    KeepAsLastRead(record);
                    watch.active = false;
                } else {
                    const std::uint64_t nameWord = SharerIndex::NameWord(record);
                    const std::uint64_t rootWord = SharerIndex::RootWord(record);
                    if (choice.slot != chosen) {
                        StartWatching(record, blockIndex, watch);
                    } else if (watch.active) {
                        CompareWith(record, nameWord, rootWord, watch.wanted, watch.after);
                    }
                    SharerIndex::Put(block, nameWord);
                    SharerIndex::Put(block, rootWord);
                }
            }
            ++i;
        }
        k += static_cast<std::uint32_t>(looked);
        blockIndex += 1;
        more = looked > 0 && looked == records.count && WithinLimit(std::uint64_t{k} + 1, limit);
        // The next block takes the place of this one's records.
        if (!choice.settled && looked > 0) {
            KeepAsLastRead(records[looked - 1]);
        }
    }
    placementState.recordsSeen = k;
    placementState.slotChoice = choice;
    placementState.watch = SharerIndex::Watch{};
    placementState.sharedAfter = SharedFiles{};
    if (choice.evict) {
        CompareTheRest(records, looked, watch.wanted, watch.after);
        placementState.watch = watch.index;
        placementState.sharedAfter = watch.after;
    }
    return 0;
}

// The given file's entry, built on the record read last, written at slot;
// false when the file is gone by now and nothing is written.
bool WriteEntryAt(std::uint32_t slot) {
    const bool written = WriteNewEntry(slot);
    if (!written) {
        ReportNotFound();
    }
    return written;
}

void RenewEntry(std::uint32_t slot) {
    WaitForRecordOfList(slot);
    WriteLineColoured(kYellow, "Resetting statistics.");
    if (!WriteRenewal(slot)) {
        ReportNotFound();
    }
    LetGoOfRecordOfList();
}

void EvictEntry(std::uint32_t slot) {
    RecordBytes evictedBytes;
    SeekRecord(slot);
    ReadRecord(evictedBytes);
    const FileListEntry evicted = EmptyEvictedSlot(slot, evictedBytes);

    // The files may serve other entries, anywhere in the file: the pass has
    // compared the records after the slot; those before it are searched only
    // for a file that could be deleted and that the sharer index cannot rule
    // out.
    const EvictedFiles files = FilesOfEvicted(evicted);
    SharedFiles shared = placementState.sharedAfter;
    const WantedFiles wanted =
        Wanted(files.askFile && !shared.file ? files.file : std::string(),
               files.askDescription && !shared.description ? files.description : std::string());
    if (!wanted.file.empty() || !wanted.description.empty()) {
        const SharedFiles before = SearchSharersBefore(slot, wanted);
        shared.file = shared.file || before.file;
        shared.description = shared.description || before.description;
    }
    SettleEvictedFiles(evicted, files, shared);
}

// Takes the slot that the pass of FindOnList chose, evicting its entry when
// it must; false when the list has no room. Reads the list only for an
// eviction.
bool ChooseSlot() {
    placementState.chosenSlot = placementState.slotChoice.slot;
    if (placementState.chosenSlot == 0) {
        WriteLineColoured(kLightRed, "No place on list to put file -- try deleting some files.");
        SetRunErrorLevel(200);
        NoteNoRoom();
        return false;
    }
    WaitForRecordOfList(placementState.chosenSlot);
    if (placementState.slotChoice.evict) {
        EvictEntry(placementState.chosenSlot);
    }
    return true;
}

// The one pass over the list: looks for the given name and, on the way,
// chooses the slot that ChooseSlot takes. False when the placement is
// finished (the file is missing, or its entry has been renewed).
bool FindOnList() {
    std::string refusal;
    switch (LookAtGivenFile(refusal)) {
    case GivenFileLook::notFound:
        ReportNotFound();
        return false;
    case GivenFileLook::boardFile:
        ReportBoardFile();
        return false;
    case GivenFileLook::noDosName:
        dos::Refuse(refusal);
    case GivenFileLook::there:
        break;
    }
    WriteLineColoured(kLightGreen, "Checking the list...");
    if (std::uint32_t slot = PassOverList(); slot != 0) {
        WriteLineColoured(kLightRed, placementState.givenRoot + " is already on the list.");
        RenewEntry(slot);
        return false;
    }
    return true;
}

} // namespace

PathText GivenFilePath() {
    return FileDirectory(configState.configRecord) + placementState.givenRoot + "." +
           placementState.givenExtension;
}

// Mended: an eviction never deletes the given file, nor the description
// file that the new entry will use. Names on the list compare exactly, but
// the host finds a file whatever the case of its letters, and without a
// final dot: an old entry "new"/"zip", or "NEW.ZIP" with an empty extension,
// names the file being given as NEW.ZIP.
bool NeededByTheNewEntry(const std::string& hostName) {
    return hostName == HostFileName(std::string(placementState.givenRoot.view()) + "." +
                                    std::string(placementState.givenExtension.view())) ||
           hostName == DescriptionHostName(placementState.givenRoot);
}

// Chosen: a host name longer than a DOS name was looked for as the DOS name
// it was cut to; the line on standard error says so, since the sysop typed
// the other.
void TellOfACutName() {
    if (placementState.cutName.empty()) {
        return;
    }
    pc::WriteErrorLine(
        dos::HostLine("\"" + placementState.cutName + "\" was looked for as " +
                      std::string(placementState.givenName.view()) +
                      ": a DOS name has at most 8 characters and an extension of 3"));
}

GivenFileLook LookAtGivenFile(std::string& refusal) {
    placementState.givenRoot = FileRoot(placementState.givenName);
    placementState.givenExtension = FileExtension(placementState.givenName);
    if (!IsFileName(placementState.givenName, placementState.givenRoot) || !GivenFileThere(false)) {
        placementAccount.kind = PlacementAccount::Kind::notFound;
        return GivenFileLook::notFound;
    }
    if (IsBoardFile(GivenFilePath())) {
        placementAccount.kind = PlacementAccount::Kind::boardFile;
        return GivenFileLook::boardFile;
    }
    // Chosen: with a map, a file that the board's DOS programs could not
    // open by its name is not given.
    refusal = dos::UnreachableFromDos("file", GivenFilePath().view());
    if (!refusal.empty()) {
        placementAccount.kind = PlacementAccount::Kind::refused;
        return GivenFileLook::noDosName;
    }
    return GivenFileLook::there;
}

void NoteNoRoom() {
    placementAccount.kind = PlacementAccount::Kind::noRoom;
}

void BuildOn(const RecordBytes& record) {
    KeepAsLastRead(record.data());
}

bool WriteNewEntry(std::uint32_t slot) {
    // Mended: the file was there when the run began; should it be gone now
    // (removed meanwhile, or its directory unreadable), nothing is written
    // and the run says so instead of claiming success.
    if (!GivenFileThere(true)) {
        placementAccount.kind = PlacementAccount::Kind::notFound;
        return false;
    }
    LoadEntryBuffer(placementState.lastRead.data());
    FillNewEntry(placementState.givenRoot, placementState.givenExtension);
    RecordBytes bytes;
    EncodeEntry(entryState.entryBuffer, bytes.data());
    SeekRecord(slot);
    dos::Write(runState.fileList, bytes.data(), dos::Trap::on);
    placementAccount.slot = slot;
    placementAccount.written = entryState.entryBuffer;
    if (placementAccount.kind == PlacementAccount::Kind::renewed) {
        NoteEntryRenewed(slot, placementAccount.written, placementAccount.oldEntry);
    } else {
        placementAccount.kind = PlacementAccount::Kind::placed;
        NoteEntryPlaced(slot, placementAccount.written);
    }
    return true;
}

bool WriteRenewal(std::uint32_t slot) {
    placementAccount.kind = PlacementAccount::Kind::renewed;
    placementAccount.oldEntry = DecodeEntry(placementState.lastRead.data());
    return WriteNewEntry(slot);
}

FileListEntry EmptyEvictedSlot(std::uint32_t slot, RecordBytes evictedBytes) {
    const FileListEntry evicted = DecodeEntry(evictedBytes.data());
    placementAccount.evicted = true;
    placementAccount.oldEntry = evicted;
    placementAccount.usageRate =
        UsageRate(entry_bytes::UsageOf(evictedBytes.data()), entryState.today);

    // Mended: the emptied record is written before any file is deleted. A
    // whole run ends the same, and a run cut short on the way leaves an empty
    // slot, never a live entry whose file is gone. Only the name's length
    // byte changes; the rest of the record stays as it was.
    evictedBytes[0] = 0;
    SeekRecord(slot);
    dos::Write(runState.fileList, evictedBytes.data(), dos::Trap::on);
    NoteEntryEvicted(slot, evicted, placementAccount.usageRate);
    return evicted;
}

EvictedFiles FilesOfEvicted(const FileListEntry& evicted) {
    EvictedFiles files;
    files.file = EntryHostName(evicted);
    files.description = DescriptionHostName(evicted.descriptionRoot);
    files.fileStays =
        StaysInFileDirectory(evicted.name.view()) && StaysInFileDirectory(evicted.extension.view());
    files.descriptionStays = StaysInFileDirectory(evicted.descriptionRoot.view());
    files.askFile = files.fileStays && !NeededByTheNewEntry(files.file);
    files.askDescription = files.descriptionStays && !NeededByTheNewEntry(files.description);
    return files;
}

void SettleEvictedFiles(const FileListEntry& evicted, const EvictedFiles& files,
                        const SharedFiles& shared) {
    DeleteUnlessNeeded(EntryFilePath(evicted), files.fileStays, files.file, shared.file,
                       files.fileMissing);
    DeleteUnlessNeeded(DescriptionFilePath(evicted), files.descriptionStays, files.description,
                       shared.description, files.descriptionMissing);
}

void ResetPlacementState() {
    placementState.givenName = CountedString<12>();
    placementState.givenRoot = CountedString<8>();
    placementState.givenExtension = CountedString<3>();
    placementState.cutName.clear();
    placementState.recordsSeen = 0;
    placementState.chosenSlot = 0;
    placementState.slotChoice = SlotChoice{};
    placementState.lastRead.fill(0);
    placementState.watch = SharerIndex::Watch{};
    placementState.sharedAfter = SharedFiles{};
    placementState.blocksSearched = 0;
    ScanSharers().Reset();
    ResetPlacementAccount();
}

void ResetPlacementAccount() {
    placementAccount = PlacementAccount{};
}

void PlaceFileOnList(const RunRequest& request) {
    ResetPlacementAccount();
    TakeGivenFile(request);
    if (!FindOnList()) {
        return;
    }
    if (!ChooseSlot()) {
        return;
    }
    const bool written = WriteEntryAt(placementState.chosenSlot);
    LetGoOfRecordOfList();
    if (written) {
        WriteLineColoured(kYellow, "File placed on file list.");
    }
}

void TakeGivenFile(const RunRequest& request) {
    CaptureToday(TodayOf(request));
    TakeGivenName(request.files.front());
}

void TakeGivenName(std::string_view given) {
    const std::string parameter = dos::Utf8ToCp437(given);
    placementState.givenName = UpperText(Text(FileNameOnly(NameOfParameter(parameter))));
    const std::string_view name = WithoutDirectory(parameter);
    const std::size_t dot = std::min(name.find('.'), name.size());
    const bool cut = dot > CountedString<8>::capacity ||
                     name.size() - std::min(dot + 1, name.size()) > CountedString<3>::capacity;
    placementState.cutName = cut ? std::string(name) : std::string();
}
