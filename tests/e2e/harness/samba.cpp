/*
 * Serves a directory with a private smbd on a loopback port, drives it through two kinds of
 * client, and reads from /proc what the host makes of it. SambaServer comes first: it writes the
 * configuration, starts smbd in a process group of its own and returns once the port listens, and
 * the clients then take port and home from it. SmbClient types commands in a pseudo-terminal and
 * reads up to the next prompt; DosClient exchanges single lines with a script over two pipes. Both
 * leave waiting for their process to EndChild, as the server does.
 */
#include "harness/samba.h"

#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "harness/tools.h"

namespace fs = std::filesystem;

const std::vector<std::string> kBoardShareLines = {
    "oplocks = no",
    "level2 oplocks = no",
    "strict locking = yes",
    "posix locking = yes",
};

namespace {

using Clock = std::chrono::steady_clock;
// Each wait sets its own deadline from this: one attempt to start smbd, one prompt, one answer of
// the DOS client.
constexpr auto kAnswerBound = std::chrono::seconds(30);

// Debian's Python, which the distribution's impacket is for (a python3
// of another installation may stand first on the PATH).
std::string Python() {
    return ::access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
}

std::string Smbd() {
    if (OnPath("smbd")) {
        return "smbd";
    }
    // execlp runs a name that holds a slash as it stands, without a search of the PATH.
    return "/usr/sbin/smbd"; // not on an ordinary user's PATH
}

std::string DosClientScript() {
    return std::string(BRIMFOLD_SOURCE_DIR) + "/tests/e2e/harness/smb_dos_client.py";
}

// A file that is missing or has just vanished reads as "", which the /proc scan below takes as a
// process that is gone.
std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::string UserName() {
    const passwd* user = ::getpwuid(::geteuid());
    return user != nullptr ? user->pw_name : "nobody";
}

// A port that no socket of this host is bound to now.
int FreePort() {
    int probe = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    // The port stays 0, which lets the kernel choose a free one at bind; getsockname then tells
    // which. 0 is returned when any step fails.
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (probe >= 0 && ::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        port = ntohs(address.sin_port);
    }
    if (probe >= 0) {
        ::close(probe);
    }
    return port;
}

// True just once for a child: waitpid collects it here, and a later call finds no such child and
// gives false. Whoever gets true must forget the pid.
bool Ended(pid_t child, int& status) {
    return ::waitpid(child, &status, WNOHANG) == child;
}

// Whether a process that has not ended (one that has, but is not yet
// collected by its parent, runs no more) is of the group (group > 0) or runs
// with text in its command line.
bool AnyRuns(pid_t group, const std::string& text) {
    DIR* processes = ::opendir("/proc");
    if (processes == nullptr) {
        return false;
    }
    bool runs = false;
    while (const dirent* process = ::readdir(processes)) {
        std::string id = process->d_name;
        // Once a match is found, the remaining entries are passed over.
        if (runs || id.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        std::string stat = ReadText("/proc/" + id + "/stat");
        std::size_t nameEnd = stat.rfind(')');
        if (nameEnd == std::string::npos) {
            continue;
        }
        // After the name comes, for example, " S 1 77": the state, the parent and the process
        // group.
        std::istringstream fields(stat.substr(nameEnd + 1));
        char state = 0;
        long parent = 0, processGroup = 0;
        fields >> state >> parent >> processGroup;
        if (state == 'Z' || state == 'X') {
            continue;
        }
        // With a group given, text plays no part. In cmdline a zero byte stands between the
        // arguments, so a text with a blank matches only within one argument. The calling process
        // is looked at like the others.
        runs = group > 0 ? processGroup == group
                         : ReadText("/proc/" + id + "/cmdline").find(text) != std::string::npos;
    }
    ::closedir(processes);
    return runs;
}

// Sends no request to end at first: the caller has made it before, by a signal, a "quit" or a
// closed pipe. After 10 seconds the child is killed, and the blocking waitpid collects it so that
// no zombie stays.
void EndChild(pid_t child) {
    int status = 0;
    auto deadline = Clock::now() + std::chrono::seconds(10);
    while (!Ended(child, status)) {
        if (Clock::now() > deadline) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// Drops the terminal's controls (ESC [ ... letter) and carriage returns.
std::string Plain(const std::string& bytes) {
    std::string plain;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\x1b' && i + 1 < bytes.size() && bytes[i + 1] == '[') {
            // Skips to the final byte of the sequence, and the loop's own step passes over that:
            // ESC [0mA gives "A". A sequence cut off at the end is dropped; ReadToPrompt runs this
            // over the whole text again when more has come.
            i += 2;
            while (i < bytes.size() && !(bytes[i] >= '@' && bytes[i] <= '~')) {
                ++i;
            }
        } else if (bytes[i] != '\r') {
            plain += bytes[i];
        }
    }
    return plain;
}

// The last line must both begin as a prompt and end as one: "smb: \> " passes, while the same line
// with a command echoed after it does not. 7 is the length of the two ends together.
bool EndsWithPrompt(const std::string& plain) {
    std::size_t lineStart = plain.rfind('\n');
    std::string last = plain.substr(lineStart == std::string::npos ? 0 : lineStart + 1);
    return last.rfind("smb: ", 0) == 0 && last.size() >= 7 &&
           last.compare(last.size() - 2, 2, "> ") == 0;
}

// smbclient's lock commands take start and length in hexadecimal without a prefix: 51 is sent as
// "33".
std::string Hex(std::uint64_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "%llx", static_cast<unsigned long long>(value));
    return text;
}

} // namespace

void RequireSamba() {
    if (!OnPath(Smbd())) {
        RequireProgram("smbd", "the tests of the board's share serve it with Samba");
    }
    RequireProgram("smbclient", "the tests of the board's share reach it with smbclient");
    // Being static, the trial import runs once in a test process, however many servers it makes; a
    // failure is remembered and throws on each call.
    static const bool impacket =
        std::system((Python() + " -B -c 'import impacket.smb' >/dev/null 2>&1").c_str()) == 0;
    if (!impacket) {
        throw MissingTool("Python's impacket is not installed (Debian package python3-impacket): "
                          "the tests' DOS client of the board's share speaks through it");
    }
}

SambaServer::SambaServer(const std::string& directory, const std::vector<std::string>& shareLines) {
    // Comes before the scratch directory is made, so a missing tool leaves nothing behind.
    RequireSamba();
    // mkdtemp writes the chosen name over the X's, so this has to be a writable array.
    char pattern[] = "/tmp/bf-samba-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) {
        throw std::runtime_error("cannot make a directory for smbd");
    }
    home = pattern;
    configuration = home + "/smb.conf";
    for (const char* part : {"private", "lock", "state", "cache", "pid", "ncalrpc"}) {
        fs::create_directories(home + "/" + part);
    }
    // Another test may take the port between its choice and smbd's bind:
    // smbd then ends, and another port is tried. One that runs but does not
    // listen is stopped below.
    for (int attempt = 0; attempt < 5 && group < 0; ++attempt) {
        if (Start(directory, shareLines)) {
            return;
        }
    }
    // The log lies in home, which Stop removes, so it is read first. Stop is called by hand
    // because a constructor that throws gets no destructor call.
    std::string log = Log();
    Stop();
    throw std::runtime_error("smbd did not start:\n" + log);
}

SambaServer::~SambaServer() {
    Stop();
}

std::string SambaServer::Log() const {
    return ReadText(home + "/smbd.log");
}

bool SambaServer::Start(const std::string& directory, const std::vector<std::string>& shareLines) {
    // Chosen anew for each attempt, with the configuration written over to match.
    port = FreePort();
    std::ofstream conf(configuration, std::ios::trunc);
    // The directories named here lie under home, so Stop's single remove_all takes them with it.
    conf << "[global]\n"
         << "interfaces = 127.0.0.1\n"
         << "bind interfaces only = yes\n"
         << "smb ports = " << port << "\n"
         << "disable netbios = yes\n"
         << "server role = standalone server\n"
         // A DOS PC's redirector speaks a dialect older than NT1; the client
         // side (smbclient, which reads this file too) may then speak one.
         << "server min protocol = LANMAN1\n"
         << "client min protocol = LANMAN1\n"
         << "private dir = " << home << "/private\n"
         << "passdb backend = tdbsam:" << home << "/private/passdb.tdb\n"
         << "lock directory = " << home << "/lock\n"
         << "state directory = " << home << "/state\n"
         << "cache directory = " << home << "/cache\n"
         << "pid directory = " << home << "/pid\n"
         << "ncalrpc dir = " << home << "/ncalrpc\n"
         << "log file = " << home << "/log.%m\n"
         << "map to guest = Bad User\n"
         << "guest account = " << UserName() << "\n"
         << "load printers = no\n"
         << "printing = bsd\n"
         << "printcap name = /dev/null\n"
         << "disable spoolss = yes\n"
         << "[BOARD]\n"
         << "path = " << directory << "\n"
         << "read only = no\n"
         << "guest ok = yes\n"
         << "guest only = yes\n";
    // [BOARD] is the section opened last, so lines added at the end belong to the share.
    for (const std::string& line : shareLines) {
        conf << line << "\n";
    }
    // Closing writes out what is still buffered; smbd must find the whole file when it starts.
    conf.close();

    std::string smbd = Smbd();
    std::string configArgument = "--configfile=" + configuration;
    std::string log = home + "/smbd.log";
    pid_t child = ::fork();
    // The child leads a new process group, and --no-process-group keeps smbd from making another,
    // so that Stop reaches its helpers through the one number. If exec fails, the child ends with
    // 127 and the loop below sees that as an ended smbd.
    if (child == 0) {
        ::setpgid(0, 0);
        ::setenv("HOME", home.c_str(), 1);
        // Opened to append, so the log shown after a failure holds the output of the earlier
        // attempts too.
        int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        int none = ::open("/dev/null", O_RDONLY);
        if (out >= 0 && none >= 0) {
            ::dup2(none, 0);
            ::dup2(out, 1);
            ::dup2(out, 2);
        }
        ::execlp(smbd.c_str(), "smbd", "--foreground", "--no-process-group", "--debug-stdout",
                 configArgument.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    if (child < 0) {
        throw std::runtime_error("cannot start smbd");
    }
    group = child;
    auto deadline = Clock::now() + kAnswerBound;
    int status = 0;
    while (Clock::now() < deadline) {
        // Ended has collected the child, so group goes back to -1: its number may no longer be
        // signalled, and the constructor's loop goes on just while group is negative.
        if (Ended(child, status)) {
            group = -1;
            return false; // its port was taken, say: another try
        }
        if (ListensOn(port)) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // group stays set here, which ends the constructor's loop and leaves Stop a process to end.
    return false;
}

void SambaServer::Stop() {
    if (group > 0) {
        ::kill(-group, SIGTERM);
        EndChild(group);
        // The processes smbd started (one for each client, its helpers)
        // end with it; any that is still there is ended now.
        auto deadline = Clock::now() + std::chrono::seconds(10);
        // AnyRuns passes over zombies, so a helper that has ended but is not yet collected does
        // not hold this loop up.
        while (AnyRuns(group, {}) && Clock::now() < deadline) {
            ::kill(-group, SIGKILL);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        group = -1;
    }
    // Comes after the processes have been ended, since they write in home. The error code is there
    // because the destructor runs this and must not throw.
    std::error_code ignored;
    if (!home.empty()) {
        fs::remove_all(home, ignored);
    }
}

// ---- smbclient ----------------------------------------------------------------------

SmbClient::SmbClient(const SambaServer& server, std::string_view dialect) {
    std::string port = std::to_string(server.port);
    std::string protocol(dialect);
    // The child gets the pseudo-terminal as its input and output, and terminal becomes the side
    // the test reads and types on.
    pid_t pid = ::forkpty(&terminal, nullptr, nullptr, nullptr);
    if (pid == 0) {
        ::setenv("HOME", server.home.c_str(), 1);
        ::setenv("TERM", "dumb", 1);
        ::execlp("smbclient", "smbclient", "-s", server.configuration.c_str(), "-p", port.c_str(),
                 "-N", "-m", protocol.c_str(), "//127.0.0.1/BOARD", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    if (pid < 0) {
        throw std::runtime_error("cannot start smbclient in a pseudo-terminal");
    }
    child = pid;
    std::string greeting = ReadToPrompt();
    // ReadToPrompt returns what it has even when no prompt came, so the text is tested again; this
    // failure adds the server's log.
    if (!EndsWithPrompt(Plain(greeting))) {
        ADD_FAILURE() << "smbclient did not connect:\n" << greeting << "\n" << server.Log();
    }
}

SmbClient::~SmbClient() {
    if (terminal >= 0) {
        (void)!::write(terminal, "quit\r", 5);
    }
    // The terminal is closed after the child has been collected: closing it sooner would hang up
    // on smbclient while it is still quitting.
    EndChild(child);
    if (terminal >= 0) {
        ::close(terminal);
    }
}

std::string SmbClient::ReadToPrompt() {
    std::string bytes;
    auto deadline = Clock::now() + kAnswerBound;
    while (Clock::now() < deadline) {
        // poll takes a negative timeout as no limit, so a deadline that passes just here must not
        // reach it as one; at least 1 ms is asked for.
        int left = static_cast<int>(
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
        pollfd watched{terminal, POLLIN, 0};
        if (::poll(&watched, 1, std::max(left, 1)) <= 0) {
            continue;
        }
        char chunk[4096];
        ssize_t got = ::read(terminal, chunk, sizeof chunk);
        if (got <= 0) {
            break; // smbclient has ended
        }
        bytes.append(chunk, static_cast<std::size_t>(got));
        // The whole text is tested each time, since a prompt or a control sequence may be split
        // between two reads.
        if (EndsWithPrompt(Plain(bytes))) {
            return bytes;
        }
    }
    ADD_FAILURE() << "smbclient gave no prompt within " << kAnswerBound.count() << " s:\n"
                  << Plain(bytes);
    return bytes;
}

std::string SmbClient::Command(std::string_view line) {
    // A carriage return is what the Enter key sends to a terminal.
    std::string typed = std::string(line) + "\r";
    if (::write(terminal, typed.data(), typed.size()) != static_cast<ssize_t>(typed.size())) {
        ADD_FAILURE() << "cannot type to smbclient: " << line;
        return {};
    }
    std::string plain = Plain(ReadToPrompt());
    // The echo of the command stands first, the next prompt last.
    std::size_t start = plain.find('\n');
    // Cuts from after the first newline up to and including the last: an echo line, "ERR" and a
    // prompt give "ERR" with its newline. If there is a single newline, the command wrote nothing
    // and the result is "".
    std::size_t end = plain.rfind('\n');
    if (start == std::string::npos || end == std::string::npos || end <= start) {
        return {};
    }
    return plain.substr(start + 1, end - start);
}

std::string SmbClient::PosixOpen(std::string_view name) {
    // Turns the POSIX extensions on for the connection, which posix_open depends on.
    Command("posix");
    std::string said = Command("posix_open " + std::string(name) + " 2");
    std::size_t at = said.find("fnum ");
    if (at == std::string::npos) {
        ADD_FAILURE() << "posix_open " << name << ": " << said;
        return {};
    }
    // Takes the run of digits after the label's five characters: "fnum 12," gives "12".
    return said.substr(at + 5, said.find_first_not_of("0123456789", at + 5) - (at + 5));
}

std::string SmbClient::Lock(const std::string& handle, char kind, std::uint64_t start,
                            std::uint64_t length) {
    std::string said =
        Command("lock " + handle + " " + kind + " " + Hex(start) + " " + Hex(length));
    // Drops the newlines at the end. For an empty answer find_last_not_of gives npos, and npos + 1
    // is 0, so the result is "".
    return said.substr(0, said.find_last_not_of('\n') + 1);
}

std::string SmbClient::Unlock(const std::string& handle, std::uint64_t start,
                              std::uint64_t length) {
    std::string said = Command("unlock " + handle + " " + Hex(start) + " " + Hex(length));
    return said.substr(0, said.find_last_not_of('\n') + 1);
}

// ---- the DOS client -------------------------------------------------------------------

DosClient::DosClient(const SambaServer& server) {
    // Named from the script's side: it reads its requests from in and writes its answers to out.
    int in[2], out[2];
    // With O_CLOEXEC the pipe ends close at exec, in this child and in others started later; the
    // copies that dup2 puts on 0 and 1 stay open. A stray copy of a writing end would keep the
    // reader from seeing the end of the pipe.
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) {
        throw std::runtime_error("cannot make pipes for the DOS client");
    }
    std::string python = Python();
    std::string script = DosClientScript();
    std::string port = std::to_string(server.port);
    pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(in[0], 0);
        ::dup2(out[1], 1);
        ::setenv("HOME", server.home.c_str(), 1);
        ::setenv("PYTHONDONTWRITEBYTECODE", "1", 1);
        ::execlp(python.c_str(), "python3", "-B", script.c_str(), port.c_str(), "BOARD",
                 static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    // The script's ends are closed in the test by now, so a read of answers returns 0 once the
    // script has ended.
    child = pid;
    requests = in[1];
    answers = out[0];
    // An empty line sends nothing: this just waits for the line the script writes by itself once
    // it is connected.
    std::string ready = Ask("");
    if (ready != "ready") {
        ADD_FAILURE() << "the DOS client did not connect: " << ready << "\n" << server.Log();
    }
}

DosClient::~DosClient() {
    ::close(requests);
    // The closed request pipe gives the script the end of its input. answers stays open until the
    // script has been collected, so that it can still write while it ends.
    EndChild(child);
    ::close(answers);
}

std::string DosClient::Ask(const std::string& line) {
    if (!line.empty()) {
        std::string request = line + "\n";
        if (::write(requests, request.data(), request.size()) !=
            static_cast<ssize_t>(request.size())) {
            ADD_FAILURE() << "the DOS client has ended before: " << line;
            return "refused";
        }
    }
    auto deadline = Clock::now() + kAnswerBound;
    // Requests and answers are matched by their order alone, one line for each. pending keeps what
    // was read beyond a line for the next call.
    while (pending.find('\n') == std::string::npos && Clock::now() < deadline) {
        pollfd watched{answers, POLLIN, 0};
        if (::poll(&watched, 1, 100) <= 0) {
            continue;
        }
        char chunk[4096];
        ssize_t got = ::read(answers, chunk, sizeof chunk);
        if (got <= 0) {
            break;
        }
        pending.append(chunk, static_cast<std::size_t>(got));
    }
    std::size_t end = pending.find('\n');
    if (end == std::string::npos) {
        ADD_FAILURE() << "the DOS client gave no answer to: " << line;
        return "refused";
    }
    std::string answer = pending.substr(0, end);
    pending.erase(0, end + 1);
    // "ok 5 2" becomes "5 2" and a bare "ok" becomes ""; any other answer, "ready" or a refusal,
    // is returned whole.
    return answer.rfind("ok", 0) == 0 ? answer.substr(answer.size() > 2 ? 3 : 2) : answer;
}

DosClient::Opened DosClient::Open(std::string_view name) {
    std::istringstream answer(Ask("open " + std::string(name)));
    Opened opened;
    // A refusal does not parse as a number and would leave fid at 0, so the defaults are put back
    // and fid is -1.
    if (!(answer >> opened.fid >> opened.oplock)) {
        opened = {};
    }
    return opened;
}

std::string DosClient::Read(int fid, std::uint64_t offset, std::size_t count) {
    std::string hex = Ask("read " + std::to_string(fid) + " " + std::to_string(offset) + " " +
                          std::to_string(count));
    std::string bytes;
    if (hex.rfind("refused", 0) == 0) {
        return bytes;
    }
    // Two digits make one byte: "4142" gives "AB".
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    }
    return bytes;
}

std::string DosClient::Write(int fid, std::uint64_t offset, std::string_view bytes) {
    std::string hex;
    // The unsigned type matters: a negative char would be widened with its sign and print as more
    // than two digits.
    for (unsigned char c : bytes) {
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02x", c);
        hex += pair;
    }
    std::string answer =
        Ask("write " + std::to_string(fid) + " " + std::to_string(offset) + " " + hex);
    // "refused " is eight characters, and what follows is the status. Ask's own "refused", for a
    // script that gave no answer, has no blank after it and is returned as it is, so it cannot
    // pass for the "" of success.
    return answer.rfind("refused ", 0) == 0 ? answer.substr(8) : answer;
}

std::string DosClient::Lock(int fid, std::uint64_t start, std::uint64_t length, bool shared) {
    // Start and length go out in decimal here, unlike in SmbClient::Lock.
    std::string answer = Ask("lock " + std::to_string(fid) + " " + std::to_string(start) + " " +
                             std::to_string(length) + (shared ? " shared" : " exclusive"));
    return answer.rfind("refused ", 0) == 0 ? answer.substr(8) : answer;
}

std::string DosClient::Unlock(int fid, std::uint64_t start, std::uint64_t length) {
    std::string answer = Ask("unlock " + std::to_string(fid) + " " + std::to_string(start) + " " +
                             std::to_string(length));
    return answer.rfind("refused ", 0) == 0 ? answer.substr(8) : answer;
}

int DosClient::Breaks() {
    std::string answer = Ask("breaks");
    // The search finds nothing wrong in an empty answer, so that is tested apart: stoi would throw
    // on it. A refusal gives -1.
    return answer.find_first_not_of("0123456789") == std::string::npos && !answer.empty()
               ? std::stoi(answer)
               : -1;
}

void DosClient::Close(int fid) {
    // The answer is dropped, but it has to be read, or the next request would take it for its own.
    Ask("close " + std::to_string(fid));
}

// ---- the host's view ------------------------------------------------------------------

std::vector<HostLock> HostLocksOn(const std::string& path) {
    std::vector<HostLock> locks;
    struct stat file {};
    // A file that cannot be found gives an empty list, the same as one without locks.
    if (::stat(path.c_str(), &file) != 0) {
        return locks;
    }
    char device[64];
    // Built as /proc/locks writes it: the device numbers in hexadecimal with two digits at least,
    // the inode in decimal.
    std::snprintf(device, sizeof device, "%02x:%02x:%llu", major(file.st_dev), minor(file.st_dev),
                  static_cast<unsigned long long>(file.st_ino));
    std::ifstream table("/proc/locks");
    std::string line;
    while (std::getline(table, line)) {
        // A line reads like "1: OFDLCK ADVISORY WRITE -1 08:01:1234 51 101". The end is inclusive:
        // 51 bytes from 51 on end at 101. In a waiting request "->" stands before the kind and
        // shifts the rest by one word.
        std::istringstream fields(line);
        std::string number, word, advisory, pid, where, start, end;
        HostLock lock;
        fields >> number >> word;
        if (word == "->") {
            lock.waiting = true;
            fields >> word;
        }
        lock.kind = word;
        fields >> advisory >> lock.type >> pid >> where >> start >> end;
        if (where != device || start.empty()) {
            continue;
        }
        lock.start = std::stoull(start);
        lock.end = end == "EOF" ? std::numeric_limits<std::uint64_t>::max() : std::stoull(end);
        locks.push_back(lock);
    }
    return locks;
}

pid_t ProcessRunning(const std::string& program) {
    std::error_code ignored;
    // The exe links hold resolved paths, so a program named through a link would not match unless
    // it were resolved too.
    const fs::path wanted = fs::canonical(program, ignored);
    DIR* processes = ::opendir("/proc");
    if (processes == nullptr) {
        return -1;
    }
    pid_t found = -1;
    while (const dirent* process = ::readdir(processes)) {
        std::string id = process->d_name;
        if (id.find_first_not_of("0123456789") == std::string::npos &&
            fs::read_symlink("/proc/" + id + "/exe", ignored) == wanted) {
            found = static_cast<pid_t>(std::stol(id));
            break;
        }
    }
    ::closedir(processes);
    return found;
}

bool ListensOn(int port) {
    char wanted[32];
    // The table shows the address as a hexadecimal number in the machine's byte order, which on a
    // little-endian host puts 127 last, and the port as four digits: 8080 is 1F90. A socket bound
    // to every address is listed under zeros and does not match.
    std::snprintf(wanted, sizeof wanted, "0100007F:%04X", port);
    std::ifstream table("/proc/net/tcp");
    std::string line;
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state;
        fields >> slot >> local >> remote >> state;
        // 0A is the kernel's listening state; a connection from the same port has another and is
        // passed over.
        if (local == wanted && state == "0A") {
            return true;
        }
    }
    return false;
}

bool RunsWith(const std::string& text) {
    // Group 0 makes AnyRuns search the command lines.
    return AnyRuns(0, text);
}
