// Readers of the board as a script's GIVE meets them: a user who may only
// read the list holds a shared lock on it (flock -s, a POSIX read lock, as
// a backup or a DOS program does), or on the board directory. The GIVE never
// hangs behind one: it says on standard error who holds what it waits for
// and how long it waits, goes on once the holder lets go, and at its bound
// (or at once with --wait 0) ends with 255 and nothing changed. A reader that
// comes while a change is half done never stalls it, and the list stays
// read-locked against other programs' writes until the run has written it.
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "harness/board.h"
#include "harness/board_lists.h"
#include "harness/tools.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kDate = "2026-12-20";
constexpr std::int16_t kToday = DayOf(2026, 12, 20);
constexpr uid_t kNobody = 65534;

std::string TextOf(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Waits (bounded) until condition holds; false when it never did.
template <typename Condition> bool Eventually(Condition condition, int seconds = 60) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// A POSIX or open file description lock of type on length bytes at start
// (0: to the end).
struct flock LockOf(short type, off_t start, off_t length) {
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = start;
    lock.l_len = length;
    return lock;
}

// The process holds a lock that /proc/locks shows.
bool HoldsALock(pid_t pid) {
    std::istringstream lines(TextOf("/proc/locks"));
    const std::string id = std::to_string(pid);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::vector<std::string> word;
        for (std::string w; words >> w;) {
            word.push_back(w);
        }
        if (word.size() == 8 && word[4] == id) {
            return true;
        }
    }
    return false;
}

// Another user's process that holds a lock on a board file until it is
// ended: `flock -s` as the world runs it, or a POSIX read lock (fcntl, as
// Samba and lockf take them) of length bytes at start (0: to the end).
struct Holder {
    enum class Kind { flockShared, posixRead };

    Holder(Kind kind, const std::string& path, off_t start = 0, off_t length = 0) {
        pid = fork();
        if (pid == 0) {
            setpgid(0, 0);
            if (kind == Kind::flockShared) {
                execlp("setpriv", "setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
                       "flock", "-s", path.c_str(), "sleep", "600", nullptr);
                _exit(127);
            }
            if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0) {
                _exit(125);
            }
            int handle = open(path.c_str(), O_RDONLY);
            struct flock lock = LockOf(F_RDLCK, start, length);
            if (handle < 0 || fcntl(handle, F_SETLK, &lock) != 0) {
                _exit(126);
            }
            for (;;) {
                pause();
            }
        }
        held = pid > 0 && Eventually([this] { return HoldsALock(pid); });
        program = TextOf("/proc/" + std::to_string(pid) + "/comm");
        if (!program.empty()) {
            program.pop_back(); // its line end
        }
    }
    ~Holder() { LetGo(); }
    void LetGo() {
        if (pid > 0) {
            kill(-pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            pid = -1;
        }
    }
    // How the program names it.
    std::string Named() const {
        return "held by process " + std::to_string(pid) + " (" + program + ") of user nobody";
    }

    pid_t pid = -1;
    bool held = false;
    std::string program;
};

// A board that another user may read.
void OpenToReaders(const Board& board) {
    fs::permissions(board.top, fs::perms(0755));
    fs::permissions(board.directory, fs::perms(0755));
}

void SetUpGive(const Board& board) {
    OpenToReaders(board);
    board.WriteConfig(ConfigBytes());
    board.MakeDirectory("FILES");
    board.WriteFile("FILES/NEW.ZIP", "data");
    board.MakeFileList(3);
}

const std::string kNewEntry = EntryBytes({"NEW", "ZIP", "NEW", "STAFF", kToday, 0, 0, 5, 'Y'});

struct Reader {
    const char* what;
    Holder::Kind kind;
    const char* file; // of the board; "." for the board directory
    off_t start;
    off_t length;
    const char* waitedFor; // as the lines name it
};
const std::vector<Reader> kReaders = {
    {"flock -s on the list", Holder::Kind::flockShared, "VANTRELL.SOF", 0, 0, "the file list"},
    {"flock -s on the board directory", Holder::Kind::flockShared, ".", 0, 0, "the configuration"},
    {"a POSIX read lock on the list", Holder::Kind::posixRead, "VANTRELL.SOF", 0, 0,
     "record 1 of the file list"},
    {"a POSIX read lock on record 1", Holder::Kind::posixRead, "VANTRELL.SOF", 0, 51,
     "record 1 of the file list"},
};

TEST(LockHolders, MendedAReaderEndsAScriptsGiveAtItsBoundWithALineThatNamesIt) {
    for (const Reader& reader : kReaders) {
        for (const char* bound : {"1", "0"}) {
            SCOPED_TRACE(std::string(reader.what) + ", --wait " + bound);
            Board board;
            SetUpGive(board);
            const std::string before = board.ReadFile("VANTRELL.SOF");
            Holder holder(reader.kind, board.Path(reader.file), reader.start, reader.length);
            ASSERT_TRUE(holder.held);

            RunResult run = board.Run({"--wait", bound, "NEW.ZIP", "5", "Y"},
                                      {.date = kDate, .timeoutSeconds = 20});
            EXPECT_FALSE(run.timedOut);
            EXPECT_EQ(run.exitCode, 255) << run.output << run.errors;
            EXPECT_EQ(board.ReadFile("VANTRELL.SOF"), before);
            EXPECT_FALSE(board.Exists("BRIMFOLD.LOG"));
            const std::string what = reader.waitedFor;
            if (std::string(bound) == "0") {
                EXPECT_EQ(run.errors, "brimfold: " + what + " is held by process " +
                                          std::to_string(holder.pid) + " (" + holder.program +
                                          ") of user nobody; nothing changed (--wait 0)\n");
            } else {
                EXPECT_EQ(run.errors, "brimfold: waiting for " + what + ", " + holder.Named() +
                                          "; at most 1 s (--wait SECONDS sets the bound)\n"
                                          "brimfold: " +
                                          what + " is still " + holder.Named() +
                                          " after 1 s; nothing changed\n");
            }
        }
    }
}

// A reader of the record that the adoption's second file needs: the first
// file is given and told in the history, the run ends at the bound with the
// line naming the holder, and the files whose turn never came are told as
// not given and counted, on the screen and in the JSON.
TEST(LockHolders, ChosenAReaderOfARecordEndsAnAdoptionAtItsBoundTheFilesAfterNotGiven) {
    for (const char* bound : {"0", "1"}) {
        SCOPED_TRACE(std::string("--wait ") + bound);
        Board board;
        SetUpGive(board);
        board.WriteRecord(1, EntryBytes({"A", "ZIP", "A", "JOE", kToday, 3, kToday, 2, 'A'}));
        board.WriteFile("FILES/A.ZIP", "a");
        board.WriteFile("FILES/N1.ZIP", "n1");
        board.WriteFile("FILES/N2.ZIP", "n2");
        Holder holder(Holder::Kind::posixRead, board.Path("VANTRELL.SOF"), 2 * 51, 51);
        ASSERT_TRUE(holder.held);

        const RunResult run = board.Run(
            {"--wait", bound, "--json", "--adopt", "5", "Y", "NEW.ZIP", "N1.ZIP", "N2.ZIP"},
            {.date = kDate, .timeoutSeconds = 20});
        EXPECT_EQ(run.exitCode, 255) << run.errors;
        EXPECT_EQ(board.ReadRecord(2), kNewEntry);
        EXPECT_EQ(board.ReadRecord(3), std::string(51, '\0'));
        EXPECT_NE(board.ReadFile("BRIMFOLD.LOG").find("placed slot 2 NEW.ZIP"), std::string::npos);
        EXPECT_NE(run.errors.find("record 3 of the file list is "), std::string::npos)
            << run.errors;
        EXPECT_NE(run.errors.find("N1.ZIP not given: the run ended first.\n"
                                  "N2.ZIP not given: the run ended first.\n"
                                  "3 files: 1 placed, 2 not given.\n"),
                  std::string::npos)
            << run.errors;
        ASSERT_EQ(run.lines.size(), 4u) << run.output;
        EXPECT_NE(run.lines[1].find("\"outcome\":\"notGiven\""), std::string::npos);
        EXPECT_NE(run.lines[3].find("\"exitCode\":255,\"signal\":null"), std::string::npos);
    }
}

// The run's standard error goes to a file that the test reads while the
// run waits.
RunResult RunWithErrorsIn(Board& board, const std::vector<std::string>& arguments,
                          const std::string& errors, const std::vector<std::string>& wrapper = {}) {
    std::vector<std::string> command = {"sh", "-c", "exec \"$@\" 2>\"$0\"", errors};
    command.insert(command.end(), wrapper.begin(), wrapper.end());
    return board.Run(arguments, {.date = kDate, .timeoutSeconds = 60, .wrapper = command});
}

TEST(LockHolders, MendedAGiveWaitsAtMostAMinuteWritesNothingMeanwhileAndSucceedsOnceTheReaderGoes) {
    for (const Reader& reader : kReaders) {
        if (std::string(reader.file) == ".") {
            continue; // the configuration's wait writes nothing either way
        }
        SCOPED_TRACE(reader.what);
        Board board;
        SetUpGive(board);
        const std::string before = board.ReadFile("VANTRELL.SOF");
        Holder holder(reader.kind, board.Path(reader.file), reader.start, reader.length);
        ASSERT_TRUE(holder.held);
        const std::string errors = board.top + "/errors.txt";
        const std::string line = "brimfold: waiting for " + std::string(reader.waitedFor) + ", " +
                                 holder.Named() +
                                 "; at most 60 s (--wait SECONDS sets the bound)\n";
        RunResult run;
        std::thread give([&] { run = RunWithErrorsIn(board, {"NEW.ZIP", "5", "Y"}, errors); });
        EXPECT_TRUE(Eventually([&] { return TextOf(errors) == line; })) << TextOf(errors);
        EXPECT_EQ(board.ReadFile("VANTRELL.SOF"), before) << "written under the reader's lock";
        holder.LetGo();
        give.join();
        EXPECT_EQ(run.exitCode, 0) << run.output << TextOf(errors);
        EXPECT_EQ(board.ReadRecord(1), kNewEntry);
        EXPECT_EQ(TextOf(errors), line);
    }
}

// ---- during an eviction --------------------------------------------------------------

// Record 2 is old enough to be evicted.
void SetUpEviction(const Board& board) {
    OpenToReaders(board);
    PutEvictionBoard(board, kToday);
}

// The new entry's name (the bytes after a text are the record's that the
// entry was built on).
bool IsTheNewEntry(const std::string& record) {
    return record.substr(0, 4) == "\x03NEW";
}

const std::vector<std::pair<std::string, std::string>> kTraced = {
    {"ASAN_OPTIONS", "detect_leaks=0"}};

RunResult GiveUnderStrace(Board& board, const std::vector<std::string>& strace) {
    std::vector<std::string> wrapper = {"strace", "-qq", "-o", "/dev/null"};
    wrapper.insert(wrapper.end(), strace.begin(), strace.end());
    wrapper.push_back("--");
    return board.Run(
        {"NEW.ZIP", "5", "Y"},
        {.date = kDate, .environment = kTraced, .timeoutSeconds = 30, .wrapper = wrapper});
}

class DuringAnEviction : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!OnPath("strace")) {
            GTEST_SKIP() << "strace is not installed (Debian package strace): the test holds the "
                            "run still in the middle of its change through it";
        }
        SetUpEviction(board);
    }
    Board board;
};

// The reader waits (F_SETLKW) for its read lock on the evicted record while
// the run, its record emptied, deletes the old files (held back by strace):
// the run finishes, and the reader reads the new entry once it has its lock.
TEST_F(DuringAnEviction, MendedAReaderThatComesWhileTheEvictionIsHalfDoneNeverStallsIt) {
    RunResult run;
    std::thread give([&] {
        run = GiveUnderStrace(board, {"-e", "inject=unlinkat:delay_enter=1000000:when=1"});
    });
    if (!Eventually([&] { return board.ReadRecord(2)[0] == '\0'; })) {
        give.join();
        FAIL() << "the record was never emptied: " << run.output << run.errors;
    }
    const std::string listPath = board.Path("VANTRELL.SOF");
    int toReader[2];
    int fromReader[2];
    ASSERT_EQ(pipe(toReader), 0);
    ASSERT_EQ(pipe(fromReader), 0);
    pid_t reader = fork();
    if (reader == 0) {
        close(toReader[1]);
        close(fromReader[0]);
        if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0) {
            _exit(125);
        }
        int list = open(listPath.c_str(), O_RDONLY);
        struct flock lock = LockOf(F_RDLCK, 51, 51);
        char record[51];
        if (list < 0 || fcntl(list, F_SETLKW, &lock) != 0 || pread(list, record, 51, 51) != 51 ||
            write(fromReader[1], record, 51) != 51) {
            _exit(126);
        }
        char ignored;
        (void)read(toReader[0], &ignored, 1); // held until the test lets go
        _exit(0);
    }
    close(toReader[0]);
    close(fromReader[1]);
    give.join();
    EXPECT_FALSE(run.timedOut) << "the run stalled behind the reader";
    EXPECT_EQ(run.exitCode, 0) << run.output << run.errors;
    EXPECT_TRUE(IsTheNewEntry(board.ReadRecord(2)));
    EXPECT_FALSE(board.Exists("FILES/OLD.ZIP"));
    char record[51];
    EXPECT_EQ(read(fromReader[0], record, sizeof record), 51);
    EXPECT_TRUE(IsTheNewEntry(std::string(record, sizeof record)))
        << "the reader saw the half-done slot";
    close(toReader[1]);
    close(fromReader[0]);
    waitpid(reader, nullptr, 0);
}

// Whether a process started from the board's copy of the program still
// holds the list open.
bool RunHoldsTheList(const Board& board) {
    const fs::path program = fs::canonical(board.program);
    const fs::path list = fs::canonical(board.Path("VANTRELL.SOF"));
    std::error_code ignored;
    for (const auto& process : fs::directory_iterator("/proc", ignored)) {
        if (fs::read_symlink(process.path() / "exe", ignored) != program) {
            continue;
        }
        for (const auto& handle : fs::directory_iterator(process.path() / "fd", ignored)) {
            if (fs::read_symlink(handle.path(), ignored) == list) {
                return true;
            }
        }
    }
    return false;
}

// Held back by strace as it closes the list, the run has written the new
// entry; another program's write lock on that record is still refused: the
// run's read lock covers the whole list until it lets go of it.
TEST_F(DuringAnEviction, ChosenTheListStaysReadLockedAfterItsRecordIsWrittenUntilTheRunEnds) {
    RunResult run;
    std::thread give([&] {
        run = GiveUnderStrace(board, {"-P", fs::canonical(board.Path("VANTRELL.SOF")).string(),
                                      "-e", "inject=close:delay_enter=2000000"});
    });
    const bool written = Eventually([&] { return IsTheNewEntry(board.ReadRecord(2)); });
    int other = open(board.Path("VANTRELL.SOF").c_str(), O_RDWR);
    struct flock lock = LockOf(F_WRLCK, 51, 51);
    const int refused = fcntl(other, F_OFD_SETLK, &lock);
    const bool stillRunning = RunHoldsTheList(board);
    give.join();
    ASSERT_TRUE(written) << run.output << run.errors;
    EXPECT_EQ(run.exitCode, 0) << run.output << run.errors;
    ASSERT_TRUE(stillRunning) << "the run had let go of the list before the test looked";
    EXPECT_EQ(refused, -1) << "another program took a write lock on the record the run wrote";
    EXPECT_EQ(fcntl(other, F_OFD_SETLK, &lock), 0) << "still locked once the run has ended";
    close(other);
}

} // namespace
