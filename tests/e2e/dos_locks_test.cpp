// The locks of the board's DOS side: another program holds a record of the
// list under a POSIX lock while it changes it (dosemu2 and Samba take
// open-file-description locks, which meet POSIX locks alike; the Samba
// share has tests of its own). A GIVE waits for it, writes nothing
// meanwhile and finishes once the lock is gone; --list never waits.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "harness/board.h"
#include "harness/board_lists.h"
#include "harness/tools.h"

namespace fs = std::filesystem;

namespace {

// Locks record 2 of the list (POSIX, write), says so in a file, holds the
// lock for a while, copies the list as it is then, and lets the lock go.
const char* kLocker = R"(
import fcntl, os, shutil, sys, time
board = sys.argv[1]
with open(board + '/VANTRELL.SOF', 'r+b') as f:
    fcntl.lockf(f, fcntl.LOCK_EX, 51, 51, os.SEEK_SET)
    open(board + '/locked', 'w').close()
    time.sleep(float(sys.argv[2]))
    shutil.copyfile(board + '/VANTRELL.SOF', board + '/while-locked')
    fcntl.lockf(f, fcntl.LOCK_UN, 51, 51, os.SEEK_SET)
)";

pid_t StartLocker(const Board& board, const char* seconds) {
    pid_t child = fork();
    if (child == 0) {
        execlp("python3", "python3", "-c", kLocker, board.directory.c_str(), seconds, nullptr);
        _exit(127);
    }
    // Python can take seconds to start on a loaded machine: a generous bound.
    for (int i = 0; i < 6000 && !board.Exists("locked"); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(board.Exists("locked"));
    return child;
}

int Finish(pid_t child) {
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(DosLocks, ChosenAGiveWaitsForAnotherProgramsRecordLockAndWritesNothingMeanwhile) {
    RequireProgram("python3", "the test's other program locks a record with it");
    Board board;
    board.WriteConfig(ConfigBytes());
    board.MakeFileList(3);
    board.MakeDirectory("FILES");
    board.WriteFile("FILES/NEW.ZIP", "data");
    std::string before = board.ReadFile("VANTRELL.SOF");

    pid_t locker = StartLocker(board, "1.5");
    RunResult run = board.Run({"NEW.ZIP", "5", "Y"}, {.date = "2026-12-20"});
    EXPECT_EQ(Finish(locker), 0);

    EXPECT_EQ(run.exitCode, 0) << run.output << run.errors;
    EXPECT_EQ(board.ReadFile("while-locked"), before); // nothing written under the lock
    EXPECT_EQ(board.ReadRecord(1),
              EntryBytes({"NEW", "ZIP", "NEW", "STAFF", DayOf(2026, 12, 20), 0, 0, 5, 'Y'}));
}

TEST(DosLocks, ChosenTheListViewTakesNoLockAndNeverWaits) {
    RequireProgram("python3", "the test's other program locks a record with it");
    Board board;
    board.WriteConfig(ConfigBytes());
    board.MakeFileList(3);
    pid_t locker = StartLocker(board, "20");
    RunResult run = board.Run({"--list"}, {.date = "2026-12-20", .timeoutSeconds = 10});
    EXPECT_FALSE(board.Exists("while-locked")); // done while the lock was held
    kill(locker, SIGTERM);
    Finish(locker);
    EXPECT_EQ(run.exitCode, 0) << run.output << run.errors;
}

} // namespace
