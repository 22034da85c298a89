// The usage screen: shown when fewer than three parameters are given, as
// plain lines on a pipe and as a coloured screen on a terminal.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness/board.h"
#include "harness/terminal.h"
#include "harness/tools.h"

namespace {

// The screen's rows below the title, with their label and text columns.
const std::vector<std::string> kBody = {
    "Version:     1.00A (92-11-30-BF)",
    "",
    "Purpose:     Vantrell GIVE command, via the DOS command line",
    "",
    "Format:      BRIMFOLD filename level area",
    "",
    "Parms:       filename  File to be placed on file list",
    "             level     [S]ysop  [E]verybody or number  (that level and higher)",
    "             area      One-character file area",
    "",
    "Examples:    BRIMFOLD FORSYSOP.ZIP S X",
    "             BRIMFOLD HIGHLEVS.LZH 5 Y",
    "",
    "ErrorLevel:  0 for success; 200 for no room on list; 255 for other error",
    "",
    "Notes:       This program MUST be run from the Vantrell directory.",
    "             The description file is assumed to be the same root name",
    "             as the file being given, but with an extension of S-D.",
};

// The title, centred: 48 characters from column 17.
const std::string kTitle = "                Brimfold places a file on the Vantrell file list";

std::vector<std::string> ExpectedLines() {
    std::vector<std::string> lines = {kTitle, "", ""};
    lines.insert(lines.end(), kBody.begin(), kBody.end());
    lines.push_back("");
    return lines;
}

TEST(UsageScreen, IsShownForFewerThanThreeParametersAndTouchesNoFile) {
    Board board;
    const std::vector<std::vector<std::string>> commandLines = {{}, {"NEW.ZIP"}, {"NEW.ZIP", "5"}};
    for (const auto& arguments : commandLines) {
        RunResult run = board.Run(arguments);
        EXPECT_EQ(run.exitCode, 255) << arguments.size() << " parameters";
        EXPECT_EQ(run.lines, ExpectedLines()) << run.output;
        EXPECT_EQ(run.errors, "");
        // No configuration is made, no data directory, no log.
        EXPECT_FALSE(board.Exists("VANTRELL.CFG"));
        EXPECT_FALSE(board.Exists("FILES"));
        EXPECT_FALSE(board.Exists("DEBUG.TXT"));
    }
}

// ---- on a terminal -------------------------------------------------------------------

// On a terminal (a pty of script's) whose TERM is dumb or unset no escape
// sequence can work: the screen is the plain lines, without one escape byte,
// also no question for the cursor's place.
TEST(UsageScreen, ChosenOnADumbTerminalIsPlainLinesWithoutAnEscapeByte) {
    RequireProgram("script", "the dumb terminal's test runs the program on a pty of script's");
    for (const std::string term : {"dumb", ""}) {
        SCOPED_TRACE("TERM=" + term);
        Board board;
        RunOptions options;
        options.term = term;
        options.wrapper = {"script", "--quiet", "--return", "--log-out", "/dev/null", "--command"};
        RunResult run = board.Run({}, options);
        EXPECT_EQ(run.exitCode, 255);
        EXPECT_EQ(run.output.find('\x1b'), std::string::npos) << run.output;
        // The pty ends its lines in CR LF.
        std::string expected;
        for (const std::string& line : ExpectedLines()) {
            expected += line + "\r\n";
        }
        EXPECT_EQ(run.output, expected);
    }
}

// A piece of a row in one colour: the colour the program asks for, and the
// shade a monochrome screen maps it to.
struct Piece {
    int row;
    int column;
    const char* text;
    int colour;
};

int Monochrome(int colour) {
    return colour >= 14 ? 15 : colour == 0 ? 0 : 7;
}

const Piece kPieces[] = {
    {4, 1, "Version:", 14},
    {4, 14, "1.00A (92-11-30-BF)", 5},
    {6, 1, "Purpose:", 14},
    {6, 14, "Vantrell GIVE command, via the DOS command line", 11},
    {8, 1, "Format:", 14},
    {8, 14, "BRIMFOLD", 11},
    {8, 23, "filename level area", 5},
    {10, 1, "Parms:", 14},
    {10, 14, "filename", 5},
    {10, 24, "File to be placed on file list", 11},
    {11, 14, "level", 5},
    {11, 24, "[S]ysop  [E]verybody or number  (that level and higher)", 11},
    {12, 14, "area", 5},
    {12, 24, "One-character file area", 11},
    {14, 1, "Examples:", 14},
    {14, 14, "BRIMFOLD FORSYSOP.ZIP S X", 11},
    {15, 14, "BRIMFOLD HIGHLEVS.LZH 5 Y", 11},
    {17, 1, "ErrorLevel:", 14},
    {17, 14, "0 for success; 200 for no room on list; 255 for other error", 12},
    {19, 1, "Notes:", 14},
    {19, 14, "This program MUST be run from the Vantrell directory.", 11},
    {20, 14, "The description file is assumed to be the same root name", 7},
    {21, 14, "as the file being given, but with an extension of S-D.", 7},
};

Screen UsageScreenOnTerminal(bool noColor, int& exitCode) {
    Board board;
    TerminalOptions options;
    options.workingDirectory = board.directory;
    options.noColor = noColor;
    TerminalSession session({board.program}, options);
    EXPECT_TRUE(session.WaitForExit());
    exitCode = session.ExitCode().value_or(-1);
    return session.Capture();
}

void ExpectShade(const Screen& screen, int column, int row, int colour, bool monochrome,
                 std::string_view what) {
    if (monochrome) {
        EXPECT_EQ(screen.Cell(column, row).bold, Monochrome(colour) == 15)
            << what << ", column " << column;
        EXPECT_EQ(screen.Foreground(column, row), 7) << what << ", column " << column;
    } else {
        EXPECT_EQ(screen.Foreground(column, row), colour) << what << ", column " << column;
    }
}

void ExpectUsageScreen(const Screen& screen, bool monochrome) {
    // The title bar spans the whole row: white on blue. A monochrome screen
    // shows it white on black, in plain SGR: bright as bold, no colours.
    EXPECT_EQ(screen.Text(1), kTitle);
    for (int column = 1; column <= 80; ++column) {
        EXPECT_EQ(screen.Background(column, 1), monochrome ? 0 : 1) << "title, column " << column;
        EXPECT_FALSE(screen.Cell(column, 1).reverse) << "title, column " << column;
    }
    for (int column = 17; column < 17 + 48; ++column) {
        if (screen.Cell(column, 1).glyph != " ") {
            ExpectShade(screen, column, 1, 15, monochrome, "title");
        }
    }
    for (int row = 2; row <= 21; ++row) {
        EXPECT_EQ(screen.Text(row), kBody.size() >= std::size_t(row - 3) && row >= 4
                                        ? kBody[std::size_t(row - 4)]
                                        : "")
            << "row " << row;
    }
    for (const Piece& piece : kPieces) {
        EXPECT_EQ(screen.Find(piece.text, piece.row), piece.column) << piece.text;
        std::string_view text = piece.text;
        for (std::size_t i = 0; i < text.size(); ++i) {
            int column = piece.column + static_cast<int>(i);
            if (text[i] != ' ') {
                ExpectShade(screen, column, piece.row, piece.colour, monochrome, piece.text);
                EXPECT_EQ(screen.Background(column, piece.row), 0)
                    << piece.text << ", column " << column;
            }
        }
    }
}

TEST(UsageScreen, ShowsEveryRowInItsColoursOnATerminal) {
    int exitCode = 0;
    Screen screen = UsageScreenOnTerminal(false, exitCode);
    EXPECT_EQ(exitCode, 255);
    ExpectUsageScreen(screen, false);
}

TEST(UsageScreen, ShowsItsRowsInTheMappedShadesOnAMonochromeScreen) {
    int exitCode = 0;
    Screen screen = UsageScreenOnTerminal(true, exitCode);
    EXPECT_EQ(exitCode, 255);
    ExpectUsageScreen(screen, true);
}

} // namespace
