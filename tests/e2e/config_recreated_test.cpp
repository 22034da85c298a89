// A recreated VANTRELL.CFG: the old file's owner, group and mode kept, a
// link replaced by the file and never written through, and the new file on
// the disk before it takes the old one's place.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "harness/board.h"
#include "harness/tools.h"

namespace fs = std::filesystem;

namespace {

const std::vector<std::string> kGive = {"NEW.ZIP", "5", "Y"};

struct stat StatOf(const std::string& path, bool follow = true) {
    struct stat info {};
    EXPECT_EQ(follow ? stat(path.c_str(), &info) : lstat(path.c_str(), &info), 0) << path;
    return info;
}

// A damaged configuration (one byte short) of mode 640, owned by another
// user and group when the tests run as root: after Y to the question the new
// file has the old one's owner, group and mode.
TEST(RecreatedConfig, ChosenKeepsTheOldFilesOwnerGroupAndMode) {
    Board board;
    board.WriteConfig(std::string(kConfigSize - 1, 'x'));
    std::string path = board.Path("VANTRELL.CFG");
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    bool root = geteuid() == 0;
    if (root) {
        ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
    }
    RunResult run = board.Run(kGive, {.input = "Y\n"});
    EXPECT_EQ(run.exitCode, 255) << run.output << run.errors; // no list yet
    struct stat info = StatOf(path);
    EXPECT_EQ(info.st_size, static_cast<off_t>(kConfigSize));
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    if (root) {
        EXPECT_EQ(info.st_uid, 65534u);
        EXPECT_EQ(info.st_gid, 65534u);
    }
}

// VANTRELL.CFG a link to a damaged file elsewhere: the link is replaced by
// the new file (with the linked file's mode), and the linked file is left as
// it was.
TEST(RecreatedConfig, ChosenALinkIsReplacedByTheFileAndNeverWrittenThrough) {
    Board board;
    Board elsewhere;
    std::string damaged(kConfigSize - 1, 'x');
    elsewhere.WriteFile("real.cfg", damaged);
    ASSERT_EQ(chmod(elsewhere.Path("real.cfg").c_str(), 0640), 0);
    fs::create_symlink(elsewhere.Path("real.cfg"), board.Path("VANTRELL.CFG"));

    RunResult run = board.Run(kGive, {.input = "Y\n"});
    EXPECT_EQ(run.exitCode, 255) << run.output << run.errors;
    struct stat info = StatOf(board.Path("VANTRELL.CFG"), false);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(info.st_size, static_cast<off_t>(kConfigSize));
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(elsewhere.ReadFile("real.cfg"), damaged);
}

// Traced, a first run writes the new configuration beside the old name,
// syncs that very file, and only then renames it into place.
TEST(RecreatedConfig, TheNewFileIsSyncedBeforeItIsRenamedIntoPlace) {
    RequireProgram("strace", "the test traces the program's system calls");
    Board board;
    std::string trace = board.top + "/trace";
    // (LeakSanitizer, in a sanitizer build, cannot work under a tracer.)
    RunResult run = board.Run(kGive, {.input = "\n",
                                      .environment = {{"ASAN_OPTIONS", "detect_leaks=0"}},
                                      .wrapper = {"strace", "-f", "-qq", "-o", trace, "-e",
                                                  "trace=openat,fsync,fdatasync,rename,"
                                                  "renameat,renameat2,close"}});
    EXPECT_EQ(run.exitCode, 255) << run.output << run.errors;
    ASSERT_EQ(board.ReadFile("VANTRELL.CFG").size(), kConfigSize);

    std::ifstream in(trace);
    std::string line;
    std::string descriptor; // of the new file, while it is open
    bool synced = false;
    bool renamed = false;
    while (std::getline(in, line)) {
        std::size_t result = line.rfind(") = ");
        if (line.find("openat(") != std::string::npos &&
            line.find("VANTRELL.$$$\"") != std::string::npos &&
            line.find("O_CREAT") != std::string::npos && result != std::string::npos &&
            line.find_first_not_of("0123456789", result + 4) == std::string::npos) {
            descriptor = line.substr(result + 4);
            synced = false;
        } else if (!descriptor.empty() &&
                   (line.find("fsync(" + descriptor + ")") != std::string::npos ||
                    line.find("fdatasync(" + descriptor + ")") != std::string::npos) &&
                   line.find("= 0") != std::string::npos) {
            synced = true;
        } else if (line.find("close(" + descriptor + ")") != std::string::npos) {
            descriptor.clear();
        } else if (line.find("rename") != std::string::npos &&
                   line.find("VANTRELL.$$$") != std::string::npos &&
                   line.find("VANTRELL.CFG") != std::string::npos) {
            EXPECT_TRUE(synced) << "renamed into place unsynced: " << line;
            renamed = true;
        }
    }
    EXPECT_TRUE(renamed) << board.ReadFile("trace");
}

} // namespace
