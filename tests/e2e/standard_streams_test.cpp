// The program with its standard streams as a script may leave them: closed,
// on a full disk, into a pipe nobody reads. The board's files are never
// written through a standard stream, a write to the screen that fails ends
// the run with its run-time error, and the run always ends with a defined
// exit code.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "harness/board.h"
#include "harness/tools.h"

namespace fs = std::filesystem;

namespace {

// What one standard stream of the run is.
enum class Stream {
    pipe,       // the test's: input from a string, output collected
    closed,     // not open at all
    full,       // /dev/full
    unreadPipe, // a pipe whose reading end is closed before the run
    zero        // /dev/zero: input that never ends
};

struct Streams {
    Stream input = Stream::pipe;
    Stream output = Stream::pipe;
    Stream errors = Stream::pipe;
};

struct Outcome {
    int exitCode = -1; // -1 when ended by a signal
    int signal = 0;    // SIGKILL when it ran past the time allowed
    std::string output;
    std::string errors;
};

constexpr int kAllowedMillis = 10000;

// Collects both outputs until the program has closed them, or kills it once
// the time allowed has passed.
void Collect(pid_t child, int outputHandle, int errorHandle, Outcome& outcome) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kAllowedMillis);
    while (outputHandle >= 0 || errorHandle >= 0) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                        deadline - std::chrono::steady_clock::now())
                        .count();
        if (left <= 0) {
            ::kill(child, SIGKILL);
            break;
        }
        pollfd watched[2] = {{outputHandle, POLLIN, 0}, {errorHandle, POLLIN, 0}};
        if (::poll(watched, 2, static_cast<int>(left)) < 0 && errno != EINTR) {
            break;
        }
        for (int i = 0; i < 2; ++i) {
            int& handle = i == 0 ? outputHandle : errorHandle;
            if (handle >= 0 && (watched[i].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
                char buffer[4096];
                ssize_t got = ::read(handle, buffer, sizeof buffer);
                if (got > 0) {
                    (i == 0 ? outcome.output : outcome.errors)
                        .append(buffer, static_cast<std::size_t>(got));
                } else if (got == 0 || errno != EINTR) {
                    ::close(handle);
                    handle = -1;
                }
            }
        }
    }
    for (int handle : {outputHandle, errorHandle}) {
        if (handle >= 0) {
            ::close(handle);
        }
    }
}

// Runs the board's program with the arguments and the streams, as a shell
// would with "<&-", ">/dev/full" and the like, and no terminal anywhere.
Outcome RunWith(const Board& board, const std::vector<std::string>& arguments,
                const Streams& streams, const std::string& input = "") {
    std::array<Stream, 3> kinds = {streams.input, streams.output, streams.errors};
    std::array<std::array<int, 2>, 3> pipes{};
    for (std::size_t i = 0; i < 3; ++i) {
        pipes[i] = {-1, -1};
        if (kinds[i] == Stream::pipe || kinds[i] == Stream::unreadPipe) {
            EXPECT_EQ(::pipe2(pipes[i].data(), O_CLOEXEC), 0);
        }
        // The reader has gone before the program starts: closed before the
        // fork, so that no write of the program's can come before it.
        if (kinds[i] == Stream::unreadPipe) {
            ::close(pipes[i][0]);
            pipes[i][0] = -1;
        }
    }
    std::vector<std::string> words = {board.program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);

    ::signal(SIGPIPE, SIG_IGN); // the test itself outlives a program that stops reading
    pid_t child = ::fork();
    if (child == 0) {
        ::signal(SIGPIPE, SIG_DFL); // as a shell starts a program
        if (::chdir(board.directory.c_str()) != 0) {
            ::_exit(126);
        }
        // Each descriptor is put in place with dup2; the ones to close go last.
        for (int descriptor = 0; descriptor < 3; ++descriptor) {
            auto i = static_cast<std::size_t>(descriptor);
            int end = descriptor == 0 ? pipes[i][0] : pipes[i][1];
            if (kinds[i] == Stream::full) {
                end = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
            }
            if (kinds[i] == Stream::zero) {
                end = ::open("/dev/zero", O_RDONLY | O_CLOEXEC);
            }
            if (end >= 0) {
                ::dup2(end, descriptor);
            }
        }
        for (int descriptor = 0; descriptor < 3; ++descriptor) {
            if (kinds[static_cast<std::size_t>(descriptor)] == Stream::closed) {
                ::close(descriptor);
            }
        }
        ::execv(board.program.c_str(), argv.data());
        ::_exit(127);
    }
    for (std::size_t i = 0; i < 3; ++i) {
        if (kinds[i] == Stream::unreadPipe) {
            ::close(pipes[i][1]);
            pipes[i][1] = -1;
        } else if (pipes[i][0] >= 0) {
            ::close(i == 0 ? pipes[i][0] : pipes[i][1]);
        }
    }
    Outcome outcome;
    if (pipes[0][1] >= 0) {
        (void)!::write(pipes[0][1], input.data(), input.size());
        ::close(pipes[0][1]);
    }
    Collect(child, kinds[1] == Stream::pipe ? pipes[1][0] : -1,
            kinds[2] == Stream::pipe ? pipes[2][0] : -1, outcome);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (WIFEXITED(status)) {
        outcome.exitCode = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        outcome.signal = WTERMSIG(status);
    }
    return outcome;
}

const std::vector<std::string> kGive = {"NEW.ZIP", "5", "A"};

// A board file with the board's own directory (in the DOS form that the
// configuration and the log hold) put as "<board>", so that the files of two
// boards compare.
std::string BoardFile(const Board& board, const std::string& name) {
    std::string home;
    for (char c : fs::canonical(board.directory).string() + "/") {
        home += c == '/' ? '\\' : (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    }
    std::string text = board.ReadFile(name);
    for (std::size_t at = text.find(home); at != std::string::npos; at = text.find(home, at)) {
        text.replace(at, home.size(), "<board>");
    }
    return text;
}

// The boards of the runs: the list and the configuration each ends with are
// compared with those of the same run with all its streams in place.
enum class Kind { firstRun, renewal, question };

void MakeBoard(const Board& board, Kind kind) {
    switch (kind) {
    case Kind::firstRun: // the notice, the configuration made, then no list
        break;
    case Kind::renewal:
        board.WriteConfig(ConfigBytes(100));
        board.MakeFileList(3);
        board.WriteRecord(1, EntryBytes({"NEW", "ZIP", "NEW", "SOMEONE", 100, 7, 120, 3, 'B'}));
        board.MakeDirectory("FILES");
        board.WriteFile("FILES/NEW.ZIP", "data");
        break;
    case Kind::question: // an unreadable configuration, full of answers
        board.WriteConfig(std::string(1000, 'y'));
        board.MakeFileList(3);
        board.MakeDirectory("FILES");
        board.WriteFile("FILES/NEW.ZIP", "data");
        break;
    }
}

// With one stream closed the run ends as it ends with all of them in place
// (a closed input is an input that has ended), and no board file takes the
// closed stream's place: the screen never lands in the list, a question
// never reads its answer from the configuration.
TEST(StandardStreams, ChosenAClosedStreamIsNeverABoardFile) {
    struct Case {
        const char* what;
        Kind kind;
    };
    const Case kinds[] = {
        {"first run", Kind::firstRun}, {"renewal", Kind::renewal}, {"question", Kind::question}};
    struct Closed {
        const char* what;
        Streams streams;
    };
    const Closed closings[] = {
        {"<&-", {Stream::closed, Stream::pipe, Stream::pipe}},
        {">&-", {Stream::pipe, Stream::closed, Stream::pipe}},
        {"2>&-", {Stream::pipe, Stream::pipe, Stream::closed}},
    };
    for (const Case& k : kinds) {
        Board reference;
        MakeBoard(reference, k.kind);
        Outcome expected = RunWith(reference, kGive, {}); // input that has ended at once
        for (const Closed& c : closings) {
            SCOPED_TRACE(std::string(k.what) + ", " + c.what);
            Board board;
            MakeBoard(board, k.kind);
            Outcome run = RunWith(board, kGive, c.streams);
            EXPECT_EQ(run.signal, 0);
            EXPECT_EQ(run.exitCode, expected.exitCode) << run.output << run.errors;
            for (const char* file : {"VANTRELL.SOF", "VANTRELL.CFG", "DEBUG.TXT"}) {
                EXPECT_TRUE(BoardFile(board, file) == BoardFile(reference, file))
                    << file << " is not as the run with every stream leaves it";
            }
        }
    }
}

// A screen that cannot be written ends the run with the run-time error of the
// write: a full disk is 101, a pipe whose reader has gone is an error like
// any other (162), not a death by signal. The first line fails, so the list
// is never changed; a closed standard error takes the report without it
// landing in a board file.
TEST(StandardStreams, ChosenAFailedWriteToTheScreenEndsTheRunWithItsRunTimeError) {
    struct Case {
        const char* what;
        Streams streams;
        int exitCode;
        const char* report; // on standard error, when it is a pipe
    };
    const Case cases[] = {
        {">/dev/full",
         {Stream::pipe, Stream::full, Stream::pipe},
         101,
         "Runtime error 101: Disk write error.\n"},
        {"into a pipe nobody reads",
         {Stream::pipe, Stream::unreadPipe, Stream::pipe},
         162,
         "Runtime error 162: Hardware failure.\n"},
        {">/dev/full 2>&-", {Stream::pipe, Stream::full, Stream::closed}, 101, ""},
        {">/dev/full 2>/dev/full", {Stream::pipe, Stream::full, Stream::full}, 101, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Board board;
        MakeBoard(board, Kind::renewal);
        const std::string list = board.ReadFile("VANTRELL.SOF");
        Outcome run = RunWith(board, kGive, c.streams);
        EXPECT_EQ(run.signal, 0);
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_EQ(run.errors, c.report);
        EXPECT_EQ(board.ReadFile("VANTRELL.SOF"), list);
        EXPECT_FALSE(board.Exists("DEBUG.TXT"));
    }
}

// Input that never ends (here NUL bytes, Ctrl+@ to the keyboard, no choice)
// ends the question at its first refused key, as the break key does: exit
// code 255 and the configuration as it was. A notice goes on at its first
// key. The program reads no more of such input than it uses.
TEST(StandardStreams, ChosenEndlessInputEndsAQuestionAndGoesOnPastANotice) {
    Board question;
    MakeBoard(question, Kind::question);
    const std::string configuration = question.ReadFile("VANTRELL.CFG");
    Outcome run = RunWith(question, kGive, {Stream::zero, Stream::pipe, Stream::pipe});
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.exitCode, 255);
    EXPECT_EQ(question.ReadFile("VANTRELL.CFG"), configuration);
    EXPECT_NE(run.output.find("Your choice (YN; Enter = Y):  ^C\n"), std::string::npos)
        << run.output;

    Board notice;
    notice.MakeFileList(3);
    run = RunWith(notice, kGive, {Stream::zero, Stream::pipe, Stream::pipe});
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.exitCode, 255); // NEW.ZIP is not in the new FILES directory
    EXPECT_EQ(notice.ReadFile("VANTRELL.CFG").size(), kConfigSize);
    EXPECT_NE(run.output.find("was not found."), std::string::npos) << run.output;
}

// Once a run has changed the list, its outcome stands: a reader that goes
// away after the lines before the record write (the write held back
// meanwhile, so that the pipe is closed by the time the next line comes) no longer turns a
// done GIVE into a run-time error that a script would retry, renewing the
// entry and resetting its counters. The failure is one line on standard
// error. (A renewal writes its last line before its record.)
TEST(StandardStreams, ChosenAFailedScreenWriteAfterAChangeLeavesTheOutcomesExitCode) {
    if (!OnPath("strace") ||
        std::system("strace -qq -o /dev/null -e inject=getpid:delay_enter=1 true "
                    ">/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "strace cannot delay system calls here (not installed, or tracing is "
                        "not allowed)";
    }
    struct Case {
        const char* what;
        std::vector<ListEntry> list;
        std::size_t slot;
        std::string linesRead; // what the reader reads before it goes away
    };
    const Case cases[] = {
        {"a free slot", {{}, {}}, 1, "Checking the list...\n"},
        {"an eviction",
         {{"KEEP", "ZIP", "KEEP", "JOE", 32000, 1, 32000, 2, 'A'},
          {"OLD", "ZIP", "OLD", "ANN", 100, 1, 120, 2, 'A'}},
         2,
         "Checking the list...\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Board board;
        board.WriteConfig(ConfigBytes(2));
        std::string list;
        for (const ListEntry& entry : c.list) {
            list += entry.name.empty() ? std::string(kListRecordSize, '\0') : EntryBytes(entry);
        }
        board.WriteFile("VANTRELL.SOF", list);
        board.MakeDirectory("FILES");
        for (const char* name : {"NEW.ZIP", "KEEP.ZIP", "OLD.ZIP", "OLD.S-D"}) {
            board.WriteFile(std::string("FILES/") + name, name);
        }
        const std::string lines =
            std::to_string(std::count(c.linesRead.begin(), c.linesRead.end(), '\n'));
        RunResult run =
            board.Run(kGive, {.environment = {{"ASAN_OPTIONS", "detect_leaks=0"}},
                              .wrapper = {"bash", "-c",
                                          "strace -qq -o /dev/null -e trace=pwrite64 "
                                          "-e inject=pwrite64:delay_enter=300000 \"$@\" | head -" +
                                              lines + "; exit ${PIPESTATUS[0]}",
                                          "give"}});
        EXPECT_EQ(run.exitCode, 0) << run.output << run.errors;
        EXPECT_EQ(run.output, c.linesRead);
        EXPECT_EQ(run.errors.rfind("brimfold: standard output could not be written", 0), 0u)
            << run.errors;
        EXPECT_EQ(run.errors.find('\n'), run.errors.size() - 1) << run.errors;
        // The new entry's name, extension, description root and uploader.
        EXPECT_EQ(board.ReadRecord(c.slot).substr(0, 28),
                  EntryBytes({"NEW", "ZIP", "NEW", "STAFF"}).substr(0, 28));
        EXPECT_FALSE(board.Exists("DEBUG.TXT"));
    }
}

} // namespace
