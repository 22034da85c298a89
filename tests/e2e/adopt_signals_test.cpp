// An adoption told to end or killed while it changes the board: strace
// delivers a signal as the program enters each call of an adoption of five
// new files (a free slot, three evictions, one file without room) that
// writes a record or deletes a file. A signal that ends a program by
// default ends the adoption once the file in its turn is whole: the board
// is that of the adoption of the files up to it, the history tells exactly
// that, the files after it are told as not given (on the screen and in the
// JSON, whose last object has the exit status the shell sees), and the run
// ends by the signal. SIGKILL at any call leaves the list as the files
// before it left it, at most with the slot of an eviction emptied, never a
// live entry without its file, and the next adoption gives the rest.
#include <signal.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "harness/board.h"
#include "harness/board_lists.h"
#include "harness/board_state.h"
#include "harness/tools.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kDate = "2026-12-20";
constexpr std::int16_t kToday = DayOf(2026, 12, 20);
constexpr int kNewFiles = 5;

const std::vector<std::pair<std::string, std::string>> kTraced = {
    {"ASAN_OPTIONS", "detect_leaks=0"}};

// A full list of five: a young entry, three old ones (slots 2 to 4, each
// with its description file) and a free slot. N0 takes the free slot, N1
// to N3 evict the old ones in turn, N4 finds no room.
void SetUpBoard(const Board& board) {
    fs::remove_all(board.Path("FILES"));
    fs::remove(board.Path("BRIMFOLD.LOG"));
    board.WriteConfig(ConfigBytes());
    std::vector<ListEntry> list = {{"YOUNG", "ZIP", "YOUNG", "JOE", kToday, 3, kToday, 2, 'A'}};
    board.MakeDirectory("FILES");
    board.WriteFile("FILES/YOUNG.ZIP", "young");
    for (int i = 0; i < 3; ++i) {
        const std::string name = "OLD" + std::to_string(i);
        list.push_back({name, "ZIP", name, "JOE", static_cast<std::int16_t>(kToday - 400), 1,
                        static_cast<std::int16_t>(kToday - 100), 2, 'A'});
        board.WriteFile("FILES/" + name + ".ZIP", name);
        board.WriteFile("FILES/" + name + ".S-D", name + " described");
    }
    list.push_back({});
    PutList(board, list);
    for (int i = 0; i < kNewFiles; ++i) {
        board.WriteFile("FILES/N" + std::to_string(i) + ".ZIP", "new");
    }
}

// The board after a whole adoption of the first count new files.
std::vector<Left> BoardsAfterEachFile(Board& board) {
    std::vector<Left> after;
    for (int count = 0; count < kNewFiles; ++count) {
        SetUpBoard(board);
        std::vector<std::string> arguments = {"--adopt", "5", "Y"};
        for (int i = 0; i < count; ++i) {
            arguments.push_back("N" + std::to_string(i) + ".ZIP");
        }
        if (count > 0) {
            EXPECT_EQ(board.Run(arguments, {.date = kDate}).exitCode, 0);
        }
        after.push_back(LeftOn(board));
    }
    return after;
}

RunResult AdoptUnderStrace(Board& board, const std::string& expression,
                           const std::string& output = "/dev/null") {
    return board.Run({"--json", "--adopt", "5", "Y"},
                     {.date = kDate,
                      .environment = kTraced,
                      .wrapper = {"strace", "-qq", "-o", output, "-e", expression, "--"}});
}

// The list's records as entries: each text to its length, a free slot
// empty.
std::vector<std::string> Entries(const std::string& list) {
    std::vector<std::string> entries;
    for (std::size_t at = 0; at + kListRecordSize <= list.size(); at += kListRecordSize) {
        const std::string record = list.substr(at, kListRecordSize);
        std::string entry;
        if (record[0] != 0) {
            for (const auto& [start, capacity] : std::vector<std::pair<std::size_t, std::size_t>>{
                     {0, 8}, {9, 3}, {13, 8}, {22, 20}}) {
                entry += record.substr(start + 1, std::min<std::size_t>(std::uint8_t(record[start]),
                                                                        capacity)) +
                         "|";
            }
            entry += record.substr(43);
        }
        entries.push_back(entry);
    }
    return entries;
}

std::size_t Occurrences(const std::string& text, const std::string& what) {
    std::size_t count = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++count;
    }
    return count;
}

class AdoptSignals : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!OnPath("strace")) {
            GTEST_SKIP() << "strace is not installed (Debian package strace): the sweep signals "
                            "the program through it";
        }
        if (std::system("strace -qq -o /dev/null -e inject=getpid:signal=KILL:when=2 "
                        "true >/dev/null 2>&1") != 0) {
            GTEST_SKIP() << "strace cannot inject signals here (tracing is not allowed)";
        }
    }
};

TEST_F(AdoptSignals, ChosenASignalEndsTheAdoptionOnceTheFileInItsTurnIsWholeTheRestNotGiven) {
    Board board;
    const std::vector<Left> after = BoardsAfterEachFile(board);
    struct Point {
        const char* call;
        int when;
        int filesGiven; // the file in its turn when the signal comes, and those before it
    };
    // N0's record; then for each eviction the emptied record, the two
    // deletions and the new record.
    const std::vector<Point> points = {
        {"pwrite64", 1, 1}, {"pwrite64", 2, 2}, {"unlinkat", 1, 2},
        {"unlinkat", 2, 2}, {"pwrite64", 3, 2}, {"pwrite64", 4, 3},
        {"unlinkat", 4, 3}, {"pwrite64", 7, 4}, {"unlinkat", 5, 4},
    };
    const std::vector<std::pair<int, std::string>> signals = {
        {SIGTERM, "TERM"}, {SIGHUP, "HUP"}, {SIGINT, "INT"}, {SIGQUIT, "QUIT"}, {SIGALRM, "ALRM"}};
    for (const auto& [signalNumber, name] : signals) {
        for (const Point& point : points) {
            SCOPED_TRACE("SIG" + name + " entering " + point.call + " #" +
                         std::to_string(point.when));
            SetUpBoard(board);
            const RunResult run =
                AdoptUnderStrace(board, "inject=" + std::string(point.call) + ":signal=" + name +
                                            ":when=" + std::to_string(point.when));
            EXPECT_EQ(run.signal, signalNumber) << run.errors;
            EXPECT_TRUE(LeftOn(board) == after[point.filesGiven])
                << ::testing::PrintToString(LeftOn(board).history);
            const int notGiven = kNewFiles - point.filesGiven;
            EXPECT_EQ(Occurrences(run.errors, " not given: the run was told to end."),
                      static_cast<std::size_t>(notGiven))
                << run.errors;
            EXPECT_NE(run.errors.find("5 files: " + std::to_string(point.filesGiven) + " placed, " +
                                      std::to_string(notGiven) + " not given."),
                      std::string::npos)
                << run.errors;
            EXPECT_EQ(Occurrences(run.output, "\"outcome\":\"notGiven\""),
                      static_cast<std::size_t>(notGiven));
            ASSERT_FALSE(run.lines.empty());
            EXPECT_NE(run.lines.back().find("\"exitCode\":" + std::to_string(128 + signalNumber) +
                                            ",\"signal\":" + std::to_string(signalNumber)),
                      std::string::npos)
                << run.lines.back();
        }
    }
}

TEST_F(AdoptSignals, ChosenAKilledAdoptionLeavesNoEntryWithoutItsFileAndTheNextGivesTheRest) {
    Board board;
    const std::vector<Left> after = BoardsAfterEachFile(board);
    // The lists a killed run may leave: that after each file, or with the
    // old entry of the next eviction emptied (slots 2 to 4).
    std::vector<std::string> lists;
    for (int given = 0; given < kNewFiles; ++given) {
        lists.push_back(after[given].list);
        if (given >= 1 && given <= 3) {
            std::string emptied = after[given].list;
            emptied[given * kListRecordSize] = '\0';
            lists.push_back(emptied);
        }
    }
    SetUpBoard(board);
    const std::string log = board.top + "/calls.log";
    ASSERT_EQ(AdoptUnderStrace(board, "trace=pwrite64,unlinkat,openat,write", log).exitCode, 200);
    const Left whole = LeftOn(board);
    std::map<std::string, int> counts;
    std::ifstream calls(log);
    for (std::string line; std::getline(calls, line);) {
        ++counts[line.substr(0, line.find('('))];
    }
    int kills = 0;
    int unreached = 0;
    for (const auto& [call, count] : counts) {
        for (int n = 1; n <= count; ++n) {
            SCOPED_TRACE("killed entering " + call + " #" + std::to_string(n));
            SetUpBoard(board);
            const RunResult killed = AdoptUnderStrace(
                board, "inject=" + call + ":signal=KILL:when=" + std::to_string(n));
            if (killed.signal == 0) {
                ++unreached; // a call the run-time library makes only now and then
                continue;
            }
            ++kills;
            EXPECT_NE(std::find(lists.begin(), lists.end(), board.ReadFile("VANTRELL.SOF")),
                      lists.end())
                << "the list is no state that the adoption passes through";
            EXPECT_EQ(MissingFilesOfLiveEntries(board), std::vector<std::string>{});
            // A slot emptied by the kill is a free slot to the next run,
            // which keeps its old bytes after each text, as a GIVE does;
            // the evicted entry's files that the kill left are no entry's.
            const RunResult next = board.Run({"--adopt", "5", "Y"}, {.date = kDate});
            EXPECT_EQ(next.exitCode, 200) << next.output << next.errors;
            EXPECT_EQ(Entries(board.ReadFile("VANTRELL.SOF")), Entries(whole.list));
            EXPECT_EQ(MissingFilesOfLiveEntries(board), std::vector<std::string>{});
            if (::testing::Test::HasFailure()) {
                return;
            }
        }
    }
    std::printf("adoption kill sweep: %d kills (%d calls not reached)\n", kills, unreached);
    EXPECT_GT(kills, unreached);
}

} // namespace
