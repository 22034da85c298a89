/*
 * Sets up a throwaway directory holding a copy of the program under test, runs that copy as a
 * child process and hands back its output, exit code and signal. A test usually constructs the
 * board, writes the list and config files through the small file helpers, calls Run, then reads
 * the files back. Relative paths in those helpers hang off the same directory that Run uses as its
 * default working directory. The free functions at the top and bottom build the environment and
 * the fixed-layout binary records those files hold. The destructor removes the tree, so nothing in
 * it outlives the board.
 */
#include "harness/board.h"

#include <elf.h>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "harness/tools.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

// Serves as both user id and group id, so no lookup in the password file is needed.
constexpr uid_t kNobody = 65534;

// Returns the first candidate that is readable, or an empty string when none is; FaketimeForRun
// turns the empty result into a MissingTool error.
std::string FaketimeLibrary() {
    const char* candidates[] = {
        "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1",
        "/usr/lib/aarch64-linux-gnu/faketime/libfaketime.so.1",
        "/usr/lib64/faketime/libfaketime.so.1",
        "/usr/lib/faketime/libfaketime.so.1",
        "/usr/local/lib/faketime/libfaketime.so.1",
    };
    for (const char* candidate : candidates) {
        if (access(candidate, R_OK) == 0) {
            return candidate;
        }
    }
    return {};
}

// Whether the program asks for the dynamic loader (an ELF program header
// PT_INTERP): only then does a preloaded library reach it.
bool LoadsDynamically(const char* path) {
    std::ifstream file(path, std::ios::binary);
    Elf64_Ehdr header{};
    if (!file.read(reinterpret_cast<char*>(&header), sizeof header) ||
        std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
        header.e_ident[EI_CLASS] != ELFCLASS64) {
        return true; // no ELF file of this host's kind: let the run tell
    }
    // Headers are found by the table offset and stride the file itself states: with e_phoff 64 and
    // e_phentsize 56, header 2 starts at 64 + 2 * 56 = 176. A table cut short ends the search and
    // counts as having no loader.
    for (unsigned i = 0; i < header.e_phnum; ++i) {
        Elf64_Phdr segment{};
        file.seekg(static_cast<std::streamoff>(header.e_phoff + i * header.e_phentsize));
        if (!file.read(reinterpret_cast<char*>(&segment), sizeof segment)) {
            break;
        }
        if (segment.p_type == PT_INTERP) {
            return true;
        }
    }
    return false;
}

// A run on a fixed date needs libfaketime and a program it can reach.
std::string FaketimeForRun() {
    std::string library = FaketimeLibrary();
    if (library.empty()) {
        throw MissingTool("libfaketime is not installed (Debian package faketime): a run on "
                          "a fixed date needs it");
    }
    // The path is fixed at build time, so the file is inspected once per test process and the
    // answer kept.
    static const bool dynamic = LoadsDynamically(BRIMFOLD_PROGRAM);
    if (!dynamic) {
        throw std::runtime_error("the program under test is linked statically, so libfaketime "
                                 "cannot fix its date: configure the tests with "
                                 "-DBRIMFOLD_STATIC=AUTO or OFF");
    }
    return library;
}

// Compares the whole name up to the equals sign, so TERM matches "TERM=xterm" but not
// "TERMINFO=/x", where the character after the prefix is an I.
bool NamedIn(const std::string& variable, std::initializer_list<const char*> names) {
    for (const char* name : names) {
        std::size_t length = std::strlen(name);
        if (variable.compare(0, length, name) == 0 && variable.size() > length &&
            variable[length] == '=') {
            return true;
        }
    }
    return false;
}

// The environment of a run: ours, with what the options decide put in.
std::vector<std::string> RunEnvironment(const RunOptions& options, const std::string& faketime) {
    std::vector<std::string> environment;
    std::string asanOptions;
    for (char** variable = environ; *variable != nullptr; ++variable) {
        std::string entry(*variable);
        // ASAN_OPTIONS is held back for merging, 13 being the length of the prefix with its equals
        // sign. The names dropped in the other branch would let the terminal or clock settings of
        // the calling shell change the result of a run.
        if (entry.rfind("ASAN_OPTIONS=", 0) == 0) {
            asanOptions = entry.substr(13);
        } else if (!NamedIn(entry, {"TERM", "NO_COLOR", "COLUMNS", "LINES", "FAKETIME",
                                    "LD_PRELOAD", "FAKETIME_DONT_FAKE_MONOTONIC"})) {
            environment.push_back(entry);
        }
    }
    // A sanitizer build must not refuse to start behind the preloaded clock;
    // options a test gives are added to ours.
    for (const auto& [name, value] : options.environment) {
        if (name == "ASAN_OPTIONS") {
            asanOptions += (asanOptions.empty() ? "" : ":") + value;
        }
    }
    // The parts are joined by colons: an inherited "a=1" and a test's "b=2" become
    // "a=1:b=2:verify_asan_link_order=0". With neither present, no leading colon is written.
    environment.push_back("ASAN_OPTIONS=" + asanOptions + (asanOptions.empty() ? "" : ":") +
                          "verify_asan_link_order=0");
    if (!options.term.empty()) {
        environment.push_back("TERM=" + options.term);
    }
    if (options.noColor) {
        environment.push_back("NO_COLOR=1");
    }
    // The @ sets a starting point from which the clock runs on, so a run begins at noon of the
    // given date and time still passes. The monotonic clock stays real, which keeps waits and
    // timeouts in the program at their true length.
    if (!options.date.empty()) {
        environment.push_back("LD_PRELOAD=" + faketime);
        environment.push_back("FAKETIME=@" + options.date + " 12:00:00");
        environment.push_back("FAKETIME_DONT_FAKE_MONOTONIC=1");
    }
    for (const auto& [name, value] : options.environment) {
        if (name != "ASAN_OPTIONS") {
            environment.push_back(name + "=" + value);
        }
    }
    return environment;
}

// libfaketime keeps a semaphore and a shared memory object named after the
// process id (/faketime_sem_<pid>, /faketime_shm_<pid> in /dev/shm), made
// exclusively as the process starts and removed only when it exits
// normally. A run that is killed (a timeout, the kill sweep, any killed
// process on the host) leaves them behind, and a later process that gets the
// same id finds a name already taken: with the semaphore gone but the memory
// object left, libfaketime ends that process with exit code 1 before it
// starts. The names of a process id belong to whoever holds the id now.
// Only what is safe between fork and exec: no allocation.
void RemoveFaketimeNamesOf(pid_t pid) {
    char digits[24];
    int length = 0;
    // Digits come out lowest first, so 407 is stored as 7, 0, 4 and copied backwards into the path
    // below. The length test makes the loop run at least once, giving 0 one digit.
    for (unsigned long value = static_cast<unsigned long>(pid); length == 0 || value > 0;
         value /= 10) {
        digits[length++] = static_cast<char>('0' + value % 10);
    }
    const char* prefixes[] = {"/dev/shm/sem.faketime_sem_", "/dev/shm/faketime_shm_"};
    for (const char* prefix : prefixes) {
        char path[64];
        std::size_t at = 0;
        for (const char* c = prefix; *c != '\0'; ++c) {
            path[at++] = *c;
        }
        for (int i = length - 1; i >= 0; --i) {
            path[at++] = digits[i];
        }
        path[at] = '\0';
        ::unlink(path);
    }
}

// lchown changes a symbolic link itself, not what it points to, so a link that leads out of the
// tree does not give away a file elsewhere.
void GiveToNobody(const std::string& top) {
    std::error_code ignored;
    lchown(top.c_str(), kNobody, kNobody);
    for (const auto& entry : fs::recursive_directory_iterator(top, ignored)) {
        lchown(entry.path().c_str(), kNobody, kNobody);
    }
}

// A final newline ends the last line and does not start another: "a\n\nb\n" gives "a", "" and "b",
// and "a\nb" gives "a" and "b". Empty text gives no lines.
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// Low byte first: 0x1234 is stored as 0x34, 0x12.
void PutLittleEndian(std::string& bytes, std::size_t offset, std::uint16_t value) {
    bytes[offset] = static_cast<char>(value & 0xFF);
    bytes[offset + 1] = static_cast<char>(value >> 8);
}

// Writes a length byte followed by the text, so a field takes capacity + 1 bytes. Longer text is
// cut to the capacity; after shorter text the remaining bytes keep what the buffer held, which is
// zero for EntryBytes.
void PutText(std::string& bytes, std::size_t offset, std::size_t capacity,
             const std::string& text) {
    std::size_t length = std::min(text.size(), capacity);
    bytes[offset] = static_cast<char>(length);
    bytes.replace(offset + 1, length, text.substr(0, length));
}

} // namespace

// The fields follow each other without gaps: a text of capacity 8 at offset 0 fills bytes 0 to 8,
// so the next starts at 9, and so on up to byte 50. A changed capacity moves each offset after it.
std::string EntryBytes(const ListEntry& entry) {
    std::string bytes(kListRecordSize, '\0');
    PutText(bytes, 0, 8, entry.name);
    PutText(bytes, 9, 3, entry.extension);
    PutText(bytes, 13, 8, entry.descriptionRoot);
    PutText(bytes, 22, 20, entry.uploader);
    PutLittleEndian(bytes, 43, static_cast<std::uint16_t>(entry.dateAdded));
    PutLittleEndian(bytes, 45, entry.downloadCount);
    PutLittleEndian(bytes, 47, static_cast<std::uint16_t>(entry.lastDownload));
    bytes[49] = static_cast<char>(entry.level);
    bytes[50] = static_cast<char>(entry.area);
    return bytes;
}

Board::Board(std::string_view subdirectory, std::string_view topPattern) {
    std::string pattern(topPattern);
    // mkdtemp writes the chosen name into its argument, which is why the pattern is copied into a
    // string of our own first.
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot make a board directory under /tmp");
    }
    top = pattern;
    directory = subdirectory.empty() ? top : top + "/" + std::string(subdirectory);
    fs::create_directories(directory);
    program = directory + "/brimfold";
    fs::copy_file(BRIMFOLD_PROGRAM, program, fs::copy_options::overwrite_existing);
    fs::permissions(program, fs::perms(0755));
}

Board::~Board() {
    std::error_code ignored;
    // Entries a test made read-only must not stop the clean-up.
    for (const auto& entry : fs::recursive_directory_iterator(top, ignored)) {
        if (!entry.is_symlink(ignored)) {
            fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
        }
    }
    // The walk yields only what lies below the top directory, so the top needs its own call.
    fs::permissions(top, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(top, ignored);
}

// Starts the program with three pipes, feeds and drains them in one poll loop until both outputs
// close or time runs out, then collects the child. Missing tools are reported by exception before
// anything is forked; failing pipes or a failing fork are recorded as test failures and return the
// result as it stands.
RunResult Board::Run(const std::vector<std::string>& arguments, const RunOptions& options) {
    RunResult result;
    std::string faketime;
    if (!options.date.empty()) {
        faketime = FaketimeForRun();
    }
    if (!options.wrapper.empty()) {
        RequireProgram(options.wrapper.front(), "this run of the program is started through it");
    }
    // Only root can change identity, so for other users the option has no effect. The tree must
    // change hands because mkdtemp makes the top directory accessible to its owner alone; it stays
    // with the new owner after the run.
    bool asNobody = options.unprivileged && geteuid() == 0;
    if (asNobody) {
        GiveToNobody(top);
    }
    // Empty means the board directory, "/x" is taken as it is, and "sub" means sub below the board
    // directory.
    std::string workingDirectory = options.workingDirectory.empty() ? directory
                                   : options.workingDirectory.front() == '/'
                                       ? options.workingDirectory
                                       : directory + "/" + options.workingDirectory;

    std::vector<std::string> environment = RunEnvironment(options, faketime);
    // These pointers lead into the strings of environment, and argv does the same with
    // argumentCopies, so neither vector may change before the exec. Both are built before the fork
    // to keep allocation out of the child.
    std::vector<char*> envp;
    for (std::string& entry : environment) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);
    std::vector<std::string> argumentCopies = options.wrapper;
    argumentCopies.push_back(program);
    argumentCopies.insert(argumentCopies.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& argument : argumentCopies) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);

    int input[2], output[2], errors[2];
    // Close-on-exec keeps the original pipe ends out of the program, while the dup2 copies on 0, 1
    // and 2 do not carry the flag. Otherwise the program would hold the write end of its own input
    // and never see that input end.
    if (pipe2(input, O_CLOEXEC) != 0 || pipe2(output, O_CLOEXEC) != 0 ||
        pipe2(errors, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "cannot make pipes: " << std::strerror(errno);
        return result;
    }
    signal(SIGPIPE, SIG_IGN); // a program that leaves its input unread must not end us
    pid_t child = fork();
    if (child == 0) {
        // An ignored signal stays ignored across exec, so the default is restored for the program.
        signal(SIGPIPE, SIG_DFL);
        dup2(input[0], 0);
        dup2(output[1], 1);
        dup2(errors[1], 2);
        // The exit codes tell the failed step apart: 126 for the working directory, 125 for the
        // change of user, 127 for the exec.
        if (chdir(workingDirectory.c_str()) != 0) {
            _exit(126);
        }
        if (!faketime.empty()) {
            RemoveFaketimeNamesOf(getpid()); // left by an earlier process of this id
        }
        // Groups go first and the user id last, since after setuid the process no longer has the
        // right to change its groups. The removal above also comes earlier, while the child still
        // has the rights to unlink names of other users.
        if (asNobody &&
            (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0)) {
            _exit(125);
        }
        execvpe(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    // The parent must drop the child's ends: while it held a write end of the outputs, read would
    // never report their end.
    close(input[0]);
    close(output[1]);
    close(errors[1]);
    if (child < 0) {
        close(input[1]);
        close(output[0]);
        close(errors[0]);
        ADD_FAILURE() << "cannot start the program: " << std::strerror(errno);
        return result;
    }

    // Feed the input and collect both outputs until the program closes them.
    fcntl(input[1], F_SETFL, O_NONBLOCK);
    std::size_t written = 0;
    int inputHandle = input[1];
    // With no input, the program sees end of file at once.
    if (options.input.empty()) {
        close(inputHandle);
        inputHandle = -1;
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(options.timeoutSeconds);
    int outputHandle = output[0];
    int errorHandle = errors[0];
    char chunk[65536];
    while (outputHandle >= 0 || errorHandle >= 0) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                        deadline - std::chrono::steady_clock::now())
                        .count();
        // The time left is cut to whole milliseconds, so less than one counts as expired. Output
        // collected so far stays in the result.
        if (left <= 0) {
            kill(child, SIGKILL);
            result.timedOut = true;
            break;
        }
        // A closed handle is -1, and poll passes over negative descriptors. revents starts at 0,
        // so after an interrupted poll nothing is served and the loop computes the time left
        // afresh.
        pollfd watched[3] = {
            {outputHandle, POLLIN, 0}, {errorHandle, POLLIN, 0}, {inputHandle, POLLOUT, 0}};
        if (poll(watched, 3, static_cast<int>(left)) < 0 && errno != EINTR) {
            break;
        }
        for (int i = 0; i < 2; ++i) {
            int& handle = i == 0 ? outputHandle : errorHandle;
            // A hang-up also leads to a read, because data may still be in the pipe; the handle is
            // closed only once read returns 0 or a real error.
            if (handle >= 0 && (watched[i].revents & (POLLIN | POLLHUP | POLLERR))) {
                ssize_t got = read(handle, chunk, sizeof chunk);
                if (got > 0) {
                    (i == 0 ? result.output : result.errors).append(chunk, std::size_t(got));
                } else if (got == 0 || errno != EINTR) {
                    close(handle);
                    handle = -1;
                }
            }
        }
        if (inputHandle >= 0 && (watched[2].revents & (POLLOUT | POLLHUP | POLLERR))) {
            ssize_t put =
                write(inputHandle, options.input.data() + written, options.input.size() - written);
            if (put > 0) {
                written += std::size_t(put);
            }
            // A full pipe or an interruption just waits for the next round. Other errors, such as
            // a program that closed its input, end the feeding but not the collecting, and closing
            // after the last byte gives the program its end of file.
            if ((put < 0 && errno != EAGAIN && errno != EINTR) || written == options.input.size()) {
                close(inputHandle);
                inputHandle = -1;
            }
        }
    }
    // Handles are still open here after a timeout, a failed poll, or when the program closed its
    // outputs before taking its whole input.
    for (int handle : {inputHandle, outputHandle, errorHandle}) {
        if (handle >= 0) {
            close(handle);
        }
    }
    // A killed run leaves its names behind: they are removed while its id
    // is still held (ended but not yet collected), so that no other
    // process can own them yet.
    if (!faketime.empty()) {
        siginfo_t ended{};
        while (waitid(P_PID, static_cast<id_t>(child), &ended, WEXITED | WNOWAIT) < 0 &&
               errno == EINTR) {
        }
        if (ended.si_code != CLD_EXITED) {
            RemoveFaketimeNamesOf(child);
        }
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // An exit with code 3 gives exitCode 3 and signal 0; death by SIGKILL gives exitCode -1 and
    // signal 9.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    result.lines = SplitLines(result.output);
    return result;
}

std::string Board::Path(std::string_view relative) const {
    return directory + "/" + std::string(relative);
}

void Board::WriteFile(std::string_view relative, std::string_view bytes) const {
    std::ofstream out(Path(relative), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        ADD_FAILURE() << "cannot write " << Path(relative);
    }
}

// A file that cannot be opened reads as an empty string, just like an empty file; Exists tells the
// two apart when it is missing.
std::string Board::ReadFile(std::string_view relative) const {
    std::ifstream in(Path(relative), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

bool Board::Exists(std::string_view relative) const {
    std::error_code ignored;
    // Looks at the link itself, so a symbolic link whose target is gone still counts as existing.
    return fs::exists(fs::symlink_status(Path(relative), ignored));
}

void Board::MakeDirectory(std::string_view relative) const {
    fs::create_directories(Path(relative));
}

// Writes count zero-filled records, replacing an earlier list; a count of 0 leaves an empty file.
void Board::MakeFileList(std::size_t count) const {
    WriteFile("VANTRELL.SOF", std::string(count * kListRecordSize, '\0'));
}

// Records count from 1, so k = 3 starts at twice the record size. Opening for both reading and
// writing keeps the other records and requires the file to exist. Longer bytes are cut to one
// record; shorter ones leave the tail of the old record in place.
void Board::WriteRecord(std::size_t k, std::string_view bytes) const {
    std::fstream file(Path("VANTRELL.SOF"), std::ios::binary | std::ios::in | std::ios::out);
    file.seekp(static_cast<std::streamoff>((k - 1) * kListRecordSize));
    file.write(bytes.data(), static_cast<std::streamsize>(std::min(bytes.size(), kListRecordSize)));
    if (!file) {
        ADD_FAILURE() << "cannot write record " << k << " of VANTRELL.SOF";
    }
}

std::string Board::ReadRecord(std::size_t k) const {
    std::string list = ReadFile("VANTRELL.SOF");
    std::size_t offset = (k - 1) * kListRecordSize;
    // Zero needs its own test: its offset wraps around, and adding the record size wraps it back
    // to 0, which would pass the size check.
    if (k == 0 || offset + kListRecordSize > list.size()) {
        ADD_FAILURE() << "VANTRELL.SOF has no record " << k;
        return {};
    }
    return list.substr(offset, kListRecordSize);
}

std::size_t Board::RecordCount() const {
    // Rounds down, so an incomplete record at the end is not counted.
    return ReadFile("VANTRELL.SOF").size() / kListRecordSize;
}

void Board::WriteConfig(std::string_view bytes) const {
    WriteFile("VANTRELL.CFG", bytes);
}

// The directory is a length byte at 808 with its text from 809, which must fit in the 44 bytes
// before the number at 853. Both numbers are stored low byte first: 300 becomes 2C 01 00 00. The
// unsigned cast gives negative values their two's complement bytes, so -1 becomes four FF bytes.
std::string ConfigBytes(std::int32_t maxListEntries, std::int32_t guestLevel,
                        std::string_view fileDirectory) {
    std::string bytes(kConfigSize, '\0');
    bytes[808] = static_cast<char>(fileDirectory.size());
    bytes.replace(809, fileDirectory.size(), fileDirectory);
    for (int i = 0; i < 4; ++i) {
        bytes[853 + i] = static_cast<char>(static_cast<std::uint32_t>(maxListEntries) >> (8 * i));
        bytes[1164 + i] = static_cast<char>(static_cast<std::uint32_t>(guestLevel) >> (8 * i));
    }
    return bytes;
}

std::string HomeOf(const Board& board) {
    std::string home;
    for (char c : fs::canonical(board.directory).string() + "/") {
        home += c == '/' ? '\\' : (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    }
    return home;
}
