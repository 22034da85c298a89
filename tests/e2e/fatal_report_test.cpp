// The fatal report as a sysop meets it: the one line that DEBUG.TXT keeps of
// the last run that ended in one, the report on a real terminal, the notice
// on the bottom row when that line cannot be written, and the terminal left
// in the state it was found in.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness/board.h"
#include "harness/program_process.h"
#include "harness/terminal.h"
#include "harness/tools.h"

namespace {

// A log that takes no bytes: the program run under a file size limit of 0,
// so that DEBUG.TXT is made but its line fails (EFBIG, the DOS error 162).
// A device in the log's place would not do: the program writes its log only
// into a regular file, and a link to one would not do either.
const std::vector<std::string> kNoFileBytes = {"prlimit", "--fsize=0"};

constexpr const char* kDate = "2026-12-20";
const std::vector<std::string> kGive = {"NEW.ZIP", "5", "Y"};
const std::vector<std::string> kIllegalLevel = {"NEW.ZIP", "X", "Y"};
const std::string kIllegalLevelLine =
    "DISPLAYX\xB0"
    "255/Illegal eligibility level/Must be S, E, or 1 to 8\xB0\r\n";

// A configured board with NEW.ZIP in its file directory, but no list yet.
void MakeBoardWithoutList(const Board& board) {
    board.WriteConfig(ConfigBytes(100));
    board.MakeDirectory("FILES");
    board.WriteFile("FILES/NEW.ZIP", "data");
}

RunResult RunOn(Board& board, const std::vector<std::string>& arguments) {
    RunOptions options;
    options.date = kDate;
    return board.Run(arguments, options);
}

// ---- DEBUG.TXT ----------------------------------------------------------------------------

TEST(FatalLog, KeepsOnlyTheLastFatalReportAndOutlivesOtherRuns) {
    Board board;
    MakeBoardWithoutList(board);
    board.WriteFile("DEBUG.TXT", std::string(300, 'o') + "\r\nan older run's line\r\n");

    RunResult noList = RunOn(board, kGive);
    EXPECT_EQ(noList.exitCode, 255);
    const std::string noListLine = "DISPLAYX\xB0"
                                   "255/Can not open " +
                                   HomeOf(board) + "VANTRELL.SOF/File not found\xB0\r\n";
    EXPECT_EQ(board.ReadFile("DEBUG.TXT"), noListLine);

    // A shorter line replaces the longer one whole: nothing of it is left behind.
    RunResult level = RunOn(board, kIllegalLevel);
    EXPECT_EQ(level.exitCode, 255);
    ASSERT_LT(kIllegalLevelLine.size(), noListLine.size());
    EXPECT_EQ(board.ReadFile("DEBUG.TXT"), kIllegalLevelLine);

    // Runs that end without a fatal report, whatever their exit code, leave the log alone.
    board.MakeFileList(1);
    struct Quiet {
        const char* what;
        std::vector<std::string> arguments;
        int exitCode;
    };
    const Quiet quiet[] = {
        {"file placed", kGive, 0},
        {"file renewed", kGive, 0},
        {"file not in the file directory", {"OTHER.ZIP", "5", "Y"}, 255},
        {"no room on the list", {"ZIP.NEW", "5", "Y"}, 200},
        {"usage screen", {"NEW.ZIP"}, 255},
    };
    board.WriteFile("FILES/ZIP.NEW", "data");
    for (const Quiet& q : quiet) {
        RunResult run = RunOn(board, q.arguments);
        EXPECT_EQ(run.exitCode, q.exitCode) << q.what << "\n" << run.output;
        EXPECT_EQ(board.ReadFile("DEBUG.TXT"), kIllegalLevelLine) << q.what;
    }
}

// The longest texts that reach the report end to end are the titles about a
// file: the path makes them long, and they are fitted to the screen before
// the report sees them (the board's directory, 15 characters under /tmp, is
// "\TMP\BF-XXXXXX\" and the subdirectory adds its length and a "\"). No
// detail reaches 80 characters, so the cut at 255 is left to the unit tests.
TEST(FatalLog, HoldsTheTitleFittedToTheScreenForALongPath) {
    struct Case {
        const char* subdirectory;
        std::size_t pathLength; // of the list's DOS path
        const char* form;       // "Can not open " + path, "OPEN " + path, or the name only
    };
    const Case cases[] = {
        {"abcd", 32, "whole"},
        {"abcde", 33, "upper"},
        {"abcdefgh", 36, "upper"},
        {"abcdefghi", 37, "name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.subdirectory);
        Board board(c.subdirectory);
        MakeBoardWithoutList(board);
        const std::string path = HomeOf(board) + "VANTRELL.SOF";
        ASSERT_EQ(path.size(), c.pathLength);
        const std::string form = c.form;
        const std::string title = form == "whole"   ? "Can not open " + path
                                  : form == "upper" ? "OPEN " + path
                                                    : std::string("Can not open VANTRELL.SOF");

        RunResult run = RunOn(board, kGive);

        EXPECT_EQ(run.exitCode, 255);
        EXPECT_EQ(board.ReadFile("DEBUG.TXT"), "DISPLAYX\xB0"
                                               "255/" +
                                                   title + "/File not found\xB0\r\n");
        ASSERT_FALSE(run.lines.empty());
        EXPECT_NE(run.output.find(" " + title + "\n"), std::string::npos) << run.output;
    }
}

// ---- on a terminal ------------------------------------------------------------------------

// The report on a cleared screen, and the terminal as it was found once the
// program has ended: the shell's next text in the terminal's own colours and
// the cursor shown. The same holds when the break key ends a box.
TEST(FatalScreen, ChosenTerminalIsLeftInItsOwnColoursWithTheCursorShown) {
    struct Case {
        const char* what;
        std::vector<std::string> arguments;
        std::string configuration; // empty: none
        const char* waitFor;       // before key is sent
        std::vector<std::string> keys;
    };
    const Case cases[] = {
        {"illegal level", kIllegalLevel, "", "Must be S, E, or 1 to 8", {}},
        {"break key at the question", kGive, std::string(1878, '\x01'), "Your choice", {"C-c"}},
        {"break key at the notice", kGive, "", "Press any key", {"C-c"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Board board;
        if (!c.configuration.empty()) {
            board.WriteConfig(c.configuration);
        }
        std::string line = "./brimfold";
        for (const std::string& argument : c.arguments) {
            line += " " + argument;
        }
        TerminalSession session({"sh", "-c", line + "; code=$?; printf after; exit $code"},
                                In(board));
        ASSERT_TRUE(session.WaitForText(c.waitFor)) << session.Capture().AllText();
        if (!c.keys.empty()) {
            EXPECT_EQ(session.Format("#{cursor_flag}"), "1"); // shown while a box waits
            session.SendKeys(c.keys);
        }
        ASSERT_TRUE(session.WaitForExit());
        EXPECT_EQ(session.ExitCode(), 255);
        Screen screen = session.Capture();
        int row = 1;
        while (row <= screen.Rows() && screen.Find("after", row) == 0) {
            ++row;
        }
        ASSERT_LE(row, screen.Rows()) << screen.AllText();
        const ScreenCell& after = screen.Cell(screen.Find("after", row), row);
        EXPECT_EQ(after.foreground, -1);
        EXPECT_EQ(after.background, -1);
        EXPECT_FALSE(after.bold || after.reverse || after.blink);
        EXPECT_EQ(session.Format("#{cursor_flag}"), "1");
        EXPECT_EQ(session.Format("#{mouse_any_flag}"), "0");
    }
}

TEST(FatalScreen, ReportStandsOnTheTopRowsInItsColours) {
    Board board;
    TerminalSession session({board.program, "NEW.ZIP", "X", "Y"}, In(board));
    ASSERT_TRUE(session.WaitForExit());
    EXPECT_EQ(session.ExitCode(), 255);
    Screen screen = session.Capture();
    // " Illegal eligibility level " (27 characters) centred; the blanks are the title's.
    EXPECT_EQ(screen.Find("Illegal eligibility level", 1), 28) << screen.AllText();
    for (int column : {27, 28, 52, 53}) {
        EXPECT_EQ(screen.Attribute(column, 1), 0x4E) << column; // yellow on red
    }
    EXPECT_EQ(screen.Attribute(26, 1), 0x07);
    EXPECT_EQ(screen.Text(2), "");
    // "Must be S, E, or 1 to 8 " (24 characters) centred.
    EXPECT_EQ(screen.Find("Must be S, E, or 1 to 8", 3), 29);
    EXPECT_EQ(screen.Attribute(29, 3), 0x0F); // white on black
    EXPECT_EQ(screen.Attribute(52, 3), 0x0F);
    EXPECT_EQ(board.ReadFile("DEBUG.TXT"), kIllegalLevelLine);
}

// DEBUG.TXT that takes no bytes: the line is shown on the bottom row instead,
// with the write's error code, and the program waits for a key before it
// ends. A notice longer than the row stops at its last column.
TEST(FatalScreen, UnwritableLogShowsItsLineOnTheBottomRowUntilAKey) {
    RequireProgram("prlimit", "the log is made unwritable by a file size limit");
    struct Case {
        const char* what;
        int rows;
        const char* subdirectory;
        bool configured; // a board with a configuration but no list
        std::vector<std::string> arguments;
    };
    const Case cases[] = {
        {"25 rows", 25, "", false, kIllegalLevel},
        {"50 rows", 50, "", false, kIllegalLevel},
        {"longer than the row", 25, "abcd", true, kGive},
        {"longer than the row, 24 rows", 24, "abcd", true, kGive},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Board board(c.subdirectory);
        if (c.configured) {
            MakeBoardWithoutList(board);
        }
        std::vector<std::string> command = kNoFileBytes;
        command.push_back(board.program);
        command.insert(command.end(), c.arguments.begin(), c.arguments.end());
        std::string text = c.configured
                               ? "255/Can not open " + HomeOf(board) + "VANTRELL.SOF/File not found"
                               : "255/Illegal eligibility level/Must be S, E, or 1 to 8";
        // "░BUG░162░DISPLAYX░" + text + "░►", with 162 for a file size limit.
        std::string notice = "\xE2\x96\x91"
                             "BUG\xE2\x96\x91"
                             "162\xE2\x96\x91"
                             "DISPLAYX\xE2\x96\x91" +
                             text + "\xE2\x96\x91\xE2\x96\xBA";
        std::size_t noticeLength = 18 + text.size() + 2;

        TerminalSession session(command, In(board, c.rows));
        ASSERT_TRUE(session.WaitForText("BUG"));
        Screen screen = session.Capture();
        ASSERT_EQ(screen.Rows(), c.rows);
        EXPECT_EQ(screen.Cell(1, c.rows).glyph, ">");
        EXPECT_EQ(screen.Attribute(1, c.rows), 0x4A); // light green on red
        if (noticeLength <= 80) {
            EXPECT_EQ(screen.Text(c.rows), ">" + notice.substr(3)) << screen.AllText();
        } else {
            // The bottom row holds the notice's first 80 characters; nothing
            // wrapped or scrolled.
            EXPECT_EQ(screen.Text(c.rows).rfind(">BUG\xE2\x96\x91"
                                                "162",
                                                0),
                      0u);
            EXPECT_EQ(screen.Cell(80, c.rows).glyph, std::string(1, text[80 - 18 - 1]));
            EXPECT_NE(screen.Text(1).find("Can not open"), std::string::npos) << screen.AllText();
        }
        for (int column = 2; column <= 80 && column <= static_cast<int>(noticeLength); ++column) {
            EXPECT_EQ(screen.Attribute(column, c.rows), 0x4F) << column; // white on red
        }
        EXPECT_EQ(session.Format("#{window_bell_flag}"), "1");

        // It waits for a key without a time limit.
        EXPECT_TRUE(ProgramProcess(board).WaitUntilIdle());
        EXPECT_FALSE(session.HasExited());

        session.SendKeys({"z"});
        ASSERT_TRUE(session.WaitForExit());
        EXPECT_EQ(session.ExitCode(), 255);
        screen = session.Capture();
        EXPECT_EQ(screen.Cell(1, c.rows).glyph, "\xE2\x96\x91"); // the first character back
        EXPECT_EQ(screen.Attribute(1, c.rows), 0x4F);
        EXPECT_EQ(session.Format("#{cursor_flag}"), "1");
    }
}

// When standard output is no terminal nothing shows the bottom row: the
// notice is a line on standard error instead. With input from a pipe nobody
// could answer it, so the run goes on at once; with a terminal for input it
// waits there for a key, the notice shown on that terminal.
TEST(FatalLog, ChosenAnUnwritableLogOffATerminalIsANoticeOnStandardError) {
    RequireProgram("prlimit", "the log is made unwritable by a file size limit");
    const std::string notice = "\xE2\x96\x91"
                               "BUG\xE2\x96\x91"
                               "162\xE2\x96\x91"
                               "DISPLAYX\xE2\x96\x91"
                               "255/Illegal eligibility level/Must be S, E, or 1 to 8"
                               "\xE2\x96\x91\xE2\x96\xBA";
    Board board;
    // No fixed date: the library that fixes it makes files of its own, which
    // the limit would refuse it.
    RunResult run = board.Run(kIllegalLevel, {.wrapper = kNoFileBytes});
    EXPECT_EQ(run.exitCode, 255);
    EXPECT_EQ(run.errors, notice + "\n");
    EXPECT_NE(run.output.find("Illegal eligibility level"), std::string::npos);
    EXPECT_EQ(run.output.find("BUG"), std::string::npos);

    // The pipe to cat takes the screen, which the limit would refuse a file.
    TerminalSession session(
        {"bash", "-c", "set -o pipefail; prlimit --fsize=0 ./brimfold NEW.ZIP X Y | cat > out.txt"},
        In(board));
    ASSERT_TRUE(session.WaitForText(notice)) << session.Capture().AllText();
    EXPECT_TRUE(ProgramProcess(board).WaitUntilIdle());
    EXPECT_FALSE(session.HasExited());
    session.SendKeys({"z"});
    ASSERT_TRUE(session.WaitForExit());
    EXPECT_EQ(session.ExitCode(), 255);
    EXPECT_NE(board.ReadFile("out.txt").find("Illegal eligibility level"), std::string::npos);
}

} // namespace
