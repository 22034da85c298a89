// A run told to end while it changes the board: strace delivers SIGTERM,
// SIGHUP, SIGQUIT, SIGINT, or another signal that ends a program by default
// (SIGALRM, as timeout -s ALRM sends it; SIGUSR1), as the program enters
// each call of an eviction that changes the board (the emptied record's
// write, the two deletions, the new entry's write). From its first change on the run holds the
// signal: the list ends with the new entry and the old entry's files are gone (never an empty slot
// with its files gone), the history tells exactly what a whole run tells, and the run then ends by
// the signal. Before the first change (the signal as the list's lock is taken) the run ends as it
// always did, with nothing changed.
#include <signal.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "harness/board.h"
#include "harness/board_lists.h"
#include "harness/tools.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kDate = "2026-12-20";
constexpr std::int16_t kToday = DayOf(2026, 12, 20);

const std::vector<std::pair<std::string, std::string>> kTraced = {
    {"ASAN_OPTIONS", "detect_leaks=0"}};

// Three live entries, the second old enough to be evicted; its file and its
// description file in FILES.
void SetUpBoard(const Board& board) {
    fs::remove_all(board.Path("FILES"));
    fs::remove(board.Path("BRIMFOLD.LOG"));
    PutEvictionBoard(board, kToday);
}

std::set<std::string> Files(const Board& board) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(board.Path("FILES"))) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

// The history's lines without the time in front.
std::vector<std::string> HistoryLines(const Board& board) {
    std::vector<std::string> lines;
    std::string text = board.ReadFile("BRIMFOLD.LOG");
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        std::string line = text.substr(at, end - at);
        lines.push_back(line.substr(line.find(' ') + 1));
        at = end == std::string::npos ? text.size() : end + 1;
    }
    return lines;
}

RunResult Give(Board& board, const std::string& inject) {
    return board.Run({"NEW.ZIP", "5", "Y"},
                     {.date = kDate,
                      .environment = kTraced,
                      .wrapper = {"strace", "-qq", "-o", "/dev/null", "-e", inject, "--"}});
}

class SignalSweep : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!OnPath("strace")) {
            GTEST_SKIP() << "strace is not installed (Debian package strace): the sweep signals "
                            "the program through it";
        }
        if (std::system("strace -qq -o /dev/null -e inject=getpid:signal=TERM:when=2 "
                        "true >/dev/null 2>&1") != 0) {
            GTEST_SKIP() << "strace cannot inject signals here (tracing is not allowed)";
        }
    }
};

TEST_F(SignalSweep, MendedASignalDuringAnEvictionEndsTheRunOnlyOnceItsChangeIsWholeAndTold) {
    Board board;
    SetUpBoard(board);
    const std::string before = board.ReadFile("VANTRELL.SOF");
    const std::set<std::string> filesBefore = Files(board);
    RunResult whole = Give(board, "trace=pwrite64,unlinkat");
    ASSERT_EQ(whole.exitCode, 0) << whole.output << whole.errors;
    const std::string after = board.ReadFile("VANTRELL.SOF");
    const std::set<std::string> filesAfter = Files(board);
    const std::vector<std::string> historyAfter = HistoryLines(board);
    ASSERT_NE(after, before);
    ASSERT_EQ(historyAfter.size(), 4u) << board.ReadFile("BRIMFOLD.LOG");

    struct Point {
        const char* call;
        int when;
        bool changing; // the run has begun its change when the signal comes
    };
    const std::vector<Point> points = {
        {"flock", 1, false},   // the configuration's lock
        {"pwrite64", 1, true}, // the evicted entry's record emptied
        {"unlinkat", 1, true}, // OLD.ZIP deleted
        {"unlinkat", 2, true}, // OLD.S-D deleted
        {"pwrite64", 2, true}, // the new entry written
    };
    const std::vector<std::pair<int, std::string>> signals = {{SIGTERM, "TERM"}, {SIGHUP, "HUP"},
                                                              {SIGQUIT, "QUIT"}, {SIGINT, "INT"},
                                                              {SIGALRM, "ALRM"}, {SIGUSR1, "USR1"}};
    for (const auto& [signalNumber, name] : signals) {
        for (const Point& point : points) {
            SCOPED_TRACE("SIG" + name + " entering " + point.call + " #" +
                         std::to_string(point.when));
            SetUpBoard(board);
            RunResult run = Give(board, "inject=" + std::string(point.call) + ":signal=" + name +
                                            ":when=" + std::to_string(point.when));
            if (!point.changing) {
                // As always: the break key at the next console write, the
                // others at once; nothing changed, nothing to tell.
                if (signalNumber == SIGINT) {
                    EXPECT_EQ(run.exitCode, 255) << run.output << run.errors;
                } else {
                    EXPECT_EQ(run.signal, signalNumber) << run.output << run.errors;
                }
                EXPECT_EQ(board.ReadFile("VANTRELL.SOF"), before);
                EXPECT_EQ(Files(board), filesBefore);
                EXPECT_FALSE(board.Exists("BRIMFOLD.LOG"));
                continue;
            }
            EXPECT_EQ(run.signal, signalNumber) << run.output << run.errors;
            EXPECT_EQ(board.ReadFile("VANTRELL.SOF"), after) << "the change was left half done";
            EXPECT_EQ(Files(board), filesAfter);
            EXPECT_EQ(HistoryLines(board), historyAfter);
        }
    }
}

// As a script guards a run against a hang: `timeout -s TERM 1` while strace
// holds the run still in its first deletion. The list holds the new entry or
// the old one, never an empty slot with its files gone, and the history
// tells exactly that.
TEST_F(SignalSweep, MendedTimeoutsTermInTheMiddleOfAnEvictionLeavesTheOldEntryOrTheNew) {
    Board board;
    SetUpBoard(board);
    const std::string before = board.ReadFile("VANTRELL.SOF");
    const std::set<std::string> filesBefore = Files(board);
    RunResult run = board.Run({"NEW.ZIP", "5", "Y"},
                              {.date = kDate,
                               .environment = kTraced,
                               .wrapper = {"strace", "-f", "-qq", "-o", "/dev/null", "-e",
                                           "inject=unlinkat:delay_enter=3000000:when=1", "--",
                                           "timeout", "-s", "TERM", "1"}});
    EXPECT_EQ(run.exitCode, 124) << "timeout sent its signal: " << run.output << run.errors;
    const std::string list = board.ReadFile("VANTRELL.SOF");
    if (list == before) {
        // The signal came before the run's first change.
        EXPECT_EQ(Files(board), filesBefore);
        EXPECT_FALSE(board.Exists("BRIMFOLD.LOG"));
        std::printf("timeout's SIGTERM came before the change\n");
        return;
    }
    EXPECT_EQ(list.substr(kListRecordSize, 4), "\x03NEW") << "the change was left half done";
    EXPECT_FALSE(board.Exists("FILES/OLD.ZIP"));
    EXPECT_FALSE(board.Exists("FILES/OLD.S-D"));
    const std::vector<std::string> history = HistoryLines(board);
    ASSERT_EQ(history.size(), 4u) << board.ReadFile("BRIMFOLD.LOG");
    EXPECT_EQ(history[0].rfind("evicted slot 2 OLD.ZIP", 0), 0u) << history[0];
    EXPECT_EQ(history[3], "placed slot 2 NEW.ZIP level 5 area Y");
}

} // namespace
