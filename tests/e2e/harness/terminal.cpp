/*
 * Runs a command in the pane of a detached tmux server, types to it and reads back its screen and
 * exit code. Each operation is a separate tmux client process, and the session's socket path is
 * what leads them all to the same server. The constructor folds the command into one line for sh.
 * Screen text comes back through tmux and becomes cells in ParseCapturedLine, while the exit code
 * comes back through a file that the pane's shell writes. The waits poll through WaitUntil, and
 * the destructor must stop the server before the directory can go.
 */
#include "harness/terminal.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <gtest/gtest.h>

#include "harness/board.h"
#include "harness/tools.h"

namespace {

struct TmuxResult {
    int status = -1; // the exit status; -1 when it did not exit normally
    std::string output;
    std::string errors;
};

// Reads a descriptor to its end.
std::string ReadAll(int handle) {
    std::string text;
    char buffer[4096];
    ssize_t got;
    // A read error ends the loop just as the end of the data does; the caller gets what had
    // arrived by then.
    while ((got = ::read(handle, buffer, sizeof buffer)) > 0) {
        text.append(buffer, static_cast<std::size_t>(got));
    }
    return text;
}

// Runs tmux with the arguments, without a shell.
TmuxResult RunTmux(const std::string& socket, const std::vector<std::string>& arguments) {
    // With /dev/null as its configuration, tmux ignores the user's own settings, which could
    // change keys or the screen.
    std::vector<std::string> all = {"tmux", "-S", socket, "-f", "/dev/null"};
    all.insert(all.end(), arguments.begin(), arguments.end());
    // The pointers lead into the strings of all, so all must not change between here and the exec.
    std::vector<char*> argv;
    for (std::string& a : all) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);

    // Standard error goes to a file: tmux says little there, and a pipe
    // read after the output could fill while nobody reads it.
    TmuxResult result;
    int output[2];
    FILE* errors = std::tmpfile();
    if (::pipe(output) != 0 || errors == nullptr) {
        throw std::runtime_error("cannot make a pipe or a file for tmux");
    }
    // A failed exec ends the child with 127, so a tmux that cannot be run looks to the caller like
    // a failed command. _exit keeps the child from running the test process's exit handlers or
    // flushing its copied buffers.
    pid_t child = ::fork();
    if (child == 0) {
        ::dup2(output[1], STDOUT_FILENO);
        int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, STDIN_FILENO);
        ::dup2(::fileno(errors), STDERR_FILENO);
        ::close(output[0]);
        ::close(output[1]);
        ::execvp("tmux", argv.data());
        ::_exit(127);
    }
    ::close(output[1]);
    // The read ends only when no write end is open, hence the parent closes its own first. It
    // comes before waitpid because a child that fills the pipe would block and never exit.
    result.output = ReadAll(output[0]);
    ::close(output[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // A tmux ended by a signal gives -1, so a caller's test for nonzero covers that too.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // The child wrote through the same open file, which leaves the shared offset at the end;
    // without the rewind nothing would be read.
    std::rewind(errors);
    result.errors = ReadAll(::fileno(errors));
    std::fclose(errors);
    while (!result.errors.empty() && result.errors.back() == '\n') {
        result.errors.pop_back();
    }
    return result;
}

// Runs tmux for a session that must answer: a command that fails is a
// failure of the test, with what tmux said.
std::string AskTmux(const std::string& socket, const std::vector<std::string>& arguments) {
    TmuxResult result = RunTmux(socket, arguments);
    // ADD_FAILURE does not end the test: the caller goes on with whatever output there was,
    // possibly none.
    if (result.status != 0) {
        ADD_FAILURE() << "tmux " << arguments.front() << " failed (exit status " << result.status
                      << "): " << result.errors;
    }
    return result.output;
}

// A word for sh, in single quotes.
std::string Quoted(std::string_view word) {
    std::string out = "'";
    for (char c : word) {
        // Nothing can be escaped inside single quotes, so the quote is closed, an escaped one
        // added and the quote opened again: it's becomes 'it'\''s'.
        if (c == '\'') {
            out += "'\\''";
        } else {
            out += c;
        }
    }
    return out + "'";
}

// millis must stay below 1000: it all goes into the nanoseconds, and nanosleep refuses 1000000000
// or more without sleeping.
void Pause(int millis) {
    struct timespec pause = {0, static_cast<long>(millis) * 1000000L};
    ::nanosleep(&pause, nullptr);
}

// The monotonic clock keeps a change of the system's time from stretching or cutting a wait. 5 s
// and 250000000 ns give 5250.
long NowMillis() {
    struct timespec now;
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000 + now.tv_nsec / 1000000;
}

// The condition is tried before the clock is read, so it runs at least once even with a timeout of
// 0, and once more after the last pause. Its own running time counts, so a slow condition can
// overrun the bound.
template <typename Condition> bool WaitUntil(Condition condition, int timeoutMillis) {
    long end = NowMillis() + timeoutMillis;
    for (;;) {
        if (condition()) {
            return true;
        }
        if (NowMillis() >= end) {
            return false;
        }
        Pause(20);
    }
}

} // namespace

// ---- the screen -------------------------------------------------------------------------

std::vector<ScreenCell> ParseCapturedLine(std::string_view line, int columns, ScreenCell& pen) {
    // Escapes change the pen and make no cell; each character makes one cell in the pen's colours.
    // For ESC [ 3 1 m A, end stops at index 4, ApplySgr gets "31", and the walk resumes at index 5
    // with the A.
    std::vector<ScreenCell> cells;
    std::size_t i = 0;
    while (i < line.size()) {
        auto c = static_cast<unsigned char>(line[i]);
        if (c == 0x1b) {
            std::size_t end = i + 1;
            if (end < line.size() && line[end] == '[') {
                ++end;
                // A byte from 0x40 to 0x7E ends the sequence. The '[' lies in that range itself,
                // so it has to be stepped over first. If the line ends early, end equals its size
                // and the outer loop stops.
                while (end < line.size() && !(line[end] >= 0x40 && line[end] <= 0x7E)) {
                    ++end;
                }
                if (end < line.size() && line[end] == 'm') {
                    ApplySgr(line.substr(i + 2, end - i - 2), pen);
                }
                i = end + 1;
            } else {
                i = end + 1; // a two-byte escape: nothing of colour
            }
            continue;
        }
        std::size_t length = std::min(Utf8Length(c), line.size() - i);
        ScreenCell cell = pen;
        cell.glyph = std::string(line.substr(i, length));
        cells.push_back(cell);
        i += length;
    }
    // A short row is filled up with default cells, not with the pen's colours, and a long one is
    // cut, so callers can index every column. columns must not be negative.
    cells.resize(static_cast<std::size_t>(columns), ScreenCell{});
    return cells;
}

TerminalOptions In(const Board& board, int rows, bool noColor) {
    TerminalOptions options;
    options.workingDirectory = board.directory;
    options.rows = rows;
    options.noColor = noColor;
    return options;
}

// ---- the session ------------------------------------------------------------------------

TerminalSession::TerminalSession(const std::vector<std::string>& command,
                                 const TerminalOptions& options)
    : columns(options.columns) {
    // This comes before the directory is made, so that a throw leaves nothing behind: the
    // destructor does not run for a constructor that throws.
    RequireProgram("tmux", "the screen tests run the program in a terminal of tmux");
    char pattern[] = "/tmp/brimfold-tmux-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    directory = pattern;
    // The server's socket lies in the session's own directory, so that it
    // goes with the directory (a killed server leaves its socket behind).
    socket = directory + "/socket";
    exitFile = directory + "/exit-code";

    std::string line;
    if (!options.workingDirectory.empty()) {
        // If cd fails, the command is skipped and the exit code written to the file is that of cd.
        line += "cd " + Quoted(options.workingDirectory) + " && ";
    }
    // env takes its options before the assignments, so each -u has to precede the first
    // NAME=value. With the default options the line reads: env -u NO_COLOR TERM='xterm-256color'
    // 'program' 'argument'.
    line += "env";
    if (!options.noColor) {
        line += " -u NO_COLOR";
    }
    if (options.term.empty()) {
        line += " -u TERM";
    } else {
        line += " TERM=" + Quoted(options.term);
    }
    if (options.noColor) {
        line += " NO_COLOR=1";
    }
    // These follow TERM and NO_COLOR, so an entry of the same name overrides them.
    for (const auto& [name, value] : options.environment) {
        line += " " + Quoted(name + "=" + value);
    }
    for (const std::string& word : command) {
        line += " " + Quoted(word);
    }
    // The exit code goes to a file; the pane then stays as the command left it.
    line += "; echo $? > " + Quoted(exitFile + ".part") + " && mv " + Quoted(exitFile + ".part") +
            " " + Quoted(exitFile) + "; exec tail -f /dev/null";

    // A lone ";" separates tmux commands. One client call thus starts the server, turns the status
    // line off so that it takes no row, and makes the session; a server left without a session
    // would exit.
    TmuxResult started =
        RunTmux(socket, {"start-server", ";", "set-option", "-g", "status", "off", ";",
                         "new-session", "-d", "-s", "main", "-x", std::to_string(options.columns),
                         "-y", std::to_string(options.rows), "sh", "-c", line});
    if (started.status != 0) {
        // The destructor will not run after the throw, so the cleaning up is done here; rmdir
        // needs the socket gone first.
        RunTmux(socket, {"kill-server"});
        std::remove(socket.c_str());
        ::rmdir(directory.c_str());
        throw std::runtime_error("tmux could not start its session (exit status " +
                                 std::to_string(started.status) + "): " + started.errors);
    }
}

TerminalSession::~TerminalSession() {
    // The pid must be asked for while the server still lives. RunTmux rather than AskTmux keeps a
    // failure here from failing the test.
    TmuxResult pane = RunTmux(socket, {"display-message", "-p", "-t", "main", "#{pane_pid}"});
    RunTmux(socket, {"kill-server"});
    // The pane's shell may still write its exit code as it goes: the files
    // are removed once it has gone (or after a bounded wait).
    pid_t shell = static_cast<pid_t>(std::atol(pane.output.c_str()));
    // Empty output reads as 0, and kill with pid 0 would address the test's own process group.
    if (shell > 0) {
        // Signal 0 sends nothing; it only tells whether the process still exists.
        WaitUntil([&] { return ::kill(shell, 0) != 0; }, 3000);
    }
    // Every round removes the files again, because one written late makes rmdir fail on a
    // directory that is not empty.
    WaitUntil(
        [&] {
            std::remove(socket.c_str());
            std::remove(exitFile.c_str());
            std::remove((exitFile + ".part").c_str());
            return ::rmdir(directory.c_str()) == 0 || errno == ENOENT;
        },
        3000);
}

void TerminalSession::SendKeys(const std::vector<std::string>& keys) {
    std::vector<std::string> arguments = {"send-keys", "-t", "main"};
    arguments.insert(arguments.end(), keys.begin(), keys.end());
    AskTmux(socket, arguments);
}

// With -l tmux does not look for key names: "Enter" is typed as five letters.
void TerminalSession::SendText(std::string_view text) {
    AskTmux(socket, {"send-keys", "-t", "main", "-l", std::string(text)});
}

void TerminalSession::SendBytes(std::string_view bytes) {
    std::vector<std::string> arguments = {"send-keys", "-t", "main", "-H"};
    char hex[3];
    for (char c : bytes) {
        // Without the cast a byte such as 0x9b could be sign-extended to ffffff9b and cut to "ff"
        // by the buffer.
        std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(c));
        arguments.emplace_back(hex);
    }
    AskTmux(socket, arguments);
}

::testing::AssertionResult TerminalSession::WaitForText(std::string_view text, int timeoutMillis) {
    std::string screen;
    if (WaitUntil(
            [&] {
                // A failed capture only counts as text not yet seen, since RunTmux reports nothing
                // to the test. Rows are separated by newlines, so text that runs over a row's end
                // is not found.
                screen = RunTmux(socket, {"capture-pane", "-p", "-t", "main"}).output;
                return screen.find(text) != std::string::npos;
            },
            timeoutMillis)) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "\"" << text << "\" did not show within " << timeoutMillis << " ms; the screen:\n"
           << screen;
}

::testing::AssertionResult TerminalSession::WaitForExit(int timeoutMillis) {
    if (WaitUntil([&] { return HasExited(); }, timeoutMillis)) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "the command had not ended after " << timeoutMillis << " ms; the screen:\n"
           << RunTmux(socket, {"capture-pane", "-p", "-t", "main"}).output;
}

::testing::AssertionResult
TerminalSession::WaitForFormat(std::string_view format, std::string_view value, int timeoutMillis) {
    std::string last;
    if (WaitUntil(
            [&] {
                // Format asks through AskTmux, so a tmux error while polling fails the test even
                // if the value shows up later.
                last = Format(format);
                return last == value;
            },
            timeoutMillis)) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << format << " was still \"" << last << "\", not \""
                                         << value << "\", after " << timeoutMillis << " ms";
}

::testing::AssertionResult
TerminalSession::WaitForScreen(const std::function<bool(const Screen&)>& condition,
                               std::string_view why, int timeoutMillis) {
    Screen screen;
    if (WaitUntil(
            [&] {
                // The screen outlives the lambda so that the failure message shows the very one
                // the condition last refused.
                screen = Capture();
                return condition(screen);
            },
            timeoutMillis)) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << why << ": not within " << timeoutMillis << " ms; the screen:\n"
           << screen.AllText();
}

void TerminalSession::Resize(int newColumns, int newRows) {
    AskTmux(socket, {"resize-window", "-t", "main", "-x", std::to_string(newColumns), "-y",
                     std::to_string(newRows)});
    // Capture pads and cuts rows to this width, so it has to follow the window.
    columns = newColumns;
}

bool TerminalSession::HasExited() const {
    // The shell writes the code under another name and then renames it, so once this file exists
    // its content is complete.
    return ::access(exitFile.c_str(), F_OK) == 0;
}

std::optional<int> TerminalSession::ExitCode() const {
    std::ifstream file(exitFile);
    int code = -1;
    // A file that is not there yet fails the read as well, which gives nullopt while the command
    // runs.
    if (!(file >> code)) {
        return std::nullopt;
    }
    return code;
}

Screen TerminalSession::Capture(bool withScrollBack) const {
    // -e keeps the colour escapes, and -N the spaces at a row's end, whose background colours
    // would otherwise be lost.
    std::vector<std::string> ask = {"capture-pane", "-p", "-e", "-N", "-t", "main"};
    if (withScrollBack) {
        ask.insert(ask.end(), {"-S", "-"});
    }
    std::string text = AskTmux(socket, ask);
    Screen screen;
    std::istringstream lines(text);
    std::string line;
    ScreenCell pen; // tmux writes only the changes, also from one row to the next
    while (std::getline(lines, line)) {
        screen.cells.push_back(ParseCapturedLine(line, columns, pen));
    }
    return screen;
}

std::string TerminalSession::Format(std::string_view format) const {
    std::string text =
        AskTmux(socket, {"display-message", "-p", "-t", "main", std::string(format)});
    // tmux ends its answer with a newline, which would defeat the comparison in WaitForFormat.
    while (!text.empty() && text.back() == '\n') {
        text.pop_back();
    }
    return text;
}
