// The board's DOS side for real: a DOSBox that mounts the board's drive as
// the drive map says finds what Brimfold names and makes, and Brimfold
// takes what DOSBox copies in and names in DOS paths.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "harness/board.h"
#include "harness/board_lists.h"
#include "harness/dosbox.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kDate = "2026-12-20";
const std::vector<std::string> kGive = {"NEW.ZIP", "5", "Y"};

std::string TextAt(const std::string& bytes, std::size_t offset) {
    return bytes.substr(offset + 1, static_cast<unsigned char>(bytes[offset]));
}

// A board at DOS/BBS of a fresh directory, whose DOS/ is DOSBox's C:.
struct MappedBoard {
    MappedBoard() : board("DOS/BBS"), drive(board.top + "/DOS") {
        board.WriteFile("BRIMFOLD.DRV", "C: " + drive + "\n");
    }
    Board board;
    std::string drive;
};

// After a first run, DOSBox finds each data directory that the new
// configuration names, by the very name it holds.
TEST(DosBox, FindsEveryDataDirectoryAFirstRunNames) {
    RequireDosBox();
    MappedBoard mapped;
    RunResult first = mapped.board.Run(kGive, {.input = "\n", .date = kDate});
    EXPECT_EQ(first.exitCode, 255) << first.output << first.errors;
    std::string config = mapped.board.ReadFile("VANTRELL.CFG");
    ASSERT_EQ(config.size(), kConfigSize);
    std::vector<std::string> directories = {TextAt(config, 726), TextAt(config, 767),
                                            TextAt(config, 808)};
    std::vector<std::string> names = directories;
    names.push_back("C:\\BBS\\NOSUCH\\"); // the look itself can say no
    std::vector<bool> found = DosBoxFinds(mapped.drive, names);
    ASSERT_EQ(found.size(), 4u);
    for (std::size_t i = 0; i < directories.size(); ++i) {
        EXPECT_TRUE(found[i]) << directories[i];
    }
    EXPECT_FALSE(found[3]);
}

// The board's programs wrote the configuration in DOS paths; an upload that
// DOSBox copies into the file directory is given and evicts an old entry:
// DOSBox then finds the new entry's file and no longer finds the evicted
// entry's file or its description.
TEST(DosBox, AnUploadCopiedInIsGivenAndAnEvictionIsSeenFromDos) {
    RequireDosBox();
    MappedBoard mapped;
    Board& board = mapped.board;
    board.WriteConfig(ConfigBytes(1, 1, "C:\\BBS\\FILES\\"));
    PutList(board, {{"OLD", "ZIP", "OLD", "SYSOP", DayOf(2026, 1, 1), 0, 0, 5, 'Y'}});
    board.MakeDirectory("FILES");
    board.WriteFile("FILES/OLD.ZIP", "old");
    board.WriteFile("FILES/OLD.S-D", "an old file");
    fs::create_directories(mapped.drive + "/INCOMING");
    board.WriteFile("../INCOMING/upload.zip", "the upload");

    RunDosBox(mapped.drive, {"copy C:\\INCOMING\\UPLOAD.ZIP C:\\BBS\\FILES\\NEW.ZIP"});
    RunResult given = board.Run(kGive, {.date = kDate});
    EXPECT_EQ(given.exitCode, 0) << given.output << given.errors;
    std::string record = board.ReadRecord(1);
    EXPECT_EQ(record,
              EntryBytes({"NEW", "ZIP", "NEW", "STAFF", DayOf(2026, 12, 20), 0, 0, 5, 'Y'}));

    // The entry's file as the board's programs name it: the file directory,
    // the name, a dot, the extension.
    std::string entryFile = "C:\\BBS\\FILES\\" + TextAt(record, 0) + "." + TextAt(record, 9);
    std::vector<bool> found = DosBoxFinds(
        mapped.drive, {entryFile, "C:\\BBS\\FILES\\OLD.ZIP", "C:\\BBS\\FILES\\OLD.S-D"});
    ASSERT_EQ(found.size(), 3u);
    EXPECT_TRUE(found[0]) << entryFile;
    EXPECT_FALSE(found[1]);
    EXPECT_FALSE(found[2]);
}

} // namespace
