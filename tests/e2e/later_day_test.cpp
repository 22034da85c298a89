// A later day and the live entries, as a sysop looks ahead: --today after
// --list or before the FILE of --dry-run shows the board as on that day
// (dates, what may be evicted, the slot a GIVE would take), and --live leaves
// the free slots out of the rows but not out of the counts. A real GIVE never
// takes a date of its own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness/board.h"
#include "harness/board_lists.h"

namespace {

constexpr const char* kDate = "2026-12-20";
constexpr const char* kLater = "2027-01-09"; // 20 days on
constexpr std::int16_t kToday = DayOf(2026, 12, 20);

bool HasLine(const RunResult& run, const std::string& line) {
    for (const std::string& shown : run.lines) {
        if (shown == line) {
            return true;
        }
    }
    return false;
}

// The rows of the table between its heading and the blank line after them.
std::vector<std::string> TableRows(const RunResult& run) {
    std::vector<std::string> rows;
    bool inTable = false;
    for (const std::string& line : run.lines) {
        if (line.find("Slot Name.Ext") != std::string::npos) {
            inTable = true;
        } else if (inTable && line.empty()) {
            break;
        } else if (inTable) {
            rows.push_back(line);
        }
    }
    return rows;
}

class LaterDay : public ::testing::Test {
  protected:
    void SetUp() override {
        board.WriteConfig(ConfigBytes(3));
        board.MakeDirectory("FILES");
        for (const char* name : {"AGED.ZIP", "AGED.S-D", "NEW.ZIP", "NEW.S-D", "NEXT.ZIP"}) {
            board.WriteFile(std::string("FILES/") + name, "data");
        }
        // Slot 1 given today (by a real GIVE, below), slot 2 added 10 days
        // ago and never downloaded, slot 3 free until the GIVE takes it.
        PutList(board, {{}, {"AGED", "ZIP", "AGED", "JOE", kToday - 10, 0, 0, 2, 'A'}, {}});
        RunResult give = board.Run({"NEW.ZIP", "5", "Y"}, {.date = kDate});
        EXPECT_EQ(give.exitCode, 0) << give.output << give.errors;
        history = board.ReadFile("BRIMFOLD.LOG");
    }

    // A run that only looks: the list, the files and the history as they were.
    RunResult Look(const std::vector<std::string>& arguments) {
        const std::string list = board.ReadFile("VANTRELL.SOF");
        RunResult run = board.Run(arguments, {.date = kDate});
        EXPECT_EQ(board.ReadFile("VANTRELL.SOF"), list);
        EXPECT_EQ(board.ReadFile("BRIMFOLD.LOG"), history);
        for (const char* name : {"AGED.ZIP", "AGED.S-D", "NEW.ZIP", "NEW.S-D"}) {
            EXPECT_TRUE(board.Exists(std::string("FILES/") + name)) << name;
        }
        return run;
    }

    Board board;
    std::string history;
};

TEST_F(LaterDay, ChosenTwentyDaysOnAnEntryGivenTodayMayBeEvictedAndTheDryRunEvictsIt) {
    RunResult now = Look({"--list"});
    EXPECT_TRUE(HasLine(now, "A new name given now would take slot 3, a free slot.")) << now.output;
    EXPECT_TRUE(HasLine(now, "Today            2026-12-20")) << now.output;

    // Both orders of the options, and with --json.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--list", "--today", kLater},
          std::vector<std::string>{"--list", "--live", "--today", kLater}}) {
        RunResult later = Look(arguments);
        EXPECT_EQ(later.exitCode, 0) << later.errors;
        EXPECT_TRUE(HasLine(later, "Today            2027-01-09 (--today)")) << later.output;
        EXPECT_TRUE(HasLine(later, "3 records: 2 live, 1 free, 2 may be evicted.")) << later.output;
        EXPECT_TRUE(HasLine(later, "A new name given now would take slot 3, a free slot."));
    }
    RunResult json = Look({"--list", "--today", kLater, "--json"});
    EXPECT_EQ(json.exitCode, 0) << json.errors;
    EXPECT_NE(json.lines[0].find("\"today\":\"2027-01-09\""), std::string::npos);
    EXPECT_NE(json.lines[0].find("\"todayGiven\":true"), std::string::npos);
    EXPECT_NE(json.lines[1].find("\"fileName\":\"NEW.ZIP\""), std::string::npos) << json.lines[1];
    EXPECT_NE(json.lines[1].find("\"mayBeEvicted\":true,\"usageRate\":0"), std::string::npos);

    // With the free slot taken, the entry given today is the one to go: the
    // lower slot of two equal rates.
    board.WriteRecord(3, EntryBytes({"NEXT", "ZIP", "NEXT", "JOE", kToday, 5, kToday, 2, 'A'}));
    history = board.ReadFile("BRIMFOLD.LOG");
    for (const auto& arguments : {std::vector<std::string>{"--list", "--today", kLater},
                                  std::vector<std::string>{"--today", kLater, "--list"}}) {
        RunResult listed = Look(arguments);
        EXPECT_EQ(listed.exitCode, 0) << listed.errors;
        EXPECT_TRUE(
            HasLine(listed, "A new name given now would evict slot 1, NEW.ZIP (usage rate 0)."))
            << listed.output;
    }

    board.WriteFile("FILES/FRESH.ZIP", "data");
    RunResult dry = Look({"--dry-run", "--today", kLater, "FRESH.ZIP", "5", "Y"});
    EXPECT_EQ(dry.exitCode, 0) << dry.output << dry.errors;
    EXPECT_EQ(dry.lines, (std::vector<std::string>{
                             "Checking the list...",
                             "File placed on file list.",
                             "Dry run as on 2027-01-09 (--today).",
                             "Dry run: nothing was written or deleted. A GIVE would have:",
                             "  evicted slot 1: NEW.ZIP, added 2026-12-20 by STAFF",
                             "    0 downloads, last download never, usage rate 0",
                             "  deleted FILES\\NEW.ZIP",
                             "  deleted FILES\\NEW.S-D",
                             "  written slot 1: FRESH.ZIP, level 5, area Y, added 2027-01-09",
                         }));

    // Today the same dry run finds no room; a GIVE with a date is refused.
    RunResult today = Look({"--dry-run", "FRESH.ZIP", "5", "Y"});
    EXPECT_EQ(today.exitCode, 200) << today.output;
    RunResult refused = Look({"--today", kLater, "FRESH.ZIP", "5", "Y"});
    EXPECT_EQ(refused.exitCode, 255);
    EXPECT_EQ(refused.output, "");
    EXPECT_NE(refused.errors.find("brimfold --help"), std::string::npos) << refused.errors;

    // On that day the GIVE itself does what the dry run said.
    RunResult give = board.Run({"FRESH.ZIP", "5", "Y"}, {.date = kLater});
    EXPECT_EQ(give.exitCode, 0);
    EXPECT_EQ(board.ReadRecord(1),
              EntryBytes({"FRESH", "ZIP", "FRESH", "STAFF", DayOf(2027, 1, 9), 0, 0, 5, 'Y'}));
    EXPECT_FALSE(board.Exists("FILES/NEW.ZIP"));
}

TEST_F(LaterDay, LiveLeavesOutTheFreeSlotsButCountsThem) {
    board.WriteFile("VANTRELL.SOF", board.ReadFile("VANTRELL.SOF") + std::string(3 * 51, '\0'));
    RunResult table = Look({"--list", "--live"});
    EXPECT_EQ(table.exitCode, 0) << table.errors;
    std::vector<std::string> rows = TableRows(table);
    ASSERT_EQ(rows.size(), 2u) << table.output;
    EXPECT_NE(rows[0].find("NEW.ZIP"), std::string::npos) << rows[0];
    EXPECT_NE(rows[1].find("AGED.ZIP"), std::string::npos) << rows[1];
    EXPECT_TRUE(HasLine(table, "6 records: 2 live, 4 free, 0 may be evicted, 3 beyond "
                               "maxListEntries."))
        << table.output;
    EXPECT_EQ(TableRows(Look({"--list"})).size(), 6u);

    RunResult json = Look({"--list", "--json", "--live"});
    EXPECT_EQ(json.exitCode, 0) << json.errors;
    std::vector<std::string> records;
    for (const std::string& line : json.lines) {
        if (line.find("\"kind\":\"record\"") != std::string::npos) {
            records.push_back(line);
            EXPECT_NE(line.find("\"free\":false"), std::string::npos) << line;
        }
    }
    EXPECT_EQ(records.size(), 2u) << json.output;
}

} // namespace
