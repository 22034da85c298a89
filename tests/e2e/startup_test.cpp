// Where the program finds its data files: always in the directory that holds
// the program itself, whatever the current directory, the case of the
// directory names, the length of the path, the program's own name or the
// link it was started through.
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
const std::vector<std::string> kBoardFiles = {"VANTRELL.CFG", "MESSAGES", "LIBRARY", "FILES",
                                              "DEBUG.TXT"};

struct Case {
    const char* what;
    std::string subdirectory;
    std::string name = "brimfold"; // the program's file name in the board
    bool startedByLink = false;    // started through a symbolic link in the other directory
    std::size_t pathLength = 0;    // of the program's real path, when the case is about it
};

// The first run in an empty board makes the configuration and the data
// directories beside the program and stops on the missing list (which it
// logs there too); the second finds all of it and gives the file. Both are
// started from another directory, which gets none of it.
void ExpectDataFilesBesideTheProgram(const Case& c) {
    SCOPED_TRACE(c.what);
    Board board(c.subdirectory);
    Board elsewhere;
    if (c.name != "brimfold") {
        fs::rename(board.program, board.Path(c.name));
        board.program = board.Path(c.name);
    }
    std::string realProgram = board.program;
    if (c.startedByLink) {
        board.program = elsewhere.Path("give-link");
        fs::create_symlink(realProgram, board.program);
    }
    if (c.pathLength != 0) {
        ASSERT_EQ(fs::canonical(realProgram).string().size(), c.pathLength);
    }
    RunOptions options;
    options.date = kDate;
    options.input = "\n"; // past the notice about the new configuration
    options.workingDirectory = elsewhere.directory;

    RunResult first = board.Run(kGive, options);
    EXPECT_EQ(first.exitCode, 255) << first.output << first.errors;
    EXPECT_NE(first.output.find("VANTRELL.SOF"), std::string::npos) << first.output;
    for (const std::string& name : kBoardFiles) {
        EXPECT_TRUE(board.Exists(name)) << name;
        EXPECT_FALSE(elsewhere.Exists(name)) << name;
    }
    EXPECT_EQ(board.ReadFile("VANTRELL.CFG").size(), kConfigSize);
    EXPECT_NE(board.ReadFile("DEBUG.TXT").find("VANTRELL.SOF/File not found"), std::string::npos)
        << board.ReadFile("DEBUG.TXT");

    board.MakeFileList(3);
    board.WriteFile("FILES/NEW.ZIP", "data");
    RunResult second = board.Run(kGive, options);
    EXPECT_EQ(second.exitCode, 0) << second.output << second.errors;
    EXPECT_EQ(board.ReadRecord(1),
              EntryBytes({"NEW", "ZIP", "NEW", "STAFF", DayOf(2026, 12, 20), 0, 0, 5, 'Y'}));
    EXPECT_FALSE(elsewhere.Exists("VANTRELL.SOF"));
}

TEST(StartUp, DataFilesLieBesideTheProgramWhereverItIsStartedFrom) {
    ExpectDataFilesBesideTheProgram({"the board's own directory", ""});
    ExpectDataFilesBesideTheProgram(
        {"path of exactly 40 characters", "sixteen-chars-16", "brimfold", false, 40});
}

// The board directory is the program's real directory, its DOS form in
// upper case found again whatever the case of the names on the disk; a
// path longer than the 40 characters the board directory holds makes the
// program work in its own directory.
TEST(StartUp, ChosenTheProgramsRealDirectoryHoldsThemWhateverItsCaseLengthOrLink) {
    const Case cases[] = {
        {"lower-case directories", "bbs/board"},
        {"path of 41 characters", "seventeen-chars17", "brimfold", false, 41},
        {"path far over 40 characters", "a-rather-long-directory-name/for-the-board"},
        {"started through a link elsewhere", "bbs", "brimfold", true},
    };
    for (const Case& c : cases) {
        ExpectDataFilesBesideTheProgram(c);
    }
}

// On DOS a program's name is never shorter than X.EXE; a program renamed
// "give" here still takes its own directory, not the one above it.
TEST(StartUp, ChosenAProgramNameOfFewerThanFiveCharactersStillTakesItsOwnDirectory) {
    const Case cases[] = {
        {"four-character name", "bbs", "give"},
        // beside where a 40-character brimfold would be
        {"four-character name, path of 36", "sixteen-chars-16", "give", false, 36},
        {"four-character name, path over 40", "a-rather-long-directory/for-the-board", "give"},
    };
    for (const Case& c : cases) {
        ExpectDataFilesBesideTheProgram(c);
    }
}

// A directory such as "łódź" has characters that the PC code page lacks, so
// its DOS form ("\TMP\BF-XXXXXX\?óD?\") names nothing on the disk. Like a
// program deeper than 40 characters, the program then works in its own
// directory.
TEST(StartUp, ChosenDirectoryNameOutsideThePcCodePageStillHoldsTheDataFiles) {
    Board board("\xC5\x82\xC3\xB3"
                "d\xC5\xBA"); // "łódź"
    Board elsewhere;
    RunOptions options;
    options.date = kDate;
    options.input = "\n";
    options.workingDirectory = elsewhere.directory;
    RunResult first = board.Run(kGive, options);
    EXPECT_EQ(first.exitCode, 255) << first.output << first.errors;
    EXPECT_EQ(first.output.find("Problem reading configuration file"), std::string::npos);
    for (const std::string& name : kBoardFiles) {
        EXPECT_TRUE(board.Exists(name)) << name;
    }
    board.MakeFileList(3);
    board.WriteFile("FILES/NEW.ZIP", "data");
    RunResult second = board.Run(kGive, options);
    EXPECT_EQ(second.exitCode, 0) << second.output << second.errors;
}

} // namespace
