// The adoption of many files against the GIVEs it stands for. An adoption
// reads the list once and learns each file's slot from what that pass kept
// and what the run wrote since; its measure is the plain placement of the
// program (PlaceFileOnList) applied file by file, each GIVE a run of its
// own on the same board, up to the first that finds no room. Both must end
// alike: the same list bytes, the same files left in the file directory,
// the same history lines and the same ErrorLevel (200 when the list ran out
// of room, else 255 when a file was not found, else 0).
//
// Input: a header of 12 bytes, then 4 bytes a record. Header: flags (bit 0:
// the record files of live entries are there, bit 1: the list's records
// beyond the limit are many), the limit, the number of files (1 to 8), one
// pick a file from a pool of eight names (a pick twice gives a name twice),
// and a byte whose bits tell which of the pool's files are in the file
// directory. A record: whether it is live and its name, from a pool of
// roots that holds the given ones; its extension and its description root
// from small pools (so that descriptions are shared and renewals common);
// the days since it was added and since its last download, around the
// 14-day age; its downloads. So renewals, shared description files, a name
// given twice, entries beyond the limit and a list that fills up halfway
// are all common.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "command/adoption.h"
#include "command/file_list_entry.h"
#include "command/placement.h"
#include "command/run_state.h"
#include "config/config_record.h"
#include "dos/dos.h"
#include "fuzz_support.h"
#include "run/history.h"
#include "seams/give_in_process.h"

namespace {

constexpr std::size_t kHeaderSize = 12;
constexpr std::size_t kRecordSize = 4;
constexpr std::size_t kMaxRecords = 40;

const char* const kGivenPool[8] = {"A.ZIP", "B.ZIP", "C.ARJ", "D.ZIP",
                                   "A.ARJ", "B.LZH", "E.ZIP", "NEW.ZIP"};
const char* const kRootPool[8] = {"A", "B", "C", "D", "E", "NEW", "X", "Y"};
const char* const kExtensionPool[4] = {"ZIP", "ARJ", "LZH", ""};
const int kAddedAgo[4] = {1, 14, 15, 400};
const int kLastAgo[4] = {0, 13, 15, 100}; // 0: never

const dos::Date kDate{2026, 12, 20};

// The list's day number of kDate.
DayNumber Today() {
    return DayNumberOf(kDate.year, kDate.month, kDate.day);
}

struct Board {
    std::string list;
    std::vector<std::string> files; // relative to the board, the given files among them
    std::vector<std::string> given; // the FILEs, in their order
    std::int32_t limit = 0;
};

Board BuildBoard(const std::uint8_t* data, std::size_t size) {
    Board board;
    const std::uint8_t flags = data[0];
    const std::size_t records = std::min((size - kHeaderSize) / kRecordSize, kMaxRecords);
    board.limit = static_cast<std::int32_t>((flags & 2) != 0 ? data[1] % (records / 2 + 1)
                                                             : data[1] % (records + 3));
    const std::size_t count = 1 + data[2] % 8;
    for (std::size_t i = 0; i < count; ++i) {
        board.given.push_back(kGivenPool[data[3 + i] % 8]);
    }
    std::set<std::string> files;
    for (std::size_t i = 0; i < 8; ++i) {
        if ((data[11] >> i & 1) != 0) {
            files.insert(std::string("FILES/") + kGivenPool[i]);
        }
    }
    const DayNumber today = Today();
    for (std::size_t k = 0; k < records; ++k) {
        const std::uint8_t* r = data + kHeaderSize + k * kRecordSize;
        std::string bytes(kEntrySize, static_cast<char>(r[3])); // the bytes after the texts
        if ((r[0] & 1) == 0) {
            bytes[0] = 0; // an empty slot, with what an old entry left
            board.list += bytes;
            continue;
        }
        FileListEntry entry;
        entry.name = kRootPool[r[0] >> 1 & 7];
        entry.extension = kExtensionPool[r[0] >> 4 & 3];
        entry.descriptionRoot = kRootPool[r[1] & 7];
        entry.uploader = "JOE";
        entry.dateAdded = static_cast<DayNumber>(today - kAddedAgo[r[1] >> 3 & 3]);
        const int lastAgo = kLastAgo[r[1] >> 5 & 3];
        entry.lastDownload = lastAgo == 0 ? DayNumber{0} : static_cast<DayNumber>(today - lastAgo);
        entry.downloadCount = r[2] % 4;
        entry.level = 2;
        entry.area = 'A';
        EncodeEntry(entry, reinterpret_cast<std::uint8_t*>(bytes.data()));
        board.list += bytes;
        if ((flags & 1) != 0 || (r[2] & 4) != 0) {
            std::string own = std::string(entry.name.view());
            if (!entry.extension.empty()) {
                own += "." + std::string(entry.extension.view());
            }
            files.insert("FILES/" + own);
            files.insert("FILES/" + std::string(entry.descriptionRoot.view()) + ".S-D");
        }
    }
    board.files.assign(files.begin(), files.end());
    return board;
}

struct Left {
    std::string list;
    std::vector<std::string> files;
    std::vector<std::string> history;
    std::int16_t errorLevel = 0;
    std::optional<int> ended;
};

void LayOut(const Board& board) {
    GiveParameters give{};
    give.givenFileExists = false;
    give.limit = board.limit;
    give.date = kDate;
    give.givenName = "NONE.ZIP";
    PrepareGive(give, board.list, board.files);
    ResetAdoption();
}

Left WhatIsLeft(std::int16_t errorLevel, std::optional<int> ended) {
    return {ReadHostBytes(GiveListPath()), FilesUnder(ScratchBoard()), HistoryLines(), errorLevel,
            ended};
}

Left Adopted(const Board& board) {
    LayOut(board);
    const std::optional<int> ended =
        seam::AdoptInProcess({DosForm(GiveListPath()), board.given, "5", "Y"});
    return WhatIsLeft(runState.runErrorLevel, ended);
}

Left GivenOneByOne(const Board& board) {
    LayOut(board);
    std::int16_t errorLevel = 0;
    std::optional<int> ended;
    for (const std::string& file : board.given) {
        ResetRunState();
        ResetPlacementState();
        ResetEntryState();
        ended = seam::GiveInProcess({DosForm(GiveListPath()), file, "5", "Y"});
        const std::int16_t level = runState.runErrorLevel;
        errorLevel =
            level == 200 || errorLevel == 200 ? std::int16_t{200} : std::max(errorLevel, level);
        if (level == 200 || ended.has_value()) {
            break;
        }
    }
    return WhatIsLeft(errorLevel, ended);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < kHeaderSize) {
        return 0;
    }
    StartFuzzHost();
    const Board board = BuildBoard(data, size);
    const Left expected = GivenOneByOne(board);
    const Left actual = Adopted(board);
    auto differ = [](bool same, const char* what) {
        if (!same) {
            std::fprintf(stderr, "%s differs\n", what);
        }
        return !same;
    };
    bool differs = differ(expected.ended == actual.ended, "the end");
    differs = differ(expected.errorLevel == actual.errorLevel, "ErrorLevel") || differs;
    differs = differ(expected.list == actual.list, "list") || differs;
    differs = differ(expected.files == actual.files, "files") || differs;
    differs = differ(expected.history == actual.history, "history") || differs;
    if (differs) {
        for (const std::string& line : expected.history) {
            std::fprintf(stderr, "GIVEs:    %s\n", line.c_str());
        }
        for (const std::string& line : actual.history) {
            std::fprintf(stderr, "adoption: %s\n", line.c_str());
        }
        std::abort();
    }
    return 0;
}
