// A run that waits for another run's turn, in a real terminal: one line says
// what it waits for, Ctrl+C ends it at once with exit code 255 and nothing
// changed, and the shell's next line starts on a line of its own.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "harness/board.h"
#include "harness/terminal.h"

namespace {

// Another run's lock, held by the test: on the list, or on the board
// directory while the configuration is loaded.
struct HeldLock {
    explicit HeldLock(const std::string& path) {
        handle = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        locked = handle >= 0 && ::flock(handle, LOCK_EX) == 0;
    }
    ~HeldLock() { Release(); }
    void Release() {
        if (handle >= 0) {
            ::close(handle);
            handle = -1;
        }
    }
    int handle = -1;
    bool locked = false;
};

class LockWaitScreen : public ::testing::Test {
  protected:
    void SetUp() override {
        board.WriteConfig(ConfigBytes());
        board.MakeDirectory("FILES");
        board.WriteFile("FILES/NEW.ZIP", "data");
        board.MakeFileList(3);
    }

    TerminalOptions In() const {
        TerminalOptions options;
        options.workingDirectory = board.directory;
        return options;
    }

    // The program, then a line of the shell's own; with job control, as at an
    // interactive shell, the program alone gets the terminal's Ctrl+C.
    const std::vector<std::string> kCommand = {
        "bash", "-c", "set -m; echo before; ./brimfold NEW.ZIP 5 Y; echo \"shell: $?\""};
    Board board;
};

TEST_F(LockWaitScreen, ChosenWaitingForTheListShowsALineAndTheBreakKeyEndsTheRun) {
    HeldLock other(board.Path("VANTRELL.SOF"));
    ASSERT_TRUE(other.locked);
    const std::string before = board.ReadFile("VANTRELL.SOF");
    TerminalSession session(kCommand, In());
    ASSERT_TRUE(session.WaitForText("Waiting for the file list...")) << session.Capture().AllText();
    session.SendText("abc"); // typed while it waits: not echoed, and not the shell's
    session.SendKeys({"C-c"});
    ASSERT_TRUE(session.WaitForText("shell: 255")) << session.Capture().AllText();

    Screen screen = session.Capture();
    EXPECT_EQ(screen.Text(1), "before");
    EXPECT_EQ(screen.Text(2), "Waiting for the file list...") << screen.AllText();
    EXPECT_EQ(screen.Attribute(1, 2), 0x0A);             // light green
    EXPECT_EQ(screen.Text(3), "^C") << screen.AllText(); // no echo of the terminal's own
    EXPECT_EQ(screen.Text(4), "shell: 255") << screen.AllText();
    EXPECT_EQ(session.Format("#{cursor_flag}#{mouse_any_flag}"), "10");
    EXPECT_EQ(board.ReadFile("VANTRELL.SOF"), before);
}

// Another program reads record 1 under its read lock (an open file
// description's, as dosemu2 takes a DOS program's): the run waits for it
// before it writes anything, with its line, and Ctrl+C ends the wait.
TEST_F(LockWaitScreen, MendedWaitingForARecordShowsALineAndTheBreakKeyEndsTheRun) {
    const std::string before = board.ReadFile("VANTRELL.SOF");
    int reader = ::open(board.Path("VANTRELL.SOF").c_str(), O_RDONLY | O_CLOEXEC);
    struct flock lock {};
    lock.l_type = F_RDLCK;
    lock.l_whence = SEEK_SET;
    lock.l_len = kListRecordSize;
    ASSERT_EQ(::fcntl(reader, F_OFD_SETLK, &lock), 0);
    TerminalSession session(kCommand, In());
    ASSERT_TRUE(session.WaitForText("Waiting for record 1 of the file list..."))
        << session.Capture().AllText();
    session.SendKeys({"C-c"});
    ASSERT_TRUE(session.WaitForText("shell: 255")) << session.Capture().AllText();

    Screen screen = session.Capture();
    EXPECT_EQ(screen.Text(2), "Checking the list...") << screen.AllText();
    EXPECT_EQ(screen.Text(3), "Waiting for record 1 of the file list...");
    EXPECT_EQ(screen.Attribute(1, 3), 0x0A); // light green
    EXPECT_EQ(screen.Text(4), "^C");
    EXPECT_EQ(screen.Text(5), "shell: 255");
    EXPECT_EQ(board.ReadFile("VANTRELL.SOF"), before);
    EXPECT_FALSE(board.Exists("BRIMFOLD.LOG"));
    ::close(reader);
}

TEST_F(LockWaitScreen, ChosenWaitingForTheConfigurationGoesOnOnceItsTurnComes) {
    HeldLock other(board.directory);
    ASSERT_TRUE(other.locked);
    TerminalSession session(kCommand, In());
    ASSERT_TRUE(session.WaitForText("Waiting for the configuration..."))
        << session.Capture().AllText();
    other.Release();
    ASSERT_TRUE(session.WaitForText("shell: 0")) << session.Capture().AllText();

    Screen screen = session.Capture();
    EXPECT_EQ(screen.Text(2), "Waiting for the configuration...") << screen.AllText();
    EXPECT_EQ(screen.Text(3), "Checking the list...");
    EXPECT_EQ(screen.Text(4), "File placed on file list.");
    EXPECT_EQ(screen.Text(5), "shell: 0");
    EXPECT_EQ(board.ReadRecord(1).substr(0, 4), "\x03NEW");
}

// The wait is no box: it turns no mouse reporting on, and Ctrl+Z stops the
// run as it does outside a box; `fg` takes the wait up again, and the run
// goes on once its turn comes.
TEST_F(LockWaitScreen, ChosenCtrlZStopsAWaitingRunAndNoMouseIsReported) {
    HeldLock other(board.Path("VANTRELL.SOF"));
    ASSERT_TRUE(other.locked);
    TerminalSession session({"bash", "-c",
                             "set -m; echo before; ./brimfold NEW.ZIP 5 Y; echo \"shell: $?\"; "
                             "fg >/dev/null; echo \"after fg: $?\""},
                            In());
    ASSERT_TRUE(session.WaitForText("Waiting for the file list...")) << session.Capture().AllText();
    EXPECT_EQ(session.Format("#{mouse_any_flag}"), "0");
    session.SendKeys({"C-z"});
    ASSERT_TRUE(session.WaitForText("shell: 148")) << session.Capture().AllText();
    EXPECT_EQ(board.ReadRecord(1), std::string(kListRecordSize, '\0'));
    other.Release();
    ASSERT_TRUE(session.WaitForText("after fg: 0")) << session.Capture().AllText();
    EXPECT_EQ(board.ReadRecord(1).substr(0, 4), "\x03NEW");
    EXPECT_EQ(session.Format("#{cursor_flag}#{mouse_any_flag}"), "10");
}

// A run at a terminal whose question box waits for its key holds no lock
// meanwhile: a script's run on the same board goes on (here it recreates the
// configuration and gives its file), and once the question is answered the
// first run looks again, finds the configuration whole and takes it as it
// is, without making it a second time.
TEST_F(LockWaitScreen, ChosenAQuestionThatWaitsForItsKeyHoldsUpNoOtherRun) {
    board.WriteConfig(std::string(1000, 'y'));
    TerminalSession session(kCommand, In());
    ASSERT_TRUE(session.WaitForText("Your choice")) << session.Capture().AllText();

    RunResult script = board.Run({"NEW.ZIP", "5", "Y"}, {.input = "y", .timeoutSeconds = 10});
    EXPECT_FALSE(script.timedOut) << "the script waited behind the question";
    EXPECT_EQ(script.exitCode, 0) << script.output << script.errors;
    const std::string made = board.ReadFile("VANTRELL.CFG");
    ASSERT_EQ(made.size(), kConfigSize);
    struct stat before;
    ASSERT_EQ(::stat(board.Path("VANTRELL.CFG").c_str(), &before), 0);

    session.SendKeys({"y"});
    ASSERT_TRUE(session.WaitForText("shell: 0")) << session.Capture().AllText();
    EXPECT_NE(session.Capture().AllText().find("NEW is already on the list."), std::string::npos)
        << session.Capture().AllText();
    struct stat after;
    ASSERT_EQ(::stat(board.Path("VANTRELL.CFG").c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "made a second time";
    EXPECT_EQ(board.ReadFile("VANTRELL.CFG"), made);
}

} // namespace
