// The board directory is the program's real directory exactly: whatever
// blanks, case or backslashes its host path holds, whatever lies beside it,
// and wherever the run is started from; and a program whose own directory
// cannot be known is refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "harness/board.h"
#include "harness/board_lists.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kDate = "2026-12-20";
const std::vector<std::string> kGive = {"NEW.ZIP", "5", "Y"};

ListEntry OldEntry(const char* name) {
    return {name, "ZIP", name, "SYSOP", DayOf(2026, 1, 1), 0, 0, 5, 'Y'};
}

std::string NewEntry() {
    return EntryBytes({"NEW", "ZIP", "NEW", "STAFF", DayOf(2026, 12, 20), 0, 0, 5, 'Y'});
}

// A board that names its files in the DOS form of the board's own path, and
// a copy of it planted beside it under the upper-case name that this DOS
// form has: a GIVE works on the real board, and the planted files stay.
TEST(BoardDirectory, ChosenAPlantedUpperCaseCopyOfTheBoardIsNeverTaken) {
    Board board("bbs");
    std::string files = HomeOf(board) + "FILES\\";
    ASSERT_LE(files.size(), 40u);
    board.WriteConfig(ConfigBytes(500, 1, files));
    PutList(board, {OldEntry("OLD")});
    board.MakeDirectory("FILES");
    board.WriteFile("FILES/OLD.ZIP", "old");
    board.WriteFile("FILES/NEW.ZIP", "new");

    std::string planted = board.top + "/BBS";
    fs::create_directories(planted + "/FILES");
    std::string plantedList = EntryBytes(OldEntry("VICTIM"));
    board.WriteFile("../BBS/VANTRELL.CFG", ConfigBytes(500, 1, files));
    board.WriteFile("../BBS/VANTRELL.SOF", plantedList);
    board.WriteFile("../BBS/FILES/VICTIM.ZIP", "victim");
    board.WriteFile("../BBS/FILES/NEW.ZIP", "new");

    RunResult run = board.Run(kGive, {.date = kDate});
    EXPECT_EQ(run.exitCode, 0) << run.output << run.errors;
    EXPECT_EQ(board.ReadRecord(1), NewEntry());
    EXPECT_FALSE(board.Exists("FILES/OLD.ZIP"));
    EXPECT_EQ(board.ReadFile("../BBS/VANTRELL.SOF"), plantedList);
    EXPECT_TRUE(board.Exists("../BBS/FILES/VICTIM.ZIP"));
    EXPECT_FALSE(board.Exists("../BBS/DEBUG.TXT"));
}

struct PlaceCase {
    const char* what;
    std::string subdirectory;
    std::string sibling; // a directory beside the board, differing only in case
};

// The first run makes the configuration and the data directories in the
// board itself; the second gives the file there. A sibling that differs in
// case gets nothing.
TEST(BoardDirectory, ChosenABoardAtAnyHostPathWorksOnThatVeryDirectory) {
    const std::vector<PlaceCase> cases = {
        {"a blank in the path", "my board", ""},
        {"lower-case names", "lower/case", ""},
        {"a case sibling", "Bbs", "BBS"},
        {"a backslash in a name", "a\\b", ""},
    };
    for (const PlaceCase& c : cases) {
        SCOPED_TRACE(c.what);
        Board board(c.subdirectory);
        if (!c.sibling.empty()) {
            fs::create_directories(board.top + "/" + c.sibling);
        }
        RunOptions options{.input = "\n", .date = kDate};

        RunResult first = board.Run(kGive, options);
        EXPECT_EQ(first.exitCode, 255) << first.output << first.errors;
        for (const char* name : {"MESSAGES", "LIBRARY", "FILES", "DEBUG.TXT"}) {
            EXPECT_TRUE(board.Exists(name)) << name << "\n" << first.output;
        }
        EXPECT_EQ(board.ReadFile("VANTRELL.CFG").size(), kConfigSize);

        board.MakeFileList(3);
        board.WriteFile("FILES/NEW.ZIP", "data");
        RunResult second = board.Run(kGive, options);
        EXPECT_EQ(second.exitCode, 0) << second.output << second.errors;
        EXPECT_EQ(board.ReadRecord(1), NewEntry());
        if (!c.sibling.empty()) {
            EXPECT_TRUE(fs::is_empty(board.top + "/" + c.sibling));
        }
    }
}

// A configuration naming its file directory relatively ("FILES\"): a run
// started in another directory that has a FILES of its own evicts from the
// board's.
TEST(BoardDirectory, ChosenRelativeDataDirectoriesLieInTheBoardNotInTheCallersDirectory) {
    Board board;
    Board elsewhere;
    board.WriteConfig(ConfigBytes(1, 1, "FILES\\"));
    PutList(board, {OldEntry("OLD")});
    for (const Board* place : {&board, &elsewhere}) {
        place->MakeDirectory("FILES");
        place->WriteFile("FILES/OLD.ZIP", "old");
        place->WriteFile("FILES/OLD.S-D", "description");
        place->WriteFile("FILES/NEW.ZIP", "new");
    }

    RunResult run = board.Run(kGive, {.workingDirectory = elsewhere.directory, .date = kDate});
    EXPECT_EQ(run.exitCode, 0) << run.output << run.errors;
    EXPECT_EQ(board.ReadRecord(1), NewEntry());
    EXPECT_FALSE(board.Exists("FILES/OLD.ZIP"));
    EXPECT_FALSE(board.Exists("FILES/OLD.S-D"));
    EXPECT_TRUE(elsewhere.Exists("FILES/OLD.ZIP"));
    EXPECT_TRUE(elsewhere.Exists("FILES/OLD.S-D"));
}

// Started from a file that has no path (a memory file, as a program that was
// deleted while it runs), the program cannot know its own directory: it
// refuses the run and makes nothing in the current directory.
TEST(BoardDirectory, ChosenAProgramWhoseDirectoryCannotBeKnownIsRefused) {
    Board board;
    Board elsewhere;
    const std::string fromMemory = "import os, sys\n"
                                   "fd = os.memfd_create('brimfold', 0)\n"
                                   "os.write(fd, open(sys.argv[1], 'rb').read())\n"
                                   "os.execv('/proc/self/fd/%d' % fd, sys.argv[1:])\n";
    RunResult run = board.Run(kGive, {.input = "\n",
                                      .workingDirectory = elsewhere.directory,
                                      .date = kDate,
                                      .wrapper = {"python3", "-c", fromMemory}});
    EXPECT_EQ(run.exitCode, 255) << run.output << run.errors;
    EXPECT_NE(run.errors.find("Can not tell the program's own directory"), std::string::npos)
        << run.errors;
    for (const Board* place : {&board, &elsewhere}) {
        for (const char* name : {"VANTRELL.CFG", "MESSAGES", "FILES", "DEBUG.TXT"}) {
            EXPECT_FALSE(place->Exists(name)) << name;
        }
    }
}

} // namespace
