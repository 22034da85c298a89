#include "harness/terminal.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace {

std::atomic<int> sessionCounter{0};

// The PC's colour order (blue first) and the terminal's (red first) are each
// other's mirror.
constexpr std::array<int, 8> kPcOfAnsi = {0, 4, 2, 6, 1, 5, 3, 7};

// Runs tmux with the arguments, without a shell; answers its standard output.
std::string RunTmux(const std::string& socket, const std::vector<std::string>& arguments) {
    std::vector<std::string> all = {"tmux", "-L", socket, "-f", "/dev/null"};
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& a : all) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);

    int output[2];
    if (::pipe(output) != 0) {
        throw std::runtime_error("pipe failed");
    }
    pid_t child = ::fork();
    if (child == 0) {
        ::dup2(output[1], STDOUT_FILENO);
        int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, STDIN_FILENO);
        ::dup2(null, STDERR_FILENO);
        ::close(output[0]);
        ::close(output[1]);
        ::execvp("tmux", argv.data());
        ::_exit(127);
    }
    ::close(output[1]);
    std::string text;
    char buffer[4096];
    ssize_t got;
    while ((got = ::read(output[0], buffer, sizeof buffer)) > 0) {
        text.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(output[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return text;
}

// A word for sh, in single quotes.
std::string Quoted(std::string_view word) {
    std::string out = "'";
    for (char c : word) {
        if (c == '\'') {
            out += "'\\''";
        } else {
            out += c;
        }
    }
    return out + "'";
}

void Pause(int millis) {
    struct timespec pause = {0, static_cast<long>(millis) * 1000000L};
    ::nanosleep(&pause, nullptr);
}

long NowMillis() {
    struct timespec now;
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000 + now.tv_nsec / 1000000;
}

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

int ColourOf256(int n) {
    if (n >= 0 && n < 8) {
        return kPcOfAnsi[static_cast<std::size_t>(n)];
    }
    if (n >= 8 && n < 16) {
        return 8 + kPcOfAnsi[static_cast<std::size_t>(n - 8)];
    }
    return -2;
}

void ApplySgr(std::string_view parameters, ScreenCell& pen) {
    std::vector<int> values;
    int value = 0;
    bool any = false;
    for (char c : parameters) {
        if (c == ';' || c == ':') {
            values.push_back(any ? value : 0);
            value = 0;
            any = false;
        } else if (c >= '0' && c <= '9') {
            value = value * 10 + (c - '0');
            any = true;
        }
    }
    values.push_back(any ? value : 0);
    for (std::size_t i = 0; i < values.size(); ++i) {
        int v = values[i];
        if (v == 0) {
            pen = ScreenCell{};
        } else if (v == 1) {
            pen.bold = true;
        } else if (v == 22) {
            pen.bold = false;
        } else if (v == 5) {
            pen.blink = true;
        } else if (v == 25) {
            pen.blink = false;
        } else if (v == 7) {
            pen.reverse = true;
        } else if (v == 27) {
            pen.reverse = false;
        } else if (v >= 30 && v <= 37) {
            pen.foreground = kPcOfAnsi[static_cast<std::size_t>(v - 30)];
        } else if (v >= 90 && v <= 97) {
            pen.foreground = 8 + kPcOfAnsi[static_cast<std::size_t>(v - 90)];
        } else if (v == 39) {
            pen.foreground = -1;
        } else if (v >= 40 && v <= 47) {
            pen.background = kPcOfAnsi[static_cast<std::size_t>(v - 40)];
        } else if (v >= 100 && v <= 107) {
            pen.background = 8 + kPcOfAnsi[static_cast<std::size_t>(v - 100)];
        } else if (v == 49) {
            pen.background = -1;
        } else if (v == 38 || v == 48) {
            int colour = -2;
            if (i + 2 < values.size() && values[i + 1] == 5) {
                colour = ColourOf256(values[i + 2]);
                i += 2;
            } else if (i + 4 < values.size() && values[i + 1] == 2) {
                i += 4;
            }
            (v == 38 ? pen.foreground : pen.background) = colour;
        }
    }
}

std::size_t Utf8Length(unsigned char lead) {
    if (lead >= 0xF0) {
        return 4;
    }
    if (lead >= 0xE0) {
        return 3;
    }
    if (lead >= 0xC0) {
        return 2;
    }
    return 1;
}

} // namespace

// ---- the screen -------------------------------------------------------------------------

std::vector<ScreenCell> ParseCapturedLine(std::string_view line, int columns, ScreenCell& pen) {
    std::vector<ScreenCell> cells;
    std::size_t i = 0;
    while (i < line.size()) {
        auto c = static_cast<unsigned char>(line[i]);
        if (c == 0x1b) {
            std::size_t end = i + 1;
            if (end < line.size() && line[end] == '[') {
                ++end;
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
    cells.resize(static_cast<std::size_t>(columns), ScreenCell{});
    return cells;
}

std::string Screen::Text(int row) const {
    std::string text;
    for (const ScreenCell& cell : cells.at(static_cast<std::size_t>(row - 1))) {
        text += cell.glyph;
    }
    return text.substr(0, text.find_last_not_of(' ') + 1);
}

std::string Screen::AllText() const {
    std::string text;
    for (int row = 1; row <= Rows(); ++row) {
        text += Text(row) + "\n";
    }
    return text;
}

const ScreenCell& Screen::Cell(int column, int row) const {
    return cells.at(static_cast<std::size_t>(row - 1)).at(static_cast<std::size_t>(column - 1));
}

int Screen::Foreground(int column, int row) const {
    int colour = Cell(column, row).foreground;
    return colour == -1 ? 7 : colour;
}

int Screen::Background(int column, int row) const {
    int colour = Cell(column, row).background;
    return colour == -1 ? 0 : colour;
}

int Screen::Attribute(int column, int row) const {
    return Background(column, row) << 4 | Foreground(column, row);
}

int Screen::Find(std::string_view text, int row) const {
    std::string line;
    std::vector<int> columnAt; // the column of each byte of line
    const auto& rowCells = cells.at(static_cast<std::size_t>(row - 1));
    for (std::size_t c = 0; c < rowCells.size(); ++c) {
        line += rowCells[c].glyph;
        columnAt.resize(line.size(), static_cast<int>(c) + 1);
    }
    std::size_t at = line.find(text);
    return at == std::string::npos ? 0 : columnAt[at];
}

// ---- the session ------------------------------------------------------------------------

TerminalSession::TerminalSession(const std::vector<std::string>& command,
                                 const TerminalOptions& options)
    : columns(options.columns) {
    socket = "brimfold-e2e-" + std::to_string(::getpid()) + "-" +
             std::to_string(sessionCounter.fetch_add(1));
    char pattern[] = "/tmp/brimfold-tmux-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    directory = pattern;
    exitFile = directory + "/exit-code";

    std::string line;
    if (!options.workingDirectory.empty()) {
        line += "cd " + Quoted(options.workingDirectory) + " && ";
    }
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
    for (const auto& [name, value] : options.environment) {
        line += " " + Quoted(name + "=" + value);
    }
    for (const std::string& word : command) {
        line += " " + Quoted(word);
    }
    // The exit code goes to a file; the pane then stays as the command left it.
    line += "; echo $? > " + Quoted(exitFile + ".part") + " && mv " + Quoted(exitFile + ".part") +
            " " + Quoted(exitFile) + "; exec tail -f /dev/null";

    RunTmux(socket, {"start-server", ";", "set-option", "-g", "status", "off", ";", "new-session",
                     "-d", "-s", "main", "-x", std::to_string(options.columns), "-y",
                     std::to_string(options.rows), "sh", "-c", line});
}

TerminalSession::~TerminalSession() {
    RunTmux(socket, {"kill-server"});
    std::remove(exitFile.c_str());
    std::remove((exitFile + ".part").c_str());
    ::rmdir(directory.c_str());
}

void TerminalSession::SendKeys(const std::vector<std::string>& keys) {
    std::vector<std::string> arguments = {"send-keys", "-t", "main"};
    arguments.insert(arguments.end(), keys.begin(), keys.end());
    RunTmux(socket, arguments);
}

void TerminalSession::SendText(std::string_view text) {
    RunTmux(socket, {"send-keys", "-t", "main", "-l", std::string(text)});
}

void TerminalSession::SendBytes(std::string_view bytes) {
    std::vector<std::string> arguments = {"send-keys", "-t", "main", "-H"};
    char hex[3];
    for (char c : bytes) {
        std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(c));
        arguments.emplace_back(hex);
    }
    RunTmux(socket, arguments);
}

bool TerminalSession::WaitForText(std::string_view text, int timeoutMillis) {
    return WaitUntil(
        [&] {
            std::string screen = RunTmux(socket, {"capture-pane", "-p", "-t", "main"});
            return screen.find(text) != std::string::npos;
        },
        timeoutMillis);
}

bool TerminalSession::WaitForExit(int timeoutMillis) {
    return WaitUntil([&] { return HasExited(); }, timeoutMillis);
}

bool TerminalSession::WaitForFormat(std::string_view format, std::string_view value,
                                    int timeoutMillis) {
    return WaitUntil([&] { return Format(format) == value; }, timeoutMillis);
}

bool TerminalSession::HasExited() const {
    return ::access(exitFile.c_str(), F_OK) == 0;
}

std::optional<int> TerminalSession::ExitCode() const {
    std::ifstream file(exitFile);
    int code = -1;
    if (!(file >> code)) {
        return std::nullopt;
    }
    return code;
}

Screen TerminalSession::Capture() const {
    std::string text = RunTmux(socket, {"capture-pane", "-p", "-e", "-N", "-t", "main"});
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
        RunTmux(socket, {"display-message", "-p", "-t", "main", std::string(format)});
    while (!text.empty() && text.back() == '\n') {
        text.pop_back();
    }
    return text;
}
