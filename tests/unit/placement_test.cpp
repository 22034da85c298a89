// The placement on the list, in process: PlaceFileOnList on a list of a
// board in memory (seam::VirtualBoard), with the date, the console (plain
// text, so the outcome lines are collected) and faults set through the
// platform's seam. What is
// checked is what a run leaves: its lines, its ErrorLevel and the list's
// bytes. The cases are the edges of the one pass over the list that whole
// runs would take long to reach: the limit as a signed 32-bit number, the
// first record that is read whatever the limit, names beyond the limit,
// ties, and the blocks the scan reads the list in.
#include "command/placement.h"

#include <gtest/gtest.h>

#include <cstring>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "command/file_list_entry.h"
#include "command/placement_for_tests.h"
#include "command/run_state.h"
#include "config/config_record.h"
#include "dos/dos.h"
#include "seams/give_in_process.h"
#include "seams/seam.h"
#include "support/program_test.h"

namespace {

const DayNumber kToday = DayNumberOf(2026, 12, 20);

// The scan reads the list this many records at a time: records on either
// side of a block's end are where a scan that loses its place goes wrong.
constexpr std::uint32_t kBlockEnd = kBlockRecords;

// ---- the list's records -----------------------------------------------------------

// A live entry added addedAgo days before today, downloaded downloads times,
// last lastAgo days before today.
std::string Entry(const char* name, int addedAgo, std::uint16_t downloads, int lastAgo,
                  const char* extension = "ZIP") {
    FileListEntry entry;
    entry.name = name;
    entry.extension = extension;
    entry.descriptionRoot = name;
    entry.uploader = "JOE";
    entry.dateAdded = static_cast<DayNumber>(kToday - addedAgo);
    entry.downloadCount = downloads;
    entry.lastDownload = static_cast<DayNumber>(kToday - lastAgo);
    entry.level = 2;
    entry.area = 'A';
    std::string bytes(kEntrySize, '\0');
    EncodeEntry(entry, reinterpret_cast<std::uint8_t*>(bytes.data()));
    return bytes;
}

// Too young to give up its slot.
std::string Young(const char* name) {
    return Entry(name, 1, 3, 1);
}

// Old enough to give up its slot; its usage rate is downloads x 14 / lastAgo.
std::string Old(const char* name, std::uint16_t downloads, int lastAgo) {
    return Entry(name, 400, downloads, lastAgo);
}

std::string Empty() {
    return std::string(kEntrySize, '\0');
}

// count copies of record.
std::string Times(std::uint32_t count, const std::string& record) {
    std::string bytes;
    bytes.reserve(count * record.size());
    for (std::uint32_t i = 0; i < count; ++i) {
        bytes += record;
    }
    return bytes;
}

// A list whose records are all young but the ones given, by record number.
std::string YoungListWith(std::uint32_t records,
                          const std::vector<std::pair<std::uint32_t, std::string>>& given) {
    std::string list = Times(records, Young("FULL"));
    for (const auto& [k, record] : given) {
        list.replace((k - 1) * kEntrySize, kEntrySize, record);
    }
    return list;
}

// The name and extension of record k of list, or "(empty)".
std::string NameAt(const std::string& list, std::uint32_t k) {
    FileListEntry entry =
        DecodeEntry(reinterpret_cast<const std::uint8_t*>(list.data()) + (k - 1) * kEntrySize);
    if (entry.name.empty()) {
        return "(empty)";
    }
    return entry.name.str() + "." + entry.extension.str();
}

// The records (from 1) in which the two lists differ.
std::vector<std::uint32_t> ChangedRecords(const std::string& before, const std::string& after) {
    std::vector<std::uint32_t> changed;
    for (std::size_t at = 0; at + kEntrySize <= std::max(before.size(), after.size());
         at += kEntrySize) {
        if (before.compare(at, kEntrySize, after, at, kEntrySize) != 0) {
            changed.push_back(static_cast<std::uint32_t>(at / kEntrySize + 1));
        }
    }
    return changed;
}

const std::vector<std::string> kPlaced = {"Checking the list...", "File placed on file list."};
const std::vector<std::string> kNoRoom = {
    "Checking the list...", "No place on list to put file -- try deleting some files."};
const std::vector<std::string> kRenewed = {"Checking the list...", "NEW is already on the list.",
                                           "Resetting statistics."};

// ---- one placement --------------------------------------------------------------------

struct Outcome {
    std::vector<std::string> lines;
    int errorLevel = 0;                // what the run ends with: 0, 200, 255
    std::optional<int> programEnded{}; // the exit code, when the program ended on the way
    std::string list;
};

class PlaceFileOnListTest : public unit_test::BoardInMemoryTest {
  protected:
    void SetUp() override {
        BoardInMemoryTest::SetUp();
        seam::UsePlainTextOutput(&writes);
        seam::SetDate(dos::Date{2026, 12, 20});
        board.PutDirectory("FILES");
        board.PutFile("FILES/NEW.ZIP", "the given file");
        StoreText(configState.configRecord, config_field::fileDirectory,
                  CountedString<40>("FILES\\"));
        SetLimit(500);
    }
    static void SetLimit(std::int32_t limit) {
        StoreInt32(configState.configRecord, config_field::maxListEntries, limit);
    }

    // A GIVE of fileName (level 5, area Y) on a list of these bytes.
    Outcome Give(const std::string& list, const char* fileName = "NEW.ZIP") {
        board.PutFile("VANTRELL.SOF", list);
        runState.runErrorLevel = 0;
        writes.clear();
        Outcome outcome;
        outcome.programEnded = seam::GiveInProcess({"VANTRELL.SOF", fileName});
        outcome.errorLevel = runState.runErrorLevel;
        std::string text;
        for (const std::string& write : writes) {
            text += write;
        }
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);) {
            outcome.lines.push_back(line);
        }
        outcome.list = board.FileBytes("VANTRELL.SOF");
        return outcome;
    }

    // Gives NEW.ZIP and checks that it took record slot (0: no room, the
    // list unchanged) and that no other record changed.
    void ExpectGiveTakes(const std::string& list, std::uint32_t slot,
                         const std::vector<std::string>& lines = kPlaced) {
        Outcome run = Give(list);
        EXPECT_EQ(run.programEnded, std::nullopt);
        EXPECT_EQ(run.lines, slot == 0 ? kNoRoom : lines);
        EXPECT_EQ(run.errorLevel, slot == 0 ? 200 : 0);
        ASSERT_EQ(run.list.size(), list.size());
        if (slot == 0) {
            EXPECT_TRUE(ChangedRecords(list, run.list).empty());
        } else {
            EXPECT_EQ(ChangedRecords(list, run.list), std::vector<std::uint32_t>{slot});
            EXPECT_EQ(NameAt(run.list, slot), "NEW.ZIP");
        }
    }

    std::vector<std::string> writes;
};

// ---- the limit -----------------------------------------------------------------------

// maxListEntries is a signed 32-bit field: a negative limit is below every
// record number, not a limit of four thousand million records.
TEST_F(PlaceFileOnListTest, TheLimitIsASigned32BitNumberOfRecords) {
    struct Case {
        const char* what;
        std::int32_t limit;
        std::uint32_t slot;
    };
    const Case cases[] = {
        {"the free slot beyond the limit", 2, 0},     {"the free slot the last within it", 3, 3},
        {"a limit of -1 (bytes FF FF FF FF)", -1, 0}, {"the lowest limit there is", INT_MIN, 0},
        {"the highest limit there is", INT_MAX, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetLimit(c.limit);
        ExpectGiveTakes(Young("A") + Young("B") + Empty(), c.slot);
    }
}

// The scan reads record 1 before it looks at the limit, so a limit of 0 or
// less still takes, renews or evicts the first record, and only it.
TEST_F(PlaceFileOnListTest, BoardsOwnTheFirstRecordIsReadWhateverTheLimit) {
    struct Case {
        const char* what;
        std::string list;
        std::uint32_t slot;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"an empty first record", Empty() + Empty(), 1, kPlaced},
        {"the name in the first record", Young("NEW") + Empty(), 1, kRenewed},
        {"an old first record", Old("IDLE", 0, 100) + Empty(), 1, kPlaced},
        {"a young first record", Young("A") + Empty(), 0, kNoRoom},
    };
    for (std::int32_t limit : {0, -5}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + ", limit " + std::to_string(limit));
            SetLimit(limit);
            ExpectGiveTakes(c.list, c.slot, c.lines);
        }
    }
}

// A name is looked for only within the limit: beyond it, the file gets a
// slot of its own, or none, and the entry beyond stays as it is.
TEST_F(PlaceFileOnListTest, ANameFoundOnlyBeyondTheLimitIsNotRenewed) {
    SetLimit(3);
    ExpectGiveTakes(Young("A") + Empty() + Young("C") + Empty() + Young("NEW"), 2);
    ExpectGiveTakes(Young("A") + Young("B") + Young("C") + Young("NEW"), 0);
    // Within the limit the name is renewed, however far on.
    SetLimit(4);
    ExpectGiveTakes(Young("A") + Young("B") + Young("C") + Young("NEW"), 4, kRenewed);
}

// Record numbers are 32-bit: a list of more than 65,535 records is read and
// written at the right record, never at the one a 16-bit number wraps to.
TEST_F(PlaceFileOnListTest, MendedRecordNumbersBeyond65535NeitherWrapNorCutTheLimit) {
    SetLimit(65537);
    ExpectGiveTakes(YoungListWith(65537, {{65537, Empty()}}), 65537);
    ExpectGiveTakes(YoungListWith(65538, {{1, Empty()}, {65537, Young("NEW")}}), 65537, kRenewed);
    SetLimit(65536);
    ExpectGiveTakes(YoungListWith(65537, {{65537, Empty()}}), 0);
}

// ---- renewal or a new slot -------------------------------------------------------------

// An entry of the given name is renewed in its place, even with a free slot
// or an old entry before it; the name alone decides, whatever the extension.
TEST_F(PlaceFileOnListTest, RenewalWinsOverAFreeSlotAndTheNameAloneDecides) {
    ExpectGiveTakes(Empty() + Young("A") + Entry("NEW", 1, 3, 1, "ARC"), 3, kRenewed);
    ExpectGiveTakes(Old("IDLE", 0, 100) + Entry("NEW", 400, 0, 100, "TXT"), 2, kRenewed);
    // A longer name that begins with the given one is another name.
    ExpectGiveTakes(Young("NEWER") + Empty(), 2);
}

// A name field whose length byte is larger than the field holds its eight
// characters: it is the name of eight characters, never a longer one.
TEST_F(PlaceFileOnListTest, MendedANameLengthBeyondTheFieldCountsAsTheField) {
    board.PutFile("FILES/ABCDEFGH.ZIP", "an eight-letter name");
    board.PutFile("FILES/ABCDEFG.ZIP", "a seven-letter name");
    std::string overlong = Young("ABCDEFGH");
    overlong[0] = static_cast<char>(200);
    for (const char* given : {"ABCDEFGH.ZIP", "ABCDEFG.ZIP"}) {
        SCOPED_TRACE(given);
        const bool same = std::string(given) == "ABCDEFGH.ZIP";
        const std::string list = overlong + Empty();
        Outcome run = Give(list, given);
        EXPECT_EQ(run.errorLevel, 0);
        EXPECT_EQ(ChangedRecords(list, run.list), std::vector<std::uint32_t>{same ? 1u : 2u});
        EXPECT_EQ(run.lines.size(), same ? 3u : 2u);
    }
}

// ---- ties and the blocks of the scan ------------------------------------------------------

// Of equal usage rates the lower record is evicted; an empty record beats
// every candidate. The records here stand on both sides of the end of the
// scan's first block.
TEST_F(PlaceFileOnListTest, TiesGoToTheLowerRecordAcrossTheBlocksOfTheScan) {
    // Rates: 10 x 14 / 20 = 7 and 15 x 14 / 30 = 7; 14 x 14 / 30 = 6.
    struct Case {
        const char* what;
        std::vector<std::pair<std::uint32_t, std::string>> records;
        std::uint32_t slot;
    };
    const Case cases[] = {
        {"a tie at the end of a block",
         {{kBlockEnd, Old("A", 10, 20)}, {kBlockEnd + 1, Old("B", 15, 30)}},
         kBlockEnd},
        {"a tie after it",
         {{kBlockEnd + 1, Old("A", 10, 20)}, {kBlockEnd + 2, Old("B", 15, 30)}},
         kBlockEnd + 1},
        {"a lower rate in the next block",
         {{kBlockEnd, Old("A", 10, 20)}, {kBlockEnd + 1, Old("B", 14, 30)}},
         kBlockEnd + 1},
        {"a tie far apart", {{3, Old("A", 10, 20)}, {2 * kBlockEnd + 5, Old("B", 15, 30)}}, 3},
        {"an empty record in the next block",
         {{3, Old("A", 0, 100)}, {kBlockEnd + 1, Empty()}},
         kBlockEnd + 1},
        {"an empty record at the end of a block",
         {{kBlockEnd, Empty()}, {kBlockEnd + 1, Empty()}},
         kBlockEnd},
    };
    SetLimit(3 * kBlockEnd);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExpectGiveTakes(YoungListWith(3 * kBlockEnd, c.records), c.slot);
    }
}

// A name in the first record of a block, or the last, is found there; the
// records after it are not needed.
TEST_F(PlaceFileOnListTest, ANameIsFoundOnEitherSideOfTheEndOfABlock) {
    SetLimit(3 * kBlockEnd);
    for (std::uint32_t k : {kBlockEnd - 1, kBlockEnd, kBlockEnd + 1, 3 * kBlockEnd}) {
        SCOPED_TRACE("record " + std::to_string(k));
        ExpectGiveTakes(YoungListWith(3 * kBlockEnd, {{k, Young("NEW")}, {k - 2, Empty()}}), k,
                        kRenewed);
    }
}

// ---- the files an eviction could delete ---------------------------------------------------

// The account tells what became of each file: here the evicted entry's file
// is kept, since a second entry of it stands beyond the limit, and its
// description file, which nobody else names, is deleted.
TEST_F(PlaceFileOnListTest, MendedTheAccountTellsOfAFileKeptForAnotherEntry) {
    board.PutFile("FILES/DUP.ZIP", "a file two entries name");
    board.PutFile("FILES/DUP.S-D", "its description");
    SetLimit(2);
    std::string sharer = Entry("dup", 1, 0, 1, "zip");
    sharer.replace(entry_bytes::kDescriptionRootAt, 4, "\x03OTH"); // its description: OTH
    Outcome run = Give(Old("DUP", 0, 100) + Young("A") + sharer);
    EXPECT_EQ(run.lines, kPlaced);
    ASSERT_EQ(placementAccount.files.size(), 2u);
    EXPECT_EQ(placementAccount.files[0].path.str(), "FILES\\DUP.ZIP");
    EXPECT_EQ(placementAccount.files[0].fate, FileFate::keptShared);
    EXPECT_EQ(placementAccount.files[1].path.str(), "FILES\\DUP.S-D");
    EXPECT_EQ(placementAccount.files[1].fate, FileFate::deleted);
    EXPECT_EQ(board.FileBytes("FILES/DUP.ZIP"), "a file two entries name");
}

// The pass itself tells an eviction whether another entry names the evicted
// entry's files: the records after it it compares as it reads them (beyond
// the limit too), those before it it keeps in a sketch of their names, from
// record 1 on, whether or not an entry old enough to be evicted came before.
// The list is read again only where the sketch cannot rule a sharer out, and
// then only those blocks; the outcome is the same.
TEST_F(PlaceFileOnListTest, AnEvictionReadsAgainOnlyTheBlocksThatMayHoldASharer) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::uint32_t, std::string>> records;
        bool kept; // DUP.ZIP
        std::uint32_t blocksSearched;
    };
    auto named = [](const char* name, const char* extension, const char* root) {
        std::string record = Entry(name, 1, 3, 1, extension);
        std::string text = std::string(1, static_cast<char>(std::strlen(root))) + root;
        record.replace(entry_bytes::kDescriptionRootAt, text.size(), text);
        return record;
    };
    // Old enough to be evicted, but much used: the sketch begins with it.
    const std::pair<std::uint32_t, std::string> busy{1, Old("BUSY", 1000, 20)};
    const std::uint32_t evicted = kBlockEnd + 5; // in the second block
    const Case cases[] = {
        {"nobody else", {busy}, false, 0},
        {"nobody else, and nothing old before it", {}, false, 0},
        {"a sharer after it, beyond the limit",
         {busy, {2 * kBlockEnd + 3, named("dup", "zip", "X")}},
         true,
         0},
        {"a sharer in the first block", {busy, {7, named("DUP", "ZIP", "X")}}, true, 1},
        {"a sharer in the first block, and nothing old before it",
         {{7, named("DUP", "ZIP", "X")}},
         true,
         1},
        {"a sharer before it in its own block",
         {busy, {kBlockEnd + 2, named("Dup", "Zip", "X")}},
         true,
         1},
        {"a name alike of another file", {busy, {7, named("DUP", "ARJ", "X")}}, false, 1},
        {"its name as another's description root",
         {busy, {9, named("OTHER", "ZIP", "DUP")}},
         false,
         1},
    };
    SetLimit(2 * kBlockEnd);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        board.PutFile("FILES/DUP.ZIP", "a file");
        std::vector<std::pair<std::uint32_t, std::string>> records = c.records;
        records.push_back({evicted, named("DUP", "ZIP", "IDLE")});
        std::string list = YoungListWith(2 * kBlockEnd + 3, records);
        // Old enough to give up its slot, and never downloaded.
        list.replace((evicted - 1) * kEntrySize + entry_bytes::kDateAddedAt, 2, std::string(2, 1));
        list.replace((evicted - 1) * kEntrySize + entry_bytes::kLastDownloadAt, 2,
                     std::string(2, 0));
        Outcome run = Give(list);
        EXPECT_EQ(run.lines, kPlaced);
        EXPECT_EQ(NameAt(run.list, evicted), "NEW.ZIP");
        EXPECT_EQ(board.Has("FILES/DUP.ZIP"), c.kept);
        EXPECT_EQ(placementState.blocksSearched, c.blocksSearched);
    }
}

// The file directory, the given file and the evicted entry's files are
// found as the host finds names, whatever the case of their letters.
TEST_F(PlaceFileOnListTest, ChosenTheFilesOfAGiveAreFoundWhateverTheirCase) {
    board.Delete("FILES");
    board.PutFile("files/New.Zip", "the given file");
    board.PutFile("files/idle.zip", "the evicted entry's file");
    board.PutFile("files/Idle.s-d", "its description");
    Outcome run = Give(Young("A") + Old("IDLE", 0, 100));
    EXPECT_EQ(run.lines, kPlaced);
    EXPECT_EQ(NameAt(run.list, 2), "NEW.ZIP");
    EXPECT_FALSE(board.Has("files/idle.zip"));
    EXPECT_FALSE(board.Has("files/Idle.s-d"));
    EXPECT_EQ(board.FileBytes("files/New.Zip"), "the given file");
}

// ---- the file gone meanwhile ----------------------------------------------------------------

// The given file was there when the run began; gone by the time its entry
// is written, nothing is written and the run says so with ErrorLevel 255,
// where it once said "File placed on file list." and ended with 0.
TEST_F(PlaceFileOnListTest, MendedAFileGoneBeforeItsEntryIsWrittenIsNotFound) {
    struct Case {
        const char* what;
        std::string list;
        std::vector<std::string> lines;
        std::vector<std::uint32_t> changed; // an eviction has emptied its slot by then
    };
    const std::string gone = "FILES\\NEW.ZIP was not found.";
    const Case cases[] = {
        {"a free slot", Young("A") + Empty(), {"Checking the list...", gone}, {}},
        {"a renewal", Young("A") + Young("NEW"), {kRenewed[0], kRenewed[1], kRenewed[2], gone}, {}},
        {"an eviction", Young("A") + Old("IDLE", 0, 100), {"Checking the list...", gone}, {2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        seam::ClearFileFaults();
        // The first look for the file is one find (that it is there, and of
        // what kind); the second is the look just before the write.
        seam::FailFileOperation(seam::FileOp::find, 2, ENOENT);
        Outcome run = Give(c.list);
        EXPECT_EQ(run.programEnded, std::nullopt);
        EXPECT_EQ(run.lines, c.lines);
        EXPECT_EQ(run.errorLevel, 255);
        EXPECT_EQ(ChangedRecords(c.list, run.list), c.changed);
        for (std::uint32_t k : c.changed) {
            EXPECT_EQ(run.list[(k - 1) * kEntrySize], '\0'); // the evicted record, emptied
        }
    }
}

} // namespace
