// Bad input and hostile boards: a file parameter longer than a path text, an
// area the PC code page cannot hold, and links planted in the board
// directory where the program creates its files.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "harness/board.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kDate = "2026-12-20";

void MakeReadyBoard(const Board& board) {
    board.WriteConfig(ConfigBytes());
    board.MakeDirectory("FILES");
    board.WriteFile("FILES/NEW.ZIP", "data");
    board.MakeFileList(3);
}

// The record's name and extension, as "NAME.EXT".
std::string NameOf(const std::string& record) {
    return record.substr(1, std::uint8_t(record[0])) + "." +
           record.substr(10, std::uint8_t(record[9]));
}

// The name and extension come from the whole parameter, however long its
// directory part or its name.
TEST(HostileInput, MendedALongFileParameterStillNamesItsFileAndExtension) {
    const std::string longDirectory = "/upload/" + std::string(68, 'd') + "/";
    const std::vector<std::string> parameters = {
        longDirectory + "new.zip",                   // 84 characters
        "C:\\" + std::string(90, 'x') + "\\NEW.ZIP", // a long DOS directory
        std::string(100, 'n') + ".zip",              // a long name: its first eight characters
    };
    for (const std::string& parameter : parameters) {
        SCOPED_TRACE(parameter);
        Board board;
        MakeReadyBoard(board);
        board.WriteFile("FILES/NNNNNNNN.ZIP", "data");
        RunResult run = board.Run({parameter, "5", "Y"}, {.date = kDate});
        EXPECT_EQ(run.exitCode, 0) << run.output;
        EXPECT_EQ(NameOf(board.ReadRecord(1)),
                  parameter.front() == 'n' ? "NNNNNNNN.ZIP" : "NEW.ZIP");
    }
}

// The area is one byte of the PC code page on the list; a character the code
// page lacks is refused before any file is touched, not stored as '?'.
TEST(HostileInput, ChosenAnAreaOutsideTheCodePageIsRefused) {
    Board board;
    board.MakeDirectory("FILES");
    board.WriteFile("FILES/NEW.ZIP", "data");
    board.MakeFileList(3);
    const std::string before = board.ReadFile("VANTRELL.SOF");
    for (const char* area : {"\xE2\x82\xAC", "\xFF", "\xD0\xB6x"}) { // euro, no UTF-8, zhe
        SCOPED_TRACE(testing::PrintToString(std::string(area)));
        RunResult run = board.Run({"NEW.ZIP", "5", area}, {.date = kDate});
        EXPECT_EQ(run.exitCode, 255);
        EXPECT_NE(run.output.find("Illegal file area"), std::string::npos) << run.output;
        EXPECT_FALSE(board.Exists("VANTRELL.CFG"));
        EXPECT_EQ(board.ReadFile("VANTRELL.SOF"), before);
    }
    // A character the code page has is taken, upper-cased as a letter is.
    board.WriteConfig(ConfigBytes());
    RunResult run = board.Run({"NEW.ZIP", "5", "\xC3\xA9"}, {.date = kDate}); // é
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(board.ReadRecord(1).back(), '\x82');
}

// A link planted where the program creates the debug log or the temporary
// configuration would make a run (from root's cron, say) truncate its
// target. The log's creation is refused as access denied; a temporary file
// found in place is one that a run cut short left behind, and is replaced.
TEST(HostileInput, ChosenLinksPlantedInTheBoardAreNeverWrittenThrough) {
    Board board;
    const std::string target = board.top + "/precious";
    board.MakeFileList(3);
    board.MakeDirectory("FILES");
    board.WriteFile("FILES/NEW.ZIP", "data");
    fs::create_symlink(target, board.Path("VANTRELL.$$$"));
    fs::create_symlink(target, board.Path("DEBUG.TXT"));
    board.WriteFile("../precious", "keep me");

    RunResult run = board.Run({"NEW.ZIP", "5", "Y"}, {.date = kDate});
    EXPECT_EQ(run.exitCode, 0) << run.output << run.errors;
    EXPECT_EQ(board.ReadFile("VANTRELL.CFG").size(), kConfigSize);
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(board.Path("VANTRELL.CFG"))));
    EXPECT_FALSE(board.Exists("VANTRELL.$$$"));

    run = board.Run({"NEW.ZIP", "X", "Y"}, {.date = kDate}); // an illegal level: logged
    EXPECT_EQ(run.exitCode, 5);
    EXPECT_EQ(run.errors, "Runtime error 5: File access denied.\n");
    EXPECT_EQ(board.ReadFile("../precious"), "keep me");
}

// A board file that is a FIFO or a directory is refused at once with its
// error, never waited on: before, --list waited for ever on a FIFO list and
// a fatal error on a FIFO DEBUG.TXT. What stands there is left as it is.
// DEBUG.TXT that is a hard link to the list only loses that name.
TEST(HostileInput, ChosenBoardFilesOfAnotherKindAreRefusedAtOnce) {
    struct Case {
        const char* what;
        const char* file;
        bool fifo; // else a directory
        std::vector<std::string> arguments;
        int exitCode;
        const char* errors; // the start of standard error
    };
    const Case cases[] = {
        {"--list, a FIFO list", "VANTRELL.SOF", true, {"--list"}, 255, "brimfold: Can not open"},
        {"--list, a directory list",
         "VANTRELL.SOF",
         false,
         {"--list"},
         255,
         "brimfold: Can not open"},
        {"a GIVE, a FIFO list", "VANTRELL.SOF", true, {"NEW.ZIP", "5", "Y"}, 255, ""},
        {"--list, a FIFO configuration",
         "VANTRELL.CFG",
         true,
         {"--list"},
         255,
         "brimfold: VANTRELL.CFG: File access denied"},
        {"a GIVE, a FIFO configuration", "VANTRELL.CFG", true, {"NEW.ZIP", "5", "Y"}, 255, ""},
        {"a fatal error, a FIFO log",
         "DEBUG.TXT",
         true,
         {"NEW.ZIP", "X", "Y"},
         5,
         "Runtime error 5: File access denied."},
        {"a fatal error, a directory log",
         "DEBUG.TXT",
         false,
         {"NEW.ZIP", "X", "Y"},
         5,
         "Runtime error 5: File access denied."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Board board;
        MakeReadyBoard(board);
        fs::remove(board.Path(c.file));
        if (c.fifo) {
            ASSERT_EQ(::mkfifo(board.Path(c.file).c_str(), 0666), 0);
        } else {
            board.MakeDirectory(c.file);
        }
        RunResult run = board.Run(c.arguments, {.date = kDate, .timeoutSeconds = 10});
        EXPECT_FALSE(run.timedOut);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.output << run.errors;
        EXPECT_EQ(run.errors.rfind(c.errors, 0), 0u) << run.errors;
        fs::file_status kind = fs::symlink_status(board.Path(c.file));
        EXPECT_EQ(kind.type(), c.fifo ? fs::file_type::fifo : fs::file_type::directory);
    }

    Board linked;
    MakeReadyBoard(linked);
    const std::string list = linked.ReadFile("VANTRELL.SOF");
    fs::create_hard_link(linked.Path("VANTRELL.SOF"), linked.Path("DEBUG.TXT"));
    RunResult run = linked.Run({"NEW.ZIP", "X", "Y"}, {.date = kDate});
    EXPECT_EQ(run.exitCode, 255);
    EXPECT_EQ(linked.ReadFile("VANTRELL.SOF"), list);
    EXPECT_EQ(linked.ReadFile("DEBUG.TXT"),
              "DISPLAYX\xB0"
              "255/Illegal eligibility level/Must be S, E, or 1 to 8\xB0\r\n");
}

} // namespace
