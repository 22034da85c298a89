// The drive map BRIMFOLD.DRV: DOS paths of the board's own programs name the
// host directories their drives are mounted on, the board directory is
// named as those programs name it, and a map that cannot be right refuses
// the run before any board file is touched.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "harness/board.h"
#include "harness/board_lists.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kDate = "2026-12-20";
const std::vector<std::string> kGive = {"NEW.ZIP", "5", "Y"};

std::string NewEntry() {
    return EntryBytes({"NEW", "ZIP", "NEW", "STAFF", DayOf(2026, 12, 20), 0, 0, 5, 'Y'});
}

// The counted text of the configuration at offset (a directory field).
std::string TextAt(const std::string& config, std::size_t offset) {
    return config.substr(offset + 1, static_cast<unsigned char>(config[offset]));
}

// A board at DOS/BBS of a fresh directory, whose DOS/ is drive C:.
struct MappedBoard {
    MappedBoard() : board("DOS/BBS"), drive(board.top + "/DOS") {
        board.WriteFile("BRIMFOLD.DRV",
                        "# the DOSBox mount of the board's drive\nC: " + drive + "\n");
    }
    Board board;
    std::string drive;
};

// The first run names the data directories as DOS names them and makes them
// in the board; a GIVE on a configuration in DOS paths finds the upload and
// names it as DOS does when it is missing.
TEST(DriveMap, AFirstRunWritesDosPathsAndAGiveTakesThem) {
    MappedBoard mapped;
    Board& board = mapped.board;
    RunResult first = board.Run(kGive, {.input = "\n", .date = kDate});
    EXPECT_EQ(first.exitCode, 255) << first.output << first.errors;
    std::string config = board.ReadFile("VANTRELL.CFG");
    ASSERT_EQ(config.size(), kConfigSize);
    EXPECT_EQ(TextAt(config, 726), "C:\\BBS\\MESSAGES\\");
    EXPECT_EQ(TextAt(config, 767), "C:\\BBS\\LIBRARY\\");
    EXPECT_EQ(TextAt(config, 808), "C:\\BBS\\FILES\\");
    for (const char* name : {"MESSAGES", "LIBRARY", "FILES"}) {
        EXPECT_TRUE(fs::is_directory(board.Path(name))) << name;
    }
    EXPECT_NE(board.ReadFile("DEBUG.TXT").find("C:\\BBS\\VANTRELL.SOF"), std::string::npos)
        << board.ReadFile("DEBUG.TXT");

    board.MakeFileList(2);
    RunResult missing = board.Run(kGive, {.date = kDate});
    EXPECT_EQ(missing.exitCode, 255);
    EXPECT_NE(missing.output.find("C:\\BBS\\FILES\\NEW.ZIP was not found."), std::string::npos)
        << missing.output;

    board.WriteFile("FILES/new.zip", "data"); // as the DOS side's copy may name it
    RunResult given = board.Run(kGive, {.date = kDate});
    EXPECT_EQ(given.exitCode, 0) << given.output << given.errors;
    EXPECT_EQ(board.ReadRecord(1), NewEntry());
}

// The board's own programs wrote the configuration; its file directory lies
// on another drive of the map; a drive the map does not name is refused.
TEST(DriveMap, DrivesOfTheConfigurationAreTheirMappedDirectories) {
    MappedBoard mapped;
    Board& board = mapped.board;
    fs::create_directories(board.top + "/UPLOADS/IN");
    board.WriteFile("BRIMFOLD.DRV", "C: " + mapped.drive + "\nd:   " + board.top + "/UPLOADS   \n");
    board.WriteFile("../../UPLOADS/IN/NEW.ZIP", "data");
    board.MakeFileList(2);

    board.WriteConfig(ConfigBytes(500, 1, "d:\\in\\"));
    RunResult given = board.Run(kGive, {.date = kDate});
    EXPECT_EQ(given.exitCode, 0) << given.output << given.errors;
    EXPECT_EQ(board.ReadRecord(1), NewEntry());

    board.MakeFileList(2);
    board.WriteConfig(ConfigBytes(500, 1, "E:\\IN\\"));
    RunResult refused = board.Run(kGive, {.date = kDate});
    EXPECT_EQ(refused.exitCode, 255);
    EXPECT_NE(refused.output.find("Drive E: is not in BRIMFOLD.DRV"), std::string::npos)
        << refused.output;
    EXPECT_EQ(board.ReadRecord(1), std::string(kListRecordSize, '\0'));
    RunResult dryRun = board.Run({"--dry-run", "NEW.ZIP", "5", "Y"}, {.date = kDate});
    EXPECT_EQ(dryRun.exitCode, 255);
    EXPECT_NE(dryRun.output.find("Drive E: is not in BRIMFOLD.DRV"), std::string::npos)
        << dryRun.output;
}

// Each bad line is refused with its number before anything is read or
// written: no configuration made, no log, the list as it was.
TEST(DriveMap, ABadLineRefusesTheRunAndTouchesNothing) {
    struct Case {
        std::string map;
        std::string told;
    };
    Board scratch;
    std::string there = scratch.directory;
    scratch.WriteFile("plain", "x");
    const std::vector<Case> cases = {
        {"C " + there, "line 1: no colon after the drive letter"},
        {"# drives\n\n1: " + there, "line 3: no drive letter at its start"},
        {"C: " + there + "\nc: " + there, "line 2: drive C: is named twice"},
        {"C: relative/dir", "line 1: the directory relative/dir is not an absolute path"},
        {"C: " + there + "/missing",
         "line 1: the directory " + there + "/missing does not exist or is no directory"},
        {"C: " + there + "/plain", "does not exist or is no directory"},
        {"C:", "line 1: no directory for drive C:"},
        // A map that names no drive says nothing the board's programs could
        // mean; a NUL byte would cut the directory short.
        {"", "BRIMFOLD.DRV names no drive"},
        {"# drives\n\n#C: " + there, "BRIMFOLD.DRV names no drive"},
        {"C: " + there + std::string("\0/elsewhere", 11), "line 1: a NUL byte in the line"},
        {std::string("# the drives\0\nC: ", 17) + there, "line 1: a NUL byte in the line"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.map);
        Board board;
        board.WriteFile("BRIMFOLD.DRV", c.map + "\n");
        RunResult run = board.Run(kGive, {.input = "\n", .date = kDate});
        EXPECT_EQ(run.exitCode, 255);
        EXPECT_NE(run.errors.find("BRIMFOLD.DRV "), std::string::npos) << run.errors;
        EXPECT_NE(run.errors.find(c.told), std::string::npos) << run.errors;
        EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), 1) << run.errors;
        for (const char* name : {"VANTRELL.CFG", "DEBUG.TXT", "MESSAGES", "FILES"}) {
            EXPECT_FALSE(board.Exists(name)) << name;
        }
    }

    // An empty file names no drive either.
    {
        Board board;
        board.WriteFile("BRIMFOLD.DRV", "");
        RunResult run = board.Run(kGive, {.input = "\n", .date = kDate});
        EXPECT_EQ(run.exitCode, 255);
        EXPECT_NE(run.errors.find("BRIMFOLD.DRV names no drive"), std::string::npos) << run.errors;
        EXPECT_FALSE(board.Exists("VANTRELL.CFG"));
    }

    // A map that is a FIFO or a directory is refused at once, never read.
    for (bool fifo : {true, false}) {
        SCOPED_TRACE(fifo ? "a FIFO" : "a directory");
        Board board;
        if (fifo) {
            ASSERT_EQ(mkfifo(board.Path("BRIMFOLD.DRV").c_str(), 0644), 0);
        } else {
            board.MakeDirectory("BRIMFOLD.DRV");
        }
        RunResult run = board.Run(kGive, {.date = kDate, .timeoutSeconds = 10});
        EXPECT_EQ(run.exitCode, 255);
        EXPECT_NE(run.errors.find("BRIMFOLD.DRV is no regular file"), std::string::npos)
            << run.errors;
        EXPECT_FALSE(board.Exists("VANTRELL.CFG"));
    }
}

// A board directory that DOS could not name through its drive is refused
// before anything is made; one under no mapped drive keeps its host form.
TEST(DriveMap, TheBoardDirectoryMustHaveADosNameOnItsDrive) {
    for (const char* place : {"DOS/LONGBOARDNAME", "DOS/my board", "DOS/bbs"}) {
        SCOPED_TRACE(place);
        Board board(place);
        if (std::string(place) == "DOS/bbs") {
            fs::create_directories(board.top + "/DOS/BBS");
        }
        board.WriteFile("BRIMFOLD.DRV", "C: " + board.top + "/DOS\n");
        RunResult run = board.Run(kGive, {.input = "\n", .date = kDate});
        EXPECT_EQ(run.exitCode, 255);
        EXPECT_NE(run.errors.find("has no DOS name"), std::string::npos) << run.errors;
        EXPECT_NE(run.errors.find(fs::path(place).filename().string()), std::string::npos)
            << run.errors;
        EXPECT_FALSE(board.Exists("VANTRELL.CFG"));
        EXPECT_FALSE(board.Exists("MESSAGES"));
    }

    Board outside("bbs");
    fs::create_directories(outside.top + "/DOS");
    outside.WriteFile("BRIMFOLD.DRV", "C: " + outside.top + "/DOS\n");
    RunResult run = outside.Run(kGive, {.input = "\n", .date = kDate});
    EXPECT_EQ(run.exitCode, 255) << run.errors;
    EXPECT_EQ(TextAt(outside.ReadFile("VANTRELL.CFG"), 808), HomeOf(outside) + "FILES\\");
    EXPECT_TRUE(outside.Exists("FILES"));
}

// Maps and board directories that are good: a tab after the drive's colon;
// a board beside the mapped directory (DOS2 is not below DOS) is under no
// drive and keeps its host form; names of 8 letters and with a "-" are 8.3
// names. The first run names the file directory accordingly.
TEST(DriveMap, ChosenTheseMapsAndBoardDirectoriesAreTaken) {
    struct Case {
        const char* place;
        const char* mapLine; // "%" stands for the fresh directory
        const char* files;   // the file directory the first run writes; "" for the host form
    };
    const Case cases[] = {
        {"DOS/BBS", "C:\t%/DOS", "C:\\BBS\\FILES\\"},
        {"DOS2/BBS", "C: %/DOS", ""},
        {"DOS/VANTRELL", "C: %/DOS", "C:\\VANTRELL\\FILES\\"},
        {"DOS/MY-BBS", "c:   %/DOS", "C:\\MY-BBS\\FILES\\"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.place);
        Board board(c.place);
        fs::create_directories(board.top + "/DOS");
        std::string line = c.mapLine;
        line.replace(line.find('%'), 1, board.top);
        board.WriteFile("BRIMFOLD.DRV", line + "\n");
        RunResult first = board.Run(kGive, {.input = "\n", .date = kDate});
        EXPECT_EQ(first.exitCode, 255) << first.output << first.errors;
        EXPECT_EQ(first.errors.find("BRIMFOLD.DRV"), std::string::npos) << first.errors;
        EXPECT_EQ(first.errors.find("DOS name"), std::string::npos) << first.errors;
        std::string files = *c.files != '\0' ? c.files : HomeOf(board) + "FILES\\";
        EXPECT_EQ(TextAt(board.ReadFile("VANTRELL.CFG"), 808), files);
        EXPECT_TRUE(board.Exists("FILES"));
    }
}

// Chosen: with a map, a file directory that DOS could not name, or a file
// whose host name DOS could not name, is refused in one line before
// anything is changed; without a map both are given as before.
TEST(DriveMap, ChosenWithAMapOnlyWhatDosCanReachIsUsed) {
    struct Case {
        const char* fileDirectory;
        const char* given;    // as the sysop types it
        const char* hostFile; // the upload as the host has it, under the board
        const char* told;     // with a map; "" when the GIVE works
    };
    const Case cases[] = {
        {"C:\\BBS\\MY FILES\\", "NEW.ZIP", "MY FILES/NEW.ZIP", "\"MY FILES\" is no 8.3 name"},
        {"LONGFILENAME\\", "NEW.ZIP", "LONGFILENAME/NEW.ZIP", "\"LONGFILENAME\" is no 8.3 name"},
        {"C:\\BBS\\FILES\\", "a b.zip", "FILES/a b.zip", "\"a b.zip\" is no 8.3 name"},
        {"FILES\\", "NEW.ZIP", "FILES/new.zip", ""}, // found whatever its case
    };
    for (bool mapped : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.fileDirectory) + (mapped ? " with a map" : " without"));
            Board board("DOS/BBS");
            if (mapped) {
                board.WriteFile("BRIMFOLD.DRV", "C: " + board.top + "/DOS\n");
            }
            std::string fileDirectory = c.fileDirectory;
            if (!mapped && fileDirectory.rfind("C:\\BBS\\", 0) == 0) {
                fileDirectory = fileDirectory.substr(7); // relative to the board
            }
            board.WriteConfig(ConfigBytes(500, 1, fileDirectory));
            board.MakeFileList(2);
            board.MakeDirectory(fs::path(c.hostFile).parent_path().string());
            board.WriteFile(c.hostFile, "data");
            RunResult run = board.Run({c.given, "5", "Y"}, {.date = kDate});
            if (mapped && *c.told != '\0') {
                EXPECT_EQ(run.exitCode, 255);
                EXPECT_NE(run.errors.find("has no DOS name: " + std::string(c.told)),
                          std::string::npos)
                    << run.errors;
                EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), 1) << run.errors;
                EXPECT_EQ(board.ReadRecord(1), std::string(kListRecordSize, '\0'));
                EXPECT_FALSE(board.Exists("BRIMFOLD.LOG"));
                EXPECT_FALSE(board.Exists("DEBUG.TXT"));
            } else {
                EXPECT_EQ(run.exitCode, 0) << run.output << run.errors;
                EXPECT_NE(board.ReadRecord(1), std::string(kListRecordSize, '\0'));
            }
        }
    }
}

// --list and --list --json show the map in force and the board directory
// both as the DOS side names it and as the host has it.
TEST(DriveMap, TheListShowsTheMapAndBothFormsOfTheBoardDirectory) {
    MappedBoard mapped;
    Board& board = mapped.board;
    board.WriteConfig(ConfigBytes(500, 1, "C:\\BBS\\FILES\\"));
    board.MakeFileList(2);
    std::string host = fs::canonical(board.directory).string();
    std::string drive = fs::canonical(mapped.drive).string();

    RunResult list = board.Run({"--list"}, {.date = kDate});
    EXPECT_EQ(list.exitCode, 0) << list.output << list.errors;
    ASSERT_GE(list.lines.size(), 2u);
    EXPECT_EQ(list.lines[0], "Board directory  C:\\BBS\\  " + host);
    EXPECT_EQ(list.lines[1], "Drive map        BRIMFOLD.DRV  C: " + drive);

    RunResult json = board.Run({"--list", "--json"}, {.date = kDate});
    EXPECT_EQ(json.exitCode, 0) << json.output << json.errors;
    ASSERT_FALSE(json.lines.empty());
    for (const std::string& field :
         {std::string(R"("boardDosForm":"C:\\BBS\\")"), R"("boardHostPath":")" + host + '"',
          R"("driveMap":{"C:":")" + drive + R"("})"}) {
        EXPECT_NE(json.lines[0].find(field), std::string::npos) << field << "\n" << json.lines[0];
    }

    // A file directory on a drive the map does not name is shown as such.
    board.WriteConfig(ConfigBytes(500, 1, "E:\\IN\\"));
    RunResult unmapped = board.Run({"--list"}, {.date = kDate});
    EXPECT_EQ(unmapped.exitCode, 0) << unmapped.output << unmapped.errors;
    ASSERT_GE(unmapped.lines.size(), 3u);
    EXPECT_EQ(unmapped.lines[2], "File directory   E:\\IN\\  its drive is not in BRIMFOLD.DRV");
}

// A program at the top of a mapped drive's WRK directory is a working copy,
// as the board's own programs have it: it works on the current directory's
// board. Without a map, a program there works on its own directory.
TEST(DriveMap, BoardsOwnAProgramInWrkAtTheTopOfAMappedDriveIsAWorkingCopy) {
    Board board("DOS/WRK");
    fs::create_directories(board.top + "/DOS/TEST");
    std::string test = board.top + "/DOS/TEST";
    RunOptions options{.input = "\n", .workingDirectory = test, .date = kDate};

    RunResult plain = board.Run(kGive, options);
    EXPECT_EQ(plain.exitCode, 255) << plain.output << plain.errors;
    EXPECT_TRUE(board.Exists("VANTRELL.CFG"));
    EXPECT_FALSE(fs::exists(test + "/VANTRELL.CFG"));

    fs::remove(board.Path("VANTRELL.CFG"));
    board.WriteFile("BRIMFOLD.DRV", "C: " + board.top + "/DOS\n");
    RunResult copy = board.Run(kGive, options);
    EXPECT_EQ(copy.exitCode, 255) << copy.output << copy.errors;
    EXPECT_FALSE(board.Exists("VANTRELL.CFG"));
    EXPECT_EQ(fs::file_size(test + "/VANTRELL.CFG"), kConfigSize);
    for (const char* name : {"MESSAGES", "LIBRARY", "FILES", "DEBUG.TXT"}) {
        EXPECT_TRUE(fs::exists(test + "/" + name)) << name;
    }
}

} // namespace
