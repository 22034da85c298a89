// The process as DOS shows it to the program: the program's own path, the
// date, the drives, and the end of the program with its exit steps and the
// run-time error report; the host's own process host behind them. It calls
// no file service and no lookup of a name, so the file services below it may
// mark the board's changes and end the program; the process's start, which
// needs the names, is process_start.cpp.
#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "dos/cp437.h"
#include "dos/dos.h"
#include "dos/dos_internal.h"
#include "dos/host_line.h"
#include "dos/process_host.h"
#include "dos/write_all.h"

namespace dos {
namespace {

std::vector<ExitStep> exitSteps;
// Run-time error reports waiting for the end of the program, when the
// terminal is back as it was found.
std::vector<std::string> pendingReports;

// What a failed write to standard output does: it depends on what the run
// has done to the board so far, and on what kind of run it is.
struct OutputFailureState {
    bool boardChanged = false;      // a file of the board was written, deleted or renamed
    bool quietOnClosedPipe = false; // the run only shows the board (--list, --help, --version)
    bool told = false;              // the failure has had its line on standard error
};
OutputFailureState outputFailure;

// Chosen: the words of the run-time error report are those a DOS run-time
// library gives for an error number. Only the numbers that a host error or a
// record operation can come to (IoResultOfErrno, a short read, a file not
// open) have words here; any other number is reported by its number alone.
const char* RunTimeErrorWords(IoResult code) {
    switch (code) {
    case kFileNotFound:
        return "File not found";
    case kPathNotFound:
        return "Path not found";
    case kTooManyOpenFiles:
        return "Too many open files";
    case kAccessDenied:
        return "File access denied";
    case kReadPastEnd:
        return "Disk read error";
    case kDiskFull:
        return "Disk write error";
    case kFileNotOpen:
        return "File not open";
    case kHardwareFailure:
        return "Hardware failure";
    default:
        return nullptr;
    }
}

// Chosen: the host's process: the local date, the program's real path,
// looked up once (a run keeps the board it started on, even should the
// program be moved meanwhile, and the lookup walks every directory of the
// path), 26 drives (the host has no drive letters, so the default data
// directories lie beneath the board directory), and the end of the process.
class HostProcess final : public ProcessHost {
  public:
    Date Today() override {
        time_t now = time(nullptr);
        struct tm local {};
        localtime_r(&now, &local);
        return Date{static_cast<std::uint16_t>(local.tm_year + 1900),
                    static_cast<std::uint8_t>(local.tm_mon + 1),
                    static_cast<std::uint8_t>(local.tm_mday)};
    }
    std::string ProgramPath() override {
        static const std::string path = [] {
            char resolved[PATH_MAX];
            return realpath("/proc/self/exe", resolved) == nullptr ? std::string()
                                                                   : std::string(resolved);
        }();
        return path;
    }
    std::uint8_t DriveCount() override { return 26; }
    [[noreturn]] void End(std::uint8_t exitCode) override { std::exit(exitCode); }
    [[noreturn]] void EndBySignal(int signalNumber) override {
        ::signal(signalNumber, SIG_DFL);
        sigset_t ending;
        sigemptyset(&ending);
        sigaddset(&ending, signalNumber);
        ::sigprocmask(SIG_UNBLOCK, &ending, nullptr);
        ::raise(signalNumber);
        std::_Exit(128 + signalNumber);
    }
};

ProcessHost* processHost = nullptr; // another than the host's own

ProcessHost& Process() {
    return processHost != nullptr ? *processHost : HostsOwnProcess();
}

} // namespace

ProcessHost& HostsOwnProcess() {
    static HostProcess host;
    return host;
}

void UseProcessHost(ProcessHost* host) {
    processHost = host;
}

// ---- drives, date ----------------------------------------------------------------

std::uint8_t CurrentDrive() {
    return 2;
}

std::uint8_t SelectDrive(std::uint8_t) {
    return Process().DriveCount();
}

// Chosen: the local date.
Date GetDate() {
    return Process().Today();
}

std::string RealProgramPath() {
    return Process().ProgramPath();
}

void Refuse(std::string_view line) {
    pendingReports.push_back(std::string(line) + "\n");
    EndProgram(255);
}

// ---- the end of the program --------------------------------------------------------

void AddExitStep(ExitStep step) {
    if (step != nullptr) {
        exitSteps.push_back(step);
    }
}

namespace {

volatile sig_atomic_t boardChanging = 0; // the run's first change has begun
volatile sig_atomic_t keptSignal = 0;    // a signal that ends the run, held meanwhile
std::uint8_t endingExitCode = 0;         // while the exit steps run

} // namespace

void BeginBoardChange() {
    boardChanging = 1;
}

bool EndSignalsHeld() {
    return boardChanging != 0;
}

void KeepEndSignal(int signalNumber) {
    if (keptSignal == 0) {
        keptSignal = signalNumber;
    }
}

int KeptEndSignal() {
    return keptSignal;
}

std::uint8_t EndingExitCode() {
    return endingExitCode;
}

int EndingSignal() {
    return keptSignal;
}

void EndProgram(std::uint8_t exitCode) {
    endingExitCode = exitCode;
    // Each step is taken off before it runs, so a step that ends the program
    // itself only passes the rest on and runs nowhere twice.
    while (!exitSteps.empty()) {
        ExitStep step = exitSteps.back();
        exitSteps.pop_back();
        step();
    }
    std::cout.flush();
    std::fflush(stdout);
    for (const std::string& report : pendingReports) {
        std::fputs(report.c_str(), stderr);
    }
    pendingReports.clear();
    std::fflush(stderr);
    // Chosen: a run that held a signal ends as that signal asks once its
    // exit steps (its history among them) have run: by the signal itself,
    // so that the shell sees 128 and its number and a script's loop stops
    // as it would.
    if (keptSignal != 0) {
        Process().EndBySignal(keptSignal);
    }
    Process().End(exitCode);
    std::_Exit(exitCode); // a process host's end never comes back
}

void NoteBoardChanged() {
    outputFailure.boardChanged = true;
}

void EndQuietlyOnClosedPipe() {
    outputFailure.quietOnClosedPipe = true;
}

// Chosen: a view that only shows the board ends at once when its reader
// goes away, by SIGPIPE and without a message, as cat and git do.
// Chosen: once the run has changed the board, its outcome stands: a screen
// that can no longer be written is told in one line on standard error (where
// that still works), and the run goes on to the exit code of what it did, so
// that a script never takes a done change for a failure and does it again.
// Before any change the failure ends the run as a trapped write does.
void StandardOutputFailedAs(int hostErrno, IoResult code) {
    if (hostErrno == EPIPE && outputFailure.quietOnClosedPipe) {
        ::signal(SIGPIPE, SIG_DFL);
        ::raise(SIGPIPE);
        ::_exit(128 + SIGPIPE); // only where SIGPIPE is held back
    }
    if (!outputFailure.boardChanged) {
        RunTimeError(code);
    }
    if (!outputFailure.told) {
        outputFailure.told = true;
        WriteStandardErrorLine(HostLine(
            "standard output could not be written (" + std::string(std::strerror(hostErrno)) +
            "); the board was changed, so the exit code is the run's own"));
    }
}

void RunTimeError(IoResult code) {
    std::string report = "Runtime error " + std::to_string(code);
    if (const char* words = RunTimeErrorWords(code)) {
        report += ": ";
        report += words;
    }
    report += ".\n";
    pendingReports.push_back(Cp437ToUtf8(report));
    EndProgram(code >= 1 && code <= 255 ? static_cast<std::uint8_t>(code) : 255);
}

void ForgetExitSteps() {
    boardChanging = 0;
    keptSignal = 0;
    exitSteps.clear();
    pendingReports.clear();
    outputFailure = OutputFailureState{};
}

} // namespace dos
