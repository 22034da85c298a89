// Record writes that the host takes only in part: a full disk under a
// sparse list (a small tmpfs of its own, in a mount namespace of its own)
// and a file size limit (prlimit). The record being written lies across a
// 4 KiB page boundary: its first 16 bytes in a page that is on the disk, the
// rest in a hole, or beyond the limit. The run ends with its run-time error,
// and the slot is as it was (or, for an eviction, at most emptied): never a
// record that is half the old entry and half the new one.
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "harness/board.h"
#include "harness/full_disk.h"

namespace {

constexpr const char* kDate = "2026-12-20";
constexpr std::size_t kSlot = 81; // bytes 4080 to 4130: across the page boundary at 4096
constexpr std::size_t kInFirstPage = 4096 - (kSlot - 1) * kListRecordSize;
static_assert(kInFirstPage == 16);

// Only the first 16 bytes of these entries are other than zero, so the page
// after the boundary stays a hole: "OLD.ZIP", description root "OL", added on
// day 0, never downloaded (old enough to be evicted); and "NEW.ARC".
std::string ShortEntry(const std::string& name, const std::string& extension,
                       const std::string& descriptionRoot) {
    std::string record = EntryBytes({name, extension, descriptionRoot, "", 0, 0, 0, 0, 0});
    EXPECT_EQ(record.find_last_not_of('\0') < kInFirstPage, true);
    return record;
}

struct Scenario {
    const char* what;
    std::string slot; // record kSlot; the records before it are young entries
    bool mayEmpty;    // an eviction may leave the slot emptied
};

std::vector<Scenario> Scenarios() {
    return {
        {"free slot", std::string(kListRecordSize, '\0'), false},
        {"eviction", ShortEntry("OLD", "ZIP", "OL"), true},
        {"renewal", ShortEntry("NEW", "ARC", "NE"), false},
    };
}

// A board whose list has young entries in slots 1 to 80, the scenario's
// record in slot 81, and 79 empty slots after it. Copied onto the full disk,
// its pages of zeros become holes.
void MakeBoard(Board& board, const Scenario& scenario) {
    board.WriteConfig(ConfigBytes(500));
    board.MakeDirectory("FILES");
    board.WriteFile("FILES/NEW.ZIP", "the new file");
    board.WriteFile("FILES/OLD.ZIP", "the old file");
    board.WriteFile("FILES/OL.S-D", "its description");
    std::string list;
    for (std::size_t k = 1; k < kSlot; ++k) {
        std::string name = "Y" + std::to_string(k);
        list += EntryBytes({name, "ZIP", name, "JOE", 14224, 1, 14224, 2, 'A'});
    }
    list += scenario.slot;
    list += std::string(79 * kListRecordSize, '\0');
    board.WriteFile("VANTRELL.SOF", list);
}

// Each scenario run through wrapper: the run ends with the run-time error
// report, and the slot is as it was or, for an eviction, emptied.
void ExpectEachWriteCutShortToLeaveTheSlot(const std::vector<std::string>& wrapper, int exitCode,
                                           const std::string& report) {
    for (const Scenario& scenario : Scenarios()) {
        SCOPED_TRACE(scenario.what);
        Board board;
        MakeBoard(board, scenario);
        const std::string before = board.ReadFile("VANTRELL.SOF");
        RunResult run = board.Run({"NEW.ZIP", "5", "Y"}, {.date = kDate, .wrapper = wrapper});
        EXPECT_EQ(run.signal, 0) << "ended by signal " << run.signal;
        EXPECT_EQ(run.exitCode, exitCode) << run.output << run.errors;
        EXPECT_EQ(run.errors, report);

        std::string after = board.ReadFile("VANTRELL.SOF");
        std::string emptied = before;
        emptied[(kSlot - 1) * kListRecordSize] = '\0';
        EXPECT_TRUE(after == before || (scenario.mayEmpty && after == emptied))
            << "record " << kSlot << " is neither the old entry nor empty: "
            << testing::PrintToString(board.ReadRecord(kSlot)) << "\n"
            << run.output << run.errors;
        if (after == before) {
            EXPECT_TRUE(board.Exists("FILES/OLD.ZIP")) << "the entry stands, its file is gone";
        }
        EXPECT_TRUE(board.Exists("FILES/NEW.ZIP"));
    }
}

TEST(FailedWrites, MendedAFileSizeLimitInsideTheRecordLeavesItAsItWas) {
    ExpectEachWriteCutShortToLeaveTheSlot({"prlimit", "--fsize=4096"}, 162,
                                          "Runtime error 162: Hardware failure.\n");
}

// The list is copied sparse onto the full disk, so that the record written
// in place needs room there.
TEST(FailedWrites, MendedAFullDiskUnderASparseListLeavesTheRecordAsItWas) {
    if (!CanMountATmpfs()) {
        GTEST_SKIP() << kNoTmpfs;
    }
    ExpectEachWriteCutShortToLeaveTheSlot(OnAFullDisk(ListCopy::sparse), 101,
                                          "Runtime error 101: Disk write error.\n");
}

} // namespace
