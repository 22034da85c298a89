// The end-to-end harness: a board directory of its own under /tmp that holds
// a copy of the built program, runs of that program as a user runs it from a
// shell (arguments, bytes on standard input that is no terminal, a working
// directory, a fixed system date, an unprivileged user), and the board's
// files as bytes.
//
//     Board board;
//     board.MakeFileList(20);
//     RunResult run = board.Run({"NEW.ZIP", "5", "Y"}, {.date = "2026-12-20"});
//     EXPECT_EQ(run.exitCode, 0);
//     std::string record = board.ReadRecord(1);
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

inline constexpr std::size_t kListRecordSize = 51;
inline constexpr std::size_t kConfigSize = 1879;

struct RunOptions {
    std::string input{};            // the bytes on standard input (a pipe), then its end
    std::string workingDirectory{}; // relative to the board or absolute; empty: the board
    std::string
        date{}; // "2026-12-20" fixes the system date at 12:00 (libfaketime); empty: the host's
    bool unprivileged = false;  // as uid/gid 65534 (when the tests run as root)
    std::string term = "xterm"; // TERM; empty: unset
    bool noColor = false;       // NO_COLOR set, else unset
    std::vector<std::pair<std::string, std::string>> environment{}; // further variables
    int timeoutSeconds = 30; // a run that takes longer is killed
    // A command that runs the program, put in front of it (found on the
    // PATH): {"prlimit", "--fsize=300"}, {"strace", ...}.
    std::vector<std::string> wrapper{};
};

struct RunResult {
    int exitCode = -1; // -1 when killed by a signal or the timeout
    int signal = 0;    // the signal that ended it
    bool timedOut = false;
    std::string output;             // standard output, as bytes
    std::vector<std::string> lines; // standard output split at "\n"
    std::string errors;             // standard error
};

// One entry of the file list, for building lists in tests; texts are CP437.
struct ListEntry {
    std::string name;
    std::string extension;
    std::string descriptionRoot;
    std::string uploader;
    std::int16_t dateAdded = 0;
    std::uint16_t downloadCount = 0;
    std::int16_t lastDownload = 0;
    std::uint8_t level = 0;
    std::uint8_t area = 0;
};
// The 51 bytes of an entry; bytes after a text's characters are zero.
std::string EntryBytes(const ListEntry& entry);

// A VANTRELL.CFG with the three fields the program reads; every other byte zero.
std::string ConfigBytes(std::int32_t maxListEntries = 500, std::int32_t guestLevel = 1,
                        std::string_view fileDirectory = "FILES\\");

struct Board {
    // Makes the board directory (in subdirectory, when given, of a fresh
    // directory under /tmp, so that tests can choose a long path) and copies
    // the program into it as "brimfold". The fresh directory is made by
    // mkdtemp from topPattern ("/tmp/BFXXXXXX": a name DOS can use).
    explicit Board(std::string_view subdirectory = "",
                   std::string_view topPattern = "/tmp/bf-XXXXXX");
    ~Board(); // removes everything under /tmp that it made
    Board(const Board&) = delete;
    Board& operator=(const Board&) = delete;

    // Throws MissingTool when the run needs what the host lacks (libfaketime
    // for a date, the wrapper's program).
    RunResult Run(const std::vector<std::string>& arguments, const RunOptions& options = {});

    std::string Path(std::string_view relative) const; // host path of a board file
    void WriteFile(std::string_view relative, std::string_view bytes) const;
    std::string ReadFile(std::string_view relative) const; // empty when missing
    bool Exists(std::string_view relative) const;
    void MakeDirectory(std::string_view relative) const; // with its parents

    // VANTRELL.SOF of count records, all zero (empty slots).
    void MakeFileList(std::size_t count) const;
    // Record k (from 1, as the program counts) of VANTRELL.SOF.
    void WriteRecord(std::size_t k, std::string_view bytes) const;
    std::string ReadRecord(std::size_t k) const;
    std::size_t RecordCount() const;
    // VANTRELL.CFG with exactly these bytes.
    void WriteConfig(std::string_view bytes) const;

    std::string top;       // the directory made under /tmp
    std::string directory; // the board directory: top, or top/subdirectory
    std::string program;   // directory + "/brimfold"
};

// The board directory as the program names it (its HomeDirectory): the real
// path in DOS form and upper case, with a final "\".
std::string HomeOf(const Board& board);
