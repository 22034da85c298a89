// The fatal error report and the diagnostic log DEBUG.TXT: the screen, the
// log line, the pause and the exit code; the notice for a line that could
// not be written.
#include "run/fatal_report.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include "console/screen.h"
#include "dos/dos.h"
#include "pc/pc.h"
#include "run/debug_log.h"
#include "run/startup.h"
#include "seams/seam.h"
#include "support/console_screen.h"
#include "support/program_test.h"
#include "support/scratch_directory.h"

namespace {

using console_test::CellAttribute;
using console_test::CellCharacter;
using console_test::RowText;
using console_test::TrimmedRow;

const std::string kShade = "\xB0";

// A run in a fresh board directory (the current one, HomeDirectory empty) on
// a 25-row colour screen, with the exit hook installed as at start-up.
class FatalReport : public unit_test::ProgramTest {
  protected:
    void SetUp() override {
        ProgramTest::SetUp();
        console_test::FillScreen('X', 0x1E);
        pc::GotoXY(1, 1);
        SetStartupAttribute(0x07);
        dos::AddExitStep(ExitHook);
    }

    // Runs the report and gives the exit code it ended with.
    static int Report(std::uint8_t errorLevel, const CountedString<80>& title,
                      const CountedString<255>& detail, bool clearFirst) {
        const std::optional<int> code =
            unit_test::ExitCodeOf([&] { ReportFatal(errorLevel, title, detail, clearFirst); });
        if (!code) {
            ADD_FAILURE() << "ReportFatal returned";
        }
        return code.value_or(-1);
    }
};

TEST_F(FatalReport, ShowsBothLinesOnAClearedScreenLogsThemAndEnds) {
    SetCursorVisible(false);
    EXPECT_EQ(Report(255, "Illegal eligibility level", "Must be S, E, or 1 to 8", true), 255);

    // Title on the top row, centred, in element 14 (yellow on red) with a
    // blank either side; one empty row; the detail in element 15.
    const std::string title = " Illegal eligibility level ";
    int titleColumn = (80 - static_cast<int>(title.size())) / 2 + 1;
    EXPECT_EQ(RowText(1).substr(titleColumn - 1, title.size()), title);
    EXPECT_EQ(CellAttribute(titleColumn, 1), 0x4E);
    EXPECT_EQ(CellAttribute(titleColumn + static_cast<int>(title.size()) - 1, 1), 0x4E);
    EXPECT_EQ(TrimmedRow(2), "");
    EXPECT_EQ(TrimmedRow(3), "Must be S, E, or 1 to 8");
    EXPECT_EQ(CellAttribute(console_test::FirstColumnUsed(3), 3), 0x0F);
    for (int row = 4; row <= 25; ++row) {
        EXPECT_EQ(TrimmedRow(row), "") << "row " << row;
    }

    EXPECT_EQ(ReadHostFile("DEBUG.TXT"),
              "DISPLAYX" + kShade + "255/Illegal eligibility level/Must be S, E, or 1 to 8" +
                  kShade + "\r\n");
    EXPECT_EQ(seam::RecordedMillis(), 1000u);
    // The exit hook ran: cursor shown, attribute of the start, log closed.
    EXPECT_TRUE(screenState.cursorVisible);
    EXPECT_EQ(pc::Attribute(), 0x07);
    EXPECT_FALSE(debugLogState.debugLogOpen);
}

TEST_F(FatalReport, WithoutDetailShowsTheTitleOnly) {
    EXPECT_EQ(Report(255, "Program cancelled", "", true), 255);
    EXPECT_EQ(TrimmedRow(1), "Program cancelled");
    for (int row = 2; row <= 25; ++row) {
        EXPECT_EQ(TrimmedRow(row), "") << "row " << row;
    }
    EXPECT_EQ(ReadHostFile("DEBUG.TXT"),
              "DISPLAYX" + kShade + "255/Program cancelled/" + kShade + "\r\n");
}

TEST_F(FatalReport, WithoutClearingLeavesABlankLineAfterTheOutputSoFar) {
    console_test::FillScreen(' ', 0x07);
    pc::WriteText("Checking the list...");
    screenState.startupAttribute = 0x1E;
    EXPECT_EQ(Report(7, "Can not open VANTRELL.SOF", "File not found", false), 7);
    EXPECT_EQ(TrimmedRow(1), "Checking the list...");
    EXPECT_EQ(TrimmedRow(2), "");
    EXPECT_EQ(RowText(3).substr(0, 27), " Can not open VANTRELL.SOF ");
    EXPECT_EQ(TrimmedRow(4), "");
    EXPECT_EQ(RowText(5).substr(0, 15), "File not found ");
    EXPECT_EQ(pc::Attribute(), 0x1E); // the start-up attribute is back
    EXPECT_EQ(ReadHostFile("DEBUG.TXT"),
              "DISPLAYX" + kShade + "7/Can not open VANTRELL.SOF/File not found" + kShade + "\r\n");
}

TEST_F(FatalReport, ReplacesTheLogOfAnEarlierRun) {
    WriteHostFile("DEBUG.TXT", "an older run's line\r\n");
    Report(255, "Program cancelled", "", true);
    EXPECT_EQ(ReadHostFile("DEBUG.TXT"),
              "DISPLAYX" + kShade + "255/Program cancelled/" + kShade + "\r\n");
}

TEST_F(FatalReport, ARunWithoutALogLineLeavesTheLogAlone) {
    WriteHostFile("DEBUG.TXT", "an older run's line\r\n");
    ExitHook();
    EXPECT_EQ(ReadHostFile("DEBUG.TXT"), "an older run's line\r\n");
}

TEST_F(FatalReport, MendedCutsTheLogTextAt255Characters) {
    const std::string detail(300, 'd');
    Report(255, "T", Text(detail), true);
    const std::string text = "255/T/" + std::string(249, 'd');
    EXPECT_EQ(ReadHostFile("DEBUG.TXT"), "DISPLAYX" + kShade + text + kShade + "\r\n");
    // On the screen the detail keeps the 80 columns of its row.
    EXPECT_EQ(RowText(3), std::string(80, 'd'));
}

TEST_F(FatalReport, AFailedLogCreationEndsWithTheRunTimeError) {
    seam::FailFileOperation(seam::FileOp::create, 1, EACCES);
    EXPECT_EQ(Report(255, "Program cancelled", "", true), 5);
    EXPECT_EQ(seam::RecordedMillis(), 0u); // the rest of the report is not done
    EXPECT_FALSE(HostEntryExists("DEBUG.TXT"));
}

TEST_F(FatalReport, LogLinesFillTheirTagAndStayInTheOpenLog) {
    MakeHostDirectory("LOGS");
    PlaceDebugLog("LOGS\\");
    LogDebug("ERR", "first");
    LogDebug("EIGHTCHR", "second");
    LogDebug("", "");
    EXPECT_TRUE(debugLogState.debugLogOpen);
    // Each line is on the disk as soon as it is written.
    EXPECT_EQ(ReadHostFile("LOGS/DEBUG.TXT"), "ERR" + std::string(6, '\xB0') + "first" + kShade +
                                                  "\r\n" + "EIGHTCHR" + kShade + "second" + kShade +
                                                  "\r\n" + std::string(10, '\xB0') + "\r\n");
}

TEST_F(FatalReport, AFailedLogWriteShowsTheNoticeAndWaitsForAKey) {
    console_test::FillScreen(' ', 0x07);
    pc::GotoXY(5, 3);
    seam::PushKeys(std::string("\0\x3bZ", 3)); // F1, then a key for later
    seam::FailFileOperation(seam::FileOp::write, 1, ENOSPC);
    const std::string text(100, 't');
    LogDebug("ERR", Text(text));

    // The notice on the bottom row, white on red, cut at the row's end.
    std::string notice = kShade + "BUG" + kShade + "101" + kShade + "ERR" + kShade + text;
    notice.resize(80);
    EXPECT_EQ(RowText(25), notice);
    for (int column = 1; column <= 80; ++column) {
        EXPECT_EQ(CellAttribute(column, 25), 0x4F) << "column " << column;
    }
    EXPECT_EQ(CellCharacter(1, 26), ' '); // nothing beyond the screen
    EXPECT_EQ(pc::WhereX(), 5);           // the cursor has not moved
    EXPECT_EQ(pc::WhereY(), 3);

    // A tone before the wait and another after it; the whole key is read.
    const std::vector<seam::Tone> tones = seam::RecordedTones();
    ASSERT_EQ(tones.size(), 4u);
    EXPECT_EQ(tones[0].hertz, 2500u);
    EXPECT_EQ(tones[1].hertz, 0u);
    EXPECT_EQ(tones[1].atMillis - tones[0].atMillis, 10u);
    EXPECT_EQ(tones[2].hertz, 3000u);
    EXPECT_EQ(tones[3].hertz, 0u);
    EXPECT_EQ(tones[3].atMillis - tones[2].atMillis, 10u);
    EXPECT_EQ(pc::ReadKey(), 'Z');

    // The dropped line is not in the log, and the log goes on.
    LogDebug("NEXT", "x");
    EXPECT_EQ(ReadHostFile("DEBUG.TXT"), "NEXT" + std::string(5, '\xB0') + "x" + kShade + "\r\n");
}

// Off a terminal nobody reads the report while it pauses: a script goes on at
// once.
TEST_F(FatalReport, ChosenPausesOnlyWhenStandardOutputIsATerminal) {
    std::vector<std::string> writes;
    seam::UsePlainTextOutput(&writes);
    EXPECT_EQ(Report(255, "Program cancelled", "", true), 255);
    EXPECT_EQ(seam::RecordedMillis(), 0u);
    EXPECT_EQ(ReadHostFile("DEBUG.TXT"),
              "DISPLAYX" + kShade + "255/Program cancelled/" + kShade + "\r\n");
    seam::UseScriptedConsole(25);
}

// When the screen is plain text, nothing shows its bottom row: the whole
// notice is a line on standard error, and a key is waited for only from a
// terminal.
TEST_F(FatalReport, ChosenAFailedLogWriteOffATerminalIsALineOnStandardError) {
    const std::string text(100, 't');
    const std::string notice = "░BUG░101░ERR░" + text + "░►\n";
    for (bool keyboardIsTerminal : {false, true}) {
        SCOPED_TRACE(keyboardIsTerminal ? "keys from a terminal" : "keys from a pipe");
        std::vector<std::string> writes;
        seam::UsePlainTextOutput(&writes);
        if (!keyboardIsTerminal) {
            seam::KeysFromPipe();
        }
        seam::PushKeys("k");
        seam::FailFileOperation(seam::FileOp::write, 1, ENOSPC);
        ::testing::internal::CaptureStderr();
        LogDebug("ERR", Text(text));
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), notice);
        EXPECT_EQ(pc::KeyPressed(), !keyboardIsTerminal); // the key was read only from the terminal
        EXPECT_TRUE(writes.empty());                      // nothing of it on standard output
        CloseDebugLog();
        seam::UseScriptedConsole(25);
    }
}

TEST_F(FatalReport, AShortFailureNoticeEndsWithItsPointer) {
    seam::UseScriptedConsole(43);
    console_test::FillScreen(' ', 0x07);
    seam::PushKeys("k");
    seam::FailFileOperation(seam::FileOp::write, 1, EACCES);
    LogDebug("TAG", "oops");
    const std::string notice =
        kShade + "BUG" + kShade + "5" + kShade + "TAG" + kShade + "oops" + kShade + "\x10";
    EXPECT_EQ(RowText(43).substr(0, notice.size() + 1), notice + " ");
    EXPECT_EQ(CellAttribute(static_cast<int>(notice.size()), 43), 0x4F);
    EXPECT_FALSE(pc::KeyPressed());
}

} // namespace
