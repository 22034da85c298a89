// Start-up of the shared state: the HomeDirectory from the program's path,
// the monochrome text modes, and one full start with its exit hook.
#include "run/startup.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "console/screen.h"
#include "dos/dos.h"
#include "pc/pc.h"
#include "run/debug_log.h"
#include "seams/seam.h"
#include "support/console_screen.h"
#include "support/program_test.h"
#include "support/scratch_directory.h"

namespace {

namespace fs = std::filesystem;

struct HomeCase {
    std::string programPath;
    std::string home;
};

void ExpectHomeDirectories(const std::vector<HomeCase>& cases) {
    for (const HomeCase& c : cases) {
        SCOPED_TRACE(c.programPath);
        EXPECT_EQ(HomeDirectoryOf(Text(c.programPath)).str(), c.home);
    }
}

TEST(HomeDirectoryOf, IsTheProgramsDirectoryInUpperCase) {
    ExpectHomeDirectories({
        {"C:\\BBS\\BRIMFOLD.EXE", "C:\\BBS\\"},
        {"c:\\bbs\\brimfold.exe", "C:\\BBS\\"},
        {"C:\\BRIMFOLD.EXE", "C:\\"},
        {"\\srv\\bbs\\brimfold", "\\SRV\\BBS\\"}, // the host's form: no drive
        {"C:BRIMFOLD.EXE", "C:"},
        {"BRIMFOLD.EXE", ""},
        {"", ""},
        // Exactly 40 characters are all kept.
        {"C:\\" + std::string(28, 'D') + "\\BRIMFOLD", "C:\\" + std::string(28, 'D') + "\\"},
    });
}

// A program name shorter than five characters still gives its own
// directory, not the one above it.
TEST(HomeDirectoryOf, ChosenAProgramNameOfFewerThanFiveCharactersGivesItsOwnDirectory) {
    ExpectHomeDirectories({
        {"C:\\X", "C:\\"},
        {"C:\\BBS\\AB\\X", "C:\\BBS\\AB\\"},
        {"\\BBS\\X", "\\BBS\\"},
        {"\\srv\\bbs\\give", "\\SRV\\BBS\\"},
        // A path cut at 40 characters keeps the scan that passes over the
        // last five: the separator there may be the cut's, not the name's.
        {"C:\\" + std::string(33, 'D') + "\\AB\\X", "C:\\"},
    });
}

// A program in a top-level directory WRK is a working copy: it uses the
// board of the current directory.
TEST(HomeDirectoryOf, BoardsOwnLeavesAWorkingCopyInTheCurrentDirectory) {
    ExpectHomeDirectories({
        {"C:\\WRK\\BRIMFOLD.EXE", ""},
        {"C:\\WRK\\TEST\\BRIMFOLD.EXE", ""},
        {"D:\\WRK\\TOOLS\\BRIMFOLD.EXE", ""},
        {"c:\\wrk\\brimfold.exe", ""}, // tested after upper-casing
        // Only a marker that begins at position 3 counts.
        {"C:\\BBS\\WRK\\BRIMFOLD.EXE", "C:\\BBS\\WRK\\"},
        {"\\WRK\\BRIMFOLD.EXE", "\\WRK\\"},
        {"C:\\WORK\\BRIMFOLD.EXE", "C:\\WORK\\"},
    });
}

TEST(IsMonochromeMode, HoldsForTheFiveBlackAndWhiteModes) {
    for (int mode : {0, 2, 7, 258, 263}) {
        EXPECT_TRUE(IsMonochromeMode(static_cast<std::uint16_t>(mode))) << mode;
    }
    // 256 (mode 0 with more than 25 rows) is not among them.
    for (int mode : {1, 3, 4, 256, 257, 259, 262, 264, 0x1F}) {
        EXPECT_FALSE(IsMonochromeMode(static_cast<std::uint16_t>(mode))) << mode;
    }
}

// What the step installed ahead of the hook sees when it runs.
bool stepSawCursorVisible = false;
std::uint8_t stepSawAttribute = 0;
bool stepSawLogOpen = true;
void EarlierExitStep() {
    stepSawCursorVisible = screenState.cursorVisible;
    stepSawAttribute = pc::Attribute();
    stepSawLogOpen = debugLogState.debugLogOpen;
}

// StartCommonServices runs once per program, so one test covers it whole:
// a monochrome mode on a tall screen, the attribute under the cursor, the
// HomeDirectory, the second call that changes nothing, and the hook on the
// way out.
TEST(StartCommonServices, SetsUpTheSharedStateOnceAndInstallsTheHook) {
    unit_test::ResetProgramState();
    console_test::StartScriptedConsole(50, 2); // mode 2 with 50 rows: 258
    screenState.ColourMode = true;
    pc::GotoXY(12, 7);
    console_test::FillScreen(' ', 0x07);
    pc::VideoMemory(0xB800)[(7 - 1) * 160 + (12 - 1) * 2 + 1] = 0x9E; // blinking

    // The board directory, the program's own, named in the DOS form of its
    // path; the run starts in another directory.
    ScratchDirectory board;
    MakeHostDirectory("ELSEWHERE");
    fs::current_path("ELSEWHERE");
    std::string dosBoard;
    for (char c : board.path) {
        dosBoard += c == '/' ? '\\' : c;
    }
    ASSERT_LE(dosBoard.size() + 9, 40u);
    seam::SetProgramPath(board.path + "/brimfold");
    dos::AddExitStep(EarlierExitStep);

    StartCommonServices();

    EXPECT_FALSE(screenState.ColourMode);
    EXPECT_EQ(screenState.ColourMap[14], 15); // the monochrome map is loaded
    EXPECT_EQ(screenState.ColourMap[3], 7);
    EXPECT_EQ(screenState.startupAttribute, 0x1E); // without the blink bit
    std::string upperBoard;
    for (char c : dosBoard) {
        upperBoard += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
    }
    EXPECT_EQ(startupState.homeDirectory.str(), upperBoard + "\\");

    // A second call changes nothing, even on another screen.
    seam::UseScriptedConsole(25, 3);
    seam::SetProgramPath("/other/brimfold");
    StartCommonServices();
    EXPECT_FALSE(screenState.ColourMode);
    EXPECT_EQ(screenState.startupAttribute, 0x1E);
    EXPECT_EQ(startupState.homeDirectory.str(), upperBoard + "\\");

    // The data files lie in the HomeDirectory, found whatever its case.
    LogDebug("TEST", "line");
    EXPECT_TRUE(debugLogState.debugLogOpen);

    // On the way out the hook runs first: cursor shown, attribute back,
    // log closed with its line on the disk.
    SetCursorVisible(false);
    pc::SetAttribute(0x4F);
    try {
        dos::EndProgram(0);
    } catch (const unit_test::ProgramEnded& ended) {
        EXPECT_EQ(ended.exitCode, 0);
    }
    EXPECT_TRUE(stepSawCursorVisible);
    EXPECT_EQ(stepSawAttribute, 0x1E);
    EXPECT_FALSE(stepSawLogOpen);
    EXPECT_FALSE(debugLogState.debugLogOpen);
    EXPECT_FALSE(HostEntryExists("DEBUG.TXT"));
    EXPECT_EQ(ReadHostFile(board.path + "/DEBUG.TXT"), "TEST\xB0\xB0\xB0\xB0\xB0line\xB0\r\n");

    unit_test::ResetProgramState();
}

// The program's path that the test fixes settles the board as the program's
// own path does: the drive map beside it names the board's DOS form, and a
// directory on the way that has no DOS name refuses the run.
TEST(StartCommonServices, SettlesTheProgramsBoardThroughItsDriveMap) {
    unit_test::ResetProgramState();
    ScratchDirectory top;
    for (const char* board : {"BBS", "LONG-BOARD"}) {
        MakeHostDirectory(top.path + "/DOS/" + board);
        WriteHostFile(top.path + "/DOS/" + board + "/BRIMFOLD.DRV", "C: " + top.path + "/DOS\n");
    }
    seam::SetProgramPath(top.path + "/DOS/BBS/brimfold");
    StartCommonServices();
    EXPECT_EQ(dos::BoardDosDirectory(), "C:\\BBS\\");
    EXPECT_EQ(dos::BoardHostDirectory(), top.path + "/DOS/BBS");
    EXPECT_EQ(startupState.homeDirectory.str(), "C:\\BBS\\");

    unit_test::ResetProgramState();
    seam::SetProgramPath(top.path + "/DOS/LONG-BOARD/brimfold");
    EXPECT_EQ(unit_test::ExitCodeOf(StartCommonServices), 255);
    EXPECT_EQ(dos::BoardHostDirectory(), "");
    unit_test::ResetProgramState();
}

} // namespace
