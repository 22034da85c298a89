// The terminal's modes around a box: nothing typed or reported while a box
// is up is echoed onto it or left for the shell, the terminal's settings are
// the same after the run as before it, and a stop hands the terminal back to
// the shell until the program is continued.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "harness/board.h"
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

void Pause(int millis) {
    std::this_thread::sleep_for(std::chrono::milliseconds(millis));
}

// The process started from the board's copy of the program; 0 when none runs.
pid_t ProgramProcess(const Board& board) {
    std::error_code ignored;
    const std::filesystem::path program = std::filesystem::canonical(board.program, ignored);
    pid_t found = 0;
    if (DIR* processes = ::opendir("/proc")) {
        while (const dirent* process = ::readdir(processes)) {
            const std::string id = process->d_name;
            if (id.find_first_not_of("0123456789") == std::string::npos &&
                std::filesystem::read_symlink("/proc/" + id + "/exe", ignored) == program) {
                found = static_cast<pid_t>(std::stol(id));
                break;
            }
        }
        ::closedir(processes);
    }
    return found;
}

// The bytes waiting, unread, in the input of the terminal the process reads.
int UnreadInput(pid_t process) {
    int terminal = ::open(("/proc/" + std::to_string(process) + "/fd/0").c_str(),
                          O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    int unread = 0;
    if (terminal < 0 || ::ioctl(terminal, FIONREAD, &unread) != 0) {
        unread = -1;
    }
    if (terminal >= 0) {
        ::close(terminal);
    }
    return unread;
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
    session.SendKeys({"x"});
    Pause(30); // within the beep and its settle pause
    session.SendKeys({"q", "Left"});
    ASSERT_TRUE(session.WaitForFormat("#{window_bell_flag}", "1"));
    Pause(400);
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
    session.SendBytes("\x1b[<0;40;13M"); // the left button at the rest cell
    Pause(60);
    session.SendBytes("\x1b[<0;40;13m"); // released within the 150 ms pause
    // Moved while Y is echoed: once the echo shows, the program pauses 510 ms
    // before it hands the terminal back. A loaded machine can take longer
    // than that to send the reports, so the program is held (SIGSTOP) in
    // its pause until they wait in the terminal's input, then let go.
    ASSERT_TRUE(session.WaitForScreen(
        [](const Screen& screen) { return screen.Text(15) == PromptRow("Y"); }, "Y echoed"));
    const pid_t program = ProgramProcess(board);
    ASSERT_GT(program, 0);
    ASSERT_EQ(::kill(program, SIGSTOP), 0);
    const std::string motion = "\x1b[<35;41;14M\x1b[<35;42;15M";
    session.SendBytes(motion);
    bool arrived = false;
    for (int i = 0; i < 3000 && !arrived; ++i) {
        arrived = UnreadInput(program) >= static_cast<int>(motion.size());
        if (!arrived) {
            Pause(20);
        }
    }
    ASSERT_EQ(::kill(program, SIGCONT), 0);
    EXPECT_TRUE(arrived) << "the reports never reached the terminal's input";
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
    session.SendBytes("\x1b[<0;-40;13M\x1b[<0;40;13;1M\x1b[<0;40M");
    Pause(300);
    EXPECT_EQ(session.Format("#{window_bell_flag}"), "0");
    session.SendBytes("\x1b[<2;40;13M"); // the right button, never released
    ASSERT_TRUE(session.WaitForFormat("#{window_bell_flag}", "1"));
    Pause(300);
    EXPECT_EQ(session.Capture().Text(15), PromptRow("")) << session.Capture().AllText();

    session.SendKeys({"n"});
    ASSERT_TRUE(session.WaitForExit());
    EXPECT_EQ(session.ExitCode(), 255);
    EXPECT_EQ(board.ReadFile("VANTRELL.CFG"), kUnreadableConfig);
    ExpectNothingLeaked(board, session, 255);
}

// The pid of the process of that name among the descendants of a process, or 0.
int DescendantNamed(int parent, const std::string& name) {
    std::ifstream children("/proc/" + std::to_string(parent) + "/task/" + std::to_string(parent) +
                           "/children");
    int child = 0;
    while (children >> child) {
        std::ifstream comm("/proc/" + std::to_string(child) + "/comm");
        std::string command;
        std::getline(comm, command);
        if (command == name) {
            return child;
        }
        if (int found = DescendantNamed(child, name); found != 0) {
            return found;
        }
    }
    return 0;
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
    int program = DescendantNamed(std::stoi(session.Format("#{pane_pid}")), "brimfold");
    ASSERT_GT(program, 0);

    ASSERT_EQ(::kill(program, SIGTSTP), 0);
    ASSERT_TRUE(session.WaitForText("shell stopped 148")) << session.Capture().AllText();
    EXPECT_EQ(session.Format("#{mouse_any_flag}"), "0");
    EXPECT_EQ(board.ReadFile("stopped.txt"), board.ReadFile("before.txt"));
    session.SendText("go");
    session.SendKeys({"Enter"}); // the shell reads a line: the terminal is cooked

    // Drawn again whole: the shell's lines are gone, the box is as it was.
    for (int waited = 0; waited < 3000 && session.Capture().AllText() != box.AllText();
         waited += 20) {
        Pause(20);
    }
    EXPECT_EQ(session.Capture().AllText(), box.AllText());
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
