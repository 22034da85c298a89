// The placement against the placement it replaced. The program looks for
// the name, chooses the slot and learns who else names the files of the
// entry it would evict in one pass over the list, with a sketch of the
// names before that entry, and reads again only the blocks the sketch
// cannot rule out. The reference below is the placement in its plainest
// form: a scan for the name, a second scan for the slot, and for an
// eviction a scan from record 1 for another live entry that names each
// file it could delete, each reading the list record by record. Both run
// on the same board (list, limit, date, given name, the files the list
// names), and must end alike: the same screen, exit and ErrorLevel, chosen
// slot and records seen, the same list bytes afterwards (so the same record
// written, with the same bytes after its texts), and the same files left.
// Nothing outside the file directory is ever deleted. Every input also
// checks, for each record, that the sketch can only over-count.
//
// The reference is kept here only, as the measure of the program; a later
// change to what a placement does must be made to both. It has its own copy
// of the slot choice as it was (a division for every candidate), and shares
// the program's steps that the scans do not touch: taking the name from the
// command line, the age and rate rules, the entry's fields and the file
// services.
//
// Input: the GIVE header of fuzz_support.h, then the list. With bit 2 of the
// flags the list is built from 6 bytes a record (an empty or live record,
// names from a small pool that holds the given root, dates around the
// 14-day age, a filler for the bytes after the texts), so that renewals,
// ties, shared description files and evictions are common; bit 3 takes the
// names from a pool made to try the sketch (the same file in other letters
// or with final dots, names with dots, names alike of other files), and bit
// 4 puts young records between the two halves of the list, so that its
// second half stands in the next block of the scan. Otherwise the bytes are
// the list itself.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "command/file_list_entry.h"
#include "command/file_name_sketch.h"
#include "command/placement.h"
#include "command/placement_for_tests.h"
#include "command/run_state.h"
#include "command/sharer_index.h"
#include "command/slot_choice.h"
#include "common/paths.h"
#include "common/text.h"
#include "config/config_record.h"
#include "console/screen.h"
#include "dos/cp437.h"
#include "dos/dos.h"
#include "fuzz_support.h"
#include "pc/pc.h"

namespace reference {

constexpr std::int16_t kLightGreen = 10;
constexpr std::int16_t kLightRed = 12;
constexpr std::int16_t kYellow = 14;

using RecordBytes = std::array<std::uint8_t, kEntrySize>;

PathText GivenFilePath() {
    return FileDirectory(configState.configRecord) + placementState.givenRoot + "." +
           placementState.givenExtension;
}

PathText EntryFilePath(const FileListEntry& entry) {
    return FileDirectory(configState.configRecord) + entry.name + "." + entry.extension;
}

PathText DescriptionFilePath(const FileListEntry& entry) {
    return FileDirectory(configState.configRecord) + entry.descriptionRoot + ".S-D";
}

bool StaysInFileDirectory(std::string_view namePart) {
    return namePart.find_first_of("\\/:") == std::string_view::npos;
}

// The name the host finds a file by: ASCII letters in upper case, final
// dots dropped (unless the name is all dots).
std::string HostFileName(std::string name) {
    for (char& c : name) {
        c = static_cast<char>(UpperLetter(static_cast<std::uint8_t>(c)));
    }
    if (name.find_first_not_of('.') != std::string::npos) {
        while (name.back() == '.') {
            name.pop_back();
        }
    }
    return name;
}

std::string OwnFile(const FileListEntry& entry) {
    return HostFileName(entry.name.str() + "." + entry.extension.str());
}

std::string DescriptionFile(const FileListEntry& entry) {
    return HostFileName(entry.descriptionRoot.str() + ".S-D");
}

bool NeededByTheNewEntry(const std::string& hostName) {
    return hostName == HostFileName(placementState.givenRoot.str() + "." +
                                    placementState.givenExtension.str()) ||
           hostName == HostFileName(placementState.givenRoot.str() + ".S-D");
}

void StartScan();
bool NextRecord(std::array<std::uint8_t, kEntrySize>& bytes);

// Another live entry than record slot's names the host file, as its own
// file or as its description file: a search of the whole file from record 1
// up to the first such entry.
bool SharedWithSlot(std::uint32_t slot, const std::string& hostName) {
    StartScan();
    std::uint32_t k = 0;
    std::array<std::uint8_t, kEntrySize> record;
    while (NextRecord(record)) {
        k += 1;
        if (k == slot || !entry_bytes::IsLive(record.data())) {
            continue;
        }
        const FileListEntry other = DecodeEntry(record.data());
        if (OwnFile(other) == hostName || DescriptionFile(other) == hostName) {
            return true;
        }
    }
    return false;
}

void DeleteEntryFile(const FileListEntry& entry, std::uint32_t slot) {
    if (StaysInFileDirectory(entry.name.view()) && StaysInFileDirectory(entry.extension.view()) &&
        !NeededByTheNewEntry(OwnFile(entry)) && !SharedWithSlot(slot, OwnFile(entry))) {
        DeleteFile(EntryFilePath(entry));
    }
}

void DeleteDescriptionFile(const FileListEntry& entry, std::uint32_t slot) {
    if (StaysInFileDirectory(entry.descriptionRoot.view()) &&
        !NeededByTheNewEntry(DescriptionFile(entry)) &&
        !SharedWithSlot(slot, DescriptionFile(entry))) {
        DeleteFile(DescriptionFilePath(entry));
    }
}

void ConsiderSlot(SlotChoice& choice, std::uint32_t k, const std::uint8_t* record,
                  DayNumber onDay) {
    if (choice.settled) {
        return;
    }
    if (!entry_bytes::IsLive(record)) {
        choice.slot = k;
        choice.evict = false;
        choice.settled = true;
        return;
    }
    entry_bytes::Usage usage = entry_bytes::UsageOf(record);
    if (!IsEvictionCandidate(usage, onDay)) {
        return;
    }
    std::uint32_t rate = UsageRate(usage, onDay);
    if (rate < choice.bestRate) {
        choice.slot = k;
        choice.evict = true;
        choice.bestRate = rate;
    }
}

bool BeyondLimit(std::uint32_t record, std::int32_t limit) {
    return static_cast<std::int64_t>(record) >= limit;
}

bool IsFileName(const CountedString<12>& name, const CountedString<8>& root) {
    return !root.empty() && name.view().find_first_of("*?") == std::string_view::npos;
}

void ReportNotFound() {
    WriteLineColoured(kLightRed, GivenFilePath() + " was not found.");
    runState.runErrorLevel = 255;
}

// The record a scan read last.
RecordBytes lastRead{};

void StartScan() {
    dos::Seek(runState.fileList, 0, dos::Trap::on);
}

// The next whole record of the scan; false at the end of the list.
bool NextRecord(RecordBytes& bytes) {
    if (dos::Eof(runState.fileList, dos::Trap::on)) {
        return false;
    }
    dos::Read(runState.fileList, bytes.data(), dos::Trap::on);
    return true;
}

bool WriteEntryAt(std::uint32_t slot) {
    if (!FileExistsQuiet(GivenFilePath())) {
        ReportNotFound();
        return false;
    }
    DecodeEntryInto(lastRead.data(), entryState.entryBuffer);
    FillNewEntry(placementState.givenRoot, placementState.givenExtension);
    RecordBytes bytes;
    EncodeEntry(entryState.entryBuffer, bytes.data());
    dos::Seek(runState.fileList, slot - 1u, dos::Trap::on);
    dos::Write(runState.fileList, bytes.data(), dos::Trap::on);
    return true;
}

void RenewEntry(std::uint32_t slot) {
    WriteLineColoured(kYellow, "Resetting statistics.");
    WriteEntryAt(slot);
}

bool FindOnList() {
    placementState.givenRoot = FileRoot(placementState.givenName);
    placementState.givenExtension = FileExtension(placementState.givenName);
    if (!IsFileName(placementState.givenName, placementState.givenRoot) ||
        !FileExists(GivenFilePath())) {
        ReportNotFound();
        return false;
    }
    WriteLineColoured(kLightGreen, "Checking the list...");
    StartScan();
    placementState.recordsSeen = 0;
    const std::int32_t limit = MaxListEntries(configState.configRecord);
    RecordBytes record;
    while (NextRecord(record)) {
        placementState.recordsSeen += 1;
        if (entry_bytes::TextIs(record.data(), entry_bytes::kNameAt, placementState.givenRoot)) {
            lastRead = record;
            WriteLineColoured(kLightRed, placementState.givenRoot + " is already on the list.");
            RenewEntry(placementState.recordsSeen);
            return false;
        }
        if (BeyondLimit(placementState.recordsSeen, limit)) {
            break;
        }
    }
    return true;
}

void EvictEntry(std::uint32_t slot) {
    RecordBytes evictedBytes;
    dos::Seek(runState.fileList, slot - 1u, dos::Trap::on);
    dos::Read(runState.fileList, evictedBytes.data(), dos::Trap::on);
    FileListEntry evicted = DecodeEntry(evictedBytes.data());

    evictedBytes[0] = 0;
    dos::Seek(runState.fileList, slot - 1u, dos::Trap::on);
    dos::Write(runState.fileList, evictedBytes.data(), dos::Trap::on);

    DeleteEntryFile(evicted, slot);
    DeleteDescriptionFile(evicted, slot);
}

bool ChooseSlot() {
    SlotChoice choice;
    std::uint32_t k = 0;
    const std::int32_t limit = MaxListEntries(configState.configRecord);
    StartScan();
    RecordBytes record;
    bool readAny = false;
    while (NextRecord(record)) {
        k += 1;
        readAny = true;
        reference::ConsiderSlot(choice, k, record.data(), entryState.today);
        if (choice.settled || BeyondLimit(k, limit)) {
            break;
        }
    }
    if (readAny) {
        lastRead = record;
    }
    placementState.chosenSlot = choice.slot;
    if (placementState.chosenSlot == 0) {
        WriteLineColoured(kLightRed, "No place on list to put file -- try deleting some files.");
        runState.runErrorLevel = 200;
        return false;
    }
    if (choice.evict) {
        EvictEntry(placementState.chosenSlot);
    }
    return true;
}

// Taking the name from the request is no part of the scans; the program's
// own step serves both.
void PlaceFileOnList(const RunRequest& request) {
    TakeGivenFile(request);
    if (!FindOnList()) {
        return;
    }
    if (!ChooseSlot()) {
        return;
    }
    if (WriteEntryAt(placementState.chosenSlot)) {
        WriteLineColoured(kYellow, "File placed on file list.");
    }
}

} // namespace reference

namespace {

// ---- the board ------------------------------------------------------------------------

constexpr std::size_t kStructuredRecordSize = 6;
// Where the text fields' length bytes lie, and their capacities.
constexpr std::array<std::array<std::size_t, 2>, 4> kTexts = {{{0, 8}, {9, 3}, {13, 8}, {22, 20}}};
// Only the files of the first records and of the last ones are made: enough
// to see every delete, few enough to keep a run fast.
constexpr std::size_t kRecordsWithFiles = 48;

// Names that a record of a built list takes; the first is the given root.
// Among them: names that climb out of the file directory, eight-letter names
// much alike, names that differ only in a character next to the letters (which
// no case folds: ` and @, { and [), and bytes beyond ASCII whose low seven bits
// are letters (which no case folds either).
std::array<std::string, 16> NamePool(const std::string& givenRoot) {
    return {givenRoot,  "A",        "B",       "AB",  "ZA",  "ABC", "..\\A",    "C:A",
            "GAME0001", "GAME0002", "GAME000", "X`{", "X@{", "X`[", "\xE1\xC1", "\xC1\xC1"};
}

std::string Lower(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return text;
}

// Days before today: mostly around the age of 14 days, sometimes far enough
// to wrap the 16-bit difference.
int AgeOf(std::uint8_t byte) {
    return byte < 200 ? byte % 40 - 5 : (byte - 200) * 1100;
}

// Names for lists built to try the sketch of names that spares an eviction
// its second read: the same file named in other letters or with final
// dots, names with a dot in them, names whose words the sketch takes as
// one (@ and `) or that name other files of the same name (DUP.ZIP and
// DUP.ARJ), and names of description files.
std::array<std::string, 16> SketchNamePool(const std::string& givenRoot) {
    return {givenRoot, "DUP",   "dup",    "DUP.",   "DUP..", "DU.P", "D",   "DUP@",
            "DUP`",    "SHARE", "shared", "SHARE.", "X.S-D", ".",    "A.B", "GAME0001"};
}
const std::array<std::string, 8> kSketchExtensions = {"ZIP", "zip", "",    ".",
                                                      "S-D", "P",   "ARJ", ".."};

// Young entries that nobody shares with, enough to carry the records after
// them into the next block of the scan; with colliding, named DUP.ARJ,
// which the sketch cannot tell from DUP.ZIP.
std::string Filler(std::size_t count, bool colliding) {
    FileListEntry entry;
    entry.name = colliding ? "DUP" : "YOUNG";
    entry.extension = colliding ? "ARJ" : "TXT";
    entry.descriptionRoot = "FILLER";
    entry.uploader = "JOE";
    std::array<std::uint8_t, kEntrySize> bytes{};
    EncodeEntry(entry, bytes.data());
    std::string record(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    std::string filler;
    filler.reserve(count * kEntrySize);
    for (std::size_t i = 0; i < count; ++i) {
        filler += record;
    }
    return filler;
}

std::string BuildList(const std::uint8_t* data, std::size_t size, const GiveParameters& give) {
    const std::string givenRoot = give.givenName.substr(0, give.givenName.find('.'));
    const std::string givenExtension = give.givenName.substr(give.givenName.find('.') + 1);
    const bool sketch = (give.flags & 8) != 0;
    const std::array<std::string, 16> names =
        sketch ? SketchNamePool(givenRoot) : NamePool(givenRoot);
    // With bit 4, the records from the middle on stand in the next block,
    // after young fillers: the first blocks of the sketch hold what the
    // entry to evict may share with.
    const std::size_t fillerAt = (give.flags & 16) != 0 ? size / kStructuredRecordSize / 2 : 0;
    std::size_t built = 0;
    const int onDay = DayNumberOf(give.date.year, give.date.month, give.date.day);
    std::string list;
    for (std::size_t at = 0; at + kStructuredRecordSize <= size; at += kStructuredRecordSize) {
        const std::uint8_t* b = data + at;
        FileListEntry entry;
        const std::size_t pick = ((b[0] >> 2) & 7) | (b[5] & 0x80) >> 4;
        std::string name = names[pick];
        if ((b[0] & 0x20) != 0) {
            name = Lower(name);
        }
        switch (b[0] >> 6) {
        case 0:
            entry.descriptionRoot = name;
            break;
        case 1:
            entry.descriptionRoot = sketch ? names[b[3] >> 4] : names[(pick + 1) & 15];
            break;
        case 2:
            entry.descriptionRoot = givenRoot;
            break;
        default:
            entry.descriptionRoot = Lower(name);
            break;
        }
        entry.name = name;
        entry.extension = (b[5] & 1) != 0 ? givenExtension
                          : sketch        ? kSketchExtensions[(b[5] >> 1) & 7]
                                          : std::string("ZIP");
        entry.uploader = "JOE";
        entry.dateAdded = static_cast<DayNumber>(onDay - AgeOf(b[1]));
        entry.lastDownload = b[2] == 0 ? DayNumber{0} : static_cast<DayNumber>(onDay - AgeOf(b[2]));
        entry.downloadCount = (b[4] & 0x80) != 0 ? static_cast<std::uint16_t>(b[3] | b[4] << 8)
                                                 : static_cast<std::uint16_t>(b[3] % 16);
        entry.level = b[5];
        entry.area = static_cast<std::uint8_t>('A' + b[5] % 26);
        std::array<std::uint8_t, kEntrySize> bytes;
        bytes.fill(static_cast<std::uint8_t>(b[5] | 0x40)); // the bytes after the texts
        EncodeEntry(entry, bytes.data());
        // EncodeEntry stores whole fields: put the filler back after each text.
        for (const auto& [textAt, capacity] : kTexts) {
            for (std::size_t i = 1u + bytes[textAt]; i <= capacity; ++i) {
                bytes[textAt + i] = static_cast<std::uint8_t>(b[5] | 0x40);
            }
        }
        if ((b[0] & 3) == 0) {
            bytes[0] = 0; // an emptied slot that still holds an old entry
        }
        if (fillerAt != 0 && built == fillerAt) {
            list += Filler(kBlockRecords - fillerAt - 2 + b[1] % 5, (b[0] & 0x10) != 0);
        }
        list.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        built += 1;
    }
    return list;
}

// A text of a record that names a host file directly: no control bytes,
// blanks, separators, drives or wildcards.
bool PlainText(std::string_view text) {
    for (char c : text) {
        const auto byte = static_cast<std::uint8_t>(c);
        if (byte <= ' ' || byte == 0x7F || c == '/' || c == '\\' || c == ':' || c == '*' ||
            c == '?') {
            return false;
        }
    }
    return !text.empty() && text != "." && text != "..";
}

// The files that the list's first records name, in the file directory, and
// those that a name climbing out of it would reach.
std::vector<std::string> NamedFiles(std::string_view list) {
    std::set<std::string> files = {"A.ZIP", "A.S-D"};
    const std::size_t records = list.size() / kEntrySize;
    for (std::size_t k = 0; k < records; ++k) {
        if (k == kRecordsWithFiles && records > 2 * kRecordsWithFiles) {
            k = records - kRecordsWithFiles; // and those of the last records
        }
        FileListEntry entry =
            DecodeEntry(reinterpret_cast<const std::uint8_t*>(list.data() + k * kEntrySize));
        std::string name(entry.name.view());
        std::string extension(entry.extension.view());
        std::string root(entry.descriptionRoot.view());
        // As the host finds it: without final dots (DUP. and DUP.. are DUP).
        std::string own = name + "." + extension;
        while (!own.empty() && own.back() == '.') {
            own.pop_back();
        }
        if (PlainText(name) && PlainText(own)) {
            files.insert("FILES/" + dos::Cp437ToUtf8(own));
        }
        if (PlainText(root)) {
            files.insert("FILES/" + dos::Cp437ToUtf8(root) + ".S-D");
        }
    }
    return {files.begin(), files.end()};
}

// ---- one run ---------------------------------------------------------------------------

struct Outcome {
    int exitCode = -1; // -1: the placement returned
    std::int16_t errorLevel = 0;
    std::uint32_t chosenSlot = 0;
    std::uint32_t recordsSeen = 0;
    std::string screen;
    int cursorColumn = 0;
    int cursorRow = 0;
    std::string list;
    std::vector<std::string> files;
};

Outcome Run(void (*place)(const RunRequest& request), const GiveParameters& give,
            std::string_view list, const std::vector<std::string>& files) {
    PrepareGive(give, list, files);
    pc::SetAttribute(0x07);
    pc::ClrScr();
    Outcome outcome;
    outcome.exitCode = RunGive(give, place);
    outcome.errorLevel = runState.runErrorLevel;
    outcome.chosenSlot = placementState.chosenSlot;
    outcome.recordsSeen = placementState.recordsSeen;
    outcome.screen.assign(reinterpret_cast<const char*>(pc::VideoMemory(0)), pc::VideoMemorySize());
    outcome.cursorColumn = pc::WhereX();
    outcome.cursorRow = pc::WhereY();
    outcome.list = ReadHostBytes(GiveListPath());
    outcome.files = FilesUnder(ScratchBoard());
    return outcome;
}

// What differs between the two outcomes, one line each; empty when alike.
std::string Differences(const Outcome& expected, const Outcome& actual) {
    std::string lines;
    auto differ = [&](bool same, const char* what) {
        if (!same) {
            lines += std::string(what) + " differs\n";
        }
    };
    differ(expected.exitCode == actual.exitCode, "exit");
    differ(expected.errorLevel == actual.errorLevel, "ErrorLevel");
    differ(expected.chosenSlot == actual.chosenSlot, "chosen slot");
    differ(expected.recordsSeen == actual.recordsSeen, "records seen");
    differ(expected.screen == actual.screen && expected.cursorColumn == actual.cursorColumn &&
               expected.cursorRow == actual.cursorRow,
           "screen");
    differ(expected.list == actual.list, "list");
    differ(expected.files == actual.files, "files");
    return lines;
}

} // namespace

// The sketch can only over-count: a record that names a host file, as its
// own file or as its description file, holds in one of its two fields a
// word of those the eviction asks the sketch about for that file, and a
// word put in the sketch is always found there again.
void CheckTheSketchMissesNoName(std::string_view list) {
    static file_names::Sketch sketch;
    sketch.Start(list.size() / kEntrySize, 1);
    const file_names::Sketch::Region region = sketch.RegionAt(0);
    for (std::size_t at = 0; at + kEntrySize <= list.size(); at += kEntrySize) {
        const auto* record = reinterpret_cast<const std::uint8_t*>(list.data() + at);
        if (!entry_bytes::IsLive(record)) {
            continue; // an empty slot names no file
        }
        const FileListEntry entry = DecodeEntry(record);
        const std::uint64_t nameWord = file_names::FieldWord(record, entry_bytes::kNameAt);
        const std::uint64_t rootWord =
            file_names::FieldWord(record, entry_bytes::kDescriptionRootAt);
        file_names::Sketch::Add(region, nameWord);
        file_names::Sketch::Add(region, rootWord);
        if (!file_names::Sketch::MaybeHolds(region, nameWord) ||
            !file_names::Sketch::MaybeHolds(region, rootWord)) {
            std::fputs("the sketch lost a word put in\n", stderr);
            std::abort();
        }
        const file_names::Words ownWords = file_names::WordsNaming(reference::OwnFile(entry));
        const file_names::Words descriptionWords =
            file_names::WordsNaming(reference::DescriptionFile(entry));
        if (!ownWords.Holds(nameWord) || !descriptionWords.Holds(rootWord)) {
            std::fprintf(stderr, "the words asked about for %s or %s miss their record\n",
                         reference::OwnFile(entry).c_str(),
                         reference::DescriptionFile(entry).c_str());
            std::abort();
        }
        // The pass, watching an entry, compares a record with it only when
        // the sharer index finds a field alike the entry's words: a field
        // that holds one of the words always is.
        static SharerIndex index;
        index.Start(1);
        const SharerIndex::Watch watch =
            index.Watching(0, reference::OwnFile(entry), reference::DescriptionFile(entry));
        for (const std::uint64_t word : {nameWord, rootWord}) {
            if (!SharerIndex::Put(index.BlockAt(0), word, watch.outside)) {
                std::fputs("the watch would not compare a record that names its files\n", stderr);
                std::abort();
            }
        }
    }
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < kGiveHeaderSize) {
        return 0;
    }
    StartFuzzHost();
    const GiveParameters give = DecodeGive(data);
    const std::uint8_t* body = data + kGiveHeaderSize;
    const std::size_t bodySize = size - kGiveHeaderSize;
    const std::string list = (give.flags & 4) != 0
                                 ? BuildList(body, bodySize, give)
                                 : std::string(reinterpret_cast<const char*>(body), bodySize);
    const std::vector<std::string> files = NamedFiles(list);
    CheckTheSketchMissesNoName(list);

    const Outcome expected = Run(reference::PlaceFileOnList, give, list, files);
    const Outcome actual = Run(PlaceFileOnList, give, list, files);
    if (std::string differences = Differences(expected, actual); !differences.empty()) {
        std::fputs(differences.c_str(), stderr);
        std::abort();
    }
    // Nothing outside the file directory is deleted.
    for (const char* outside : {"A.ZIP", "A.S-D", "VANTRELL.SOF"}) {
        if (std::find(actual.files.begin(), actual.files.end(), outside) == actual.files.end()) {
            std::abort();
        }
    }
    return 0;
}
