// The terminal's modes around a box: nothing typed or reported while a box
// is up is echoed onto it or left for the shell, the terminal's settings are
// the same after the run as before it, and a stop hands the terminal back to
// the shell until the program is continued.
#include <gtest/gtest.h>

#include <signal.h>

#include <string>
#include <vector>

#include "harness/board.h"
#include "harness/program_process.h"
#include "harness/terminal.h"

namespace {

const std::string kUnreadableConfig(1878, '\x01'); // one byte short of a record
const std::string kPrompt = "Your choice (YN; Enter = Y):";

constexpr const char* kVertical = "\xE2\x94\x82"; // │

// The program run from a shell that notes the terminal's settings before and
// after it (before.txt, after.txt), then reads whatever input was left for
// it (leaked.txt), and prints the exit code where the prompt would be.
std::vector<std::string> InShell(const std::string& command) {
    return {"sh", "-c",
            "stty -a > before.txt; " + command +
                "; code=$?; stty -a > after.txt; "
                "stty -icanon min 0 time 3; dd bs=4096 count=1 of=leaked.txt 2>/dev/null; "
                "printf 'shell %s' $code; exit $code"};
}

// The prompt row of the question as it must stand: the prompt, then at most
// the echoed choice, inside the frame.
std::string PromptRow(const std::string& echo) {
    std::string inside = std::string(24, ' ') + kPrompt + "  " + echo;
    return kVertical + inside + std::string(78 - inside.size(), ' ') + kVertical;
}

// The terminal after the run: the settings it had before, no byte of input
// left over, and nothing on the screen but the program's own text and the
// shell's line after it.
void ExpectNothingLeaked(const Board& board, TerminalSession& session, int exitCode) {
    ASSERT_TRUE(session.WaitForText("shell " + std::to_string(exitCode)))
        << session.Capture().AllText();
    std::string before = board.ReadFile("before.txt");
    ASSERT_FALSE(before.empty());
    EXPECT_EQ(board.ReadFile("after.txt"), before);
    EXPECT_TRUE(board.Exists("leaked.txt"));
    EXPECT_EQ(board.ReadFile("leaked.txt"), "");
    std::string text = session.Capture().AllText();
    for (const char* trace : {"^[", "[<", ";13", "[D", "q"}) {
        EXPECT_EQ(text.find(trace), std::string::npos) << trace << " on the screen:\n" << text;
    }
    EXPECT_EQ(session.Format("#{mouse_any_flag}#{cursor_flag}"), "01");
}

// Keys typed while the refused key's beep sounds are not echoed onto the box
// (they are thrown away with the beep's settle pause); the box stays as it
// was and the shell gets nothing.
TEST(TerminalModesScreen, ChosenKeysTypedDuringTheBeepAreNeitherEchoedNorLeftForTheShell) {
    Board board;
    board.WriteConfig(kUnreadableConfig);
    TerminalSession session(InShell("./brimfold NEW.ZIP 5 Y"), In(board));
    ASSERT_TRUE(session.WaitForText(kPrompt));
    ProgramProcess program(board);
    // The program is held (SIGSTOP) in the beep's pauses until the keys
    // wait in the terminal's input, so that they come while it sounds
    // however loaded the machine. A hold that comes too late, once the beep
    // is over, is tried again with another refused key.
    bool held = false;
    for (int attempt = 0; attempt < 10 && !held; ++attempt) {
        const long readBefore = program.BytesRead();
        session.SendKeys({"x"});
        held = program.HoldInItsNextPause(readBefore);
    }
    ASSERT_TRUE(held) << "never held within the beep";
    const long readBefore = program.BytesRead();
    session.SendKeys({"q", "Left"});
    EXPECT_TRUE(program.WaitForUnread(4)); // q, then Esc [ D
    program.LetGo();
    ASSERT_TRUE(session.WaitForFormat("#{window_bell_flag}", "1"));
    ASSERT_TRUE(program.WaitUntilIdle(readBefore));
    EXPECT_EQ(session.Capture().Text(15), PromptRow("")) << session.Capture().AllText();
    EXPECT_FALSE(session.HasExited());

    session.SendKeys({"n"});
    ASSERT_TRUE(session.WaitForExit());
    EXPECT_EQ(session.ExitCode(), 255);
    EXPECT_EQ(board.ReadFile("VANTRELL.CFG"), kUnreadableConfig);
    ExpectNothingLeaked(board, session, 255);
}

// A click whose release arrives while the program pauses after the button,
// and mouse motion while the choice is echoed: neither shows on the box nor
// reaches the shell.
TEST(TerminalModesScreen, ChosenMouseReportsDuringTheBoxsPausesNeitherShowNorReachTheShell) {
    Board board;
    board.WriteConfig(kUnreadableConfig);
    board.MakeFileList(3);
    board.MakeDirectory("FILES");
    board.WriteFile("FILES/NEW.ZIP", "data");
    TerminalSession session(InShell("./brimfold NEW.ZIP 5 Y"), In(board));
    ASSERT_TRUE(session.WaitForText(kPrompt));
    ProgramProcess program(board);
    // A loaded machine can take longer than the program's pauses to send
    // the reports, so the program is held (SIGSTOP) in each pause until
    // they wait in the terminal's input, then let go.
    const long readBefore = program.BytesRead();
    session.SendBytes("\x1b[<0;40;13M"); // the left button at the rest cell
    ASSERT_TRUE(program.HoldInItsNextPause(readBefore)) << "never held in the 150 ms pause";
    const std::string release = "\x1b[<0;40;13m"; // released within the pause
    session.SendBytes(release);
    EXPECT_TRUE(program.WaitForUnread(static_cast<int>(release.size())));
    program.LetGo();
    // Moved while Y is echoed: once the echo shows, the program pauses 510 ms
    // before it hands the terminal back.
    ASSERT_TRUE(session.WaitForScreen(
        [](const Screen& screen) { return screen.Text(15) == PromptRow("Y"); }, "Y echoed"));
    ASSERT_TRUE(program.HoldInItsNextPause(-1)) << "never held in the pause of the echo";
    const std::string motion = "\x1b[<35;41;14M\x1b[<35;42;15M";
    session.SendBytes(motion);
    EXPECT_TRUE(program.WaitForUnread(static_cast<int>(motion.size())));
    program.LetGo();
    ASSERT_TRUE(session.WaitForExit());
    EXPECT_EQ(session.ExitCode(), 0);
    EXPECT_EQ(board.ReadFile("VANTRELL.CFG").size(), kConfigSize);
    EXPECT_EQ(session.Capture().Text(15), PromptRow("Y")) << session.Capture().AllText();
    ExpectNothingLeaked(board, session, 0);
}

// Reports that are no click (a malformed one, a press whose release never
// comes) leave the box as it was and nothing for the shell; the keyboard is
// heard after them.
TEST(TerminalModesScreen, ChosenMalformedReportsAndAPressWithoutReleaseLeaveNothingForTheShell) {
    Board board;
    board.WriteConfig(kUnreadableConfig);
    TerminalSession session(InShell("./brimfold NEW.ZIP 5 Y"), In(board));
    ASSERT_TRUE(session.WaitForText(kPrompt));
    ProgramProcess program(board);
    long readBefore = program.BytesRead();
    session.SendBytes("\x1b[<0;-40;13M\x1b[<0;40;13;1M\x1b[<0;40M");
    ASSERT_TRUE(program.WaitUntilIdle(readBefore));
    EXPECT_EQ(session.Format("#{window_bell_flag}"), "0");
    readBefore = program.BytesRead();
    session.SendBytes("\x1b[<2;40;13M"); // the right button, never released
    ASSERT_TRUE(session.WaitForFormat("#{window_bell_flag}", "1"));
    ASSERT_TRUE(program.WaitUntilIdle(readBefore));
    EXPECT_EQ(session.Capture().Text(15), PromptRow("")) << session.Capture().AllText();

    session.SendKeys({"n"});
    ASSERT_TRUE(session.WaitForExit());
    EXPECT_EQ(session.ExitCode(), 255);
    EXPECT_EQ(board.ReadFile("VANTRELL.CFG"), kUnreadableConfig);
    ExpectNothingLeaked(board, session, 255);
}

// Stopped while a box waits, the program hands the terminal back to the
// shell as it found it: mouse reporting off, cooked and echoing. Continued,
// it takes its modes back, draws the box again over what the shell wrote,
// and reads a single key without Enter.
TEST(TerminalModesScreen, ChosenStopHandsTheTerminalBackAndContinueTakesItAgain) {
    Board board;
    board.WriteConfig(kUnreadableConfig);
    // A shell with job control, as at a prompt: the stop returns to it, and
    // it continues the program in the foreground once a line is typed.
    TerminalSession session({"bash", "-c",
                             "set -m; stty -a > before.txt; ./brimfold NEW.ZIP 5 Y; code=$?; "
                             "stty -a > stopped.txt; echo; echo \"shell stopped $code\"; "
                             "read line; fg > /dev/null; code=$?; "
                             "stty -a > after.txt; printf 'shell %s' $code; exit $code"},
                            In(board));
    ASSERT_TRUE(session.WaitForText(kPrompt));
    Screen box = session.Capture();
    const ProgramProcess program(board);
    ASSERT_GT(program.Pid(), 0);

    ASSERT_EQ(::kill(program.Pid(), SIGTSTP), 0);
    ASSERT_TRUE(session.WaitForText("shell stopped 148")) << session.Capture().AllText();
    EXPECT_EQ(session.Format("#{mouse_any_flag}"), "0");
    EXPECT_EQ(board.ReadFile("stopped.txt"), board.ReadFile("before.txt"));
    session.SendText("go");
    session.SendKeys({"Enter"}); // the shell reads a line: the terminal is cooked

    // Drawn again whole: the shell's lines are gone, the box is as it was.
    EXPECT_TRUE(session.WaitForScreen(
        [&](const Screen& screen) { return screen.AllText() == box.AllText(); },
        "the box drawn again"));
    EXPECT_TRUE(session.WaitForFormat("#{mouse_any_flag}", "1"));
    EXPECT_EQ(session.Format("#{cursor_flag} #{cursor_x} #{cursor_y}"), "1 55 14");

    session.SendKeys({"n"}); // raw again: one key, no Enter
    ASSERT_TRUE(session.WaitForExit());
    EXPECT_EQ(session.ExitCode(), 255);
    EXPECT_EQ(board.ReadFile("VANTRELL.CFG"), kUnreadableConfig);
    EXPECT_EQ(board.ReadFile("after.txt"), board.ReadFile("before.txt"));
    EXPECT_EQ(session.Format("#{mouse_any_flag}#{cursor_flag}"), "01");
}

} // namespace
