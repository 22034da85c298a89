// The terminal behind standard output: its kind and size, what it shows of
// the video page, one write per console operation, raw mode and mouse
// reporting while a key is read, and leaving it as it was found on every way
// out, signals included.

#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/console_internal.h"
#include "platform/terminal_render.h"

namespace pc::internal {
namespace {

// StartTerminal, CaptureOutput and StopOutput each replace this state as a whole, so no pending
// flag, queued text or mode carries over from one output to the next.
struct Terminal {
    OutputKind kind = OutputKind::none;
    int rows = 25;
    int columns = kColumns;
    bool monochrome = false;
    // Not owned: while it is set, Flush appends to the caller's vector, which must therefore live
    // until StopOutput or the next start.
    std::vector<std::string>* capture = nullptr;
    render::Shown shown;
    // This and the two fields below gather what happened since the last AppendScreen, which spends
    // them all at once.
    bool clearPending = false;
    int scrollsPending = 0;
    bool bellPending = false;
    std::string out; // what the next write sends
    bool inputTerminal = false;
    bool mouseReporting = false; // the terminal reports the mouse while a key is read
    // Follows BeginKeyMode and EndKeyMode only; QueryCursor changes the terminal's modes without
    // setting it, so KeyModeOn stays false during the query.
    bool rawOn = false;
    bool mouseOn = false;
};

Terminal terminal;

// What the signal handlers need, kept where they may read it.
struct termios savedTermios;
struct termios rawTermios;
// Set only once tcgetattr has filled savedTermios, so OnEndSignal never applies a structure that
// holds no real settings.
volatile sig_atomic_t haveSavedTermios = 0;
volatile sig_atomic_t rawActive = 0;
volatile sig_atomic_t mouseActive = 0;
volatile sig_atomic_t terminalActive = 0;

// Mode 1003 reports every mouse movement and 1006 selects the SGR form of the reports; kMouseOff
// takes back the same two.
constexpr char kMouseOn[] = "\x1b[?1003h\x1b[?1006h";
constexpr char kMouseOff[] = "\x1b[?1003l\x1b[?1006l";
// Resets the colours and attributes, then shows the cursor.
constexpr char kRestore[] = "\x1b[0m\x1b[?25h";

// write may take only part of the data, so the loop goes on from where it stopped: if 3000 of 8000
// bytes are taken, the next call offers the other 5000.
void WriteAll(const char* data, std::size_t length) {
    while (length > 0) {
        ssize_t written = ::write(STDOUT_FILENO, data, length);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return; // a terminal that went away takes nothing more
        }
        data += written;
        length -= static_cast<std::size_t>(written);
    }
}

// Each call with text queued makes one entry in the capture, or one run of WriteAll. With kind
// none and no capture the text is dropped, and an empty queue makes no entry at all.
void Flush() {
    if (terminal.out.empty()) {
        return;
    }
    if (terminal.capture != nullptr) {
        terminal.capture->push_back(terminal.out);
    } else if (terminal.kind != OutputKind::none) {
        WriteAll(terminal.out.data(), terminal.out.size());
    }
    terminal.out.clear();
}

render::Target CurrentTarget() {
    return {Page(),         PageRows(),    CursorColumn(),   CursorRow(),
            CursorHidden(), terminal.rows, terminal.columns, terminal.monochrome};
}

// The order matters: the clear and the scrolls go out before the difference, which is worked out
// last, against what they leave in terminal.shown. Text is only queued here; Flush sends it.
void AppendScreen() {
    if (terminal.kind == OutputKind::terminal) {
        render::Target target = CurrentTarget();
        if (terminal.clearPending) {
            render::AppendClear(terminal.out, terminal.shown, target);
        }
        // After as many scrolls as the page has rows, nothing of the old page is left on it, so
        // more would add nothing: 40 pending scrolls on a 25-row page append 25.
        int scrolls = std::min(terminal.scrollsPending, target.pageRows);
        for (int i = 0; i < scrolls; ++i) {
            render::AppendScroll(terminal.out, terminal.shown, target);
        }
        if (terminal.bellPending) {
            terminal.out += '\a';
        }
        render::AppendDifference(terminal.out, terminal.shown, target);
    }
    // Spent for the other kinds of output too, so that old requests don't pile up where no screen
    // is drawn.
    terminal.clearPending = false;
    terminal.scrollsPending = 0;
    terminal.bellPending = false;
}

extern "C" void OnBreakSignal(int) {
    SetBreakFromSignal();
}

// SIGTERM and SIGHUP: the terminal put back with calls a signal handler may
// make, then the signal taken as it would have been.
extern "C" void OnEndSignal(int signalNumber) {
    if (mouseActive) {
        (void)!::write(STDOUT_FILENO, kMouseOff, sizeof kMouseOff - 1);
    }
    if (terminalActive) {
        (void)!::write(STDOUT_FILENO, kRestore, sizeof kRestore - 1);
    }
    if (rawActive && haveSavedTermios) {
        ::tcsetattr(STDIN_FILENO, TCSANOW, &savedTermios);
    }
    ::signal(signalNumber, SIG_DFL);
    ::raise(signalNumber);
}

void InstallSignalHandlers() {
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    sigemptyset(&action.sa_mask);
    action.sa_handler = OnBreakSignal;
    // An interrupted read or write is restarted, but poll still ends with EINTR, which is why
    // QueryCursor handles it.
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, nullptr);
    action.sa_handler = OnEndSignal;
    // The default action is back as soon as the handler is entered. The signal raised inside it
    // stays blocked until the handler returns, and then ends the process.
    action.sa_flags = SA_RESETHAND;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGHUP, &action, nullptr);
}

bool TermSpeaksMouse(const char* term) {
    if (term == nullptr) {
        return false;
    }
    // Matched anywhere in the name, so xterm-256color and tmux-256color count as well.
    for (const char* kind : {"xterm", "screen", "tmux", "rxvt"}) {
        if (std::strstr(term, kind) != nullptr) {
            return true;
        }
    }
    return false;
}

long MillisSince(const struct timespec& start) {
    struct timespec now;
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    // The nanosecond part may be negative and still add up: from 1.9 s to 2.1 s gives 1000 - 800 =
    // 200.
    return (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
}

// Finds "ESC [ row ; column R" in the text; answers its place or npos.
std::size_t FindPositionReport(const std::string& text, int& row, int& column,
                               std::size_t& length) {
    // ESC [ also begins the codes of many keys, so a start that doesn't fit is passed over and the
    // search goes on behind it. For ESC [12;40R the answer is row 12, column 40 and length 8.
    for (std::size_t start = text.find("\x1b["); start != std::string::npos;
         start = text.find("\x1b[", start + 1)) {
        std::size_t i = start + 2;
        int numbers[2] = {0, 0};
        int index = 0;
        bool digits = false;
        for (; i < text.size(); ++i) {
            char c = text[i];
            if (c >= '0' && c <= '9') {
                // The cap keeps a long run of digits from overflowing the int.
                numbers[index] = std::min(numbers[index] * 10 + (c - '0'), 9999);
                digits = true;
            } else if (c == ';' && index == 0 && digits) {
                index = 1;
                digits = false;
            } else {
                break;
            }
        }
        // Row, column and length are set only for a whole report; one cut off before its R answers
        // npos, and the caller tries again with more text.
        if (i < text.size() && text[i] == 'R' && index == 1 && digits) {
            row = numbers[0];
            column = numbers[1];
            length = i + 1 - start;
            return start;
        }
    }
    return std::string::npos;
}

// Asks the terminal where its cursor stands. Keys typed meanwhile are kept.
bool QueryCursor(int& row, int& column) {
    // Built from the saved settings rather than rawTermios, so ISIG stays as it was found and the
    // break key can still raise its signal during the query.
    struct termios quiet = savedTermios;
    quiet.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    // With both at 0 a read returns at once with what is there; the waiting is left to poll.
    quiet.c_cc[VMIN] = 0;
    quiet.c_cc[VTIME] = 0;
    if (::tcsetattr(STDIN_FILENO, TCSANOW, &quiet) != 0) {
        return false;
    }
    // From here until the settings are put back, OnEndSignal must restore them too.
    rawActive = 1;
    WriteAll("\x1b[6n", 4);
    std::string received;
    bool found = false;
    struct timespec start;
    ::clock_gettime(CLOCK_MONOTONIC, &start);
    for (;;) {
        // The 300 ms cover the whole query, so a stream of typed keys can't prolong it.
        long left = 300 - MillisSince(start);
        if (left <= 0) {
            break;
        }
        struct pollfd input = {STDIN_FILENO, POLLIN, 0};
        int ready = ::poll(&input, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0 || (input.revents & POLLIN) == 0) {
            break;
        }
        char buffer[256];
        ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got <= 0) {
            break;
        }
        received.append(buffer, static_cast<std::size_t>(got));
        std::size_t length = 0;
        // All the text so far is searched, because a report may arrive split over two reads. Only
        // the report is cut out, and the keys around it remain.
        std::size_t at = FindPositionReport(received, row, column, length);
        if (at != std::string::npos) {
            received.erase(at, length);
            found = true;
            break;
        }
    }
    ::tcsetattr(STDIN_FILENO, TCSANOW, &savedTermios);
    rawActive = 0;
    // Done without an answer as well, so keys read while waiting aren't lost.
    FeedInput(received);
    return found;
}

} // namespace

OutputKind Output() {
    return terminal.kind;
}
bool InputIsTerminal() {
    return terminal.inputTerminal;
}
bool KeyModeOn() {
    return terminal.rawOn;
}

// The order counts: the settings are saved before the handlers that restore them are installed,
// and both come before QueryCursor first changes the terminal.
TerminalStart StartTerminal() {
    const char* term = std::getenv("TERM");
    const char* noColour = std::getenv("NO_COLOR");
    bool dumb = term == nullptr || *term == '\0' || std::strcmp(term, "dumb") == 0;
    bool colourless = noColour != nullptr && *noColour != '\0';
    bool outputTerminal = ::isatty(STDOUT_FILENO) == 1;

    TerminalStart start{25, 1, 1, static_cast<std::uint8_t>(dumb || colourless ? 2 : 3), false};
    terminal = Terminal{};
    terminal.kind = outputTerminal && !dumb ? OutputKind::terminal : OutputKind::plainText;
    terminal.monochrome = colourless;
    terminal.inputTerminal = ::isatty(STDIN_FILENO) == 1;
    if (outputTerminal) {
        struct winsize size;
        std::memset(&size, 0, sizeof size);
        if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0) {
            terminal.rows = size.ws_row;
            terminal.columns = size.ws_col > 0 ? size.ws_col : kColumns;
        }
        // The page never has fewer than 25 rows, even on a smaller terminal; the offset below
        // makes up for the difference.
        start.pageRows = std::clamp(terminal.rows, 25, kMaxRows);
    }
    if (terminal.inputTerminal && ::tcgetattr(STDIN_FILENO, &savedTermios) == 0) {
        rawTermios = savedTermios;
        rawTermios.c_iflag &=
            static_cast<tcflag_t>(~(BRKINT | ICRNL | INLCR | IGNCR | INPCK | ISTRIP | IXON));
        // Without ISIG, Ctrl-C arrives as a plain byte in key mode instead of raising SIGINT.
        rawTermios.c_lflag &= static_cast<tcflag_t>(~(ECHO | ICANON | IEXTEN | ISIG));
        rawTermios.c_cc[VMIN] = 1;
        rawTermios.c_cc[VTIME] = 0;
        haveSavedTermios = 1;
    } else {
        // Keeps BeginKeyMode and QueryCursor from using settings that were never read.
        terminal.inputTerminal = false;
    }
    InstallSignalHandlers();
    if (terminal.kind == OutputKind::terminal) {
        terminalActive = 1;
        render::SetBlank(terminal.shown);
        terminal.mouseReporting = terminal.inputTerminal && TermSpeaksMouse(term);
        start.mouse = terminal.mouseReporting;
        // The page row that stands on the terminal's first row.
        int offset = std::max(0, start.pageRows - terminal.rows);
        int row = 0;
        int column = 0;
        if (terminal.inputTerminal && QueryCursor(row, column)) {
            // The report counts from the terminal's first row, the page from its own: with 20
            // terminal rows and a 25-row page the offset is 5, so reported row 3 is page row 8.
            start.row = row + offset;
            start.column = column;
        } else {
            // Without an answer the program goes on at the bottom, where a
            // new row is blank on any terminal.
            start.row = start.pageRows;
        }
    }
    return start;
}

// Key mode ends first, so the mouse-off sequence, the last screen and the restoring sequence leave
// together in one Flush.
void FinishTerminal() {
    EndKeyMode();
    AppendScreen();
    if (terminal.kind == OutputKind::terminal) {
        terminal.out += kRestore;
        // Keeps the record in step with kRestore, which has just shown the cursor.
        terminal.shown.cursorHidden = false;
    }
    Flush();
}

void NoteClear() {
    terminal.clearPending = true;
    // Scrolls from before the clear moved rows that it wipes anyway; those noted after it still
    // count.
    terminal.scrollsPending = 0;
}

void NoteScroll() {
    ++terminal.scrollsPending;
}
void NoteBell() {
    terminal.bellPending = true;
}

// The line waits in the queue until the next Flush; for other kinds of output it is ignored.
void AddPlainLine(std::string_view cp437Row) {
    if (terminal.kind == OutputKind::plainText) {
        terminal.out += render::PlainLine(cp437Row);
    }
}

void ShowScreen() {
    AppendScreen();
    Flush();
}

// Calling it again while the modes are on changes nothing. The terminal settings change at once,
// but the mouse sequence is only queued and needs a later Flush.
void BeginKeyMode() {
    if (terminal.inputTerminal && !terminal.rawOn) {
        ::tcsetattr(STDIN_FILENO, TCSANOW, &rawTermios);
        terminal.rawOn = true;
        rawActive = 1;
    }
    if (terminal.mouseReporting && !terminal.mouseOn) {
        terminal.out += kMouseOn;
        terminal.mouseOn = true;
        mouseActive = 1;
    }
}

// Undoes only what BeginKeyMode turned on, so it may be called at any time. The mouse-off sequence
// is queued for the next Flush.
void EndKeyMode() {
    if (terminal.mouseOn) {
        terminal.out += kMouseOff;
        terminal.mouseOn = false;
        mouseActive = 0;
    }
    if (terminal.rawOn) {
        PumpInput(0); // keys typed ahead stay in the buffer, not on the screen
        ::tcsetattr(STDIN_FILENO, TCSANOW, &savedTermios);
        terminal.rawOn = false;
        rawActive = 0;
    }
}

// No signal handlers are installed and inputTerminal stays false, so key mode never touches the
// real terminal during a capture.
void CaptureOutput(OutputKind kind, int terminalRows, int terminalColumns,
                   std::vector<std::string>* writes, bool monochrome) {
    terminal = Terminal{};
    terminal.kind = kind;
    terminal.rows = terminalRows;
    terminal.columns = terminalColumns;
    terminal.monochrome = monochrome;
    terminal.capture = writes;
    render::SetBlank(terminal.shown);
    terminal.shown.attribute = 0x07;
}

void StopOutput() {
    terminal = Terminal{};
}

} // namespace pc::internal
