// The adoption of many files in one run, in process, on a board in memory:
// each case is laid out twice, once for one adoption and once for GIVEs of
// the same files one after the other (the program's own PlaceFileOnList, up
// to the first that finds no room), and both must leave the same list, the
// same files and the same history lines. The cases are the adoption's own
// edges: files that fill the free slots and then evict, renewals, a root
// given twice, description files shared with entries of the list and with
// entries the run wrote, names beyond the limit, a list that fills up on the
// way, a file that an earlier eviction deleted, and which files of the file
// directory an adoption without FILEs takes.
#include "command/adoption.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "command/adoption_list.h"
#include "command/file_list_entry.h"
#include "command/placement.h"
#include "command/run_state.h"
#include "config/config_record.h"
#include "dos/dos.h"
#include "dos/dry_run.h"
#include "run/history.h"
#include "seams/give_in_process.h"
#include "seams/seam.h"
#include "support/program_test.h"

namespace {

const DayNumber kToday = DayNumberOf(2026, 12, 20);

// ---- the list's records -----------------------------------------------------------

// A live entry NAME.EXT described by ROOT.S-D, added addedAgo days before
// today, downloaded downloads times, last lastAgo days before today (0:
// never).
std::string Entry(const char* name, const char* extension, const char* root, int addedAgo,
                  std::uint16_t downloads, int lastAgo) {
    FileListEntry entry;
    entry.name = name;
    entry.extension = extension;
    entry.descriptionRoot = root;
    entry.uploader = "JOE";
    entry.dateAdded = static_cast<DayNumber>(kToday - addedAgo);
    entry.downloadCount = downloads;
    entry.lastDownload = lastAgo == 0 ? DayNumber{0} : static_cast<DayNumber>(kToday - lastAgo);
    entry.level = 2;
    entry.area = 'A';
    std::string bytes(kEntrySize, '\x5A'); // bytes after the texts that a new entry keeps
    EncodeEntry(entry, reinterpret_cast<std::uint8_t*>(bytes.data()));
    return bytes;
}

std::string Young(const char* name) {
    return Entry(name, "ZIP", name, 1, 3, 1);
}

// Old enough to give up its slot, at the usage rate downloads x 14 / 100.
std::string Old(const char* name, std::uint16_t downloads = 0, const char* root = nullptr) {
    return Entry(name, "ZIP", root != nullptr ? root : name, 400, downloads, 100);
}

std::string Empty() {
    return std::string(kEntrySize, '\0');
}

// ---- the two runs ------------------------------------------------------------------

// What a run leaves: the list, the file directory's files, the history's
// lines and the ErrorLevel.
struct Board {
    std::string list;
    std::map<std::string, std::string> files;
    std::vector<std::string> history;
    int errorLevel = 0;
    std::optional<int> ended;
};

struct Case {
    const char* what;
    std::vector<std::string> records;
    std::vector<std::string> files;   // in FILES/, each holding its own name
    std::vector<std::string> adopted; // the FILEs of the adoption (none: the new files)
    std::vector<std::string> given;   // the files the GIVEs give, in their order
    int errorLevel;
    std::int32_t limit = 500;
};

class AdoptionTest : public unit_test::BoardInMemoryTest {
  protected:
    void SetUp() override {
        BoardInMemoryTest::SetUp();
        seam::UsePlainTextOutput(&writes);
        seam::SetDate(dos::Date{2026, 12, 20});
    }

    void LayOut(const Case& c) {
        board.Delete("FILES");
        board.PutDirectory("FILES");
        for (const std::string& file : c.files) {
            board.PutFile("FILES/" + file, file);
        }
        std::string list;
        for (const std::string& record : c.records) {
            list += record;
        }
        board.PutFile("VANTRELL.SOF", list);
        ResetConfigState();
        StoreText(configState.configRecord, config_field::fileDirectory,
                  CountedString<40>("FILES\\"));
        StoreInt32(configState.configRecord, config_field::maxListEntries, c.limit);
        StoreInt32(configState.configRecord, config_field::guestLevel, 1);
        ResetHistoryState();
        ResetRunState();
        ResetPlacementState();
        ResetAdoption();
        writes.clear();
    }

    Board WhatIsLeft(std::optional<int> ended) {
        Board left;
        left.list = board.FileBytes("VANTRELL.SOF");
        std::vector<std::string> names;
        board.ListDirectory("FILES", names);
        for (const std::string& name : names) {
            left.files[name] = board.FileBytes("FILES/" + name);
        }
        left.history = HistoryLines();
        left.errorLevel = runState.runErrorLevel;
        left.ended = ended;
        return left;
    }

    Board Adopted(const Case& c) {
        LayOut(c);
        return WhatIsLeft(seam::AdoptInProcess({"VANTRELL.SOF", c.adopted}));
    }

    // The GIVEs one after the other, each a run of its own, up to the first
    // that finds no room.
    Board GivenOneByOne(const Case& c) {
        LayOut(c);
        int errorLevel = 0;
        for (const std::string& file : c.given) {
            ResetRunState();
            ResetPlacementState();
            const std::optional<int> ended = seam::GiveInProcess({"VANTRELL.SOF", file});
            EXPECT_EQ(ended, std::nullopt) << file;
            const int level = runState.runErrorLevel;
            errorLevel = level == 200 || errorLevel == 200 ? 200 : std::max(errorLevel, level);
            if (level == 200) {
                break;
            }
        }
        Board left = WhatIsLeft(std::nullopt);
        left.errorLevel = errorLevel;
        return left;
    }

    // The lines the adoption wrote.
    std::vector<std::string> Lines() const {
        std::string text;
        for (const std::string& write : writes) {
            text += write;
        }
        std::vector<std::string> lines;
        std::istringstream stream(text);
        for (std::string line; std::getline(stream, line);) {
            lines.push_back(line);
        }
        return lines;
    }

    void ExpectAsGivenOneByOne(const Case& c) {
        SCOPED_TRACE(c.what);
        const Board adopted = Adopted(c);
        const Board given = GivenOneByOne(c);
        EXPECT_EQ(adopted.ended, std::nullopt);
        EXPECT_EQ(adopted.errorLevel, c.errorLevel);
        EXPECT_EQ(given.errorLevel, c.errorLevel);
        EXPECT_EQ(adopted.list, given.list);
        EXPECT_EQ(adopted.files, given.files);
        EXPECT_EQ(adopted.history, given.history);
    }

    std::vector<std::string> writes;
};

TEST_F(AdoptionTest, EachFileGoesWhereItsGiveWouldPutItAfterTheOnesBefore) {
    const std::vector<Case> cases = {
        {"free slots, then the least used old entries",
         {Old("OLDA", 7), Empty(), Young("B"), Old("OLDC", 3), Empty(), Old("OLDD", 3)},
         {"OLDA.ZIP", "OLDC.S-D", "N1.ZIP", "N2.ZIP", "N3.ZIP", "N4.ZIP", "N5.ZIP"},
         {"N1.ZIP", "N2.ZIP", "N3.ZIP", "N4.ZIP", "N5.ZIP"},
         {"N1.ZIP", "N2.ZIP", "N3.ZIP", "N4.ZIP", "N5.ZIP"},
         0},
        {"a renewal, and a root given twice",
         {Young("A"), Old("IDLE"), Entry("NEW", "ARC", "NEW", 400, 0, 100), Empty()},
         {"NEW.ZIP", "NEW.LZH", "B.ZIP"},
         {"NEW.ZIP", "B.ZIP", "NEW.LZH", "new.zip"},
         {"NEW.ZIP", "B.ZIP", "NEW.LZH", "new.zip"},
         0},
        {"a root whose first entry an earlier file evicts",
         {Entry("NEW", "ARJ", "NEW", 400, 0, 100), Young("A"), Old("IDLE", 9),
          Entry("NEW", "ARC", "NEW", 1, 0, 0)},
         {"N1.ZIP", "NEW.ZIP", "NEW.ARJ", "NEW.S-D"},
         {"N1.ZIP", "NEW.ZIP"},
         {"N1.ZIP", "NEW.ZIP"},
         0},
        {"a description file shared with the list and with an entry the run wrote",
         {Old("OLDA", 0, "SHARED"), Young("B"), Old("OLDB", 0, "N1"),
          Entry("C", "ZIP", "SHARED", 1, 0, 0)},
         {"OLDA.ZIP", "SHARED.S-D", "OLDB.ZIP", "N1.S-D", "N1.ZIP", "N2.ZIP"},
         {"N1.ZIP", "N2.ZIP"},
         {"N1.ZIP", "N2.ZIP"},
         0},
        {"names beyond the limit",
         {Old("DUP"), Old("OTHER"), Young("NEW"), Entry("dup", "zip", "X", 1, 0, 0)},
         {"DUP.ZIP", "DUP.S-D", "OTHER.ZIP", "NEW.ZIP", "N2.ZIP"},
         {"NEW.ZIP", "N2.ZIP"},
         {"NEW.ZIP", "N2.ZIP"},
         0,
         2},
        {"a list that fills up on the way",
         {Young("A"), Empty(), Old("IDLE"), Young("B")},
         {"N1.ZIP", "N2.ZIP", "N3.ZIP", "N4.ZIP"},
         {"N1.ZIP", "N2.ZIP", "N3.ZIP", "N4.ZIP"},
         {"N1.ZIP", "N2.ZIP", "N3.ZIP"},
         200},
        {"a file that an earlier eviction deleted, and files not there",
         {Old("GONE"), Young("A")},
         {"GONE.ZIP", "N1.ZIP", "N2.ZIP"},
         {"N1.ZIP", "GONE.ZIP", "NOPE.ZIP", "..\\VANTRELL.SOF", "N2.ZIP"},
         {"N1.ZIP", "GONE.ZIP", "NOPE.ZIP", "..\\VANTRELL.SOF", "N2.ZIP"},
         200},
        {"refused files and no room: no room wins",
         {Empty()},
         {"N1.ZIP", "N2.ZIP"},
         {"NOPE.ZIP", "N1.ZIP", "N2.ZIP"},
         {"NOPE.ZIP", "N1.ZIP", "N2.ZIP"},
         200},
        {"a list of no records", {}, {"N1.ZIP"}, {"N1.ZIP"}, {"N1.ZIP"}, 200},
    };
    for (const Case& c : cases) {
        ExpectAsGivenOneByOne(c);
    }
}

// Without FILEs, an adoption takes the files of the file directory that no
// live entry names as its own file (compared as the host finds files), in
// the order of their DOS names, and leaves out description files, names
// that are no DOS names and directories.
TEST_F(AdoptionTest, WithoutFilesTheFileDirectorysNewFilesAreGivenInTheOrderOfTheirNames) {
    const std::vector<Case> cases = {
        {"new files among named ones",
         {Young("OLD"), Entry("low", "zip", "low", 1, 0, 0), Entry("DOT", "", "DOT", 1, 0, 0),
          Young("BEYOND"), Empty(), Empty(), Empty()},
         {"OLD.ZIP", "LOW.ZIP", "DOT", "BEYOND.ZIP", "b.zip", "A.ARJ", "C.S-D", "verylongname.zip",
          "with space.zip", "NEW.ARJ"},
         {},
         {"A.ARJ", "B.ZIP", "NEW.ARJ"},
         0,
         7},
        // Its GIVE would take over the other file's entry, and the next
        // adoption would take it back.
        {"a file whose root an entry has: left out",
         {Entry("NEW", "ARC", "NEW", 400, 5, 100), Empty()},
         {"NEW.ARC", "NEW.ZIP"},
         {},
         {},
         0},
        {"two new files of one root: the first",
         {Empty(), Empty()},
         {"NEW.ZIP", "NEW.ARC"},
         {},
         {"NEW.ARC"},
         0},
        {"nothing new", {Young("A")}, {"A.ZIP", "A.S-D"}, {}, {}, 0},
    };
    for (const Case& c : cases) {
        ExpectAsGivenOneByOne(c);
    }
    LayOut({"a directory", {Empty()}, {}, {}, {}, 0});
    board.PutDirectory("FILES/SUB.ZIP");
    EXPECT_EQ(seam::AdoptInProcess({"VANTRELL.SOF", {}}), std::nullopt);
    EXPECT_EQ(HistoryLines(), std::vector<std::string>{});
    EXPECT_EQ(runState.runErrorLevel, 0);
}

// Each file's outcome is a line of its own, and a last line counts them;
// the files after the one that found no room are told as not given.
TEST_F(AdoptionTest, EachFileIsToldInALineOfItsOwn) {
    const Case c{"lines",
                 {Young("A"), Empty(), Old("IDLE"), Young("NEW")},
                 {"NEW.ZIP", "N1.ZIP", "N2.ZIP", "N3.ZIP"},
                 {"NEW.ZIP", "NOPE.ZIP", "N1.ZIP", "N2.ZIP", "N3.ZIP"},
                 {},
                 200};
    Adopted(c);
    EXPECT_EQ(Lines(), (std::vector<std::string>{
                           "Checking the list...",
                           "NEW.ZIP renewed in slot 4: already on the list, statistics reset.",
                           "FILES\\NOPE.ZIP was not found.",
                           "N1.ZIP placed in slot 2, a free slot.",
                           "N2.ZIP placed in slot 3, where IDLE.ZIP was evicted.",
                           "No place on list to put N3.ZIP -- try deleting some files.",
                           "5 files: 2 placed, 1 renewed, 1 not found, 1 found no room.",
                       }));
}

// An eviction whose new entry cannot be written (the given file is gone by
// then) leaves the emptied slot, which the next file takes as a free slot.
TEST_F(AdoptionTest, MendedAnEmptiedSlotLeftByAFileGoneIsTakenByTheNextFile) {
    const Case c{"gone", {Young("A"), Old("IDLE")}, {"N1.ZIP", "N2.ZIP"}, {"N1.ZIP", "N2.ZIP"}, {},
                 255};
    LayOut(c);
    // N1.ZIP is looked for once when its turn begins, once more just before
    // its entry is written.
    seam::FailFileOperation(seam::FileOp::find, 2, ENOENT);
    const std::optional<int> ended = seam::AdoptInProcess({"VANTRELL.SOF", c.adopted});
    EXPECT_EQ(ended, std::nullopt);
    EXPECT_EQ(runState.runErrorLevel, 255);
    const std::string list = board.FileBytes("VANTRELL.SOF");
    const FileListEntry second =
        DecodeEntry(reinterpret_cast<const std::uint8_t*>(list.data()) + kEntrySize);
    EXPECT_EQ(second.name.str() + "." + second.extension.str(), "N2.ZIP");
    EXPECT_EQ(HistoryLines(),
              (std::vector<std::string>{
                  "evicted slot 2 IDLE.ZIP level 2 area A added 2025-11-15 by JOE downloads 0 last "
                  "2026-09-11 rate 0",
                  "missing FILES\\IDLE.ZIP", "missing FILES\\IDLE.S-D",
                  "placed slot 2 N2.ZIP level 5 area Y"}));
}

// The pass reads the list once; an eviction reads again only the blocks
// before its entry where the sharer index cannot rule out another entry
// that names one of its files.
TEST_F(AdoptionTest, AnEvictionReadsAgainOnlyTheBlocksThatMayHoldASharer) {
    std::vector<std::string> records(2 * kBlockRecords + 10, Young("YOUNG"));
    records[5] = Entry("SHARER", "ZIP", "IDLE2", 1, 0, 0); // names IDLE2.S-D, in block 0
    records[kBlockRecords + 3] = Old("IDLE1");
    records[kBlockRecords + 4] = Old("IDLE2");
    records[2 * kBlockRecords + 5] = Old("IDLE3", 1);
    const Case c{"blocks",
                 records,
                 {"IDLE1.ZIP", "IDLE2.S-D", "IDLE3.ZIP", "N1.ZIP", "N2.ZIP", "N3.ZIP"},
                 {"N1.ZIP", "N2.ZIP", "N3.ZIP"},
                 {"N1.ZIP", "N2.ZIP", "N3.ZIP"},
                 0,
                 static_cast<std::int32_t>(records.size())};
    ExpectAsGivenOneByOne(c);
    Adopted(c);
    EXPECT_EQ(AdoptionBlocksSearched(), 1u); // block 0, for IDLE2's sharer
}

// A dry run of an adoption changes nothing and tells what it would have done.
TEST_F(AdoptionTest, ADryRunChangesNothingAndTellsEachFilesChanges) {
    const Case c{"dry", {Young("A"), Old("IDLE")}, {"N1.ZIP", "IDLE.ZIP"}, {"N1.ZIP"}, {}, 0};
    LayOut(c);
    const std::string before = board.FileBytes("VANTRELL.SOF");
    dos::dry_run::Start();
    const std::optional<int> ended =
        seam::AdoptInProcess({"VANTRELL.SOF", c.adopted, "5", "Y", true});
    dos::dry_run::Stop();
    EXPECT_EQ(ended, std::nullopt);
    EXPECT_EQ(board.FileBytes("VANTRELL.SOF"), before);
    EXPECT_TRUE(board.Has("FILES/IDLE.ZIP"));
    const std::vector<std::string> lines = Lines();
    ASSERT_GE(lines.size(), 7u) << ::testing::PrintToString(lines);
    const std::vector<std::string> account(lines.end() - 7, lines.end());
    EXPECT_EQ(account, (std::vector<std::string>{
                           "Dry run: nothing was written or deleted. The adoption would have:",
                           "  for N1.ZIP:",
                           "    evicted slot 2: IDLE.ZIP, added 2025-11-15 by JOE",
                           "      0 downloads, last download 2026-09-11, usage rate 0",
                           "    deleted FILES\\IDLE.ZIP",
                           "    found no file FILES\\IDLE.S-D to delete",
                           "    written slot 2: N1.ZIP, level 5, area Y, added 2026-12-20",
                       }));
}

} // namespace
