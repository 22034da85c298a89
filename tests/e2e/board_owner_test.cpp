// A board that belongs to the board's user, run by root (an upload script,
// a sysop's sudo): what the run makes there belongs to that user too, so
// that the board's programs, which run as that user, may still write it.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "harness/board.h"

namespace {

constexpr uid_t kBoardUser = 65534;
constexpr gid_t kBoardGroup = 65534;

void ExpectTheBoardUsers(const Board& board, const std::string& relative) {
    struct stat info {};
    ASSERT_EQ(::lstat(board.Path(relative).c_str(), &info), 0) << relative;
    EXPECT_EQ(info.st_uid, kBoardUser) << relative;
    EXPECT_EQ(info.st_gid, kBoardGroup) << relative;
}

TEST(BoardOwner, ChosenWhatARunOfRootMakesBelongsToTheBoardDirectorysOwner) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only a run of root makes files that another user owns";
    }
    Board board;
    ASSERT_EQ(::chown(board.directory.c_str(), kBoardUser, kBoardGroup), 0);
    ASSERT_EQ(::chmod(board.directory.c_str(), 02775), 0);

    // A first run on a board without a list: the configuration, the data
    // directories, the debug log of its fatal error and the history.
    RunResult first = board.Run({"NEW.ZIP", "5", "Y"});
    EXPECT_EQ(first.exitCode, 255) << first.output << first.errors;
    for (const char* made :
         {"VANTRELL.CFG", "MESSAGES", "LIBRARY", "FILES", "DEBUG.TXT", "BRIMFOLD.LOG"}) {
        ExpectTheBoardUsers(board, made);
    }

    // The list that --new-list makes: the board directory's mode less its x
    // bits, whatever the umask, as a new history without a list has it.
    RunResult made = board.Run({"--new-list", "3"});
    EXPECT_EQ(made.exitCode, 0) << made.output << made.errors;
    ExpectTheBoardUsers(board, "VANTRELL.SOF");
    struct stat list {};
    ASSERT_EQ(::stat(board.Path("VANTRELL.SOF").c_str(), &list), 0);
    EXPECT_EQ(list.st_mode & 07777, 0664u);
}

} // namespace
