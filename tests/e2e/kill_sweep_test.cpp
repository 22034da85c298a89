// A run killed at any point: strace delivers SIGKILL as the program enters
// its n-th call of each kind that opens, writes, renames or deletes, for
// every n that a whole run reaches, in a first run on a new board, a renewal
// and an eviction. After each killed run the board must be as some whole
// run could leave it (the list as before, as after, or with the chosen slot
// emptied; no live entry without its file; VANTRELL.CFG missing or whole and
// the default), and the next plain run must succeed.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "harness/board.h"
#include "harness/tools.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kDate = "2026-12-20";
constexpr std::int16_t kToday = 14224;

const std::vector<std::string> kCalls = {"open",   "openat",   "creat",     "write",  "pwrite64",
                                         "rename", "renameat", "renameat2", "unlink", "unlinkat",
                                         "mkdir",  "mkdirat",  "ftruncate", "fsync"};

std::string Joined(const std::vector<std::string>& words, char separator) {
    std::string joined;
    for (const std::string& word : words) {
        joined += (joined.empty() ? "" : std::string(1, separator)) + word;
    }
    return joined;
}

// LeakSanitizer cannot work under ptrace; a sanitizer build's leak check is
// left to the runs that are not traced.
const std::vector<std::pair<std::string, std::string>> kTraced = {
    {"ASAN_OPTIONS", "detect_leaks=0"}};

bool StraceCanKill() {
    return std::system("strace -qq -o /dev/null -e inject=getpid:signal=KILL:when=2 "
                       "true >/dev/null 2>&1") == 0;
}

struct Scenario {
    const char* what;
    std::optional<std::string> config; // nothing: a new board
    std::vector<ListEntry> list;
    std::map<std::string, std::string> files; // in FILES
    std::size_t evictedSlot = 0;
};

void SetUpBoard(const Board& board, const Scenario& scenario) {
    for (const char* name : {"VANTRELL.CFG", "VANTRELL.$$$", "DEBUG.TXT"}) {
        fs::remove(board.Path(name));
    }
    for (const char* name : {"MESSAGES", "LIBRARY", "FILES"}) {
        fs::remove_all(board.Path(name));
    }
    if (scenario.config) {
        board.WriteConfig(*scenario.config);
    }
    std::string list;
    for (const ListEntry& entry : scenario.list) {
        list += entry.name.empty() ? std::string(kListRecordSize, '\0') : EntryBytes(entry);
    }
    board.WriteFile("VANTRELL.SOF", list);
    board.MakeDirectory("FILES");
    for (const auto& [name, bytes] : scenario.files) {
        board.WriteFile("FILES/" + name, bytes);
    }
}

// A GIVE of NEW.ZIP under strace, which writes to output and acts as
// expression tells it.
RunResult GiveUnderStrace(Board& board, const std::string& output, const std::string& expression) {
    return board.Run({"NEW.ZIP", "5", "Y"},
                     {.date = kDate,
                      .environment = kTraced,
                      .wrapper = {"strace", "-qq", "-o", output, "-e", expression, "--"}});
}

// How often a whole run makes each call.
std::map<std::string, int> CountCalls(Board& board, const Scenario& scenario) {
    SetUpBoard(board, scenario);
    const std::string log = board.top + "/calls.log";
    RunResult run = GiveUnderStrace(board, log, "trace=" + Joined(kCalls, ','));
    EXPECT_EQ(run.exitCode, 0) << run.output << run.errors;
    std::map<std::string, int> counts;
    std::ifstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        std::string name = line.substr(0, line.find('('));
        if (!name.empty() && name.find(' ') == std::string::npos) {
            ++counts[name];
        }
    }
    return counts;
}

// The live entries whose file is missing from FILES.
std::vector<std::string> EntriesWithoutFiles(const Board& board) {
    std::vector<std::string> missing;
    for (std::size_t k = 1; k <= board.RecordCount(); ++k) {
        std::string record = board.ReadRecord(k);
        if (record[0] == 0) {
            continue;
        }
        std::string file = record.substr(1, std::uint8_t(record[0])) + "." +
                           record.substr(10, std::uint8_t(record[9]));
        if (!board.Exists("FILES/" + file)) {
            missing.push_back(file);
        }
    }
    return missing;
}

void Sweep(const Scenario& scenario) {
    Board board;
    const std::map<std::string, int> counts = CountCalls(board, scenario);
    const std::string listAfter = board.ReadFile("VANTRELL.SOF");
    const std::string configAfter = board.ReadFile("VANTRELL.CFG");
    ASSERT_EQ(configAfter.size(), kConfigSize);
    SetUpBoard(board, scenario);
    const std::string listBefore = board.ReadFile("VANTRELL.SOF");
    std::string listEmptied = listBefore;
    if (scenario.evictedSlot != 0) {
        listEmptied[(scenario.evictedSlot - 1) * kListRecordSize] = '\0';
    }

    std::map<std::string, int> states;
    int kills = 0;
    int unreached = 0;
    for (const auto& [call, count] : counts) {
        for (int n = 1; n <= count; ++n) {
            SCOPED_TRACE(std::string(scenario.what) + ": killed entering " + call + " #" +
                         std::to_string(n));
            SetUpBoard(board, scenario);
            RunResult killed = GiveUnderStrace(
                board, "/dev/null", "inject=" + call + ":signal=KILL:when=" + std::to_string(n));
            if (killed.signal == 0) {
                // A call that the run-time library makes only now and then
                // (a sanitizer build's, say) was not reached: a whole run.
                ASSERT_EQ(killed.exitCode, 0) << killed.output << killed.errors;
                ++unreached;
            } else {
                ASSERT_EQ(killed.signal, 9) << killed.output << killed.errors;
                ++kills;
            }

            const std::string list = board.ReadFile("VANTRELL.SOF");
            const char* state = list == listBefore    ? "before"
                                : list == listAfter   ? "after"
                                : list == listEmptied ? "slot emptied"
                                                      : nullptr;
            EXPECT_NE(state, nullptr) << "the list is no state a whole run leaves";
            states[state != nullptr ? state : "DAMAGED"] += 1;
            EXPECT_EQ(EntriesWithoutFiles(board), std::vector<std::string>{});
            if (board.Exists("VANTRELL.CFG")) {
                EXPECT_EQ(board.ReadFile("VANTRELL.CFG"), configAfter) << "a partial configuration";
            }

            RunResult next = board.Run({"NEW.ZIP", "5", "Y"}, {.date = kDate});
            EXPECT_EQ(next.exitCode, 0) << "the next run: " << next.output << next.errors;
            EXPECT_EQ(board.ReadFile("VANTRELL.CFG"), configAfter);
            EXPECT_EQ(EntriesWithoutFiles(board), std::vector<std::string>{});
            EXPECT_FALSE(board.Exists("VANTRELL.$$$"));
            if (::testing::Test::HasFailure()) {
                return;
            }
        }
    }
    std::string summary;
    for (const auto& [state, times] : states) {
        summary += " " + state + " " + std::to_string(times);
    }
    std::printf("kill sweep, %s: %d kills (%d calls not reached); the list left%s\n", scenario.what,
                kills, unreached, summary.c_str());
    EXPECT_GT(kills, unreached);
}

ListEntry Young(const std::string& name) {
    return {name, "ZIP", name, "JOE", kToday, 3, kToday, 2, 'A'};
}

class KillSweep : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!OnPath("strace")) {
            GTEST_SKIP() << "strace is not installed (Debian package strace): the kill sweep "
                            "kills the program through it";
        }
        if (!StraceCanKill()) {
            GTEST_SKIP() << "strace cannot inject signals here (tracing is not allowed): the kill "
                            "sweep kills the program through it";
        }
    }
};

TEST_F(KillSweep, MendedFirstRunOnANewBoard) {
    Sweep({"first run", std::nullopt, {ListEntry{}, ListEntry{}}, {{"NEW.ZIP", "new"}}});
}

TEST_F(KillSweep, MendedRenewal) {
    ListEntry renewed = Young("NEW");
    renewed.extension = "ARC";
    Sweep({"renewal",
           ConfigBytes(),
           {Young("ALPHA"), renewed},
           {{"NEW.ZIP", "new"}, {"NEW.ARC", "older"}, {"ALPHA.ZIP", "a"}}});
}

TEST_F(KillSweep, MendedEviction) {
    ListEntry old{"OLD", "ZIP", "OLD", "JOE", kToday - 400, 1, kToday - 100, 2, 'A'};
    Sweep({"eviction",
           ConfigBytes(),
           {Young("ALPHA"), old, Young("BETA")},
           {{"NEW.ZIP", "new"},
            {"ALPHA.ZIP", "a"},
            {"BETA.ZIP", "b"},
            {"OLD.ZIP", "old"},
            {"OLD.S-D", "its description"}},
           2});
}

} // namespace
