// The adoption of many files in one run: the files, the one pass, and each
// file placed in turn by the placement's own steps.
#include "command/adoption.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "command/adoption_list.h"
#include "command/board_files.h"
#include "command/dry_run_report.h"
#include "command/entry_files.h"
#include "command/file_list_entry.h"
#include "command/list_locks.h"
#include "command/placement.h"
#include "command/run_json.h"
#include "command/run_state.h"
#include "command/view_texts.h"
#include "common/paths.h"
#include "common/text.h"
#include "config/config_record.h"
#include "console/colours.h"
#include "console/screen.h"
#include "dos/cp437.h"
#include "dos/dos.h"
#include "dos/name_lookup.h"
#include "pc/pc.h"
#include "run/history.h"

namespace {

// A file of the adoption: as the command line gave it (UTF-8), or the DOS
// name of a file of the file directory.
struct AdoptedFile {
    RunFile run;
    CountedString<8> root;
};

// How many files had each outcome.
struct Counts {
    std::size_t placed = 0;
    std::size_t renewed = 0;
    std::size_t notFound = 0;
    std::size_t refused = 0;
    std::size_t notGiven = 0;
    bool noRoom = false;
};

// What the adoption keeps while it runs: its files, the first whose turn
// has not ended and how many had each outcome, for the lines of a run that
// ends before the last turn; for a dry run, what each file's placement did,
// for the account at the end.
struct AdoptionState {
    bool dryRun = false;
    bool accountTold = false;
    std::vector<AdoptedAccount> accounts;
    // The files, while their turns run (the run's end may come during one).
    const std::vector<AdoptedFile>* files = nullptr;
    std::size_t untold = 0;
    Counts counts;
    // The names of the file directory's entries (folded), listed at the
    // first eviction, so that the files of entries that are long gone need
    // no look each (a look for a missing name reads the whole directory, to
    // find it in another case); sorted, and looked up by halving.
    bool listed = false;
    std::vector<std::string> present;
};
AdoptionState adoptionState;

std::string Str(std::string_view text) {
    return std::string(text);
}

// The file as the GIVE takes it, its root for the pass.
AdoptedFile FileGiven(const std::string& given, bool fromCommandLine) {
    TakeGivenName(given);
    AdoptedFile file;
    file.run = {fromCommandLine, given, placementState.givenName};
    file.root = FileRoot(placementState.givenName);
    return file;
}

// ---- the file directory's new files ----------------------------------------------------

// The configuration's file directory is a prefix: its directory, up to its
// last separator, and what follows it, which begins the name of each file.
struct FileDirectoryParts {
    std::string directory;
    std::size_t prefixLength = 0;
};

FileDirectoryParts PartsOfFileDirectory() {
    const std::string fileDirectory = Str(FileDirectory(configState.configRecord).view());
    const std::size_t cut = fileDirectory.find_last_of("\\/:");
    const std::size_t split = cut == std::string::npos ? 0 : cut + 1;
    return {fileDirectory.substr(0, split), fileDirectory.size() - split};
}

// A file of the file directory that a GIVE could give: its name (after the
// configuration's prefix, when the file directory ends in one) is a DOS
// name, it is no description file, and none of the board's own files; with
// a drive map, the DOS side can reach it by that name. Its DOS name, upper
// case, or empty.
std::string GivableName(const dos::SearchRec& entry, std::string_view prefix) {
    const std::string folded = dos::FoldedName(entry.hostName);
    if (folded.size() <= prefix.size() || folded.compare(0, prefix.size(), prefix) != 0) {
        return {};
    }
    const std::string name = entry.hostName.substr(prefix.size());
    if (!dos::IsShortName(name)) {
        return {};
    }
    const std::string dosName = folded.substr(prefix.size());
    const std::size_t dot = dosName.find('.');
    if (dot != std::string::npos && dosName.substr(dot + 1) == kDescriptionExtension) {
        return {};
    }
    const PathText path = FileDirectory(configState.configRecord) + dosName;
    if (IsBoardFile(path) || !dos::UnreachableFromDos("file", path.view()).empty()) {
        return {};
    }
    return dosName;
}

// The files of the file directory that a GIVE could give, by their DOS
// names, each once, in the order of those names.
std::vector<std::string> GivableFilesOfTheDirectory() {
    const FileDirectoryParts parts = PartsOfFileDirectory();
    const std::string prefix = dos::FoldedName(
        FileDirectory(configState.configRecord).view().substr(parts.directory.size()));
    std::vector<dos::SearchRec> entries;
    dos::FindAll(parts.directory, dos::kAnyFile & ~dos::kDirectory, entries);
    std::vector<std::string> names;
    for (const dos::SearchRec& entry : entries) {
        std::string name = GivableName(entry, prefix);
        if (!name.empty()) {
            names.push_back(std::move(name));
        }
    }
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

// ---- one file's turn ---------------------------------------------------------------------

// Whether the file at path (in the file directory) is known to be missing:
// no entry of the directory had its name, in any case, when the adoption
// listed it, and an adoption makes no file.
bool KnownMissing(const PathText& path) {
    const FileDirectoryParts parts = PartsOfFileDirectory();
    if (!adoptionState.listed) {
        adoptionState.listed = true;
        // Names only: an entry that a look would not find (a link that leads
        // nowhere) counts as there, and is looked at when its turn comes.
        std::vector<std::string> names;
        if (dos::ListNames(parts.directory, names) != dos::kOk) {
            return false;
        }
        std::vector<std::string>& present = adoptionState.present;
        present.reserve(names.size() + 1);
        for (const std::string& name : names) {
            present.push_back(dos::FoldedName(name));
        }
        present.emplace_back(); // listed
        names = std::vector<std::string>{};
        std::sort(present.begin(), present.end());
    }
    if (adoptionState.present.empty()) {
        return false; // the directory could not be listed
    }
    const std::string_view name = path.view().substr(parts.directory.size());
    return !std::binary_search(adoptionState.present.begin(), adoptionState.present.end(),
                               dos::FoldedName(dos::Cp437ToUtf8(dos::WithoutFinalDots(name))));
}

RecordBytes EntryWritten() {
    RecordBytes bytes;
    EncodeEntry(entryState.entryBuffer, bytes.data());
    return bytes;
}

void TellNotFound() {
    WriteLineColoured(kLightRed, GivenFilePath() + " was not found.");
    TellOfACutName();
}

// The new entry written into the slot, or the file found gone.
void TellPlaced(const SlotForFile& slot, bool written, const FileListEntry& evicted) {
    const Text name(placementState.givenName.view());
    if (!written) {
        TellNotFound();
    } else if (slot.kind == SlotForFile::Kind::renewal) {
        WriteLineColoured(kYellow, name + " renewed in slot " + NumberText(slot.slot) +
                                       ": already on the list, statistics reset.");
    } else if (slot.kind == SlotForFile::Kind::eviction) {
        WriteLineColoured(kYellow, name + " placed in slot " + NumberText(slot.slot) + ", where " +
                                       EntryFileName(evicted) + " was evicted.");
    } else {
        WriteLineColoured(kYellow,
                          name + " placed in slot " + NumberText(slot.slot) + ", a free slot.");
    }
}

// The file placed in the slot the list gives it now, by the placement's
// own steps, under the record's write lock.
bool Place(const SlotForFile& slot, std::uint32_t& evictedSlot) {
    WaitForRecordOfList(slot.slot);
    BuildOn(slot.lastRead);
    FileListEntry evicted;
    bool written = false;
    if (slot.kind == SlotForFile::Kind::renewal) {
        written = WriteRenewal(slot.slot);
    } else {
        if (slot.kind == SlotForFile::Kind::eviction) {
            evictedSlot = slot.slot;
            evicted = EmptyEvictedSlot(slot.slot, slot.evicted);
            RecordBytes emptied = slot.evicted;
            emptied[0] = 0;
            NoteWritten(slot.slot, emptied);
            EvictedFiles files = FilesOfEvicted(evicted);
            files.fileMissing = files.fileStays && KnownMissing(EntryFilePath(evicted));
            files.descriptionMissing =
                files.descriptionStays && KnownMissing(DescriptionFilePath(evicted));
            SettleEvictedFiles(evicted, files, SharersOf(slot.slot, files));
        }
        written = WriteNewEntry(slot.slot);
    }
    if (written) {
        NoteWritten(slot.slot, EntryWritten());
    }
    LetGoOfRecordOfList();
    TellPlaced(slot, written, evicted);
    return written;
}

// The turn of one file; false when the list had no room for it, and the
// adoption ends there.
bool Adopt(const AdoptedFile& file, Counts& counts) {
    ResetPlacementAccount();
    // Chosen: a signal held during a turn (from the run's first change on)
    // ends the run as the next turn begins, once that turn's change is whole
    // and told: an adoption of a thousand files under timeout(1) ends at
    // once, the rest not given.
    pc::HonourPendingEnd();
    TakeGivenName(file.run.given);
    std::string refusal;
    std::uint32_t evictedSlot = 0;
    bool room = true;
    switch (LookAtGivenFile(refusal)) {
    case GivenFileLook::notFound:
        TellNotFound();
        ++counts.notFound;
        break;
    case GivenFileLook::boardFile:
        WriteLineColoured(kLightRed, GivenFilePath() + " is one of the board's own files.");
        ++counts.refused;
        break;
    case GivenFileLook::noDosName:
        WriteLineColoured(kLightRed, CountedString<80>(refusal));
        ++counts.refused;
        break;
    case GivenFileLook::there: {
        const SlotForFile slot = SlotFor(placementState.givenRoot);
        if (slot.kind == SlotForFile::Kind::noRoom) {
            NoteNoRoom();
            WriteLineColoured(kLightRed, "No place on list to put " +
                                             Text(placementState.givenName.view()) +
                                             " -- try deleting some files.");
            counts.noRoom = true;
            room = false;
        } else if (!Place(slot, evictedSlot)) {
            ++counts.notFound;
        } else if (slot.kind == SlotForFile::Kind::renewal) {
            ++counts.renewed;
        } else {
            ++counts.placed;
        }
        break;
    }
    }
    if (adoptionState.dryRun) {
        adoptionState.accounts.push_back({placementState.givenName, placementAccount, evictedSlot});
    }
    TellFile(refusal);
    return room;
}

// ---- the run ------------------------------------------------------------------------------

std::string Count(std::size_t number, const char* what) {
    return std::to_string(number) + " " + what;
}

// The line that counts the files by their outcome.
void TellCounts(const Counts& counts, std::size_t files) {
    std::vector<std::string> parts;
    const std::pair<std::size_t, const char*> outcomes[] = {
        {counts.placed, "placed"},
        {counts.renewed, "renewed"},
        {counts.notFound, "not found"},
        {counts.refused, "refused"},
        {counts.noRoom ? 1u : 0u, "found no room"},
        {counts.notGiven, "not given"},
    };
    for (const auto& [number, what] : outcomes) {
        if (number > 0) {
            parts.push_back(Count(number, what));
        }
    }
    std::string line = Count(files, files == 1 ? "file" : "files") + ":";
    for (std::size_t i = 0; i < parts.size(); ++i) {
        line += (i == 0 ? " " : ", ") + parts[i];
    }
    WriteLineColoured(kLightCyan, CountedString<80>(line + "."));
}

// The files from the first not told on were not given, each told on its
// line with why.
void TellNotGiven(const char* why) {
    const std::vector<AdoptedFile>& files = *adoptionState.files;
    for (; adoptionState.untold < files.size(); ++adoptionState.untold) {
        WriteLineColoured(kLightRed, Text(files[adoptionState.untold].run.name.view()) +
                                         " not given: " + why + ".");
        ++adoptionState.counts.notGiven;
    }
}

// Chosen: a run that ends before its last turn (a signal, held during a
// turn, ends it as the next turn would begin; a lock still held at the end
// of the wait; a file operation that failed) tells the files whose turn
// never came, and the line that counts them, as a whole run does.
void TellTheTurnsThatNeverCame() {
    if (adoptionState.files == nullptr) {
        return;
    }
    TellNotGiven(dos::EndingSignal() != 0 ? "the run was told to end" : "the run ended first");
    TellCounts(adoptionState.counts, adoptionState.files->size());
    adoptionState.files = nullptr;
}

void TellAccount() {
    if (adoptionState.dryRun && !adoptionState.accountTold) {
        adoptionState.accountTold = true;
        TellWhatTheAdoptionWouldHaveDone(adoptionState.accounts);
    }
}

// Of the file directory's files, those that are no new file of the list,
// which names a file by its root (the name before the dot): a file that a
// live entry names, and, Chosen, a file whose root a live entry within the
// limit has or a file before it in the run has, since its GIVE would renew
// that entry (NEW.ARC beside a listed NEW.ZIP would take over NEW.ZIP's
// entry, its downloads reset, and the next adoption would take it back).
// A file given by name is given as a GIVE gives it.
void LeaveOutFilesOfListedRoots(std::vector<AdoptedFile>& files) {
    std::unordered_set<std::string> roots;
    std::erase_if(files, [&roots](const AdoptedFile& file) {
        return NamedByAnEntry(HostFileName(file.run.name.view())) || RootOnTheList(file.root) ||
               !roots.insert(file.root.str()).second;
    });
}

// The files the request names, or the file directory's new ones: those
// that no live entry names, which the pass tells.
std::vector<AdoptedFile> FilesOf(const RunRequest& request, AdoptionWants& wants) {
    std::vector<AdoptedFile> files;
    if (!request.files.empty()) {
        for (const std::string& given : request.files) {
            files.push_back(FileGiven(given, true));
            wants.roots.push_back(files.back().root);
        }
        return files;
    }
    for (const std::string& name : GivableFilesOfTheDirectory()) {
        files.push_back(FileGiven(dos::Cp437ToUtf8(name), false));
        wants.roots.push_back(files.back().root);
        wants.directoryFiles.push_back(HostFileName(name));
    }
    return files;
}

} // namespace

void AdoptFiles(const RunRequest& request) {
    adoptionState = AdoptionState{};
    adoptionState.dryRun = request.dryRun;
    if (request.dryRun) {
        dos::AddExitStep(TellAccount);
    }
    CaptureToday(TodayOf(request));
    KnowBoardFilesForTheRun();
    AdoptionWants wants;
    std::vector<AdoptedFile> files = FilesOf(request, wants);
    WriteLineColoured(kLightGreen, "Checking the list...");
    PassOverListForAdoption(wants);
    wants = AdoptionWants{}; // the pass has taken what it needs
    if (request.files.empty()) {
        LeaveOutFilesOfListedRoots(files);
        LetGoOfNamedFiles();
        if (files.empty()) {
            WriteLineColoured(kLightCyan, "No file to give: an entry names every file of the "
                                          "file directory.");
        }
    }
    std::vector<RunFile> runFiles;
    runFiles.reserve(files.size());
    for (const AdoptedFile& file : files) {
        runFiles.push_back(file.run);
    }
    ExpectFiles(std::move(runFiles));
    // Each file's lines of the history, each with the time (27 bytes): an
    // eviction (up to some 140 bytes more), the entry placed (50), and its
    // two files (22 and the file directory's path each). Room for less
    // would be doubled when the last lines come, twice the memory at once.
    ExpectHistoryBytes(files.size() * (4 * 27 + 140 + 50 +
                                       2 * (22 + FileDirectory(configState.configRecord).size())));
    adoptionState.files = &files;
    dos::AddExitStep(TellTheTurnsThatNeverCame);
    Counts& counts = adoptionState.counts;
    bool room = true;
    while (room && adoptionState.untold < files.size()) {
        room = Adopt(files[adoptionState.untold], counts);
        ++adoptionState.untold;
    }
    TellNotGiven("the list has no room");
    adoptionState.files = nullptr;
    TellFilesNotGiven();
    // What the pass kept is not needed any more: the history's one write
    // at the end needs the room.
    LetGoOfAdoptionList();
    if (!files.empty()) {
        TellCounts(counts, files.size());
    }
    TellAccount();
    if (counts.noRoom) {
        SetRunErrorLevel(200);
    } else if (counts.notFound > 0 || counts.refused > 0) {
        SetRunErrorLevel(255);
    }
}

void ResetAdoption() {
    adoptionState = AdoptionState{};
    ResetAdoptionList();
}
