// Words of a GIVE's command line that a shell made: a wildcard expanded in
// the file directory into several files, or an option typed where the area
// belongs; and the words the board's programs use that stay as they are.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness/board.h"

namespace {

constexpr const char* kDate = "2026-12-20";
const std::string kExpanded =
    "the shell seems to have expanded a wildcard into several files; give one file at a time\n";

// A board whose file directory holds three ZIPs besides NEW.ZIP, with room.
void MakeBoardOfZips(const Board& board) {
    board.WriteConfig(ConfigBytes());
    board.MakeFileList(3);
    board.MakeDirectory("FILES");
    for (const char* name : {"ALPHA.ZIP", "EXTRA.ZIP", "SAMPLE.ZIP", "NEW.ZIP"}) {
        board.WriteFile(std::string("FILES/") + name, "zip");
    }
}

// The words, as a shell in the file directory takes them: "*.ZIP" becomes
// the names of the ZIPs there.
RunResult RunInFiles(Board& board, const std::string& words) {
    return board.Run({}, {.workingDirectory = "FILES",
                          .date = kDate,
                          .wrapper = {"sh", "-c", "exec \"$0\" " + words}});
}

TEST(CommandWords, ChosenAWildcardOrAnOptionIsNoLevelOrArea) {
    struct Case {
        const char* words;
        int exitCode;
        std::string errors; // standard error, exactly
        const char* level;  // of the entry written at slot 1, or "" when none is
    };
    const std::vector<Case> cases = {
        {"*.ZIP 5 Y", 255, "brimfold: the level is \"EXTRA.ZIP\", a file name: " + kExpanded, ""},
        {"NEW.ZIP 5 --dry-run", 255,
         "brimfold: options come first, before the file, level and area, not \"--dry-run\" as "
         "the area (brimfold --help lists the options)\n",
         ""},
        {"NEW.ZIP 5 '*.ZIP'", 255, "brimfold: the area is \"*.ZIP\", a file name: " + kExpanded,
         ""},
        {"NEW.ZIP 5 Y SAMPLE.*", 255,
         "brimfold: \"SAMPLE.ZIP\" after the area names a file of the file directory: " + kExpanded,
         ""},
        {"--dry-run NEW.ZIP 5 Y ./extra.zip", 255,
         "brimfold: \"./extra.zip\" after the area names a file of the file directory: " +
             kExpanded,
         ""},
        {"NEW.ZIP SYSOP Y", 0, "", "\x07"},
        {"NEW.ZIP 5 Y EXTRA", 0, "", "\x05"},
        {"NEW.ZIP 5. files", 255, "brimfold: the level is \"5.\", a file name: " + kExpanded, ""},
    };
    for (const Case& c : cases) {
        Board board;
        MakeBoardOfZips(board);
        RunResult run = RunInFiles(board, c.words);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.words << "\n" << run.output << run.errors;
        EXPECT_EQ(run.errors, c.errors) << c.words;
        if (*c.level == '\0') {
            EXPECT_EQ(board.ReadFile("VANTRELL.SOF"), std::string(3 * kListRecordSize, '\0'))
                << c.words;
            EXPECT_FALSE(board.Exists("BRIMFOLD.LOG")) << c.words;
        } else {
            const std::string record = board.ReadRecord(1);
            EXPECT_EQ(record.substr(0, 4), "\x03NEW") << c.words;
            EXPECT_EQ(record.substr(49, 2), std::string(c.level) + "Y") << c.words;
        }
    }
}

// On a board without a configuration, the words are looked up in the file
// directory that the first run would make, and the refusal comes before any
// of it is made.
TEST(CommandWords, ChosenAFirstRunIsRefusedBeforeItMakesTheConfiguration) {
    Board board;
    board.MakeFileList(3);
    board.MakeDirectory("FILES");
    board.WriteFile("FILES/ALPHA.ZIP", "zip");
    board.WriteFile("FILES/EXTRA.ZIP", "zip");

    RunResult run = RunInFiles(board, "ALPHA.ZIP 5 Y EXTRA.ZIP");

    EXPECT_EQ(run.exitCode, 255) << run.output << run.errors;
    EXPECT_EQ(run.errors,
              "brimfold: \"EXTRA.ZIP\" after the area names a file of the file directory: " +
                  kExpanded);
    for (const char* name : {"VANTRELL.CFG", "MESSAGES", "LIBRARY", "BRIMFOLD.LOG"}) {
        EXPECT_FALSE(board.Exists(name)) << name;
    }
}

} // namespace
