// The process's start as DOS shows it to the program, and what it tells in
// DOS errors: the standard streams made safe, the board settled in the
// program's own directory (or the current one), the program's DOS path, the
// current directory set to the board, and a failed write to standard output
// told as the run-time error of its errno. These need the names and the DOS
// errors of host errnos; the process's host and its end, which the file
// services mark and call, are below them in dos_process.cpp.
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "dos/cp437.h"
#include "dos/dos.h"
#include "dos/dos_internal.h"

namespace dos {

// Chosen: a closed standard stream would be taken by the first file the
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

namespace {

// What keeps the DOS side from naming the board directory through its
// drive: a directory on the way without a DOS name, or one that differs from
// a sibling only in case (the DOS side cannot tell them apart); "" when
// nothing does.
std::string ShortNameProblem(const std::string& hostDirectory, const std::string& dosForm) {
    std::string mapped;
    for (const DriveMapping& mapping : DriveMap()) {
        if (mapping.letter == dosForm[0]) {
            mapped = mapping.hostDirectory;
        }
    }
    std::string rest = hostDirectory.substr(mapped == "/" ? 1 : mapped.size());
    std::string directory = mapped;
    std::size_t start = 0;
    std::string shown = Cp437ToUtf8(dosForm) + "\\";
    while (start < rest.size()) {
        if (rest[start] == '/') {
            ++start;
            continue;
        }
        std::size_t end = rest.find('/', start);
        std::string name = rest.substr(start, end == std::string::npos ? end : end - start);
        if (!IsShortName(name)) {
            return "The board directory " + shown + " has no DOS name: \"" + name +
                   "\" is no 8.3 name";
        }
        std::string sibling = CaseSiblingOf(directory, name);
        if (!sibling.empty()) {
            return "The board directory " + shown + " has no DOS name: \"" + name +
                   "\" differs from \"" + sibling + "\" only in case";
        }
        directory = JoinPath(directory, name);
        start = end == std::string::npos ? rest.size() : end + 1;
    }
    return {};
}

} // namespace

std::string SettleBoard() {
    ForgetBoardDirectory();
    std::string program = RealProgramPath();
    if (program.empty()) {
        // Chosen: the current directory never stands in for the board.
        return "Can not tell the program's own directory: its real path can not be read";
    }
    std::string directory = ParentDirectory(program);
    std::string problem = ReadDriveMap(directory);
    if (!problem.empty()) {
        return problem;
    }
    char drive = 0;
    std::string dosForm = DosFormOf(directory, &drive);
    if (drive != 0) {
        if (dosForm.size() > 3 && dosForm.back() == '\\') {
            dosForm.pop_back();
        }
        problem = ShortNameProblem(directory, dosForm);
        if (!problem.empty()) {
            return problem;
        }
    }
    SetBoardDirectory(directory, dosForm, drive);
    return {};
}

void TakeCurrentDirectoryAsBoard() {
    char real[PATH_MAX];
    if (getcwd(real, sizeof real) == nullptr) {
        Refuse("Can not tell the current directory");
    }
    char drive = 0;
    std::string dosForm = DosFormOf(real, &drive);
    SetBoardDirectory(real, dosForm, drive);
}

std::string ProgramPath() {
    return DosFormOf(RealProgramPath());
}

bool ProgramPathIsExact() {
    std::string real = RealProgramPath();
    return !real.empty() && Cp437ToUtf8(Utf8ToCp437(real)) == real;
}

void ChDirToProgram() {
    std::string directory = BoardHostDirectory();
    if (directory.empty()) {
        directory = ParentDirectory(RealProgramPath());
    }
    if (chdir(directory.c_str()) != 0) {
        RunTimeError(IoResultOfErrno(errno, directory));
    }
}

void StandardOutputFailed(int hostErrno) {
    StandardOutputFailedAs(hostErrno, IoResultOfErrno(hostErrno, ""));
}

} // namespace dos
