// The board over a network share for real: Debian's smbd serves a board
// directory on loopback (127.0.0.1, a free high port) from a smb.conf of its
// own, with its private, lock, state, cache and pid directories and its log
// in a scratch directory that it removes; two clients reach it as the
// board's PCs do:
//
//  - SmbClient: smbclient in a pseudo-terminal (it answers promptly only
//    there), with the CIFS extensions' POSIX locks (`posix`, `posix_open`,
//    `lock`) and the listings of any dialect (LANMAN1 is a DOS PC's);
//  - DosClient: a redirector's requests (tests/e2e/harness/smb_dos_client.py,
//    Python's impacket): opens that ask for a batch oplock, reads and writes
//    through the open handle, and LOCKING_ANDX byte-range locks, which is
//    what a DOS program's record lock becomes on the wire.
//
//     SambaServer server(board.directory);
//     DosClient client(server);
//     DosClient::Opened list = client.Open("VANTRELL.SOF");
//     EXPECT_EQ(client.Lock(list.fid, 51, 51), "");
//     EXPECT_EQ(HostLocksOn(board.Path("VANTRELL.SOF"))[0].kind, "OFDLCK");
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The share lines of the board's share, as the README gives them: no
// oplocks of either kind (a client that holds one may keep a copy of the
// list, since a change made on the host breaks none), locks checked on every
// read and write, and the clients' locks passed on to the host.
extern const std::vector<std::string> kBoardShareLines;

// Throws MissingTool, naming the program and its Debian package, unless
// smbd, smbclient and Python's impacket (for DosClient) are installed.
void RequireSamba();

// smbd serving directory as the share BOARD to guests (the user the tests
// run as), until it is destroyed; shareLines go into the share's section.
// A server that does not listen within 30 seconds is a failure of the test
// (std::runtime_error, with its log).
class SambaServer {
  public:
    explicit SambaServer(const std::string& directory,
                         const std::vector<std::string>& shareLines = kBoardShareLines);
    ~SambaServer(); // stops every process of the server and removes its directory
    SambaServer(const SambaServer&) = delete;
    SambaServer& operator=(const SambaServer&) = delete;

    int port = 0;
    std::string home;          // the scratch directory
    std::string configuration; // home + "/smb.conf", which the clients read too
    std::string Log() const;   // what smbd has logged

  private:
    bool Start(const std::string& directory, const std::vector<std::string>& shareLines);
    void Stop();
    pid_t group = -1; // smbd's process group
};

// smbclient connected to the share in the dialect given (NT1, LANMAN1), in
// a pseudo-terminal of its own. Each command waits for the next prompt, 30
// seconds at most (a failure of the test after that).
class SmbClient {
  public:
    explicit SmbClient(const SambaServer& server, std::string_view dialect = "NT1");
    ~SmbClient();
    SmbClient(const SmbClient&) = delete;
    SmbClient& operator=(const SmbClient&) = delete;

    // What the command wrote, its echo and the terminal's controls left out.
    std::string Command(std::string_view line);
    // `posix`, then `posix_open name 2` (read and write): the handle.
    std::string PosixOpen(std::string_view name);
    // A POSIX write (or read) lock of length bytes at start: "" when it is
    // granted, else what smbclient said. smbclient waits for a lock held
    // elsewhere for as long as its timeout (`timeout SECONDS`) lets it.
    std::string Lock(const std::string& handle, char kind, std::uint64_t start,
                     std::uint64_t length);
    std::string Unlock(const std::string& handle, std::uint64_t start, std::uint64_t length);

  private:
    std::string ReadToPrompt();
    pid_t child = -1;
    int terminal = -1;
};

// A DOS PC's redirector (smb_dos_client.py) on the share; each request
// waits for its answer, 30 seconds at most.
class DosClient {
  public:
    explicit DosClient(const SambaServer& server);
    ~DosClient();
    DosClient(const DosClient&) = delete;
    DosClient& operator=(const DosClient&) = delete;

    struct Opened {
        int fid = -1;   // -1 when the open was refused
        int oplock = 0; // granted: 0 none, 1 exclusive, 2 batch, 3 level II
    };
    Opened Open(std::string_view name);
    std::string Read(int fid, std::uint64_t offset, std::size_t count); // "" when refused
    // "" when done, else the server's status (STATUS_FILE_LOCK_CONFLICT...).
    std::string Write(int fid, std::uint64_t offset, std::string_view bytes);
    // A lock that is held elsewhere is refused at once: "" when granted.
    std::string Lock(int fid, std::uint64_t start, std::uint64_t length, bool shared = false);
    std::string Unlock(int fid, std::uint64_t start, std::uint64_t length);
    // The oplock breaks the server has sent the client so far, after a
    // round trip that brings any break sent before it.
    int Breaks();
    void Close(int fid);

  private:
    std::string Ask(const std::string& line); // the answer without "ok "; "refused ..." as it is
    pid_t child = -1;
    int requests = -1;
    int answers = -1;
    std::string pending;
};

// One lock of /proc/locks on a file.
struct HostLock {
    std::string kind; // "OFDLCK", "POSIX", "FLOCK"
    std::string type; // "READ", "WRITE"
    std::uint64_t start = 0;
    std::uint64_t end = 0; // the last byte; UINT64_MAX for "EOF"
    bool waiting = false;  // a request blocked behind the lock before it ("->")
};
// The locks on the file at path, as the host keeps them.
std::vector<HostLock> HostLocksOn(const std::string& path);

// The process (other than a wrapper that starts it) that runs the program at
// path, or -1.
pid_t ProcessRunning(const std::string& program);

// Whether a socket listens on 127.0.0.1:port (read from /proc/net/tcp, so
// that the look itself makes no connection for a server to answer).
bool ListensOn(int port);

// Whether a process that has not ended runs with text in its command line.
bool RunsWith(const std::string& text);
