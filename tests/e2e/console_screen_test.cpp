// The program in a real terminal: what the screen shows of the video page
// and in which colours, keys and the mouse reaching the program, the break
// key, and the terminal left as it was found.

#include <signal.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>

#include "harness/board.h"
#include "harness/terminal.h"

namespace fs = std::filesystem;

namespace {

bool HasWord(const std::string& text, const std::string& word) {
    std::istringstream words(text);
    std::string each;
    while (words >> each) {
        if (each == word) {
            return true;
        }
    }
    return false;
}

// A board without VANTRELL.CFG: the program says so in a notice box and
// waits for a key.
class NoticeScreenTest : public ::testing::Test {
  protected:
    Board board;
};

TEST_F(NoticeScreenTest, BoxIsDrawnInItsColoursAndWaitsWithTheMouseReported) {
    TerminalSession session({board.program, "NEW.ZIP", "5", "Y"}, In(board));
    ASSERT_TRUE(session.WaitForText("Press any key to continue"));
    Screen screen = session.Capture();
    ASSERT_EQ(screen.Rows(), 25);
    EXPECT_EQ(screen.Cell(1, 1).glyph, "┌");
    EXPECT_EQ(screen.Cell(80, 25).glyph, "┘");
    EXPECT_EQ(screen.Cell(1, 13).glyph, "│");
    EXPECT_EQ(screen.Attribute(1, 1), 0x0C); // light red on black
    int title = screen.Find("Vantrell has not been", 10);
    ASSERT_GT(title, 0) << screen.AllText();
    EXPECT_EQ(screen.Attribute(title, 10), 0x4E);     // yellow on red
    EXPECT_EQ(screen.Attribute(title - 1, 10), 0x4E); // its blank in front too
    EXPECT_EQ(screen.Find("Press any key to continue", 15), 27);
    EXPECT_EQ(screen.Attribute(27, 15), 0x0B); // light cyan on black
    EXPECT_EQ(screen.Attribute(40, 20), 0x07); // the terminal's own colours
    EXPECT_EQ(session.Format("#{cursor_flag}"), "1");
    EXPECT_EQ(session.Format("#{mouse_any_flag}#{mouse_sgr_flag}"), "11");
    EXPECT_EQ(session.Format("#{alternate_on}"), "0");

    session.SendKeys({"Enter"});
    ASSERT_TRUE(session.WaitForExit());
    EXPECT_TRUE(board.Exists("VANTRELL.CFG"));
    EXPECT_EQ(session.Format("#{cursor_flag}"), "1");
    EXPECT_EQ(session.Format("#{mouse_any_flag}#{mouse_sgr_flag}"), "00");
}

TEST_F(NoticeScreenTest, MouseMotionEndsTheNotice) {
    TerminalSession session({board.program, "NEW.ZIP", "5", "Y"}, In(board));
    ASSERT_TRUE(session.WaitForText("Press any key to continue"));
    session.SendBytes("\x1b[<35;70;3M"); // the pointer moved to column 70, row 3
    ASSERT_TRUE(session.WaitForExit());
    EXPECT_TRUE(board.Exists("VANTRELL.CFG"));
}

TEST_F(NoticeScreenTest, ChosenBreakKeyEndsWith255AndLeavesTheTerminalAsFound) {
    // The shell reports the terminal's modes after the program has ended.
    std::string settings = board.directory + "/stty.txt";
    TerminalSession session(
        {"sh", "-c", "./brimfold NEW.ZIP 5 Y; code=$?; stty -a > stty.txt; exit $code"}, In(board));
    ASSERT_TRUE(session.WaitForText("Press any key to continue"));
    session.SendKeys({"C-c"});
    ASSERT_TRUE(session.WaitForExit());
    EXPECT_EQ(session.ExitCode(), 255);
    EXPECT_NE(session.Capture().AllText().find("^C"), std::string::npos);
    EXPECT_FALSE(board.Exists("VANTRELL.CFG")); // nothing answered on the user's behalf
    std::string modes = board.ReadFile("stty.txt");
    ASSERT_FALSE(modes.empty());
    for (std::string mode : {"icanon", "echo", "isig", "icrnl", "ixon"}) {
        EXPECT_TRUE(HasWord(modes, mode)) << mode << " is off:\n" << modes;
    }
    EXPECT_EQ(session.Format("#{cursor_flag}#{mouse_any_flag}"), "10");
}

// The running program of the board (its process id), 0 when none runs.
pid_t ProgramOf(const Board& board) {
    std::error_code ignored;
    const fs::path program = fs::canonical(board.program, ignored);
    for (const auto& process : fs::directory_iterator("/proc", ignored)) {
        const std::string id = process.path().filename().string();
        if (id.find_first_not_of("0123456789") == std::string::npos &&
            fs::read_symlink(process.path() / "exe", ignored) == program) {
            return static_cast<pid_t>(std::stol(id));
        }
    }
    return 0;
}

// SIGTERM or SIGHUP while the box waits, or a signal that ends a program by
// default (SIGALRM, SIGUSR1): what is left of the box is cleared below its
// prompt, as after the break key, so the shell's next line stands on a line
// of its own and no frame is left around it, and mouse reporting is off.
TEST_F(NoticeScreenTest, MendedTermAndHupClearTheRestOfTheBoxAsTheBreakKeyDoes) {
    for (int signalNumber : {SIGTERM, SIGHUP, SIGALRM, SIGUSR1}) {
        SCOPED_TRACE(signalNumber);
        TerminalSession session(
            {"bash", "-c", "set -m; ./brimfold NEW.ZIP 5 Y; echo \"shell: $?\""}, In(board));
        ASSERT_TRUE(session.WaitForText("Press any key to continue"));
        pid_t program = ProgramOf(board);
        ASSERT_GT(program, 0);
        ASSERT_EQ(::kill(program, signalNumber), 0);
        const std::string told = "shell: " + std::to_string(128 + signalNumber);
        ASSERT_TRUE(session.WaitForText(told)) << session.Capture().AllText();

        Screen screen = session.Capture();
        int prompt = 0;
        for (int row = 1; row <= screen.Rows() && prompt == 0; ++row) {
            prompt = screen.Find("Press any key to continue", row) > 0 ? row : 0;
        }
        ASSERT_GT(prompt, 0) << screen.AllText();
        // The shell's own word for the signal ("Terminated", "Hangup") may
        // come first; below the prompt nothing of the box is left.
        int shell = screen.Text(prompt + 1) == told ? prompt + 1 : prompt + 2;
        EXPECT_EQ(screen.Text(shell), told) << screen.AllText();
        for (int row = prompt + 1; row <= screen.Rows(); ++row) {
            EXPECT_EQ(screen.Text(row).find("\u2502"), std::string::npos)
                << "a frame left on row " << row << " of\n"
                << screen.AllText();
            if (row > shell) {
                EXPECT_EQ(screen.Text(row), "") << "row " << row << " of\n" << screen.AllText();
            }
        }
        EXPECT_EQ(session.Format("#{cursor_flag}#{mouse_any_flag}"), "10");
        EXPECT_FALSE(board.Exists("VANTRELL.CFG"));
    }
}

TEST_F(NoticeScreenTest, FiftyRowsPutTheBoxLowerAndTheFrameOnTheLastRow) {
    TerminalSession session({board.program, "NEW.ZIP", "5", "Y"}, In(board, 50));
    ASSERT_TRUE(session.WaitForText("Press any key to continue"));
    Screen screen = session.Capture();
    ASSERT_EQ(screen.Rows(), 50);
    EXPECT_GT(screen.Find("Vantrell has not been", 23), 0) << screen.AllText();
    EXPECT_EQ(screen.Cell(1, 50).glyph, "└");
    EXPECT_EQ(screen.Cell(80, 50).glyph, "┘");
    session.SendKeys({"y"});
    ASSERT_TRUE(session.WaitForExit());
}

TEST(OutcomeScreenTest, ChosenLinesFollowWhatWasOnTheTerminalAndStayAfterTheEnd) {
    Board board;
    board.WriteConfig(ConfigBytes(100));
    board.MakeFileList(5);
    board.MakeDirectory("FILES");
    board.WriteFile("FILES/NEW.ZIP", "data");
    TerminalSession session({"sh", "-c", "echo 'before the run'; ./brimfold NEW.ZIP 5 Y"},
                            In(board));
    ASSERT_TRUE(session.WaitForExit());
    EXPECT_EQ(session.ExitCode(), 0);
    Screen screen = session.Capture();
    EXPECT_EQ(screen.Text(1), "before the run");
    EXPECT_EQ(screen.Text(2).rfind("Checking the list", 0), 0u) << screen.AllText();
    EXPECT_EQ(screen.Text(3), "File placed on file list.") << screen.AllText();
    EXPECT_EQ(session.Format("#{cursor_y}"), "3"); // from 0: the row after the last line
}

TEST(TerminalHarnessTest, ReadsColoursOfAPlainShellCommand) {
    TerminalSession session({"printf", "ab\\033[97;44mCD\\033[0m \\033[1;33mY\\033[0m"});
    ASSERT_TRUE(session.WaitForExit());
    EXPECT_EQ(session.ExitCode(), 0);
    Screen screen = session.Capture();
    EXPECT_EQ(screen.Text(1), "abCD Y");
    EXPECT_EQ(screen.Attribute(1, 1), 0x07);
    EXPECT_EQ(screen.Attribute(3, 1), 0x1F);
    EXPECT_EQ(screen.Cell(6, 1).foreground, 6);
    EXPECT_TRUE(screen.Cell(6, 1).bold);
    EXPECT_EQ(screen.Find("CD", 1), 3);
}

} // namespace
