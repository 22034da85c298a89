// The terminal behind standard output: its kind and size (read again when
// it is resized), what it shows of the page it is given, one write per
// console operation, raw mode and mouse reporting while a box reads keys,
// and leaving it as it was found on every way out, signals and stops
// included. It knows nothing of the keyboard or the video page: the page
// comes with each ShowPage, and a break key that its signal handlers or a
// hand-back saw is kept here for the keyboard to take (TakeBreakFromSignal).
// A write to standard output that fails is dos::StandardOutputFailed's (the
// run-time error of its errno until the run has changed the board).

#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dos/dos.h"
#include "dos/dos_internal.h"
#include "dos/write_all.h"
#include "pc/clock.h"
#include "pc/console_internal.h"
#include "pc/signals.h"
#include "pc/terminal_render.h"

namespace pc::internal {
namespace {

struct Terminal {
    OutputKind kind = OutputKind::none;
    bool outputTerminal = true; // standard output is a terminal (a scripted console counts as one)
    int rows = 25;
    int columns = kColumns;
    bool monochrome = false;
    OutputSink* sink = nullptr; // none: nothing is written
    render::Shown shown;
    bool clearPending = false;
    int scrollsPending = 0;
    bool bellPending = false;
    bool pageOwned = false; // the program has cleared the screen: all of it is the page's
    bool failed = false;    // a write failed: nothing more is written
    std::string out;        // what the next write sends
    bool inputTerminal = false;
    bool mouseReporting = false; // the terminal reports the mouse while a box reads keys
    bool rawOn = false;
    bool quietOn = false; // of raw mode only what a wait for another run's turn needs
    bool mouseOn = false;
};

Terminal terminal;

// What the signal handlers need, kept where they may read it. The handlers
// use only calls that a signal handler may make.
struct termios savedTermios;
struct termios rawTermios;
struct termios quietTermios; // no echo, but the terminal's own Ctrl+C and Ctrl+Z
volatile sig_atomic_t haveSavedTermios = 0;
volatile sig_atomic_t rawActive = 0;
volatile sig_atomic_t quietActive = 0; // the mode on is quietTermios, not rawTermios
volatile sig_atomic_t mouseActive = 0;
volatile sig_atomic_t terminalActive = 0;
volatile sig_atomic_t continuedSignal = 0; // the screen must be drawn again
volatile sig_atomic_t resizedSignal = 0;   // the terminal changed its size
volatile sig_atomic_t answersQueries = 0;  // the terminal answered the position query at start
volatile sig_atomic_t boxReading = 0;      // a box reads its keys: it takes an end signal itself
volatile sig_atomic_t breakSignal = 0;     // the break key came by SIGINT or among dropped input

constexpr char kMouseOn[] = "\x1b[?1003h\x1b[?1006h";
constexpr char kMouseOff[] = "\x1b[?1003l\x1b[?1006l";
constexpr char kRestore[] = "\x1b[0m\x1b[?25h";
constexpr char kAskPosition[] = "\x1b[6n";

// How long the terminal may take to answer a position query: at start, and
// later, once it is known to answer (over a slow link an answer that came
// after the wait would reach the shell).
constexpr long kStartAnswerMillis = 300;
constexpr long kFenceAnswerMillis = 1000;

// Reads what standard input has, waiting up to waitMillis for it to come;
// answers the bytes read, 0 when nothing came or the input has ended. A
// signal handler may call it.
std::size_t ReadInputWithin(char* buffer, std::size_t size, long waitMillis) {
    struct pollfd input = {STDIN_FILENO, POLLIN, 0};
    int ready;
    while ((ready = ::poll(&input, 1, static_cast<int>(waitMillis))) < 0 && errno == EINTR) {
    }
    if (ready <= 0 || (input.revents & POLLIN) == 0) {
        return 0;
    }
    ssize_t got = ::read(STDIN_FILENO, buffer, size);
    return got > 0 ? static_cast<std::size_t>(got) : 0;
}

// For the signal handlers and the hand-back: a write whose failure changes
// nothing.
bool WriteQuietly(const char* text, std::size_t length) {
    return !dos::WriteAll(STDOUT_FILENO, text, length);
}

// The host's output: standard output, whose size the terminal tells.
class StandardOutput final : public OutputSink {
  public:
    dos::HostError Write(std::string_view bytes) override {
        return dos::WriteAll(STDOUT_FILENO, bytes.data(), bytes.size());
    }
    bool Size(int& rows, int& columns) override {
        struct winsize size;
        std::memset(&size, 0, sizeof size);
        if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_row == 0) {
            return false;
        }
        rows = size.ws_row;
        columns = size.ws_col > 0 ? size.ws_col : kColumns;
        return true;
    }
    bool AnswersQueries() const override { return answersQueries != 0; }
    int StartAttribute() const override { return -1; } // what the shell left is not known
};

StandardOutput standardOutput;

// The stop and end signals wait while the main flow changes the terminal, so
// that they never cut into an escape sequence or a change of modes.
void HoldSignals(sigset_t& previous) {
    sigset_t held;
    sigemptyset(&held);
    sigaddset(&held, SIGTSTP);
    sigaddset(&held, SIGCONT);
    for (int signalNumber : dos::kEndSignals) {
        sigaddset(&held, signalNumber);
    }
    ::sigprocmask(SIG_BLOCK, &held, &previous);
}

void ReleaseSignals(const sigset_t& previous) {
    ::sigprocmask(SIG_SETMASK, &previous, nullptr);
}

void Flush() {
    if (terminal.out.empty()) {
        return;
    }
    if (terminal.sink != nullptr && !terminal.failed) {
        // Only a terminal's stream carries escape sequences a signal could cut into.
        bool hold = terminal.kind == OutputKind::terminal;
        sigset_t previous;
        if (hold) {
            HoldSignals(previous);
        }
        dos::HostError error = terminal.sink->Write(terminal.out);
        if (hold) {
            ReleaseSignals(previous);
        }
        if (error) {
            // A console write is trapped, until the run has changed the
            // board. The writes that follow (the report's own way out, the
            // rest of a run that goes on) are dropped.
            terminal.failed = true;
            terminal.out.clear();
            dos::StandardOutputFailed(error.hostErrno);
        }
    }
    terminal.out.clear();
}

render::Target TargetOf(const PageView& page) {
    return {page.cells,       page.rows,           page.cursorColumn,
            page.cursorRow,   page.cursorHidden,   terminal.rows,
            terminal.columns, terminal.monochrome, terminal.pageOwned};
}

// The terminal's size, when it tells it.
void ReadTerminalSize() {
    int rows = 0;
    int columns = 0;
    if (terminal.sink != nullptr && terminal.sink->Size(rows, columns)) {
        terminal.rows = rows;
        terminal.columns = columns;
    }
}

// After a stop the terminal shows what the shell left there, and after a
// resize what the terminal made of the old size: a screen of the program's
// own is drawn again whole; lines that follow the shell's are drawn from
// where the program goes on.
void AppendRedraw(const render::Target& target) {
    terminal.shown.cursorHidden = false; // the stop showed it
    if (terminal.pageOwned) {
        render::AppendClear(terminal.out, terminal.shown, target);
    } else {
        terminal.shown.attribute = -1;
        terminal.shown.cursorColumn = 0;
        terminal.shown.cursorRow = 0;
    }
}

void AppendScreen(const PageView& page) {
    if (terminal.kind == OutputKind::terminal) {
        bool redraw = continuedSignal != 0;
        continuedSignal = 0;
        if (resizedSignal != 0) {
            // Chosen: a resized terminal is drawn again whole at its new size;
            // the page keeps its rows.
            resizedSignal = 0;
            ReadTerminalSize();
            redraw = true;
        }
        render::Target target = TargetOf(page);
        if (redraw) {
            AppendRedraw(target);
        }
        if (terminal.clearPending) {
            render::AppendClear(terminal.out, terminal.shown, target);
            // A drawing again keeps what went to the scroll-back; the
            // program's clear starts the page afresh.
            terminal.shown.scrolledBack = 0;
        }
        int scrolls = std::min(terminal.scrollsPending, target.pageRows);
        for (int i = 0; i < scrolls; ++i) {
            render::AppendScroll(terminal.out, terminal.shown, target);
        }
        if (terminal.bellPending) {
            terminal.out += '\a';
        }
        render::AppendDifference(terminal.out, terminal.shown, target);
    }
    terminal.clearPending = false;
    terminal.scrollsPending = 0;
    terminal.bellPending = false;
}

// Follows "ESC [ row ; column R", the answer to a position query, one byte
// at a time, without allocating (a signal handler uses it). state: 0
// outside an answer, 1 after ESC, 2 after "[", 3 in the row, 4 after ";",
// 5 in the column.
struct PositionAnswer {
    int state = 0;
    int numbers[2] = {0, 0};
};

// Answers true at the answer's last byte; its row and column are then in
// answer.numbers.
bool PositionAnswerEnds(PositionAnswer& answer, char c) {
    bool digit = c >= '0' && c <= '9';
    auto addDigit = [&](int index) {
        answer.numbers[index] = std::min(answer.numbers[index] * 10 + (c - '0'), 9999);
    };
    switch (answer.state) {
    case 1:
        answer.state = c == '[' ? 2 : 0;
        answer.numbers[0] = 0;
        answer.numbers[1] = 0;
        break;
    case 2:
    case 3:
        if (digit) {
            addDigit(0);
            answer.state = 3;
        } else {
            answer.state = (c == ';' && answer.state == 3) ? 4 : 0;
        }
        break;
    case 4:
    case 5:
        if (c == 'R' && answer.state == 5) {
            answer.state = 0;
            return true;
        }
        if (digit) {
            addDigit(1);
            answer.state = 5;
        } else {
            answer.state = 0;
        }
        break;
    default:
        answer.state = 0;
        break;
    }
    if (answer.state == 0 && c == '\x1b') {
        answer.state = 1;
    }
    return false;
}

// Reads and drops what the terminal has sent. With fence, the terminal is
// asked where its cursor stands first, and everything up to its answer is
// read too: a mouse report that the terminal made before it took the end of
// mouse reporting comes before that answer. Answers whether the break key
// (byte 3) was among the bytes. A signal handler may call it.
bool DropPendingInput(bool fence) {
    if (fence && !WriteQuietly(kAskPosition, sizeof kAskPosition - 1)) {
        fence = false;
    }
    bool breakKey = false;
    PositionAnswer answer;
    const long start = MonotonicMillis();
    for (;;) {
        long wait = fence ? kFenceAnswerMillis - (MonotonicMillis() - start) : 0;
        char buffer[256];
        std::size_t got = wait < 0 ? 0 : ReadInputWithin(buffer, sizeof buffer, wait);
        if (got == 0) {
            break;
        }
        for (std::size_t i = 0; i < got; ++i) {
            breakKey = breakKey || buffer[i] == '\x03';
            if (fence && PositionAnswerEnds(answer, buffer[i])) {
                fence = false; // what came with the answer is read, then no more waiting
            }
        }
    }
    ::tcflush(STDIN_FILENO, TCIFLUSH);
    return breakKey;
}

// The terminal as it was found, for a stop or an end by signal: mouse
// reporting off, pending input dropped, colours and cursor back, the modes
// restored. The flags stay as they were, so that a continue takes back what
// was held.
void RestoreFromSignal() {
    bool fence = mouseActive != 0 && terminalActive != 0 && answersQueries != 0;
    if (mouseActive) {
        WriteQuietly(kMouseOff, sizeof kMouseOff - 1);
    }
    if (terminalActive) {
        WriteQuietly(kRestore, sizeof kRestore - 1);
    }
    if (rawActive && haveSavedTermios) {
        if (DropPendingInput(fence)) {
            breakSignal = 1;
        }
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &savedTermios);
    }
}

// Raw mode and mouse reporting taken back after a stop, and the screen marked
// to be drawn again at the next console operation.
void ResumeFromSignal() {
    if (rawActive && haveSavedTermios) {
        ::tcsetattr(STDIN_FILENO, TCSANOW, quietActive ? &quietTermios : &rawTermios);
    }
    if (mouseActive) {
        WriteQuietly(kMouseOn, sizeof kMouseOn - 1);
    }
    continuedSignal = 1;
    resizedSignal = 1; // the window may have been resized meanwhile
}

// Chosen: from the run's first change on, Ctrl+C is held as the other end
// signals are (dos::BeginBoardChange); before it, it is the break key.
extern "C" void OnBreakSignal(int signalNumber) {
    if (dos::EndSignalsHeld()) {
        dos::KeepEndSignal(signalNumber);
        return;
    }
    breakSignal = 1;
}

extern "C" void OnResizeSignal(int) {
    NoteResized();
}

// Chosen: SIGTERM, SIGHUP, SIGQUIT and the other end signals
// (dos::kEndSignals) put the terminal back, then the signal is taken as it
// would have been. From the run's first change on they
// are held, and while a box reads its keys the box takes them (it clears
// what is left of it, as after the break key): either way the main flow
// ends the run by the signal (HonourKeptSignal, dos::EndProgram).
extern "C" void OnEndSignal(int signalNumber) {
    if (dos::EndSignalsHeld() || boxReading != 0) {
        dos::KeepEndSignal(signalNumber);
        return;
    }
    RestoreFromSignal();
    dos::TakeSignalAsDefault(signalNumber);
}

void InstallStopHandler();

// Chosen: SIGTSTP puts the terminal back, then the stop the signal asks for
// happens; SIGCONT takes the modes back and draws the screen again. Where
// the stop does not happen (a process group without a shell to continue it
// ignores it), the program simply goes on.
extern "C" void OnStopSignal(int) {
    int savedErrno = errno;
    RestoreFromSignal();
    ::signal(SIGTSTP, SIG_DFL);
    sigset_t stop;
    sigset_t previous;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTSTP);
    ::sigprocmask(SIG_UNBLOCK, &stop, &previous);
    ::raise(SIGTSTP);
    ::sigprocmask(SIG_SETMASK, &previous, nullptr);
    InstallStopHandler();
    ResumeFromSignal();
    errno = savedErrno;
}

// SIGCONT, also after a stop the program did not see coming (SIGSTOP).
extern "C" void OnContinueSignal(int) {
    int savedErrno = errno;
    ResumeFromSignal();
    errno = savedErrno;
}

void InstallStopHandler() {
    dos::HandleSignal(SIGTSTP, OnStopSignal, SA_RESTART, {}, dos::kEndSignals);
}

void InstallSignalHandlers() {
    dos::HandleSignal(SIGINT, OnBreakSignal, SA_RESTART);
    dos::HandleSignal(SIGCONT, OnContinueSignal, SA_RESTART);
    dos::HandleSignal(SIGWINCH, OnResizeSignal, SA_RESTART);
    for (int signalNumber : dos::kEndSignals) {
        dos::HandleSignal(signalNumber, OnEndSignal, SA_RESTART, {SIGTSTP});
    }
    InstallStopHandler();
}

bool TermSpeaksMouse(const char* term) {
    if (term == nullptr) {
        return false;
    }
    for (const char* kind : {"xterm", "screen", "tmux", "rxvt"}) {
        if (std::strstr(term, kind) != nullptr) {
            return true;
        }
    }
    return false;
}

// Asks the terminal where its cursor stands. What was typed before the
// answer, or came in the same read as it, is read and dropped with it: the
// keyboard starts empty.
bool QueryCursor(int& row, int& column) {
    struct termios quiet = savedTermios;
    quiet.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    quiet.c_cc[VMIN] = 0;
    quiet.c_cc[VTIME] = 0;
    if (::tcsetattr(STDIN_FILENO, TCSANOW, &quiet) != 0) {
        return false;
    }
    rawActive = 1;
    if (!WriteQuietly(kAskPosition, sizeof kAskPosition - 1)) {
        // The screen's writes will tell; the terminal goes back as it was.
        ::tcsetattr(STDIN_FILENO, TCSANOW, &savedTermios);
        rawActive = 0;
        return false;
    }
    bool found = false;
    PositionAnswer answer;
    const long start = MonotonicMillis();
    while (!found) {
        long left = kStartAnswerMillis - (MonotonicMillis() - start);
        char buffer[256];
        std::size_t got = left <= 0 ? 0 : ReadInputWithin(buffer, sizeof buffer, left);
        if (got == 0) {
            break;
        }
        for (std::size_t i = 0; i < got && !found; ++i) {
            if (PositionAnswerEnds(answer, buffer[i])) {
                row = answer.numbers[0];
                column = answer.numbers[1];
                found = true;
            }
        }
    }
    ::tcsetattr(STDIN_FILENO, TCSANOW, &savedTermios);
    rawActive = 0;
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

// Chosen: with TERM unset or dumb no escape sequence can work, so the screen
// goes out as plain text; NO_COLOR gives the monochrome video mode.
TerminalStart StartTerminal() {
    render::TerminalSettings settings = render::SettingsFromEnvironment();
    bool dumb = !settings.escapes;
    bool colourless = settings.colourless;
    bool outputTerminal = ::isatty(STDOUT_FILENO) == 1;

    TerminalStart start{25, 1, 1, static_cast<std::uint8_t>(dumb || colourless ? 2 : 3), false};
    answersQueries = 0;
    UseOutput(outputTerminal && !dumb ? OutputKind::terminal : OutputKind::plainText, 25, kColumns,
              colourless, &HostOutput());
    terminal.outputTerminal = outputTerminal;
    terminal.inputTerminal = ::isatty(STDIN_FILENO) == 1;
    if (outputTerminal) {
        ReadTerminalSize();
        start.pageRows = std::clamp(terminal.rows, 25, kMaxRows);
    }
    if (terminal.inputTerminal && ::tcgetattr(STDIN_FILENO, &savedTermios) == 0) {
        rawTermios = savedTermios;
        rawTermios.c_iflag &=
            static_cast<tcflag_t>(~(BRKINT | ICRNL | INLCR | IGNCR | INPCK | ISTRIP | IXON));
        rawTermios.c_lflag &= static_cast<tcflag_t>(~(ECHO | ICANON | IEXTEN | ISIG));
        rawTermios.c_cc[VMIN] = 1;
        rawTermios.c_cc[VTIME] = 0;
        quietTermios = savedTermios;
        quietTermios.c_lflag &= static_cast<tcflag_t>(~(ECHO | ICANON));
        quietTermios.c_cc[VMIN] = 1;
        quietTermios.c_cc[VTIME] = 0;
        haveSavedTermios = 1;
    } else {
        terminal.inputTerminal = false;
    }
    InstallSignalHandlers();
    if (terminal.kind == OutputKind::terminal) {
        terminalActive = 1;
        render::SetBlank(terminal.shown);
        terminal.mouseReporting = terminal.inputTerminal && TermSpeaksMouse(std::getenv("TERM"));
        start.mouse = terminal.mouseReporting;
        // Chosen: the program's screen starts where the terminal's cursor
        // stands, so outcome lines follow the shell prompt. The page row
        // that stands on the terminal's first row:
        int offset = std::max(0, start.pageRows - terminal.rows);
        int row = 0;
        int column = 0;
        if (terminal.inputTerminal && QueryCursor(row, column)) {
            answersQueries = 1;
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

void FinishTerminal(const PageView& page) {
    EndKeyMode();
    AppendScreen(page);
    if (terminal.kind == OutputKind::terminal) {
        if (terminal.pageOwned) {
            // Chosen: what a box leaves below the last line written is
            // cleared, so that the shell's prompt does not stand in its frame.
            render::AppendClearBelowCursor(terminal.out, terminal.shown, TargetOf(page));
        }
        terminal.out += kRestore;
        terminal.shown.cursorHidden = false;
    }
    Flush();
}

int PageRowOfTerminalRow(int row) {
    const render::RowMap& rows = terminal.shown.rows;
    if (row >= 1 && row <= rows.count) {
        return rows.pageRow[static_cast<std::size_t>(row - 1)];
    }
    return row;
}

void NoteClear() {
    terminal.clearPending = true;
    terminal.scrollsPending = 0;
    terminal.pageOwned = true;
}

void NoteScroll() {
    ++terminal.scrollsPending;
}
void NoteBell() {
    terminal.bellPending = true;
}

void AddPlainText(std::string_view cp437, bool lineEnd) {
    if (terminal.kind == OutputKind::plainText) {
        terminal.out += render::PlainText(cp437);
        if (lineEnd) {
            terminal.out += '\n';
        }
    }
}

void ShowPage(const PageView& page) {
    AppendScreen(page);
    Flush();
}

// Chosen: raw mode without echo, and mouse reporting, from a box's first key
// read until the terminal is handed back, so nothing typed meanwhile shows.
void BeginKeyMode() {
    boxReading = 1;
    bool rawWanted = terminal.inputTerminal && (!terminal.rawOn || terminal.quietOn);
    bool mouseWanted = terminal.mouseReporting && !terminal.mouseOn;
    if (!rawWanted && !mouseWanted) {
        return;
    }
    sigset_t previous;
    HoldSignals(previous);
    if (rawWanted) {
        ::tcsetattr(STDIN_FILENO, TCSANOW, &rawTermios);
        terminal.rawOn = true;
        terminal.quietOn = false;
        quietActive = 0;
        rawActive = 1;
    }
    if (mouseWanted) {
        terminal.out += kMouseOn;
        terminal.mouseOn = true;
        mouseActive = 1;
    }
    ReleaseSignals(previous);
}

// Chosen: while the program waits for another run's turn nothing typed is
// echoed, but the terminal keeps its own Ctrl+C (the break key, through
// SIGINT) and Ctrl+Z (a stop, as outside a box), and no mouse is reported:
// no box is there to take it.
void BeginQuietMode() {
    if (!terminal.inputTerminal || terminal.rawOn) {
        return;
    }
    sigset_t previous;
    HoldSignals(previous);
    ::tcsetattr(STDIN_FILENO, TCSANOW, &quietTermios);
    terminal.rawOn = true;
    terminal.quietOn = true;
    quietActive = 1;
    rawActive = 1;
    ReleaseSignals(previous);
}

// Chosen: handing the terminal back reads and drops what was typed or
// reported meanwhile, so none of it reaches the shell.
bool EndKeyMode() {
    boxReading = 0;
    if (!terminal.rawOn && !terminal.mouseOn) {
        return false;
    }
    sigset_t previous;
    HoldSignals(previous);
    bool fence = false;
    if (terminal.mouseOn) {
        terminal.mouseOn = false;
        mouseActive = 0;
        terminal.out += kMouseOff;
        fence = terminal.sink != nullptr && terminal.sink->AnswersQueries();
    }
    Flush();
    bool breakKey = false;
    if (terminal.rawOn) {
        breakKey = DropPendingInput(fence && !terminal.failed);
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &savedTermios);
        terminal.rawOn = false;
        terminal.quietOn = false;
        quietActive = 0;
        rawActive = 0;
    }
    ReleaseSignals(previous);
    if (breakKey) {
        breakSignal = 1; // a Ctrl+C among the dropped bytes still ends the program
    }
    return true;
}

bool TakeBreakFromSignal() {
    if (breakSignal == 0) {
        return false;
    }
    breakSignal = 0;
    return true;
}

OutputSink& HostOutput() {
    return standardOutput;
}

void UseOutput(OutputKind kind, int terminalRows, int terminalColumns, bool monochrome,
               OutputSink* sink) {
    terminal = Terminal{};
    terminal.kind = kind;
    terminal.outputTerminal = kind != OutputKind::plainText;
    terminal.rows = terminalRows;
    terminal.columns = terminalColumns;
    terminal.monochrome = monochrome;
    terminal.sink = sink;
    resizedSignal = 0;
    render::SetBlank(terminal.shown);
    terminal.shown.attribute = sink != nullptr ? sink->StartAttribute() : -1;
}

void NoteResized() {
    resizedSignal = 1;
}

} // namespace pc::internal

namespace pc {

// ---- what the program asks of its streams ----------------------------------------

bool OutputIsTerminal() {
    return internal::terminal.outputTerminal;
}

bool ScreenIsPlainText() {
    return internal::terminal.kind == internal::OutputKind::plainText;
}

int ShownColumns() {
    if (internal::terminal.kind != internal::OutputKind::terminal) {
        return kColumns;
    }
    return std::clamp(internal::terminal.columns, 1, kColumns);
}

} // namespace pc

namespace dos {

bool StandardOutputIsConsole() {
    return pc::internal::Output() == pc::internal::OutputKind::terminal;
}

} // namespace dos
