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
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "platform/dos.h"
#include "platform/dos_internal.h"
#include "platform/overrides.h"

namespace dos {
namespace {

std::vector<std::string> parameters;     // CP437, without the program name
std::vector<std::string> hostParameters; // the same as the host gave them (UTF-8)

std::vector<ExitStep> exitSteps;
// Run-time error reports waiting for the end of the program, when the
// terminal is back as it was found.
std::vector<std::string> pendingReports;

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

namespace {
std::optional<Date> dateSet; // by SetDate
} // namespace

// Chosen: the local date.
Date GetDate() {
    if (overrides::date) {
        return *overrides::date;
    }
    if (dateSet) {
        return *dateSet;
    }
    time_t now = time(nullptr);
    struct tm local {};
    localtime_r(&now, &local);
    return Date{static_cast<std::uint16_t>(local.tm_year + 1900),
                static_cast<std::uint8_t>(local.tm_mon + 1),
                static_cast<std::uint8_t>(local.tm_mday)};
}

void SetDate(Date date) {
    dateSet = date;
}

bool DateWasSet() {
    return dateSet.has_value();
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
}

} // namespace dos
