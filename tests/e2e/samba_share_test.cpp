// The board over a network share, with a real smbd on loopback and real
// clients (tests/e2e/harness/samba.h): a PC's byte-range lock on the list,
// taken through Samba, holds a GIVE back (nothing written meanwhile) until
// the PC lets it go; while a GIVE writes its record, a PC's lock on that
// record is refused; a PC that opened the list before a GIVE reads the
// GIVE's record through its handle, and what of the board's share settings
// that rests on is measured; and what a DOS PC sees of the board's names.
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "harness/board.h"
#include "harness/board_lists.h"
#include "harness/samba.h"
#include "harness/tools.h"

namespace {

constexpr const char* kDate = "2026-12-20";
const std::vector<std::string> kGive = {"NEW.ZIP", "5", "Y"};
constexpr std::uint64_t kListBytes = 3 * kListRecordSize;

std::string NewEntry() {
    return EntryBytes({"NEW", "ZIP", "NEW", "STAFF", DayOf(2026, 12, 20), 0, 0, 5, 'Y'});
}

// A board of three free slots and NEW.ZIP to give, in BBS/ of its scratch
// directory (what the tests keep beside it stays off the share), served by
// smbd with the board's share lines.
struct SharedBoard {
    explicit SharedBoard(const std::vector<std::string>& shareLines = kBoardShareLines)
        : server(board.directory, shareLines) {
        board.WriteConfig(ConfigBytes());
        board.MakeFileList(3);
        board.MakeDirectory("FILES");
        board.WriteFile("FILES/NEW.ZIP", "data");
    }
    std::string List() const { return board.Path("VANTRELL.SOF"); }
    Board board{"BBS"};
    SambaServer server;
};

// The board's share lines with one of them changed.
std::vector<std::string> BoardShareWith(const std::string& setting, const std::string& value) {
    std::vector<std::string> lines;
    for (const std::string& line : kBoardShareLines) {
        lines.push_back(line.rfind(setting + " =", 0) == 0 ? setting + " = " + value : line);
    }
    return lines;
}

// The tests follow the GIVE, and stop it, through strace; where tracing is
// not allowed they cannot run, and say so.
bool StraceWorks() {
    RequireProgram("strace", "the tests of the board's share follow and stop the program with it");
    static const bool works =
        std::system("strace -qq -o /dev/null -e inject=getpid:error=EINTR:signal=CONT "
                    "true >/dev/null 2>&1") == 0;
    return works;
}
constexpr const char* kNoStrace = "strace cannot trace the program here (tracing is not allowed)";

bool WaitFor(const std::function<bool()>& done, int seconds = 60) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The GIVE, run in the background through wrapper (strace: LeakSanitizer
// cannot work under a tracer, so a sanitizer build leaves it out).
std::future<RunResult> StartGive(Board& board, const std::vector<std::string>& wrapper) {
    return std::async(std::launch::async, [&board, wrapper] {
        return board.Run(kGive, {.date = kDate,
                                 .environment = {{"ASAN_OPTIONS", "detect_leaks=0"}},
                                 .timeoutSeconds = 120,
                                 .wrapper = wrapper});
    });
}

// The GIVE's own signal that another program's lock holds it back: the
// trace shows a request for the list's lock refused, or the host shows the
// request waiting behind the lock. Until it has the lock it writes nothing.
bool HeldBack(const std::string& trace, const std::string& list) {
    std::istringstream lines(ReadText(trace));
    std::string line;
    while (std::getline(lines, line)) {
        if (line.find("F_OFD_SETLK") != std::string::npos &&
            (line.find("EAGAIN") != std::string::npos ||
             line.find("EACCES") != std::string::npos)) {
            return true;
        }
    }
    for (const HostLock& lock : HostLocksOn(list)) {
        if (lock.waiting) {
            return true;
        }
    }
    return false;
}

// A PC's lock of length bytes at start, taken by one of the two clients;
// let go by Release.
struct PcLock {
    const char* what;
    bool posix; // smbclient's POSIX lock, else a DOS program's (LOCKING_ANDX)
    std::uint64_t start;
    std::uint64_t length;
};

struct HeldLock {
    HeldLock(const SambaServer& server, const PcLock& taken) : lock(taken) {
        if (lock.posix) {
            smbclient = std::make_unique<SmbClient>(server);
            handle = smbclient->PosixOpen("VANTRELL.SOF");
            granted = smbclient->Lock(handle, 'w', lock.start, lock.length);
        } else {
            dos = std::make_unique<DosClient>(server);
            fid = dos->Open("VANTRELL.SOF").fid;
            granted = dos->Lock(fid, lock.start, lock.length);
        }
    }
    std::string Release() {
        return lock.posix ? smbclient->Unlock(handle, lock.start, lock.length)
                          : dos->Unlock(fid, lock.start, lock.length);
    }
    PcLock lock;
    std::unique_ptr<SmbClient> smbclient;
    std::unique_ptr<DosClient> dos;
    std::string handle;
    int fid = -1;
    std::string granted; // "" when granted
};

const PcLock kPcLocks[] = {
    {"a DOS program's record lock on record 2", false, kListRecordSize, kListRecordSize},
    {"a DOS program's lock on the whole list", false, 0, kListBytes},
    {"smbclient's POSIX lock on record 2", true, kListRecordSize, kListRecordSize},
    {"smbclient's POSIX lock on the whole list", true, 0, 0xffffffff},
};

// Samba passes each kind of PC lock on to the host as an open file
// description's write lock over the same bytes, which the GIVE's own locks
// of that kind meet: the GIVE waits, writes nothing meanwhile, and places
// its file once the PC lets go.
TEST(SambaLocks, ChosenAPcsLockOnTheListThroughSambaHoldsAGiveBackUntilItIsLetGo) {
    if (!StraceWorks()) {
        GTEST_SKIP() << kNoStrace;
    }
    SharedBoard shared;
    Board& board = shared.board;
    for (const PcLock& pcLock : kPcLocks) {
        SCOPED_TRACE(pcLock.what);
        board.MakeFileList(3);
        const std::string before = board.ReadFile("VANTRELL.SOF");
        HeldLock held(shared.server, pcLock);
        ASSERT_EQ(held.granted, "");

        std::vector<HostLock> onHost = HostLocksOn(shared.List());
        ASSERT_EQ(onHost.size(), 1u);
        EXPECT_EQ(onHost[0].kind, "OFDLCK"); // an open file description's lock, not a POSIX one
        EXPECT_EQ(onHost[0].type, "WRITE");
        EXPECT_EQ(onHost[0].start, pcLock.start);
        EXPECT_GE(onHost[0].end, pcLock.start + pcLock.length - 1);

        const std::string trace = board.top + "/trace";
        std::remove(trace.c_str()); // the last row's
        std::future<RunResult> give =
            StartGive(board, {"strace", "-qq", "-o", trace, "-e", "trace=fcntl", "--"});
        EXPECT_TRUE(WaitFor([&] { return HeldBack(trace, shared.List()); }))
            << "the GIVE never met the PC's lock";
        EXPECT_EQ(board.ReadFile("VANTRELL.SOF"), before); // nothing written under the lock

        EXPECT_EQ(held.Release(), "");
        RunResult run = give.get();
        EXPECT_EQ(run.exitCode, 0) << run.output << run.errors;
        EXPECT_EQ(board.ReadRecord(1), NewEntry());
    }
}

// The process that runs the program has stopped (a signal's stop, or one
// under its tracer).
bool Stopped(pid_t process) {
    std::istringstream status(ReadText("/proc/" + std::to_string(process) + "/status"));
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("State:", 0) == 0) {
            std::size_t letter = line.find_first_not_of(" \t", 6);
            return letter != std::string::npos && (line[letter] == 'T' || line[letter] == 't');
        }
    }
    return false;
}

bool HoldsWriteLock(const std::string& list, std::uint64_t start, std::uint64_t length) {
    for (const HostLock& lock : HostLocksOn(list)) {
        if (lock.kind == "OFDLCK" && lock.type == "WRITE" && lock.start == start &&
            lock.end == start + length - 1) {
            return true;
        }
    }
    return false;
}

// A GIVE in the background, stopped as it is about to write its record:
// strace fails its first write with EINTR, which the program tries again,
// and stops it there. Its write lock on the record stands meanwhile, and
// nothing is written yet. It goes on when Finish asks or the test ends.
struct GiveAtItsWrite {
    explicit GiveAtItsWrite(SharedBoard& shared)
        : trace(shared.board.top + "/write-trace"),
          give(StartGive(shared.board, {"strace", "-qq", "-o", trace, "-e", "trace=pwrite64", "-e",
                                        "inject=pwrite64:error=EINTR:signal=STOP:when=1", "--"})) {
        // Under its tracer the program stops for a moment at each of its
        // system calls, so a stop counts only once the trace tells that the
        // write was cut short and the stop sent: from then on the program
        // runs no more of its own until it is continued.
        reached = WaitFor([&] {
            program = ProcessRunning(shared.board.program);
            return program > 0 && ReadText(trace).find("INJECTED") != std::string::npos &&
                   Stopped(program) && HoldsWriteLock(shared.List(), 0, kListRecordSize);
        });
    }
    ~GiveAtItsWrite() { GoOn(); }
    RunResult Finish() {
        GoOn();
        return give.get();
    }
    void GoOn() const {
        if (program > 0) {
            kill(program, SIGCONT);
        }
    }
    std::string trace;
    std::future<RunResult> give;
    pid_t program = -1;
    bool reached = false;
};

// What a DOS program asks of the list while a GIVE holds record 1 under its
// write lock (and the rest of the list under its read lock), and whether
// Samba grants it.
struct Request {
    const char* what;
    enum { lockExclusive, lockShared, write, read } kind;
    std::uint64_t record;
    bool granted;
};

const Request kWhileTheGiveWrites[] = {
    {"a record lock on the GIVE's record", Request::lockExclusive, 1, false},
    {"a shared lock on the GIVE's record", Request::lockShared, 1, false},
    {"a record lock on another record", Request::lockExclusive, 2, false},
    {"a shared lock on another record", Request::lockShared, 2, true},
    {"a write of the GIVE's record without a lock", Request::write, 1, false},
    {"a write of another record without a lock", Request::write, 2, false},
    {"a read of the GIVE's record", Request::read, 1, false},
    {"a read of another record", Request::read, 2, true},
};

// The GIVE is stopped as it is about to write its record: its write lock on that record stands, and
// Samba refuses a DOS program a lock there, of either kind, at once, and a read or a write of it;
// the other records may still be read and share-locked, while no PC writes any (the GIVE's read
// lock on the whole list, with strict locking). smbclient's POSIX lock request waits instead, and
// is not granted within its timeout. Once the GIVE has ended, the record is the PC's to lock.
TEST(SambaLocks, ChosenAGivesRecordWriteLockRefusesAPcsLockOnThatRecordWhileItIsHeld) {
    if (!StraceWorks()) {
        GTEST_SKIP() << kNoStrace;
    }
    SharedBoard shared;
    Board& board = shared.board;
    const std::string before = board.ReadFile("VANTRELL.SOF");
    GiveAtItsWrite give(shared);
    ASSERT_TRUE(give.reached) << "the GIVE never stopped at its write";

    DosClient pc(shared.server);
    int fid = pc.Open("VANTRELL.SOF").fid;
    ASSERT_GE(fid, 0);
    for (const Request& request : kWhileTheGiveWrites) {
        SCOPED_TRACE(request.what);
        std::uint64_t offset = (request.record - 1) * kListRecordSize;
        std::string answer;
        switch (request.kind) {
        case Request::lockExclusive:
        case Request::lockShared:
            answer = pc.Lock(fid, offset, kListRecordSize, request.kind == Request::lockShared);
            if (answer.empty()) {
                EXPECT_EQ(pc.Unlock(fid, offset, kListRecordSize), "");
            }
            break;
        case Request::write:
            answer = pc.Write(fid, offset, std::string(kListRecordSize, 'X'));
            break;
        case Request::read:
            answer =
                pc.Read(fid, offset, kListRecordSize).size() == kListRecordSize ? "" : "refused";
            break;
        }
        EXPECT_EQ(answer.empty(), request.granted) << answer;
    }
    {
        SmbClient smbclient(shared.server);
        std::string handle = smbclient.PosixOpen("VANTRELL.SOF");
        const struct {
            char kind;
            std::uint64_t record;
            bool granted;
        } kPosixLocks[] = {{'w', 1, false}, {'r', 3, true}, {'w', 3, false}};
        for (const auto& lock : kPosixLocks) {
            SCOPED_TRACE(std::string("smbclient's lock ") + lock.kind + " on record " +
                         std::to_string(lock.record));
            smbclient.Command(lock.granted ? "timeout 30" : "timeout 2");
            std::string said = smbclient.Lock(handle, lock.kind,
                                              (lock.record - 1) * kListRecordSize, kListRecordSize);
            EXPECT_EQ(said.empty(), lock.granted) << said;
        }
    } // smbclient ends, and with it its locks and the requests it waited for
    EXPECT_EQ(board.ReadFile("VANTRELL.SOF"), before);

    RunResult run = give.Finish();
    EXPECT_EQ(run.exitCode, 0) << run.output << run.errors;
    EXPECT_EQ(board.ReadRecord(1), NewEntry());
    EXPECT_EQ(pc.Lock(fid, 0, kListRecordSize), "");
}

// A GIVE waits for a PC's lock only as long as its --wait allows: then it
// ends with 255, one line that says so, and nothing changed.
TEST(SambaLocks, ChosenAGiveHeldBeyondItsWaitByAPcsLockEndsWith255AndChangesNothing) {
    SharedBoard shared;
    Board& board = shared.board;
    const std::string before = board.ReadFile("VANTRELL.SOF");
    HeldLock held(shared.server, kPcLocks[0]);
    ASSERT_EQ(held.granted, "");
    std::vector<std::string> arguments = {"--wait", "1"};
    arguments.insert(arguments.end(), kGive.begin(), kGive.end());
    RunResult run = board.Run(arguments, {.date = kDate});
    EXPECT_EQ(run.exitCode, 255) << run.output << run.errors;
    EXPECT_NE(run.errors.find("nothing changed"), std::string::npos) << run.errors;
    // The server that holds the PC's lock is named: it runs as the tests' user.
    EXPECT_NE(run.errors.find("held by process "), std::string::npos) << run.errors;
    EXPECT_NE(run.errors.find(" (smbd) "), std::string::npos) << run.errors;
    EXPECT_EQ(board.ReadFile("VANTRELL.SOF"), before);
    EXPECT_FALSE(board.Exists("BRIMFOLD.LOG"));
}

// Which share settings the locks rest on. Without posix locking a DOS
// program's record lock stays inside Samba: the host sees none, and a GIVE
// writes the very record the PC holds. Without strict locking Samba lets a
// PC's write through under the GIVE's write lock; with Samba's default
// (auto, which checks every file without an oplock) it is refused as with
// yes.
TEST(SambaLocks, ChosenTheBoardsShareKeepsPosixAndStrictLockingOn) {
    if (!StraceWorks()) {
        GTEST_SKIP() << kNoStrace;
    }
    {
        SCOPED_TRACE("posix locking = no");
        SharedBoard shared(BoardShareWith("posix locking", "no"));
        DosClient pc(shared.server);
        int fid = pc.Open("VANTRELL.SOF").fid;
        ASSERT_EQ(pc.Lock(fid, 0, kListRecordSize), "");
        EXPECT_TRUE(HostLocksOn(shared.List()).empty());
        RunResult run = shared.board.Run(kGive, {.date = kDate});
        EXPECT_EQ(run.exitCode, 0) << run.output << run.errors;
        EXPECT_EQ(shared.board.ReadRecord(1), NewEntry()); // written under the PC's lock
    }
    const struct {
        const char* value;
        bool refused;
    } kStrictLocking[] = {{"yes", true}, {"auto", true}, {"no", false}};
    for (const auto& strict : kStrictLocking) {
        SCOPED_TRACE(std::string("strict locking = ") + strict.value);
        SharedBoard shared(BoardShareWith("strict locking", strict.value));
        GiveAtItsWrite give(shared);
        ASSERT_TRUE(give.reached) << "the GIVE never stopped at its write";
        DosClient pc(shared.server);
        int fid = pc.Open("VANTRELL.SOF").fid;
        std::string pcEntry = EntryBytes({"PC", "ZIP", "PC", "CALLER", 1, 0, 0, 5, 'Y'});
        EXPECT_EQ(!pc.Write(fid, 0, pcEntry).empty(), strict.refused);
        EXPECT_EQ(give.Finish().exitCode, 0);
        EXPECT_EQ(shared.board.ReadRecord(1), NewEntry());
    }
}

// A PC that opened the list before a GIVE (asking for a batch oplock, as a
// redirector does) is granted none on the board's share, so it keeps no
// copy of the list: it reads the GIVE's record through the handle it held
// all along, and its own write of another record afterwards leaves the
// GIVE's record as the GIVE wrote it.
TEST(SambaShare, ChosenAPcThatOpenedTheListBeforeAGiveReadsTheGivesRecordThroughItsHandle) {
    SharedBoard shared;
    Board& board = shared.board;
    DosClient pc(shared.server);
    DosClient::Opened list = pc.Open("VANTRELL.SOF");
    ASSERT_GE(list.fid, 0);
    EXPECT_EQ(list.oplock, 0);
    EXPECT_EQ(pc.Read(list.fid, 0, kListBytes), std::string(kListBytes, '\0'));

    RunResult run = board.Run(kGive, {.date = kDate});
    EXPECT_EQ(run.exitCode, 0) << run.output << run.errors;
    EXPECT_EQ(pc.Read(list.fid, 0, kListRecordSize), NewEntry());

    std::string pcEntry =
        EntryBytes({"PC", "ZIP", "PC", "CALLER", DayOf(2026, 12, 20), 0, 0, 5, 'Y'});
    EXPECT_EQ(pc.Lock(list.fid, 2 * kListRecordSize, kListRecordSize), "");
    EXPECT_EQ(pc.Write(list.fid, 2 * kListRecordSize, pcEntry), "");
    EXPECT_EQ(pc.Unlock(list.fid, 2 * kListRecordSize, kListRecordSize), "");
    EXPECT_EQ(board.ReadFile("VANTRELL.SOF"),
              NewEntry() + std::string(kListRecordSize, '\0') + pcEntry);
    EXPECT_EQ(pc.Read(list.fid, 0, kListBytes), board.ReadFile("VANTRELL.SOF"));
}

// What a PC that asks for a batch oplock on the list is granted, and
// whether a GIVE's change breaks it (the server's word to a PC that keeps a
// copy of the file under its oplock that its copy is out of date). With
// Samba's defaults the PC is granted the oplock and the GIVE's change on the
// host breaks nothing: a PC that keeps a copy would go on reading it, and
// could write it back over the GIVE's record. Kernel oplocks break it when
// the GIVE opens the list: the open finds the list held until the PC has
// let its oplock go, and the GIVE tries it again meanwhile. oplocks = no
// grants none at all, and with it level2 oplocks is moot.
TEST(SambaShare, ChosenTheBoardsShareGrantsNoOplockThatAGivesChangeWouldNotBreak) {
    const struct {
        const char* what;
        std::vector<std::string> shareLines;
        int oplock;
        int breaks;
    } kSettings[] = {
        {"Samba's defaults", {}, 2, 0},
        {"level2 oplocks = no alone", {"level2 oplocks = no"}, 2, 0},
        {"kernel oplocks = yes", {"kernel oplocks = yes"}, 2, 1},
        {"oplocks = no alone", {"oplocks = no"}, 0, 0},
        {"the board's share lines", kBoardShareLines, 0, 0},
    };
    for (const auto& setting : kSettings) {
        SCOPED_TRACE(setting.what);
        SharedBoard shared(setting.shareLines);
        DosClient pc(shared.server);
        DosClient::Opened list = pc.Open("VANTRELL.SOF");
        EXPECT_EQ(list.oplock, setting.oplock);
        RunResult run = shared.board.Run(kGive, {.date = kDate});
        EXPECT_EQ(pc.Breaks(), setting.breaks);
        EXPECT_EQ(run.exitCode, 0) << run.output << run.errors;
        EXPECT_EQ(pc.Read(list.fid, 0, kListRecordSize), NewEntry()); // this PC keeps no copy
    }
}

// The names in a directory listing as smbclient shows them.
std::vector<std::string> Listed(const std::string& listing) {
    std::vector<std::string> names;
    std::istringstream lines(listing);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string name, attributes;
        if (line.rfind("  ", 0) == 0 && words >> name && name != "." && name != "..") {
            names.push_back(name);
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

bool IsMangled(const std::string& name) {
    std::size_t dot = name.find('.');
    std::string root = name.substr(0, dot);
    return root.size() <= 8 && root.find('~') != std::string::npos &&
           (dot == std::string::npos || name.size() - dot - 1 <= 3) &&
           name.find_first_of("abcdefghijklmnopqrstuvwxyz") == std::string::npos;
}

// What the board's PCs see of its names. A DOS PC (LANMAN1, the dialect of
// a DOS redirector: 8.3 names only) sees the board's own files by their
// names (the program in upper case), and the history's rotated names,
// which are no 8.3 names, only as names that Samba makes up for them; those
// open the rotated files, but a DOS program cannot know them beforehand. A
// PC of long names (NT1) sees every name as it is.
TEST(SambaNames, ChosenADosPcSeesTheBoardsFilesByTheirNamesAndRotatedHistoriesByMadeUpOnes) {
    SharedBoard shared;
    Board& board = shared.board;
    RunResult run = board.Run(kGive, {.date = kDate});
    ASSERT_EQ(run.exitCode, 0) << run.output << run.errors;
    const std::vector<std::string> kRotated = {"BRIMFOLD.LOG.1", "BRIMFOLD.LOG.1.gz",
                                               "BRIMFOLD.LOG.2.gz"};
    for (const std::string& name : kRotated) {
        board.WriteFile(name, "the history once kept as " + name);
    }

    SmbClient dos(shared.server, "LANMAN1");
    std::vector<std::string> seen = Listed(dos.Command("ls"));
    std::vector<std::string> own, madeUp;
    for (const std::string& name : seen) {
        (IsMangled(name) ? madeUp : own).push_back(name);
    }
    EXPECT_EQ(own, (std::vector<std::string>{"BRIMFOLD", "BRIMFOLD.LOG", "FILES", "VANTRELL.CFG",
                                             "VANTRELL.SOF"}));
    EXPECT_EQ(Listed(dos.Command("ls FILES\\*")), std::vector<std::string>{"NEW.ZIP"});
    ASSERT_EQ(madeUp.size(), kRotated.size()) << dos.Command("ls");
    std::vector<std::string> opened;
    for (const std::string& name : madeUp) {
        std::string copy = shared.server.home + "/got";
        dos.Command("get " + name + " " + copy);
        opened.push_back(ReadText(copy));
    }
    std::sort(opened.begin(), opened.end());
    for (std::size_t i = 0; i < kRotated.size(); ++i) {
        EXPECT_EQ(opened[i], "the history once kept as " + kRotated[i]);
    }
    EXPECT_EQ(dos.Command("get BRIMFOLD.LOG " + shared.server.home + "/log").find("NT_STATUS"),
              std::string::npos);
    EXPECT_EQ(ReadText(shared.server.home + "/log"), board.ReadFile("BRIMFOLD.LOG"));

    SmbClient windows(shared.server, "NT1");
    std::vector<std::string> all = {"BRIMFOLD.LOG", "FILES", "VANTRELL.CFG", "VANTRELL.SOF",
                                    "brimfold"};
    all.insert(all.end(), kRotated.begin(), kRotated.end());
    std::sort(all.begin(), all.end());
    EXPECT_EQ(Listed(windows.Command("ls")), all);
}

// The tests' server goes whole: once it is destroyed, no process of it (nor
// of its clients) runs, nothing listens on its port, and its directory is
// gone.
TEST(SambaServer, LeavesNoProcessPortOrDirectoryBehind) {
    Board board;
    int port = 0;
    std::string home;
    {
        SambaServer server(board.directory);
        DosClient pc(server); // smbd serves each client in a process of its own
        SmbClient smbclient(server);
        port = server.port;
        home = server.home;
        EXPECT_TRUE(ListensOn(port));
        EXPECT_TRUE(RunsWith(server.configuration));
    }
    EXPECT_FALSE(ListensOn(port));
    EXPECT_FALSE(RunsWith(home));
    EXPECT_FALSE(std::filesystem::exists(home));
}

} // namespace
