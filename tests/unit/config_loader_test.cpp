// Loading and recreating VANTRELL.CFG, making the data directories, the
// configuration file's name and the drive count. Each test works in a fresh
// board of its own in memory (seam::VirtualBoard), its directory the current
// one, with an empty HomeDirectory; what only the host's files do (a link
// where the new record goes) is tested on the disk. The console is scripted
// and the end of the program is caught.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "common/paths.h"
#include "config/config_loader.h"
#include "config/config_record.h"
#include "console/screen.h"
#include "pc/pc.h"
#include "run/debug_log.h"
#include "run/startup.h"
#include "seams/seam.h"
#include "support/program_test.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<std::uint8_t>;

using unit_test::ExitCodeOf;

Bytes ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const fs::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

std::string TextOf(const Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

Bytes BytesOf(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

// A record as the board's other programs might leave it: every byte set.
Bytes StoredRecord(std::size_t size) {
    Bytes bytes(size);
    std::mt19937 generator(1879);
    for (std::uint8_t& byte : bytes) {
        byte = static_cast<std::uint8_t>(generator() % 255 + 1);
    }
    if (size > 1143) {
        bytes[1143] = 7; // a guest name that is not empty
    }
    return bytes;
}

Bytes DefaultRecord() {
    ConfigRecord defaults = DefaultConfigRecord(screenState.ColourMode, startupState.homeDirectory,
                                                LogicalDriveCount());
    return Bytes(defaults.bytes.begin(), defaults.bytes.end());
}

Bytes RecordBytes() {
    return Bytes(configState.configRecord.bytes.begin(), configState.configRecord.bytes.end());
}

std::string ScreenText() {
    const std::uint8_t* video = pc::VideoMemory(0xB800);
    std::string text;
    for (int cell = 0; cell < 25 * pc::kColumns; ++cell) {
        text += static_cast<char>(video[2 * cell]);
        if (cell % pc::kColumns == pc::kColumns - 1) {
            text += '\n';
        }
    }
    return text;
}

// The one line of DEBUG.TXT without its tag and end marks.
std::string LoggedLine(const std::string& log) {
    const std::string line = log.substr(0, log.find('\n'));
    const std::string prefix = "DISPLAYX\xB0";
    if (line.rfind(prefix, 0) != 0 || line.size() < prefix.size() + 2) {
        return "(no DISPLAYX line: " + line + ")";
    }
    return line.substr(prefix.size(), line.size() - prefix.size() - 2); // "\xB0\r"
}

class ConfigLoaderTest : public unit_test::BoardInMemoryTest {
  protected:
    void SetUp() override {
        BoardInMemoryTest::SetUp();
        seam::SetDriveCount(26);
    }

    std::string LoggedText() const { return LoggedLine(board.FileBytes("DEBUG.TXT")); }
    Bytes ConfigBytes() const { return BytesOf(board.FileBytes("VANTRELL.CFG")); }
    void PutConfig(const Bytes& bytes) { board.PutFile("VANTRELL.CFG", TextOf(bytes)); }
};

TEST_F(ConfigLoaderTest, ConfigFilePathAndDriveCount) {
    EXPECT_EQ(ConfigFilePath(), "VANTRELL.CFG");
    startupState.homeDirectory = "C:\\BBS\\";
    EXPECT_EQ(ConfigFilePath(), "C:\\BBS\\VANTRELL.CFG");

    seam::SetDriveCount(2);
    EXPECT_EQ(LogicalDriveCount(), 2);
    seam::SetDriveCount(26);
    EXPECT_EQ(LogicalDriveCount(), 26);
}

TEST_F(ConfigLoaderTest, MakeDirectoryMakesTheNormalisedNameAndAcceptsAnExistingOne) {
    board.PutDirectory("MESSAGES");
    EXPECT_EQ(ExitCodeOf([] { MakeDirectory(" files/ "); }), std::nullopt);
    EXPECT_TRUE(board.IsDirectory("FILES"));
    // DOS answers "access denied" for a directory that is there already.
    EXPECT_EQ(ExitCodeOf([] { MakeDirectory("MESSAGES\\"); }), std::nullopt);
    EXPECT_EQ(pathsState.lastIoResult, 5);
}

TEST_F(ConfigLoaderTest, MakeDirectoryEndsTheProgramOnAnyOtherResult) {
    board.PutFile("PLAIN", "\x01\x02\x03");
    EXPECT_EQ(ExitCodeOf([] { MakeDirectory("PLAIN\\SUB\\"); }), 255);
    EXPECT_EQ(LoggedText(), "255/Can not create PLAIN\\SUB/Invalid path or file name");
    EXPECT_EQ(board.FileBytes("PLAIN"), "\x01\x02\x03");
}

TEST_F(ConfigLoaderTest, MakeDirectoryHostFailures) {
    struct Case {
        int hostErrno;
        std::optional<int> exitCode;
    };
    const Case cases[] = {{EACCES, std::nullopt}, {EEXIST, std::nullopt}, {ENOSPC, 255}};
    for (const Case& c : cases) {
        SCOPED_TRACE("errno " + std::to_string(c.hostErrno));
        seam::ClearFileFaults();
        seam::FailFileOperation(seam::FileOp::mkdir, 1, c.hostErrno);
        EXPECT_EQ(ExitCodeOf([] { MakeDirectory("NEWDIR"); }), c.exitCode);
    }
}

TEST_F(ConfigLoaderTest, MissingFileShowsTheNoticeAndWritesTheDefaults) {
    seam::PushKeys(" ");
    ASSERT_EQ(ExitCodeOf([] { LoadConfiguration(); }), std::nullopt);

    EXPECT_NE(ScreenText().find("Vantrell has not been fully configured \xC4\xC4 using default "
                                "values"),
              std::string::npos);
    EXPECT_NE(ScreenText().find("After this run, use SYSOP:CONFIG to tune your installation"),
              std::string::npos);
    for (const char* directory : {"MESSAGES", "LIBRARY", "FILES"}) {
        EXPECT_TRUE(board.IsDirectory(directory)) << directory;
    }
    EXPECT_EQ(ConfigBytes(), DefaultRecord());
    EXPECT_EQ(RecordBytes(), DefaultRecord());
    EXPECT_EQ(FileDirectory(configState.configRecord), "FILES\\");
}

TEST_F(ConfigLoaderTest, StoredRecordIsCompletedInMemoryOnly) {
    Bytes stored = StoredRecord(kConfigRecordSize);
    std::fill(stored.begin() + 1771, stored.begin() + 1803, 0);
    stored[1143] = 0; // an empty guest name
    PutConfig(stored);

    ASSERT_EQ(ExitCodeOf([] { LoadConfiguration(); }), std::nullopt);

    EXPECT_EQ(ConfigBytes(), stored);
    EXPECT_EQ(GuestName(configState.configRecord), "GUEST");
    const std::int32_t rates[8] = {300, 1200, 2400, 4800, 9600, 14400, 19200, 38400};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(BitRate(configState.configRecord, i + 1), rates[i]);
    }
    // Everything else, reserved bytes and the guest name's old characters
    // after its counted ones included, is as the file has it.
    Bytes loaded = RecordBytes();
    for (std::size_t i = 0; i < kConfigRecordSize; ++i) {
        bool completed = (i >= 1771 && i < 1803) || (i >= 1143 && i <= 1148);
        if (!completed) {
            ASSERT_EQ(loaded[i], stored[i]) << "byte " << i;
        }
    }
    EXPECT_FALSE(board.Has("FILES"));
}

TEST_F(ConfigLoaderTest, LongerFileGivesItsFirstRecordAndStaysAsItIs) {
    Bytes stored = StoredRecord(2000);
    PutConfig(stored);

    ASSERT_EQ(ExitCodeOf([] { LoadConfiguration(); }), std::nullopt);

    EXPECT_EQ(RecordBytes(), Bytes(stored.begin(), stored.begin() + 1879));
    EXPECT_EQ(ConfigBytes(), stored);
}

TEST_F(ConfigLoaderTest, UnreadableFileAsksBeforeRecreatingIt) {
    struct Case {
        std::size_t size;
        const char* keys;
        bool recreated;
    };
    const Case cases[] = {
        {1878, "N", false}, {1878, "n", false}, {1878, "Y", true},
        {1878, "y", true},  {0, "\r", true},    {100, "Y", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.size) + " bytes, keys " + c.keys);
        seam::UseScriptedConsole(25);
        CloseDebugLog();
        board.Delete("DEBUG.TXT");
        Bytes stored = StoredRecord(c.size);
        PutConfig(stored);
        ResetConfigState();
        seam::PushKeys(c.keys);

        std::optional<int> end = ExitCodeOf([] { LoadConfiguration(); });

        if (c.recreated) {
            EXPECT_EQ(end, std::nullopt);
            EXPECT_NE(ScreenText().find("Problem reading configuration file -- it may be "
                                        "out-dated"),
                      std::string::npos);
            EXPECT_EQ(ConfigBytes(), DefaultRecord());
            EXPECT_EQ(RecordBytes(), DefaultRecord());
            EXPECT_TRUE(board.IsDirectory("FILES"));
        } else {
            EXPECT_EQ(end, 255);
            EXPECT_EQ(LoggedText(), "255/Program cancelled/");
            EXPECT_EQ(ConfigBytes(), stored);
        }
    }
}

// The new record goes to VANTRELL.$$$, which is renamed over VANTRELL.CFG
// once whole: a failure on the way leaves no file where there was none, and
// an old file with every one of its bytes.
TEST_F(ConfigLoaderTest, MendedFailureToMakeTheFileIsReportedAndLeavesItAsItWas) {
    struct Start {
        const char* what;
        std::optional<Bytes> stored; // nothing: no file
        const char* keys;            // for the notice, or the question
    };
    const Start starts[] = {
        {"no file", std::nullopt, " "},
        {"a file of 1878 bytes", StoredRecord(1878), "Y"},
    };
    struct Case {
        seam::FileOp op;
        int occurrence; // opening 1 finds no file or reads too little; 2 looks again
                        // once the box is answered
        int hostErrno;
        int exitCode;
        const char* logged; // nullptr: the run-time error report, nothing logged
    };
    const Case cases[] = {
        // Opening 3 finds out whether the file there may be written.
        {seam::FileOp::open, 3, EACCES, 255, "255/Can not make VANTRELL.CFG/File access denied"},
        {seam::FileOp::create, 1, EACCES, 255, "255/Can not make VANTRELL.CFG/File access denied"},
        {seam::FileOp::write, 1, ENOSPC, 255, "255/Can not make VANTRELL.CFG/Disk is full"},
        // The new record reaches the disk before it takes the old one's place.
        {seam::FileOp::commit, 1, EIO, 255, "255/Can not make VANTRELL.CFG/Return code = 162"},
        {seam::FileOp::rename, 1, EIO, 255, "255/Can not make VANTRELL.CFG/Return code = 162"},
        {seam::FileOp::rename, 1, EACCES, 255, "255/Can not make VANTRELL.CFG/File access denied"},
        // The last opening is trapped; the new file is in place by then.
        {seam::FileOp::open, 4, EACCES, 5, nullptr},
    };
    for (const Start& start : starts) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(start.what) + ": " +
                         (c.logged != nullptr ? c.logged : "trapped reopening"));
            CloseDebugLog();
            board.Delete("DEBUG.TXT");
            board.Delete("VANTRELL.CFG");
            if (start.stored) {
                PutConfig(*start.stored);
            }
            seam::UseScriptedConsole(25);
            seam::ClearFileFaults();
            seam::FailFileOperation(c.op, c.occurrence, c.hostErrno);
            seam::PushKeys(start.keys);

            EXPECT_EQ(ExitCodeOf([] { LoadConfiguration(); }), c.exitCode);
            if (c.logged != nullptr) {
                EXPECT_EQ(LoggedText(), c.logged);
                if (start.stored) {
                    EXPECT_EQ(ConfigBytes(), *start.stored);
                } else {
                    EXPECT_FALSE(board.Has("VANTRELL.CFG"));
                }
            } else {
                EXPECT_FALSE(board.Has("DEBUG.TXT"));
                EXPECT_EQ(ConfigBytes(), DefaultRecord());
            }
            EXPECT_FALSE(board.Has("VANTRELL.$$$"));
            EXPECT_TRUE(board.IsDirectory("FILES"));
        }
    }
}

// On the disk, for the host's own refusal of a link where the new record goes.
class ConfigLoaderOnTheDisk : public unit_test::ProgramTest {
  protected:
    void SetUp() override {
        ProgramTest::SetUp();
        seam::SetDriveCount(26);
    }

    fs::path ConfigPath() const { return board_ / "VANTRELL.CFG"; }

    const fs::path board_ = scratch.path;
};

// Only a run that holds the board's lock writes VANTRELL.$$$, so one found
// there was left by a run cut short: it is taken away, and the new record is
// written to a file created afresh, never through a link planted there.
TEST_F(ConfigLoaderOnTheDisk, ChosenALeftoverReplacementFileIsTakenAwayAndNoLinkIsFollowed) {
    WriteBytes(board_ / "target", Bytes{'k', 'e', 'e', 'p'});
    for (bool link : {false, true}) {
        SCOPED_TRACE(link ? "a link to another file" : "a file left behind");
        fs::remove(ConfigPath());
        fs::remove(board_ / "VANTRELL.$$$");
        if (link) {
            fs::create_symlink(board_ / "target", board_ / "VANTRELL.$$$");
        } else {
            WriteBytes(board_ / "VANTRELL.$$$", StoredRecord(1000));
        }
        seam::UseScriptedConsole(25);
        seam::PushKeys(" ");

        EXPECT_EQ(ExitCodeOf([] { LoadConfiguration(); }), std::nullopt);
        EXPECT_EQ(ReadBytes(ConfigPath()), DefaultRecord());
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(ConfigPath())));
        EXPECT_FALSE(fs::exists(fs::symlink_status(board_ / "VANTRELL.$$$")));
        EXPECT_EQ(ReadBytes(board_ / "target"), (Bytes{'k', 'e', 'e', 'p'}));
    }
}

TEST_F(ConfigLoaderTest, FirstDirectoryThatCannotBeMadeStopsTheRest) {
    seam::FailFileOperation(seam::FileOp::mkdir, 2, ENOSPC);
    seam::PushKeys(" ");

    EXPECT_EQ(ExitCodeOf([] { LoadConfiguration(); }), 255);
    EXPECT_EQ(LoggedText(), "255/Can not create LIBRARY/Disk is full");
    EXPECT_TRUE(board.IsDirectory("MESSAGES"));
    EXPECT_FALSE(board.Has("LIBRARY"));
    EXPECT_FALSE(board.Has("FILES"));
    EXPECT_FALSE(board.Has("VANTRELL.CFG"));
}

} // namespace
