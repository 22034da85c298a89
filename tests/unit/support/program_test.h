// The unit tests' fixture. Each test starts from the program's state as a
// fresh run finds it, in a scratch board of its own that is the current
// directory, and the end of the program is thrown as seam::ProgramEnded, so
// that the test goes on after it.
#pragma once

#include <gtest/gtest.h>

#include <optional>

#include "seams/seam.h"
#include "seams/virtual_board.h"
#include "support/scratch_directory.h"

namespace unit_test {

using seam::ProgramEnded;

// The exit code that call ended the program with; nothing when it returned.
template <typename Call> std::optional<int> ExitCodeOf(Call&& call) {
    try {
        call();
    } catch (const ProgramEnded& ended) {
        return ended.exitCode;
    }
    return std::nullopt;
}

// Every module's state as at the start of a run (each module's own reset:
// the screen, input, boxes, start-up, configuration and its loader, paths,
// debug log, history, the lock wait, the run, the entry, the placement, the
// list view, the dry run's account), the scripted process host with nothing
// fixed (date, drive count, program path: the host's own), no board
// directory, exit step, file fault, dry run or pending result, the end of
// the program thrown, and a scripted colour console of 25 rows whose tones
// and pauses are recorded.
void ResetProgramState();

class ProgramTest : public ::testing::Test {
  protected:
    void SetUp() override { ResetProgramState(); }
    void TearDown() override { ResetProgramState(); }

    ScratchDirectory scratch; // the scratch board, the current directory while the test runs
};

// The same with the scratch board in memory: while the test runs the file
// services are a seam::VirtualBoard whose current directory is the scratch
// directory's path, so that the program's own path code runs on it; the
// files a test lays out and reads back are the board's.
class BoardInMemoryTest : public ProgramTest {
  protected:
    void SetUp() override {
        ProgramTest::SetUp();
        board.PutInPlace();
    }
    // The files a run left open are closed while the board is in place; the
    // run has touched no file of the disk.
    void TearDown() override {
        ProgramTest::TearDown();
        board.TakeOutOfPlace();
        EXPECT_EQ(EntriesOfCurrentDirectory(), "") << "file operations went past the file services";
    }

    seam::VirtualBoard board;
};

} // namespace unit_test
