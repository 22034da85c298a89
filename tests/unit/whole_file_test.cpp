// Making a new file whole or not at all: never over an existing entry, never
// through a link, nothing left behind by a failure.
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "dos/dos.h"
#include "seams/seam.h"
#include "support/program_test.h"
#include "support/scratch_directory.h"

namespace {

namespace fs = std::filesystem;

// Counts direct entries only, without "." and ".." and without descending, so a leftover under any
// name shows up in the total.
std::size_t EntriesIn(const std::string& directory) {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(directory)) {
        ++count;
    }
    return count;
}

using NewFile = unit_test::ProgramTest;

TEST_F(NewFile, IsWrittenOutInFull) {
    // Starts as the opposite of the expected answer, so the check fails if the call leaves it
    // untouched.
    bool taken = true;
    EXPECT_EQ(dos::CreateWholeFile("LIST.SOF", 3 * 51, taken), 0);
    EXPECT_FALSE(taken);
    EXPECT_EQ(ReadHostFile("LIST.SOF"), std::string(3 * 51, '\0'));
    EXPECT_EQ(EntriesIn("."), 1u);
}

TEST_F(NewFile, NeverTakesTheNameOfAnEntryThatIsThere) {
    WriteHostFile("list.sof", "the board's own"); // found whatever its case
    // The link dangles, as no "elsewhere" directory exists: a lookup that follows links would
    // report the name as free.
    ASSERT_EQ(::symlink("elsewhere/VICTIM", "LINK.SOF"), 0);
    MakeHostDirectory("DIR.SOF");
    for (const char* name : {"LIST.SOF", "LINK.SOF", "DIR.SOF"}) {
        bool taken = false;
        EXPECT_EQ(dos::CreateWholeFile(name, 51, taken), dos::kAccessDenied) << name;
        EXPECT_TRUE(taken) << name;
    }
    EXPECT_EQ(ReadHostFile("list.sof"), "the board's own");
    EXPECT_FALSE(HostEntryExists("elsewhere"));
    // The file, the link and the directory made above, and nothing added by the three refusals.
    EXPECT_EQ(EntriesIn("."), 3u);
}

TEST_F(NewFile, AFailureOnTheWayLeavesNothingBehind) {
    for (seam::FileOp op : {seam::FileOp::create, seam::FileOp::write}) {
        // The host's ENOSPC must come back as the DOS code kDiskFull.
        seam::FailFileOperation(op, 1, ENOSPC);
        bool taken = true;
        EXPECT_EQ(dos::CreateWholeFile("LIST.SOF", 200000, taken), dos::kDiskFull);
        EXPECT_FALSE(taken);
        EXPECT_EQ(EntriesIn("."), 0u);
        // Cleared so that the create fault cannot carry over into the write pass.
        seam::ClearFileFaults();
    }
}

} // namespace
