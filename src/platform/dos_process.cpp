// The process as DOS shows it to the program: the command line, the
// program's own path, the date, the drives, and the end of the program with
// its exit steps and the run-time error report.
#include <fcntl.h>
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

#include "platform/cp437.h"
#include "platform/dos.h"
#include "platform/dos_internal.h"
#include "platform/overrides.h"
#include "platform/write_all.h"

namespace dos {
namespace {

std::vector<std::string> parameters;     // CP437, without the program name
std::vector<std::string> hostParameters; // the same as the host gave them (UTF-8)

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
// library gives for an error number.
const char* RunTimeErrorWords(IoResult code) {
    switch (code) {
    case 2:
        return "File not found";
    case 3:
        return "Path not found";
    case 4:
        return "Too many open files";
    case 5:
        return "File access denied";
    case 6:
        return "Invalid file handle";
    case 12:
        return "Invalid file access code";
    case 15:
        return "Invalid drive number";
    case 100:
        return "Disk read error";
    case 101:
        return "Disk write error";
    case 102:
        return "File not assigned";
    case 103:
        return "File not open";
    case 104:
        return "File not open for input";
    case 105:
        return "File not open for output";
    case 106:
        return "Invalid numeric format";
    case 150:
        return "Disk is write-protected";
    case 151:
        return "Unknown unit";
    case 152:
        return "Drive not ready";
    case 153:
        return "Unknown command";
    case 154:
        return "CRC error in data";
    case 155:
        return "Bad drive request structure length";
    case 156:
        return "Disk seek error";
    case 157:
        return "Unknown media type";
    case 158:
        return "Sector not found";
    case 159:
        return "Printer out of paper";
    case 160:
        return "Device write fault";
    case 161:
        return "Device read fault";
    case 162:
        return "Hardware failure";
    default:
        return nullptr;
    }
}

} // namespace

// ---- drives, date, command line ----------------------------------------------

std::uint8_t CurrentDrive() {
    return 2;
}

// Chosen: the host has no drive letters and answers 26 drives, so the
// default data directories lie beneath the board directory.
std::uint8_t SelectDrive(std::uint8_t) {
    return overrides::driveCount.value_or(26);
}

// Chosen: the local date.
Date GetDate() {
    if (overrides::date) {
        return *overrides::date;
    }
    time_t now = time(nullptr);
    struct tm local {};
    localtime_r(&now, &local);
    return Date{static_cast<std::uint16_t>(local.tm_year + 1900),
                static_cast<std::uint8_t>(local.tm_mon + 1),
                static_cast<std::uint8_t>(local.tm_mday)};
}

// Mended: a closed standard stream would be taken by the first file the
// program opens, and the screen would land in a board file; a closed pipe
// would end the run half-way by SIGPIPE instead of as a failed write.
void PrepareStandardStreams() {
    for (int descriptor = STDIN_FILENO; descriptor <= STDERR_FILENO; ++descriptor) {
        if (::fcntl(descriptor, F_GETFD) != -1 || errno != EBADF) {
            continue;
        }
        // The lowest free descriptor is this one: those below it are open.
        int opened = ::open("/dev/null", O_RDWR);
        if (opened != descriptor) {
            RunTimeError(IoResultOfErrno(opened < 0 ? errno : EBADF, "/dev/null"));
        }
    }
    ::signal(SIGPIPE, SIG_IGN);
}

void SetCommandLine(int argc, char** argv) {
    parameters.clear();
    hostParameters.clear();
    for (int i = 1; i < argc; ++i) {
        parameters.push_back(Utf8ToCp437(argv[i]));
        hostParameters.push_back(argv[i]);
    }
}

int ParamCount() {
    return static_cast<int>(parameters.size());
}

std::string ParamStr(int index) {
    if (index == 0) {
        return ProgramPath();
    }
    if (index < 0 || index > ParamCount()) {
        return {};
    }
    return parameters[static_cast<std::size_t>(index - 1)];
}

bool ParamCharIsExact(int index, std::size_t position) {
    if (index < 1 || index > ParamCount() || position < 1) {
        return false;
    }
    // The characters are counted as Utf8ToCp437 counts them.
    const std::string& host = hostParameters[static_cast<std::size_t>(index - 1)];
    std::size_t at = 0;
    for (std::size_t character = 1; at < host.size(); ++character) {
        char32_t codePoint = 0;
        std::size_t used = DecodeUtf8(host, at, codePoint);
        if (used == 0) {
            return false; // a sequence cut off at the end
        }
        if (character == position) {
            return Cp437OfCodePoint(codePoint) >= 0; // a malformed byte decodes as U+FFFD
        }
        at += used;
    }
    return false;
}

namespace {

// Chosen: the running program's real path on the host, links followed, so a
// link to the program from elsewhere still works on its board.
std::string RealProgramPath() {
    char resolved[PATH_MAX];
    if (realpath("/proc/self/exe", resolved) == nullptr) {
        return {};
    }
    return resolved;
}

} // namespace

std::string ProgramPath() {
    if (overrides::programPath) {
        return *overrides::programPath;
    }
    std::string path = Utf8ToCp437(RealProgramPath());
    for (char& c : path) {
        if (c == '/') {
            c = '\\';
        }
    }
    return path;
}

bool ProgramPathIsExact() {
    if (overrides::programPath) {
        return true;
    }
    std::string real = RealProgramPath();
    return !real.empty() && Cp437ToUtf8(Utf8ToCp437(real)) == real;
}

void ChDirToProgram() {
    if (overrides::programPath) {
        const std::string& dosPath = *overrides::programPath;
        std::size_t last = dosPath.find_last_of("\\:");
        ChDir(last == std::string::npos ? "." : dosPath.substr(0, last == 0 ? 1 : last), Trap::on);
        return;
    }
    std::string real = RealProgramPath();
    std::size_t last = real.rfind('/');
    std::string directory = last == std::string::npos ? "." : real.substr(0, last == 0 ? 1 : last);
    if (chdir(directory.c_str()) != 0) {
        RunTimeError(IoResultOfErrno(errno, directory));
    }
}

// ---- the end of the program --------------------------------------------------------

void AddExitStep(ExitStep step) {
    if (step != nullptr) {
        exitSteps.push_back(step);
    }
}

void EndProgram(std::uint8_t exitCode) {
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
    if (overrides::exitHandler != nullptr) {
        overrides::exitHandler(exitCode);
    }
    std::exit(exitCode);
}

void NoteBoardChanged() {
    outputFailure.boardChanged = true;
}

void EndQuietlyOnClosedPipe() {
    outputFailure.quietOnClosedPipe = true;
}

// Chosen: a view that only shows the board ends at once when its reader
// goes away, by SIGPIPE and without a message, as cat and git do.
// Mended: once the run has changed the board, its outcome stands: a screen
// that can no longer be written is told in one line on standard error (where
// that still works), and the run goes on to the exit code of what it did, so
// that a script never takes a done change for a failure and does it again.
// Before any change the failure ends the run as a trapped write does.
void StandardOutputFailed(int hostErrno) {
    if (hostErrno == EPIPE && outputFailure.quietOnClosedPipe) {
        ::signal(SIGPIPE, SIG_DFL);
        ::raise(SIGPIPE);
        ::_exit(128 + SIGPIPE); // only where SIGPIPE is held back
    }
    IoResult code = IoResultOfErrno(hostErrno, "");
    if (!outputFailure.boardChanged) {
        RunTimeError(code);
    }
    if (!outputFailure.told) {
        outputFailure.told = true;
        std::string line = "brimfold: standard output could not be written (" +
                           std::string(std::strerror(hostErrno)) +
                           "); the board was changed, so the exit code is the run's own";
        WriteStandardErrorLine(line);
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

void overrides::ForgetExitSteps() {
    exitSteps.clear();
    pendingReports.clear();
    outputFailure = OutputFailureState{};
}

} // namespace dos
