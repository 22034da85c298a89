// Screen tests: a command run in a real terminal (a detached tmux session on
// a server of its own), keys sent to it, the screen read back as text and as
// colours of the PC's sixteen, and the command's exit code.
//
//     TerminalSession session({board.program}, {.workingDirectory = board.directory});
//     ASSERT_TRUE(session.WaitForText("Your choice"));
//     session.SendKeys({"y"});
//     ASSERT_TRUE(session.WaitForExit());
//     Screen screen = session.Capture();
//     EXPECT_EQ(screen.Text(10), "...");
//     EXPECT_EQ(screen.Attribute(1, 1), 0x1F);
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "shared/screen_cells.h"

struct TerminalOptions {
    int rows = 25;
    int columns = 80;
    std::string workingDirectory{}; // empty: the test's own
    std::string term = "xterm-256color";
    bool noColor = false;                                           // NO_COLOR set, else unset
    std::vector<std::pair<std::string, std::string>> environment{}; // further variables
};

struct Board;
// A terminal of rows × 80 (monochrome for noColor) whose command starts in
// the board directory.
TerminalOptions In(const Board& board, int rows = 25, bool noColor = false);

// Reads "ESC [ ... m" runs and UTF-8 characters of one captured line; pen
// holds the colours in effect, carried from line to line.
std::vector<ScreenCell> ParseCapturedLine(std::string_view line, int columns, ScreenCell& pen);

struct TerminalSession {
    // Starts command (program and arguments, run without a shell's word
    // splitting) in a terminal of options.rows × options.columns. Throws
    // MissingTool without tmux, and std::runtime_error when tmux cannot
    // start the session.
    explicit TerminalSession(const std::vector<std::string>& command,
                             const TerminalOptions& options = {});
    ~TerminalSession(); // kills the tmux server and removes its socket and files
    TerminalSession(const TerminalSession&) = delete;
    TerminalSession& operator=(const TerminalSession&) = delete;

    // tmux key names, each one key: "y", "Enter", "Escape", "Up", "F1", "C-c".
    void SendKeys(const std::vector<std::string>& keys);
    void SendText(std::string_view text);   // typed as it stands
    void SendBytes(std::string_view bytes); // raw bytes, e.g. a mouse report

    // Bounded waits, polled every 20 ms; a failure, with what the screen
    // showed, when the time ran out. The bound only ends a wait for what
    // never comes: it is generous, since a loaded machine (a sanitizer
    // build, every test at once on two cores) can take seconds to start a
    // shell and the program in a terminal.
    static constexpr int kWaitMillis = 60000;
    ::testing::AssertionResult WaitForText(std::string_view text, int timeoutMillis = kWaitMillis);
    ::testing::AssertionResult WaitForExit(int timeoutMillis = kWaitMillis);
    // Until a tmux format of the pane (see Format) reads value.
    ::testing::AssertionResult WaitForFormat(std::string_view format, std::string_view value,
                                             int timeoutMillis = kWaitMillis);
    // Until the screen meets the condition; why is what the condition looks for.
    ::testing::AssertionResult WaitForScreen(const std::function<bool(const Screen&)>& condition,
                                             std::string_view why, int timeoutMillis = kWaitMillis);
    bool HasExited() const;
    std::optional<int> ExitCode() const; // once the command has ended

    // The terminal's window takes a new size, as a sysop's resize does.
    void Resize(int newColumns, int newRows);

    // What the pane shows; withScrollBack, the lines scrolled off its top
    // first, in their order (the first of them is row 1).
    Screen Capture(bool withScrollBack = false) const;
    // A tmux format of the pane, e.g. "#{cursor_flag}" (1 while the cursor
    // is shown) or "#{mouse_any_flag}" (1 while mouse reporting is on).
    std::string Format(std::string_view format) const;

    int columns;
    std::string socket;    // the tmux server's socket (-S), in directory
    std::string directory; // for the socket and the exit code file, under /tmp
    std::string exitFile;
};
