// The board's own files at the board's edges: a file directory that is the
// board directory, where old entries name the list, the configuration, the
// map, the history, the debug log and the program, in any case and through
// links; and, run by root, board files that another user made symbolic links.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "harness/board.h"
#include "harness/board_lists.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kDate = "2026-12-20";
constexpr std::int16_t kToday = DayOf(2026, 12, 20);
constexpr uid_t kNobody = 65534;

// A board at DOS/BBS of a fresh directory, whose DOS/ is drive C:, with the
// board directory as its file directory; its debug log stands there in
// another case than the program names it (as a DOS side's share may write
// it), and is found as DEBUG.TXT all the same.
struct BoardAsFileDirectory {
    BoardAsFileDirectory() : board("DOS/BBS") {
        board.WriteFile("BRIMFOLD.DRV", "C: " + board.top + "/DOS\n");
        board.WriteConfig(ConfigBytes(500, 1, "C:\\BBS\\"));
        board.WriteFile("BRIMFOLD.LOG", "");
        board.WriteFile("debug.txt", "an old report\r\n");
        board.WriteFile("VANTRELL.$$$", "left by a run cut short");
    }
    Board board;
};

// An entry added and last downloaded long ago, never downloaded: the first
// such one is evicted.
ListEntry Old(const std::string& name, const std::string& extension) {
    const auto longAgo = static_cast<std::int16_t>(kToday - 400);
    return {name, extension, name, "JOE", longAgo, 0, longAgo, 2, 'A'};
}

// The host's identity of a file, the link followed.
std::pair<dev_t, ino_t> Identity(const std::string& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) {
        return {0, 0};
    }
    return {info.st_dev, info.st_ino};
}

bool HasLine(const std::string& text, const std::string& line) {
    return text.find(line) != std::string::npos;
}

// Each GIVE evicts the next old entry, which names a board file in another
// case of its letters or through a link: every one is kept, and the history
// says why; the one ordinary old file is deleted.
TEST(BoardFiles, MendedAnEvictionKeepsEveryBoardFileAndTheHistorySaysWhy) {
    BoardAsFileDirectory fixture;
    Board& board = fixture.board;
    ASSERT_EQ(symlink("VANTRELL.CFG", board.Path("LINKED.ZIP").c_str()), 0);
    // The entry's name and extension, and its file as the history names it
    // (in the entry's own case).
    struct Case {
        const char* name;
        const char* extension;
        const char* path;
    };
    const std::vector<Case> cases = {
        {"vantrell", "sof", "C:\\BBS\\vantrell.sof"}, {"Vantrell", "Cfg", "C:\\BBS\\Vantrell.Cfg"},
        {"VANTRELL", "$$$", "C:\\BBS\\VANTRELL.$$$"}, {"brimfold", "drv", "C:\\BBS\\brimfold.drv"},
        {"BRIMFOLD", "log", "C:\\BBS\\BRIMFOLD.log"}, {"debug", "TXT", "C:\\BBS\\debug.TXT"},
        {"Brimfold", "", "C:\\BBS\\Brimfold."},       {"HARD", "ZIP", "C:\\BBS\\HARD.ZIP"},
        {"LINKED", "ZIP", "C:\\BBS\\LINKED.ZIP"},
    };
    std::vector<ListEntry> entries;
    for (const Case& c : cases) {
        entries.push_back(Old(c.name, c.extension));
    }
    entries.push_back(Old("PLAIN", "ZIP"));
    PutList(board, entries);
    ASSERT_EQ(link(board.Path("debug.txt").c_str(), board.Path("HARD.ZIP").c_str()), 0);
    board.WriteFile("PLAIN.ZIP", "an ordinary upload");
    const std::vector<std::string> boardFiles = {"VANTRELL.SOF", "VANTRELL.CFG", "VANTRELL.$$$",
                                                 "BRIMFOLD.DRV", "BRIMFOLD.LOG", "debug.txt",
                                                 "brimfold",     "HARD.ZIP",     "LINKED.ZIP"};
    std::vector<std::pair<dev_t, ino_t>> before;
    for (const std::string& name : boardFiles) {
        before.push_back(Identity(board.Path(name)));
    }

    for (std::size_t i = 0; i <= cases.size(); ++i) {
        const std::string upload = "NEW" + std::to_string(i) + ".ZIP";
        board.WriteFile(upload, "new");
        RunResult run = board.Run({upload, "5", "Y"}, {.date = kDate});
        ASSERT_EQ(run.exitCode, 0) << upload << run.output << run.errors;
    }

    const std::string history = board.ReadFile("BRIMFOLD.LOG");
    for (const Case& c : cases) {
        EXPECT_TRUE(
            HasLine(history, " kept " + std::string(c.path) + " because it is a board file\n"))
            << c.path << "\n"
            << history;
    }
    EXPECT_TRUE(HasLine(history, " deleted C:\\BBS\\PLAIN.ZIP\n")) << history;
    EXPECT_FALSE(board.Exists("PLAIN.ZIP"));
    for (std::size_t i = 0; i < boardFiles.size(); ++i) {
        EXPECT_EQ(Identity(board.Path(boardFiles[i])), before[i]) << boardFiles[i];
    }
    EXPECT_EQ(board.RecordCount(), entries.size());
    EXPECT_EQ(board.ReadRecord(1).substr(0, 5), std::string("\x04NEW0", 5));
}

// A GIVE of a board file, by any name that leads to it, is refused before
// the list is read: one line, 255, nothing changed.
TEST(BoardFiles, MendedAGiveOfABoardFileIsRefusedAndChangesNothing) {
    BoardAsFileDirectory fixture;
    Board& board = fixture.board;
    PutList(board, {Old("OLD", "ZIP"), ListEntry{}});
    ASSERT_EQ(link(board.Path("VANTRELL.SOF").c_str(), board.Path("COPY.ZIP").c_str()), 0);
    ASSERT_EQ(symlink("brimfold", board.Path("TOOL.EXE").c_str()), 0);
    const std::string list = board.ReadFile("VANTRELL.SOF");
    const std::string config = board.ReadFile("VANTRELL.CFG");
    for (const char* given : {"VANTRELL.SOF", "vantrell.cfg", "VANTRELL.$$$", "BRIMFOLD.DRV",
                              "BRIMFOLD.LOG", "DEBUG.TXT", "brimfold", "COPY.ZIP", "TOOL.EXE"}) {
        RunResult run = board.Run({given, "5", "Y"}, {.date = kDate});
        EXPECT_EQ(run.exitCode, 255) << given << run.output << run.errors;
        ASSERT_EQ(run.lines.size(), 1u) << given << run.output;
        EXPECT_TRUE(HasLine(run.lines[0], "is one of the board's own files.")) << run.lines[0];
        EXPECT_EQ(board.ReadFile("VANTRELL.SOF"), list) << given;
    }
    EXPECT_EQ(board.ReadFile("VANTRELL.CFG"), config);
    EXPECT_EQ(board.ReadFile("BRIMFOLD.LOG"), "");
    EXPECT_EQ(board.ReadFile("debug.txt"), "an old report\r\n");

    board.WriteFile("NEW.ZIP", "new");
    RunResult given = board.Run({"NEW.ZIP", "5", "Y"}, {.date = kDate});
    EXPECT_EQ(given.exitCode, 0) << given.output << given.errors;
}

// Run by root, the list, the configuration and the map are each followed
// through a link of root or of the board directory's owner, and refused in
// one line through a link of another user, the file it leads to untouched.
TEST(BoardFiles, ChosenRootFollowsNoLinkThatAnotherUserPlanted) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "only a run by root follows links by their owner";
    }
    enum class Owner { root, boardOwner, other };
    struct Case {
        const char* file;
        Owner owner;
    };
    const std::vector<Case> cases = {
        {"VANTRELL.SOF", Owner::root},  {"VANTRELL.SOF", Owner::boardOwner},
        {"VANTRELL.SOF", Owner::other}, {"VANTRELL.CFG", Owner::root},
        {"VANTRELL.CFG", Owner::other}, {"BRIMFOLD.DRV", Owner::boardOwner},
        {"BRIMFOLD.DRV", Owner::other},
    };
    for (const Case& c : cases) {
        Board board("BBS");
        board.WriteFile("BRIMFOLD.DRV", "C: " + board.top + "\n");
        board.WriteConfig(ConfigBytes());
        board.MakeFileList(2);
        board.MakeDirectory("FILES");
        board.WriteFile("FILES/NEW.ZIP", "new");
        // The file itself elsewhere, and a link to it in its place.
        const std::string elsewhere = board.top + "/" + c.file + ".real";
        fs::rename(board.Path(c.file), elsewhere);
        ASSERT_EQ(symlink(elsewhere.c_str(), board.Path(c.file).c_str()), 0);
        if (c.owner != Owner::root) {
            ASSERT_EQ(lchown(board.Path(c.file).c_str(), kNobody, kNobody), 0);
        }
        if (c.owner == Owner::boardOwner) {
            ASSERT_EQ(lchown(board.directory.c_str(), kNobody, kNobody), 0);
        }
        const std::string bytes = board.ReadFile(c.file);

        RunResult run = board.Run({"NEW.ZIP", "5", "Y"}, {.date = kDate});

        const std::string what = std::string(c.file) + " owned by " +
                                 (c.owner == Owner::root         ? "root"
                                  : c.owner == Owner::boardOwner ? "the board's owner"
                                                                 : "another user");
        if (c.owner == Owner::other) {
            EXPECT_EQ(run.exitCode, 255) << what << run.output << run.errors;
            EXPECT_EQ(run.errors, "brimfold: " + board.Path(c.file) +
                                      " is a symbolic link that user 65534 owns: run by root, "
                                      "brimfold follows only links of root or of the "
                                      "directory's owner\n")
                << what;
            EXPECT_EQ(board.ReadFile(c.file), bytes) << what;
            EXPECT_EQ(board.ReadFile("VANTRELL.SOF"), std::string(2 * kListRecordSize, '\0'))
                << what;
        } else {
            EXPECT_EQ(run.exitCode, 0) << what << run.output << run.errors;
            EXPECT_EQ(board.ReadRecord(1).substr(0, 4), "\x03NEW") << what;
        }
    }
}

} // namespace
