// Placing the given file on the list: renewal of an entry of the same name,
// the first empty slot, or the slot of the least-used old entry.
#include "command/placement.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "command/command_line.h"
#include "command/file_list_entry.h"
#include "command/slot_choice.h"
#include "common/paths.h"
#include "common/text.h"
#include "config/config_record.h"
#include "console/screen.h"
#include "platform/dos.h"

Placement placement;

namespace {

constexpr std::int16_t kLightGreen = 10;
constexpr std::int16_t kLightRed = 12;
constexpr std::int16_t kYellow = 14;

using RecordBytes = std::array<std::uint8_t, kEntrySize>;

PathText GivenFilePath() {
    return FileDirectory(configRecord) + placement.givenRoot + "." + placement.givenExtension;
}

PathText EntryFilePath(const FileListEntry& entry) {
    return FileDirectory(configRecord) + entry.name + "." + entry.extension;
}

PathText DescriptionFilePath(const FileListEntry& entry) {
    return FileDirectory(configRecord) + entry.descriptionRoot + ".S-D";
}

// A name from the list that holds a directory separator or a drive would
// make a delete reach outside the file directory; such a file is left alone,
// as one that cannot be deleted.
bool StaysInFileDirectory(std::string_view namePart) {
    return namePart.find_first_of("\\/:") == std::string_view::npos;
}

// Names on the list compare exactly, but the host finds a file whatever the
// case of its letters: an old entry "new"/"zip" names the file being given as
// NEW.ZIP. Mended: an eviction never deletes the given file, nor the
// description file that the new entry will use.
bool NeededByTheNewEntry(const CountedString<12>& fileName) {
    Text wanted = UpperText(Text(fileName));
    return wanted == UpperText(Text(placement.givenRoot + "." + placement.givenExtension)) ||
           wanted == UpperText(Text(placement.givenRoot + ".S-D"));
}

void DeleteEntryFile(const FileListEntry& entry) {
    if (StaysInFileDirectory(entry.name.view()) && StaysInFileDirectory(entry.extension.view()) &&
        !NeededByTheNewEntry(entry.name + "." + entry.extension)) {
        DeleteFile(EntryFilePath(entry));
    }
}

void DeleteDescriptionFile(const FileListEntry& entry) {
    if (StaysInFileDirectory(entry.descriptionRoot.view()) &&
        !NeededByTheNewEntry(entry.descriptionRoot + ".S-D")) {
        DeleteFile(DescriptionFilePath(entry));
    }
}

// Another live entry uses the description root, compared as the host finds
// files: without regard to ASCII case, so that SHARED.S-D is kept while an
// entry still names it as "shared".
bool SharesDescription(const std::uint8_t* record, const CountedString<8>& root) {
    return entry_bytes::IsLive(record) &&
           entry_bytes::TextIs(record, entry_bytes::kDescriptionRootAt, root,
                               entry_bytes::Letters::anyCase);
}

// Record numbers count from 1; the file's records from 0.
void SeekRecord(std::uint32_t slot) {
    dos::Seek(fileList, slot - 1u, dos::Trap::on);
}

void ReadRecord(RecordBytes& bytes) {
    dos::Read(fileList, bytes.data(), dos::Trap::on);
}

// The record a scan read last, kept as its bytes: the entry buffer is made
// of it only when the new entry is built there, so that a scan of a long
// list does not decode every record.
RecordBytes lastRead{};

// The scans read the list a block of records at a time: memory of a fixed
// size whatever the length of the list, and few host reads.
constexpr std::size_t kBlockRecords = 2570; // about 128 KiB, as much as cat reads at once

struct ListScan {
    std::array<std::uint8_t, kBlockRecords * kEntrySize> block{};
    std::size_t count = 0; // records in the block
    std::size_t next = 0;  // the next one to hand out
};

ListScan scan;
bool scanLaidOut = false;

// Rewinds the list to record 1. The block is laid out in full before the
// first scan, so a run takes the same memory whatever the length of its list.
void StartScan() {
    if (!scanLaidOut) {
        scan.block.fill(0);
        scanLaidOut = true;
    }
    dos::Seek(fileList, 0, dos::Trap::on);
    scan.count = 0;
    scan.next = 0;
}

// The next record of the scan, or nullptr once the end of the list has been
// reached.
const std::uint8_t* NextRecord() {
    if (scan.next == scan.count) {
        dos::BlockRead(fileList, scan.block.data(), kBlockRecords, scan.count, dos::Trap::on);
        scan.next = 0;
        if (scan.count == 0) {
            return nullptr;
        }
    }
    return scan.block.data() + kEntrySize * scan.next++;
}

void KeepAsLastRead(const std::uint8_t* record) {
    std::copy_n(record, kEntrySize, lastRead.begin());
}

// The limit is a signed 32-bit number; record numbers are compared with it
// without being cut, whatever the size of the list.
bool BeyondLimit(std::uint32_t record, std::int32_t limit) {
    return static_cast<std::int64_t>(record) >= limit;
}

// A name that holds a wildcard, or has no name part, is not a file: taken
// as one it would match any file, or make an entry that reads as an empty slot.
bool IsFileName(const CountedString<12>& name, const CountedString<8>& root) {
    return !root.empty() && name.view().find_first_of("*?") == std::string_view::npos;
}

// The name and extension are taken from the whole parameter, however long:
// its directory part is dropped first, and of a name part longer than a
// path text holds only the eight characters a name keeps are passed on, so
// that cutting the text to 80 characters never cuts off the extension.
PathText NameOfParameter(std::string_view parameter) {
    std::size_t directoryEnd = parameter.find_last_of("\\/:");
    std::string_view name =
        directoryEnd == std::string_view::npos ? parameter : parameter.substr(directoryEnd + 1);
    std::size_t dot = std::min(name.find('.'), name.size());
    std::size_t kept = std::min<std::size_t>(dot, CountedString<8>::capacity);
    return PathText(std::string(name.substr(0, kept)) + std::string(name.substr(dot)));
}

void ReportNotFound() {
    WriteLineColoured(kLightRed, GivenFilePath() + " was not found.");
    runErrorLevel = 255;
}

} // namespace

void PlaceFileOnList() {
    TakeGivenFile();
    if (!FindOnList()) {
        return;
    }
    if (!ChooseSlot()) {
        return;
    }
    if (WriteEntryAt(placement.chosenSlot)) {
        WriteLineColoured(kYellow, "File placed on file list.");
    }
}

void TakeGivenFile() {
    CaptureToday();
    placement.givenName = UpperText(Text(FileNameOnly(NameOfParameter(dos::ParamStr(1)))));
}

bool FindOnList() {
    placement.givenRoot = FileRoot(placement.givenName);
    placement.givenExtension = FileExtension(placement.givenName);
    if (!IsFileName(placement.givenName, placement.givenRoot) || !FileExists(GivenFilePath())) {
        ReportNotFound();
        return false;
    }
    WriteLineColoured(kLightGreen, "Checking the list...");
    StartScan();
    placement.recordsSeen = 0;
    const std::int32_t limit = MaxListEntries(configRecord);
    // A list without a whole record has nothing to compare; the slot search
    // then finds no room.
    while (const std::uint8_t* record = NextRecord()) {
        placement.recordsSeen += 1;
        if (entry_bytes::TextIs(record, entry_bytes::kNameAt, placement.givenRoot)) {
            KeepAsLastRead(record);
            WriteLineColoured(kLightRed, placement.givenRoot + " is already on the list.");
            RenewEntry(placement.recordsSeen);
            return false;
        }
        if (BeyondLimit(placement.recordsSeen, limit)) {
            break;
        }
    }
    return true;
}

void RenewEntry(std::uint32_t slot) {
    WriteLineColoured(kYellow, "Resetting statistics.");
    WriteEntryAt(slot);
}

bool ChooseSlot() {
    SlotChoice choice;
    std::uint32_t k = 0;
    const std::int32_t limit = MaxListEntries(configRecord);
    StartScan();
    const std::uint8_t* last = nullptr;
    while (const std::uint8_t* record = NextRecord()) {
        k += 1;
        last = record;
        ConsiderSlot(choice, k, record, today);
        if (choice.settled || BeyondLimit(k, limit)) {
            break;
        }
    }
    if (last != nullptr) {
        KeepAsLastRead(last);
    }
    placement.chosenSlot = choice.slot;
    if (placement.chosenSlot == 0) {
        WriteLineColoured(kLightRed, "No place on list to put file -- try deleting some files.");
        runErrorLevel = 200;
        return false;
    }
    if (choice.evict) {
        EvictEntry(placement.chosenSlot);
    }
    return true;
}

void EvictEntry(std::uint32_t slot) {
    RecordBytes evictedBytes;
    SeekRecord(slot);
    ReadRecord(evictedBytes);
    FileListEntry evicted = DecodeEntry(evictedBytes.data());

    // Mended: the emptied record is written before any file is deleted. A
    // whole run ends the same, and a run cut short on the way leaves an empty
    // slot, never a live entry whose file is gone. Only the name's length
    // byte changes; the rest of the record stays as it was.
    evictedBytes[0] = 0;
    SeekRecord(slot);
    dos::Write(fileList, evictedBytes.data(), dos::Trap::on);

    DeleteEntryFile(evicted);
    // The description file may serve other entries, anywhere in the list.
    bool shared = false;
    StartScan();
    std::uint32_t k = 0;
    while (const std::uint8_t* record = !shared ? NextRecord() : nullptr) {
        k += 1;
        shared = k != slot && SharesDescription(record, evicted.descriptionRoot);
    }
    if (!shared) {
        DeleteDescriptionFile(evicted);
    }
}

bool WriteEntryAt(std::uint32_t slot) {
    // The file was there when the run began; should it be gone now (removed
    // meanwhile, or its directory unreadable), nothing is written and the
    // run says so instead of claiming success.
    if (!FileExistsQuiet(GivenFilePath())) {
        ReportNotFound();
        return false;
    }
    DecodeEntryInto(lastRead.data(), entryBuffer);
    FillNewEntry(placement.givenRoot, placement.givenExtension);
    RecordBytes bytes;
    EncodeEntry(entryBuffer, bytes.data());
    SeekRecord(slot);
    dos::Write(fileList, bytes.data(), dos::Trap::on);
    return true;
}
