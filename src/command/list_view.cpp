// --list: the file list as a table or as JSON Lines.
//
// Two passes over the list, one record at a time (the file services read
// ahead in large pieces): the first lets the GIVE's own slot rules
// (ConsiderSlot) choose the slot a GIVE would take now, the second writes a
// row per record. What is kept in memory is the names of the file directory,
// to tell missing and unnamed files without a look at the disk per record;
// nothing of the list is kept.
#include "command/list_view.h"

#include <algorithm>
#include <array>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "command/entry_json.h"
#include "command/file_list_entry.h"
#include "command/refusals.h"
#include "command/slot_choice.h"
#include "command/view_texts.h"
#include "common/file_errors.h"
#include "common/paths.h"
#include "common/text.h"
#include "config/config_loader.h"
#include "config/config_record.h"
#include "console/colours.h"
#include "dos/cp437.h"
#include "dos/dos.h"
#include "dos/name_lookup.h"
#include "host/file_listing.h"
#include "host/json_line.h"
#include "host/report_writer.h"
#include "run/startup.h"

namespace {

std::string Str(std::string_view text) {
    return std::string(text);
}

// ---- the file directory ----------------------------------------------------------

// The files of the file directory, found as the file services find a name
// (dos/name_lookup.h): the entry of exactly that name, else the first in
// byte order of those equal to it without regard to ASCII case. The
// configuration's file directory is a prefix: what follows its last
// separator begins each name.
struct DirectoryFiles {
    std::string dosPart; // up to and including the last separator
    std::string prefix;  // CP437, put in front of every file name
    dos::IoResult result = dos::kOk;
    std::vector<std::string> names; // host names, in byte order
    std::vector<bool> named;
    std::unordered_map<std::string, std::vector<std::size_t>> byFoldedName;
};

void ReadDirectoryFiles(DirectoryFiles& directory, std::string_view fileDirectory) {
    std::size_t cut = fileDirectory.find_last_of("\\/:");
    std::size_t split = cut == std::string_view::npos ? 0 : cut + 1;
    directory.dosPart = Str(fileDirectory.substr(0, split));
    directory.prefix = Str(fileDirectory.substr(split));
    directory.result = host::ListFiles(directory.dosPart, directory.names);
    directory.named.assign(directory.names.size(), false);
    for (std::size_t i = 0; i < directory.names.size(); ++i) {
        directory.byFoldedName[dos::FoldedName(directory.names[i])].push_back(i);
    }
}

constexpr std::size_t kNoFile = static_cast<std::size_t>(-1);

std::size_t FindFile(const DirectoryFiles& directory, const std::string& hostName) {
    auto found = directory.byFoldedName.find(dos::FoldedName(hostName));
    if (found == directory.byFoldedName.end()) {
        return kNoFile;
    }
    std::size_t best = found->second.front();
    for (std::size_t i : found->second) {
        if (dos::FoundRather(directory.names[i], directory.names[best], hostName)) {
            best = i;
        }
    }
    return best;
}

// Whether the file that the name stands for (CP437, without the file
// directory) is there; a file found is marked as named by an entry.
bool FileThere(DirectoryFiles& directory, const std::string& name) {
    std::string component = directory.prefix + name;
    // A damaged name that reaches into another directory, or holds a
    // wildcard, is looked for as the GIVE would look for it.
    if (component.find_first_of("\\/:*?") != std::string::npos) {
        return FileExistsQuiet(PathText(directory.dosPart + component));
    }
    std::size_t found = FindFile(directory, dos::Cp437ToUtf8(dos::WithoutFinalDots(component)));
    if (found == kNoFile) {
        return false;
    }
    directory.named[found] = true;
    return true;
}

// ---- the board ----------------------------------------------------------------------

struct Board {
    PathText listPath;
    dos::RecordFile list;
    std::uint64_t records = 0;
    std::uint64_t partialBytes = 0;
    std::int32_t limit = 0;
    std::int32_t guestLevel = 0;
    DayNumber today = 0;
    bool todayGiven = false; // by --today
    CountedString<40> fileDirectory;
    DirectoryFiles files;
    SlotChoice choice;
    int slotWidth = 4;
    // Counted by the rows.
    std::uint64_t live = 0;
    std::uint64_t free = 0;
    std::uint64_t candidates = 0;
    std::uint64_t beyond = 0;
};

DayNumber TodayOrStop(const dos::Date& date) {
    const ListToday today = TodayOnList(date);
    if (today.check != TodayCheck::onList) {
        FailOption("the system date lies outside the file list's calendar (" + ListCalendarText() +
                   ")");
    }
    return today.day;
}

void OpenBoard(Board& board, const RunRequest& request) {
    StartCommonServices();
    ConfigLook look = LookAtConfiguration(ConfigAccess::readOnly);
    if (look != ConfigLook::loaded) {
        FailOption(Str(ConfigProblemText(look).view()));
    }
    board.today = TodayOrStop(TodayOf(request));
    board.todayGiven = request.today.has_value();
    board.limit = MaxListEntries(configState.configRecord);
    board.guestLevel = GuestLevel(configState.configRecord);
    board.fileDirectory = FileDirectory(configState.configRecord);
    board.listPath = FileListPath();
    dos::Assign(board.list, board.listPath.view(), kEntrySize);
    // Chosen: read only, without the list's lock, so that a user who may
    // only read the board can list it and a listing never holds up a GIVE.
    dos::ResetForReading(board.list, dos::Trap::off);
    if (!IoOk()) {
        FailOption(Str(DescribeFailedOperation("o", board.listPath).view()) + ": " +
                   Str(LastIoErrorText().view()));
    }
    board.records = dos::RecordCount(board.list, dos::Trap::on);
    board.partialBytes = dos::SizeInBytes(board.list) % kEntrySize;
    board.slotWidth = std::max<int>(4, static_cast<int>(std::to_string(board.records).size()));
    ReadDirectoryFiles(board.files, board.fileDirectory.view());
}

void StartPass(Board& board) {
    dos::Seek(board.list, 0, dos::Trap::on);
}

void ReadNext(Board& board, RecordBytes& bytes) {
    dos::Read(board.list, bytes.data(), dos::Trap::on);
}

// The slot a GIVE of a name that is not on the list would take now.
void ChooseAsTheGive(Board& board) {
    StartPass(board);
    RecordBytes bytes;
    for (std::uint64_t k = 1; k <= board.records && WithinLimit(k, board.limit); ++k) {
        ReadNext(board, bytes);
        ConsiderSlot(board.choice, static_cast<std::uint32_t>(k), bytes.data(), board.today);
        if (board.choice.settled) {
            break;
        }
    }
}

// ---- one record ----------------------------------------------------------------------

struct Row {
    std::uint64_t slot = 0;
    FileListEntry entry;
    bool live = false;
    bool within = false;
    bool candidate = false;
    std::uint32_t rate = 0;
    bool wouldTake = false;
    bool fileMissing = false;
    bool descriptionMissing = false;
    bool damaged = false; // a length byte larger than its field
};

bool LengthBeyondField(const RecordBytes& bytes) {
    using namespace entry_bytes;
    return bytes[kNameAt] > 8 || bytes[kExtensionAt] > 3 || bytes[kDescriptionRootAt] > 8 ||
           bytes[kUploaderAt] > 20;
}

Row MakeRow(Board& board, std::uint64_t slot, const RecordBytes& bytes) {
    Row row;
    row.slot = slot;
    DecodeEntryInto(bytes.data(), row.entry);
    row.live = entry_bytes::IsLive(bytes.data());
    row.within = WithinLimit(slot, board.limit);
    row.wouldTake = slot == board.choice.slot;
    row.damaged = LengthBeyondField(bytes);
    if (row.live) {
        entry_bytes::Usage usage = entry_bytes::UsageOf(bytes.data());
        row.candidate = row.within && IsEvictionCandidate(usage, board.today);
        row.rate = row.candidate ? UsageRate(usage, board.today) : 0;
        // The entry's file as the GIVE names it: the dot stands even before
        // an empty extension.
        row.fileMissing = !FileThere(board.files, Str(row.entry.name.view()) + "." +
                                                      Str(row.entry.extension.view()));
        row.descriptionMissing =
            !FileThere(board.files, Str(DescriptionFileName(row.entry).view()));
    }
    board.live += row.live ? 1 : 0;
    board.free += row.live ? 0 : 1;
    board.candidates += row.candidate ? 1 : 0;
    board.beyond += row.within ? 0 : 1;
    return row;
}

// ---- the table -----------------------------------------------------------------------

// Widths of the columns after the marker and the slot; a row of a list of up
// to 9,999 records fits 80 columns with flags of up to 8 characters.
constexpr std::uint8_t kNameWidth = 12;
constexpr std::uint8_t kLevelWidth = 3;
constexpr std::uint8_t kUploaderWidth = 8;
constexpr std::uint8_t kDateWidth = 10;
constexpr std::uint8_t kDownloadsWidth = 5;
constexpr std::uint8_t kRootWidth = 8;
constexpr std::uint8_t kCutMark = 0xAF; // », for an uploader cut to its column

// What the view keeps while it writes: the blanks held back until
// something follows them on the row, so that no row ends in blanks.
struct ViewState {
    std::size_t pendingBlanks = 0;
};
ViewState viewState;

void Put(std::string_view text, std::uint8_t attribute = kLightGrey) {
    if (text.empty()) {
        return;
    }
    if (viewState.pendingBlanks > 0) {
        report::Write(std::string(viewState.pendingBlanks, ' '));
        viewState.pendingBlanks = 0;
    }
    report::Write(text, attribute);
}

void Blanks(std::size_t count) {
    viewState.pendingBlanks += count;
}

void EndRow() {
    viewState.pendingBlanks = 0;
    report::EndLine();
}

// A column of the table: the text cut to its width and aligned in it, and
// the blank that separates it from the next.
void Cell(std::string_view text, std::size_t width, bool right, std::uint8_t attribute) {
    std::string_view cell = text.substr(0, width);
    if (right) {
        Blanks(width - cell.size());
    }
    Put(cell, attribute);
    Blanks((right ? 0 : width - cell.size()) + 1);
}

void TableLine(const std::string& label, const std::string& value) {
    Put(label, kYellow);
    Put(value, kWhite);
}

// The board directory as the board's programs name it: the HomeDirectory,
// or, where that is empty, the DOS form of the program's directory.
std::string BoardDosForm() {
    return startupState.homeDirectory.length > 0 ? Str(startupState.homeDirectory.view())
                                                 : dos::BoardDosDirectory();
}

std::vector<std::pair<std::string, std::string>> DriveMapTexts() {
    std::vector<std::pair<std::string, std::string>> texts;
    for (const dos::DriveMapping& mapping : dos::DriveMap()) {
        texts.emplace_back(std::string(1, mapping.letter) + ":", mapping.hostDirectory);
    }
    return texts;
}

void WriteTableHeader(const Board& board) {
    TableLine("Board directory  ", BoardDosForm() + "  ");
    report::WriteHostText(dos::BoardHostDirectory(), kLightGrey);
    EndRow();
    if (!dos::DriveMap().empty()) {
        // Without a map a drive is the host's root, as the README says.
        TableLine("Drive map        ", Str(dos::kDriveMapName));
        for (const auto& [drive, path] : DriveMapTexts()) {
            Put("  " + drive + " ", kWhite);
            report::WriteHostText(path, kLightGrey);
        }
        EndRow();
    }
    TableLine("File directory   ", Str(board.fileDirectory.view()) + "  ");
    if (dos::DriveKnown(board.fileDirectory.view())) {
        report::WriteHostText(host::FullHostPath(board.files.dosPart), kLightGrey);
    } else {
        Put("its drive is not in " + Str(dos::kDriveMapName), kLightRed);
    }
    EndRow();
    TableLine("File list        ", Str(kFileListName) + ", " + std::to_string(board.records) +
                                       " records, maxListEntries " + std::to_string(board.limit));
    EndRow();
    TableLine("Today            ",
              Str(IsoDateText(board.today).view()) + (board.todayGiven ? " (--today)" : ""));
    EndRow();
    EndRow();
    Blanks(2);
    Cell("Slot", static_cast<std::size_t>(board.slotWidth), true, kLightCyan);
    Cell("Name.Ext", kNameWidth, false, kLightCyan);
    Cell("Lvl", kLevelWidth, true, kLightCyan);
    Cell("A", 1, false, kLightCyan);
    Cell("Uploader", kUploaderWidth, false, kLightCyan);
    Cell("Added", kDateWidth, false, kLightCyan);
    Cell("Last down", kDateWidth, false, kLightCyan);
    Cell("Dls", kDownloadsWidth, true, kLightCyan);
    Cell("Desc", kRootWidth, false, kLightCyan);
    Put("Flags", kLightCyan);
    EndRow();
}

void Flag(std::string_view text, std::uint8_t attribute) {
    Put(text, attribute);
    Blanks(1);
}

void WriteTableRow(const Board& board, const Row& row) {
    std::uint8_t plain = row.within ? kLightGrey : kDarkGrey;
    if (row.wouldTake) {
        Put(">", kLightGreen);
        Blanks(1);
    } else {
        Blanks(2);
    }
    Cell(std::to_string(row.slot), static_cast<std::size_t>(board.slotWidth), true, plain);
    if (row.live) {
        const FileListEntry& entry = row.entry;
        Cell(EntryFileName(entry).view(), kNameWidth, false, row.within ? kWhite : kDarkGrey);
        Cell(LevelText(entry.level, board.guestLevel).view(), kLevelWidth, true, plain);
        Cell(CharText(entry.area).view(), 1, false, plain);
        std::string uploader(entry.uploader.view());
        if (uploader.size() > kUploaderWidth) {
            uploader.resize(kUploaderWidth - 1);
            uploader += static_cast<char>(kCutMark);
        }
        Cell(uploader, kUploaderWidth, false, plain);
        Cell(IsoDateText(entry.dateAdded).view(), kDateWidth, false, plain);
        Cell(LastDownloadText(entry.lastDownload).view(), kDateWidth, false, plain);
        Cell(std::to_string(entry.downloadCount), kDownloadsWidth, true, plain);
        Cell(entry.descriptionRoot.view(), kRootWidth, false, plain);
        if (row.candidate) {
            Flag("e" + std::to_string(row.rate), kYellow);
        }
        if (row.fileMissing) {
            Flag("F", kLightRed);
        }
        if (row.descriptionMissing) {
            Flag("D", kLightRed);
        }
    } else {
        // The cells and the blank after each.
        Blanks(kNameWidth + kLevelWidth + 1 + kUploaderWidth + 2 * kDateWidth + kDownloadsWidth +
               kRootWidth + 8);
        Flag("free", row.within ? kLightGreen : kDarkGrey);
    }
    if (!row.within) {
        Flag("+", kDarkGrey);
    }
    if (row.damaged) {
        Flag("!", kLightMagenta);
    }
    EndRow();
}

std::string Count(std::uint64_t number, const char* one, const char* many) {
    return std::to_string(number) + " " + (number == 1 ? one : many);
}

void WriteChoiceLine(Board& board) {
    std::string line = "A new name given now would ";
    if (board.choice.slot == 0) {
        line += "find no room (exit code 200).";
    } else if (!board.choice.evict) {
        line += "take slot " + std::to_string(board.choice.slot) + ", a free slot.";
    } else {
        RecordBytes bytes;
        dos::Seek(board.list, board.choice.slot - 1u, dos::Trap::on);
        ReadNext(board, bytes);
        FileListEntry evicted = DecodeEntry(bytes.data());
        line += "evict slot " + std::to_string(board.choice.slot) + ", " +
                Str(EntryFileName(evicted).view()) + " (usage rate " +
                std::to_string(board.choice.bestRate) + ").";
    }
    report::Write(line);
    report::EndLine();
}

void WriteTableFooter(Board& board) {
    report::EndLine();
    std::string counts = Count(board.records, "record", "records") + ": " +
                         std::to_string(board.live) + " live, " + std::to_string(board.free) +
                         " free, " + std::to_string(board.candidates) + " may be evicted";
    if (board.beyond > 0) {
        counts += ", " + std::to_string(board.beyond) + " beyond maxListEntries";
    }
    report::Write(counts + ".");
    report::EndLine();
    WriteChoiceLine(board);
    if (board.partialBytes > 0) {
        report::Write("The list ends in a partial record of " + std::to_string(board.partialBytes) +
                          " bytes, which is never read or changed.",
                      kLightMagenta);
        report::EndLine();
    }
    if (board.files.result != dos::kOk) {
        report::Write("The file directory can not be read: " +
                          Str(IoErrorText(board.files.result).view()) + ".",
                      kLightRed);
        report::EndLine();
    } else {
        std::uint64_t unnamed = static_cast<std::uint64_t>(
            std::count(board.files.named.begin(), board.files.named.end(), false));
        report::Write("Files in the file directory that no entry names: " +
                      (unnamed == 0 ? std::string("none") : std::to_string(unnamed)));
        report::EndLine();
        for (std::size_t i = 0; i < board.files.names.size(); ++i) {
            if (!board.files.named[i]) {
                report::Write("  ");
                report::WriteHostText(board.files.names[i], kLightRed);
                report::EndLine();
            }
        }
    }
    report::Write("Flags: > the slot a GIVE would take, free an empty slot, eN may be evicted",
                  kDarkGrey);
    report::EndLine();
    report::Write("(usage rate N), F file missing, D description file missing, + beyond",
                  kDarkGrey);
    report::EndLine();
    report::Write("maxListEntries, ! a text whose length byte is larger than its field.",
                  kDarkGrey);
    report::EndLine();
}

// ---- JSON Lines ----------------------------------------------------------------------

void WriteJsonBoard(const Board& board) {
    host::JsonObject json;
    json.Utf8("kind", "board");
    json.Cp437("boardDirectory", startupState.homeDirectory.view());
    json.Utf8("boardPath", host::ValidUtf8(host::FullHostPath(startupState.homeDirectory.view())));
    json.Cp437("boardDosForm", BoardDosForm());
    json.Utf8("boardHostPath", host::ValidUtf8(dos::BoardHostDirectory()));
    std::vector<std::pair<std::string, std::string>> driveMap = DriveMapTexts();
    for (auto& entry : driveMap) {
        entry.second = host::ValidUtf8(entry.second);
    }
    json.Texts("driveMap", driveMap);
    json.Cp437("fileDirectory", board.fileDirectory.view());
    json.Utf8("fileDirectoryPath", host::ValidUtf8(host::FullHostPath(board.files.dosPart)));
    json.Flag("fileDirectoryReadable", board.files.result == dos::kOk);
    json.Utf8("listPath", host::ValidUtf8(host::FullHostPath(board.listPath.view())));
    json.Number("records", static_cast<std::int64_t>(board.records));
    json.Number("partialRecordBytes", static_cast<std::int64_t>(board.partialBytes));
    json.Number("maxListEntries", board.limit);
    json.Number("guestLevel", board.guestLevel);
    json.Utf8("today", IsoDateText(board.today).view());
    json.Number("todayDay", board.today);
    json.Flag("todayGiven", board.todayGiven);
    if (board.choice.slot == 0) {
        json.Null("wouldTake");
    } else {
        json.Number("wouldTake", board.choice.slot);
    }
    json.Flag("wouldEvict", board.choice.slot != 0 && board.choice.evict);
    report::WriteRawLine(json.Text());
}

void WriteJsonRow(const Board& board, const Row& row) {
    const FileListEntry& entry = row.entry;
    host::JsonObject json;
    json.Utf8("kind", "record");
    json.Number("slot", static_cast<std::int64_t>(row.slot));
    json.Flag("withinLimit", row.within);
    json.Flag("free", !row.live);
    if (row.live) {
        PutEntryFields(json, entry, board.guestLevel);
    } else {
        PutNoEntryFields(json);
    }
    json.Flag("mayBeEvicted", row.candidate);
    if (row.candidate) {
        json.Number("usageRate", row.rate);
    } else {
        json.Null("usageRate");
    }
    json.Flag("wouldTake", row.wouldTake);
    json.Flag("fileMissing", row.fileMissing);
    json.Flag("descriptionMissing", row.descriptionMissing);
    json.Flag("damaged", row.damaged);
    report::WriteRawLine(json.Text());
}

void WriteJsonFooter(const Board& board) {
    if (board.files.result != dos::kOk) {
        return;
    }
    for (std::size_t i = 0; i < board.files.names.size(); ++i) {
        if (!board.files.named[i]) {
            host::JsonObject json;
            json.Utf8("kind", "unnamedFile");
            json.Utf8("name", host::ValidUtf8(board.files.names[i]));
            json.Utf8("path", host::ValidUtf8(host::FullHostPath(board.files.dosPart) + "/" +
                                              board.files.names[i]));
            report::WriteRawLine(json.Text());
        }
    }
}

} // namespace

void ShowFileList(const RunRequest& request) {
    Board board;
    OpenBoard(board, request);
    ChooseAsTheGive(board);
    const bool table = !request.json;
    if (table) {
        WriteTableHeader(board);
    } else {
        WriteJsonBoard(board);
    }
    StartPass(board);
    RecordBytes bytes;
    for (std::uint64_t k = 1; k <= board.records; ++k) {
        ReadNext(board, bytes);
        Row row = MakeRow(board, k, bytes);
        if (request.live && !row.live) {
            continue;
        }
        if (table) {
            WriteTableRow(board, row);
        } else {
            WriteJsonRow(board, row);
        }
    }
    if (table) {
        WriteTableFooter(board);
    } else {
        WriteJsonFooter(board);
    }
    dos::Close(board.list, dos::Trap::on);
    dos::EndProgram(0);
}

void ResetViewState() {
    viewState = ViewState{};
}
