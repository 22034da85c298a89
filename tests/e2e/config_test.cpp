// The configuration file as a sysop meets it: the first run in an empty
// board directory, and every way VANTRELL.CFG can be missing, short, long,
// read-only or incomplete, with the answers typed on standard input.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "harness/board.h"

namespace fs = std::filesystem;

namespace {

const std::vector<std::string> kGive = {"NEW.ZIP", "5", "Y"};

// The six escaped bytes are two horizontal line characters in UTF-8. Shows compares bytes, so the
// title matches only output written in that encoding.
const std::string kNoticeTitle =
    "Vantrell has not been fully configured \xE2\x94\x80\xE2\x94\x80 using default values";
const std::string kNoticeMessage = "After this run, use SYSOP:CONFIG to tune your installation";
const std::string kQuestionTitle = "Problem reading configuration file -- it may be out-dated";
const std::string kQuestionMessage = "Do you want to attempt to recreate it using default values?";

// Stores the value low byte first, whatever the host's byte order: 999999 is 0x0F423F and becomes
// 3F 42 0F 00. The shifts work on the unsigned copy, so a negative value keeps its bit pattern.
// The four bytes must already exist, since indexing does not lengthen the record.
void PutInt32(std::string& record, std::size_t offset, std::int32_t value) {
    auto bits = static_cast<std::uint32_t>(value);
    for (std::size_t i = 0; i < 4; ++i) {
        record[offset + i] = static_cast<char>((bits >> (8 * i)) & 0xFF);
    }
}

// Writes a length byte and then the characters: "Q." at 362 puts 2 at 362 and the letters at 363
// and 364. Bytes behind the text keep their old values. The text must fit its field and the
// record, or it runs into the next field or lengthens the string, and its length must fit one
// byte.
void PutText(std::string& record, std::size_t offset, std::string_view text) {
    record[offset] = static_cast<char>(text.size());
    record.replace(offset + 1, text.size(), text);
}

// The record the program writes for a board in home, with presetText left
// empty (its value is the program's own).
std::string DefaultConfig(const std::string& home, bool colour) {
    // Starting from zeros matters: ExpectDefaultConfig compares every byte, so whatever is not set
    // below is expected to be zero in the file, unused tails of texts included.
    std::string r(kConfigSize, '\0');
    r[88] = colour ? 1 : 0;
    PutInt32(r, 89, 25);
    PutInt32(r, 93, 10);
    PutText(r, 253, "(999) 999-9999");
    PutText(r, 279, "\xCD\xCD>");
    PutText(r, 300, "==>");
    PutText(r, 362, "Q.");
    r[376] = 1;
    // The three directory texts start 41 bytes apart, which leaves a length byte and 40 characters
    // each. "MESSAGES\" takes 9 of them, so home may have at most 31 characters, its closing
    // backslash included.
    PutText(r, 726, home + "MESSAGES\\");
    PutText(r, 767, home + "LIBRARY\\");
    PutText(r, 808, home + "FILES\\");
    PutInt32(r, 849, 1);
    PutInt32(r, 853, 500);
    PutInt32(r, 1111, 1);
    PutInt32(r, 1115, 999999);
    PutInt32(r, 1123, 30);
    PutInt32(r, 1127, 1);
    PutInt32(r, 1131, 15);
    PutText(r, 1143, "GUEST");
    PutInt32(r, 1164, 1);
    PutInt32(r, 1293, 1);
    PutInt32(r, 1297, 300);
    PutText(r, 1301, "D");
    PutText(r, 1303, "+++");
    PutInt32(r, 1324, 100);
    PutInt32(r, 1328, 500);
    const std::pair<std::size_t, const char*> texts[] = {
        {1332, "OK"},
        {1353, "ERROR"},
        {1374, "RING"},
        {1395, "NO CARRIER"},
        {1416, "CONNECT"},
        {1437, "CONNECT 1200"},
        {1458, "CONNECT 2400"},
        {1479, "CONNECT 4800"},
        {1500, "CONNECT 9600"},
        {1521, "CONNECT 19200"},
        {1542, "ATE0V1"},
        {1563, "ATH1"},
        {1584, "ATH0"},
        {1605, "AT&C1&D2M0X4S7=20"},
        {1646, "ATE1M1S7=30"},
        {1687, "ATS0=1"},
        {1708, "ATS0=0"},
        {1729, "CONNECT 14400"},
        {1750, "CONNECT 38400"},
    };
    for (const auto& [offset, text] : texts) {
        PutText(r, offset, text);
    }
    const std::int32_t rates[8] = {300, 1200, 2400, 4800, 9600, 14400, 19200, 38400};
    // Eight rates of four bytes fill 1771 to 1802; the last, 38400, starts at 1771 + 28 = 1799.
    for (std::size_t i = 0; i < 8; ++i) {
        PutInt32(r, 1771 + 4 * i, rates[i]);
    }
    return r;
}

// Checks that the board's VANTRELL.CFG is the default record byte for byte,
// with five characters of presetText followed by zeros.
void ExpectDefaultConfig(const Board& board, bool colour = true) {
    std::string stored = board.ReadFile("VANTRELL.CFG");
    // The size comes first because the fixed offsets below need a whole record. A failed ASSERT
    // leaves only this helper, so the calling test still goes on to its next line.
    ASSERT_EQ(stored.size(), kConfigSize);
    std::string expected = DefaultConfig(HomeOf(board), colour);
    EXPECT_EQ(stored[713], 5) << "presetText holds five characters";
    EXPECT_EQ(stored.substr(719, 6), std::string(6, '\0'));
    // Copies the length byte and the five characters, 713 to 718, from the file into the expected
    // record. The loop can then compare every byte without knowing the text itself.
    expected.replace(713, 6, stored.substr(713, 6));
    for (std::size_t i = 0; i < kConfigSize; ++i) {
        ASSERT_EQ(static_cast<int>(static_cast<unsigned char>(stored[i])),
                  static_cast<int>(static_cast<unsigned char>(expected[i])))
            << "byte " << i;
    }
}

bool Shows(const RunResult& run, const std::string& text) {
    return run.output.find(text) != std::string::npos;
}

// A board whose list has room and whose file directory holds NEW.ZIP, so a
// run that gets past the configuration places the file and ends with 0.
void MakeReadyBoard(const Board& board) {
    // Writes no VANTRELL.CFG, so each test decides whether the run meets a missing, damaged or
    // stored one.
    board.MakeDirectory("FILES");
    board.WriteFile("FILES/NEW.ZIP", "zip");
    board.MakeFileList(5);
}

// A stored record as the board's configuration program might leave it:
// settings of its own everywhere, and a file directory of this board.
std::string StoredConfig(const Board& board) {
    std::string record = DefaultConfig(HomeOf(board), true);
    // The default record holds zero at each of these offsets, from the first byte to the last, so
    // a file rebuilt from defaults cannot pass for this one.
    for (std::size_t i : {0u, 100u, 400u, 900u, 1200u, 1810u, 1878u}) {
        record[i] = static_cast<char>(0x5A);
    }
    // Seven letters cover the five of "GUEST" completely, so nothing of the default name is left
    // behind.
    PutText(record, 1143, "VISITOR");
    PutInt32(record, 1771, 57600);
    return record;
}

TEST(ConfigFile, FirstRunMakesTheDirectoriesAndTheDefaultFile) {
    for (bool noColor : {false, true}) {
        SCOPED_TRACE(noColor ? "monochrome" : "colour");
        Board board;
        RunResult run = board.Run(kGive, {.input = "\n", .noColor = noColor});

        EXPECT_TRUE(Shows(run, kNoticeTitle)) << run.output;
        EXPECT_TRUE(Shows(run, kNoticeMessage));
        EXPECT_FALSE(Shows(run, kQuestionTitle));
        for (const char* directory : {"MESSAGES", "LIBRARY", "FILES"}) {
            EXPECT_TRUE(fs::is_directory(board.Path(directory))) << directory;
        }
        ExpectDefaultConfig(board, !noColor);
        // The run goes on to the file list, which this board lacks.
        EXPECT_EQ(run.exitCode, 255);
        EXPECT_TRUE(Shows(run, "Can not open")) << run.output;
    }
}

TEST(ConfigFile, DirectoriesAlreadyThereAreTakenAsMade) {
    Board board;
    MakeReadyBoard(board);
    board.MakeDirectory("MESSAGES");
    board.MakeDirectory("LIBRARY");

    // The directories exist before this first run, so exit code 0 shows that finding them there
    // does not stop it.
    RunResult run = board.Run(kGive);

    EXPECT_TRUE(Shows(run, kNoticeTitle));
    ExpectDefaultConfig(board);
    EXPECT_EQ(run.exitCode, 0) << run.output << run.errors;
    EXPECT_EQ(board.ReadFile("FILES/NEW.ZIP"), "zip");
}

TEST(ConfigFile, ShortFileAsksBeforeItIsReplaced) {
    struct Case {
        const char* input;
        bool replaced;
    };
    // Input that ends without a line counts as a refusal, while an empty line takes the default,
    // Y.
    const Case cases[] = {{"N\n", false}, {"n\n", false}, {"", false},
                          {"Y\n", true},  {"y\n", true},  {"\n", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("input \"") + c.input + "\"");
        Board board;
        MakeReadyBoard(board);
        // Only the last byte is missing and the rest is a usable record, so the length alone must
        // bring up the question.
        const std::string shortFile = StoredConfig(board).substr(0, 1878);
        board.WriteConfig(shortFile);

        RunResult run = board.Run(kGive, {.input = c.input});

        EXPECT_TRUE(Shows(run, kQuestionTitle)) << run.output;
        EXPECT_TRUE(Shows(run, kQuestionMessage));
        EXPECT_TRUE(Shows(run, "Your choice (YN; Enter = Y):"));
        EXPECT_FALSE(Shows(run, kNoticeTitle));
        if (c.replaced) {
            EXPECT_EQ(run.exitCode, 0) << run.output << run.errors;
            // Nothing is carried over from the short file: the 0x5A marks, "VISITOR" and 57600
            // must all give way to defaults.
            ExpectDefaultConfig(board);
            EXPECT_TRUE(fs::is_directory(board.Path("MESSAGES")));
        } else {
            EXPECT_EQ(run.exitCode, 255);
            EXPECT_EQ(board.ReadFile("VANTRELL.CFG"), shortFile);
            // MakeReadyBoard makes only FILES, so MESSAGES tells whether the run got as far as
            // making the data directories.
            EXPECT_FALSE(board.Exists("MESSAGES"));
        }
    }
}

TEST(ConfigFile, RefusalIsLoggedAsProgramCancelled) {
    Board board;
    board.WriteConfig(std::string(1878, '\x01'));

    RunResult run = board.Run(kGive, {.input = "N\n"});

    EXPECT_EQ(run.exitCode, 255);
    EXPECT_TRUE(Shows(run, "Program cancelled"));
    // The literal is split after \xB0 because a hex escape takes in all hex digits that follow,
    // and would swallow the 255.
    EXPECT_EQ(board.ReadFile("DEBUG.TXT"), "DISPLAYX\xB0"
                                           "255/Program cancelled/\xB0\r\n");
    EXPECT_EQ(board.ReadFile("VANTRELL.CFG"), std::string(1878, '\x01'));
}

TEST(ConfigFile, StoredRecordIsUsedAndLeftAsItIs) {
    struct Case {
        const char* what;
        std::size_t extra; // bytes after the record
        bool incomplete;   // zero bit rates and an empty guest name
    };
    const Case cases[] = {
        {"exact record", 0, false},
        {"2000-byte file", 2000 - kConfigSize, false},
        {"zero bit rates, empty guest name", 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Board board;
        MakeReadyBoard(board);
        std::string stored = StoredConfig(board);
        if (c.incomplete) {
            // These 32 bytes are all eight bit rates.
            stored.replace(1771, 32, std::string(32, '\0'));
            // A zero length byte alone makes the name empty; the letters of "VISITOR" stay behind
            // it and must survive the run too.
            stored[1143] = 0;
        }
        stored += std::string(c.extra, '\x7E');
        board.WriteConfig(stored);

        RunResult run = board.Run(kGive);

        EXPECT_EQ(run.exitCode, 0) << run.output << run.errors;
        EXPECT_FALSE(Shows(run, kQuestionTitle));
        EXPECT_FALSE(Shows(run, kNoticeTitle));
        EXPECT_EQ(board.ReadFile("VANTRELL.CFG"), stored);
        // The stored record names a MESSAGES directory in this board, but a run that accepts its
        // configuration does not make it.
        EXPECT_FALSE(board.Exists("MESSAGES"));
    }
}

// A GIVE never writes the configuration: one that its owner may read but
// not write is opened for reading alone and used as it stands, without the
// question (whose Enter would replace it). Only one that cannot be read is
// asked about, and even then not replaced.
TEST(ConfigFile, MendedAReadOnlyFileIsUsedAndOnlyAnUnreadableOneAsks) {
    for (fs::perms mode : {fs::perms(0444), fs::perms(0000)}) {
        const bool readable = mode != fs::perms(0000);
        Board board;
        MakeReadyBoard(board);
        const std::string stored = StoredConfig(board);
        board.WriteConfig(stored);
        fs::permissions(board.Path("VANTRELL.CFG"), mode);

        RunResult run = board.Run(kGive, {.input = "\n", .unprivileged = true});

        fs::permissions(board.Path("VANTRELL.CFG"), fs::perms(0644));
        EXPECT_EQ(board.ReadFile("VANTRELL.CFG"), stored);
        EXPECT_FALSE(board.Exists("VANTRELL.$$$"));
        if (readable) {
            EXPECT_EQ(run.exitCode, 0) << run.output << run.errors;
            EXPECT_FALSE(Shows(run, kQuestionTitle)) << run.output;
            EXPECT_FALSE(board.Exists("DEBUG.TXT"));
        } else {
            EXPECT_TRUE(Shows(run, kQuestionTitle)) << run.output;
            EXPECT_TRUE(Shows(run, "Can not make " + HomeOf(board) + "VANTRELL.CFG")) << run.output;
            EXPECT_TRUE(Shows(run, "File access denied"));
            EXPECT_EQ(run.exitCode, 255) << run.errors;
        }
    }
}

} // namespace
