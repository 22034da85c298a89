// The files of a directory, as the views of the board list them.
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/file_listing.h"
#include "support/program_test.h"
#include "support/scratch_directory.h"

namespace {

using ListFiles = unit_test::ProgramTest;

TEST_F(ListFiles, GivesTheFilesInByteOrderWithoutDirectories) {
    MakeHostDirectory("FILES");
    MakeHostDirectory("FILES/SUB");
    WriteHostFile("FILES/b.zip", "");
    WriteHostFile("FILES/A.ZIP", "");
    WriteHostFile("FILES/N\xC3\xA9.ZIP", ""); // UTF-8 as stored
    // A link's target is resolved from the link's own directory. The link to a file is listed
    // under its own name, while the one to a directory is left out like the directory itself.
    ASSERT_EQ(::symlink("A.ZIP", "FILES/LINK.ZIP"), 0);
    ASSERT_EQ(::symlink("SUB", "FILES/TOSUB"), 0);
    std::vector<std::string> names;
    EXPECT_EQ(host::ListFiles("files\\", names), 0);
    EXPECT_EQ(names, (std::vector<std::string>{"A.ZIP", "LINK.ZIP", "N\xC3\xA9.ZIP", "b.zip"}));

    // The vector still holds four names from the call above, so a failed listing has to empty it.
    EXPECT_EQ(host::ListFiles("NOWHERE\\", names), dos::kPathNotFound);
    EXPECT_TRUE(names.empty());
}

} // namespace
