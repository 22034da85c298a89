/*
 * Watches a running program through /proc and its terminal's input queue, so that a test can tell
 * when the program has taken what was typed. The constructor finds the process once, and the later
 * calls work on that pid. The waits poll: each round takes a fresh Look and hands it, with the
 * count of unread bytes, to an IdleWatch, which compares it with the looks before.
 * HoldInItsNextPause uses the same watch to give up early, and a program it has held runs on after
 * LetGo.
 */
#include "harness/program_process.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>

#include "harness/board.h"

namespace {

namespace fs = std::filesystem;

// What /proc tells of the process at one moment.
struct Look {
    bool alive = false;
    char state = '?'; // R running, S sleeping, T stopped, ...
    long bytesRead = 0;
    long voluntarySwitches = 0; // the times it has blocked so far
    // The system call it is blocked in, with its arguments; -1 when it is
    // running or blocked outside one.
    long call = -1;
    std::array<unsigned long long, 6> arguments{};
};

// A file that cannot be opened, as when the process has just gone, reads as an empty string and
// not as an error.
std::string ProcFile(pid_t pid, const char* name) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/" + name);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// atol skips the blanks after the label, so "rchar: 120" gives 120 for "rchar:"; a missing label
// gives -1.
long FieldAfter(const std::string& text, const std::string& label) {
    std::size_t at = text.find(label);
    return at == std::string::npos ? -1 : std::atol(text.c_str() + at + label.size());
}

Look LookAt(pid_t pid) {
    Look look;
    const std::string stat = ProcFile(pid, "stat");
    // The name in parentheses may itself hold blanks and parentheses, so the last ')' is the one
    // to count from: in "12 (a) b) S 1" the state S stands two characters after it.
    const std::size_t nameEnd = stat.rfind(')');
    if (nameEnd == std::string::npos || nameEnd + 2 >= stat.size()) {
        return look;
    }
    look.state = stat[nameEnd + 2];
    // A process that has ended keeps its /proc entry as Z until its parent collects it, so finding
    // the entry is no proof of life.
    look.alive = look.state != 'Z' && look.state != 'X';
    look.bytesRead = FieldAfter(ProcFile(pid, "io"), "rchar:");
    // The label is also the tail of "nonvoluntary_ctxt_switches:"; FieldAfter takes the first
    // match, and the kernel prints the voluntary line first.
    look.voluntarySwitches = FieldAfter(ProcFile(pid, "status"), "voluntary_ctxt_switches:");
    std::istringstream call(ProcFile(pid, "syscall"));
    std::string number;
    // Outside a system call the line is "-1" and two addresses, which then land in the first
    // arguments; look.call has to be tested before they mean anything.
    if (call >> number && number != "running") {
        look.call = std::atol(number.c_str());
        for (unsigned long long& argument : look.arguments) {
            std::string hex;
            if (call >> hex) {
                argument = std::stoull(hex, nullptr, 16);
            }
        }
    }
    return look;
}

// Some architectures, arm64 among them, have no poll call and enter ppoll instead, hence the
// guard.
bool WaitsForInput(const Look& look) {
#ifdef SYS_poll
    if (look.call == SYS_poll) {
        return true;
    }
#endif
    return look.call == SYS_ppoll;
}

// A wait for input that only input ends: poll's timeout negative, ppoll's
// none at all.
bool WaitsWithoutLimit(const Look& look) {
#ifdef SYS_poll
    if (look.call == SYS_poll) {
        // The kernel shows whole registers, but the timeout is an int: the cast keeps the low 32
        // bits, so 0xffffffff becomes -1.
        return static_cast<int>(look.arguments[2]) < 0;
    }
#endif
    return look.call == SYS_ppoll && look.arguments[2] == 0;
}

bool InPause(const Look& look) {
#ifdef SYS_nanosleep
    if (look.call == SYS_nanosleep) {
        return true;
    }
#endif
    return look.call == SYS_clock_nanosleep;
}

// Tells, from one look after another, when the program waits for input
// again after its last read.
class IdleWatch {
  public:
    explicit IdleWatch(long bytesBefore) : bytesBefore_(bytesBefore) {}

    // Takes the looks in the order they were made. A change in bytesRead sets a new base for
    // counting switches, and the first look sets one too, since lastRead_ starts at -1.
    bool Idle(const Look& look, int unread) {
        if (look.bytesRead != lastRead_) {
            lastRead_ = look.bytesRead;
            switchesAtRead_ = look.voluntarySwitches;
        }
        // An unread count of -1 (it could not be told) is not 0 either, so it keeps the program
        // from counting as idle.
        const bool taken = (bytesBefore_ < 0 || look.bytesRead > bytesBefore_) && unread == 0;
        // A timed wait that blocks adds a voluntary switch each round: with 20 switches at the
        // last read, 23 is too early and 24 is idle.
        constexpr long kRounds = 4;
        return taken && WaitsForInput(look) &&
               (WaitsWithoutLimit(look) || look.voluntarySwitches - switchesAtRead_ >= kRounds);
    }

  private:
    long bytesBefore_;
    long lastRead_ = -1;
    long switchesAtRead_ = 0;
};

void PauseMillis(long millis) {
    // tv_nsec must stay below one second: 2500 ms becomes 2 s and 500000000 ns.
    struct timespec pause = {millis / 1000, (millis % 1000) * 1000000L};
    ::nanosleep(&pause, nullptr);
}

long NowMillis() {
    struct timespec now;
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000 + now.tv_nsec / 1000000;
}

// The process whose program file is program; 0 when none runs.
pid_t ProcessOf(const fs::path& program) {
    pid_t found = 0;
    std::error_code ignored;
    if (DIR* processes = ::opendir("/proc")) {
        while (const dirent* process = ::readdir(processes)) {
            const std::string id = process->d_name;
            // Entries such as "self" are no process ids. The error code keeps an exe link that
            // cannot be read from throwing.
            if (id.find_first_not_of("0123456789") == std::string::npos &&
                fs::read_symlink("/proc/" + id + "/exe", ignored) == program) {
                found = static_cast<pid_t>(std::stol(id));
                break;
            }
        }
        ::closedir(processes);
    }
    return found;
}

} // namespace

ProgramProcess::ProgramProcess(const Board& board) {
    std::error_code ignored;
    // The exe link names the resolved file, so links in the board's path are resolved before the
    // two are compared.
    const fs::path program = fs::canonical(board.program, ignored);
    const long end = NowMillis() + kWaitMillis;
    while ((pid_ = ProcessOf(program)) == 0 && NowMillis() < end) {
        PauseMillis(10);
    }
    if (pid_ == 0) {
        ADD_FAILURE() << "the program " << board.program << " never ran";
    }
}

long ProgramProcess::BytesRead() const {
    return LookAt(pid_).bytesRead;
}

int ProgramProcess::UnreadInput() const {
    // Opens the terminal afresh, so O_NONBLOCK does not touch the program's own descriptor, and
    // O_NOCTTY keeps it from becoming the test's controlling terminal. FIONREAD counts the bytes
    // without taking them.
    int terminal = ::open(("/proc/" + std::to_string(pid_) + "/fd/0").c_str(),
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

::testing::AssertionResult ProgramProcess::WaitUntilIdle(long bytesBefore, int timeoutMillis) {
    IdleWatch watch(bytesBefore);
    const long end = NowMillis() + timeoutMillis;
    Look look;
    do {
        look = LookAt(pid_);
        if (!look.alive) {
            return ::testing::AssertionFailure() << "the program ended";
        }
        // Counted after the look, so a key that came in between and still waits keeps this round
        // from passing.
        if (watch.Idle(look, UnreadInput())) {
            return ::testing::AssertionSuccess();
        }
        PauseMillis(2);
    } while (NowMillis() < end);
    return ::testing::AssertionFailure()
           << "the program did not wait for input again within " << timeoutMillis
           << " ms (it has read " << look.bytesRead << " bytes, " << UnreadInput()
           << " wait unread; system call " << look.call << ")";
}

::testing::AssertionResult ProgramProcess::WaitForUnread(int count, int timeoutMillis) {
    const long end = NowMillis() + timeoutMillis;
    int unread = 0;
    // -1 is below any count from 0 up, so an unreadable terminal is tried again until the time is
    // out.
    while ((unread = UnreadInput()) < count) {
        if (NowMillis() >= end) {
            return ::testing::AssertionFailure()
                   << unread << " bytes wait in the terminal's input, not " << count << ", after "
                   << timeoutMillis << " ms";
        }
        PauseMillis(2);
    }
    return ::testing::AssertionSuccess();
}

bool ProgramProcess::HoldInItsNextPause(long bytesBefore, int timeoutMillis) {
    IdleWatch watch(bytesBefore);
    const long end = NowMillis() + timeoutMillis;
    while (NowMillis() < end) {
        const Look look = LookAt(pid_);
        if (!look.alive) {
            return false;
        }
        if (look.bytesRead > bytesBefore && InPause(look)) {
            ::kill(pid_, SIGSTOP);
            // The stop takes effect some time after kill returns, so the state is polled until it
            // shows T.
            Look held = LookAt(pid_);
            while (held.alive && held.state != 'T' && NowMillis() < end) {
                PauseMillis(1);
                held = LookAt(pid_);
            }
            // The pause may have ended between the look and the stop; a program caught elsewhere
            // is let go before false is returned, so that it is not left stopped.
            if (held.state == 'T' && InPause(held)) {
                return true;
            }
            LetGo();
            return false;
        }
        if (watch.Idle(look, UnreadInput())) {
            return false;
        }
        PauseMillis(1);
    }
    return false;
}

void ProgramProcess::LetGo() {
    ::kill(pid_, SIGCONT);
}
