// Path and file utilities: taking names apart, normalising directory names,
// the result of file operations, existence tests and the quiet delete.
#include "common/paths.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "dos/dos.h"
#include "seams/seam.h"
#include "support/program_test.h"
#include "support/scratch_directory.h"

namespace {

struct NameCase {
    const char* path;
    const char* directory;
    const char* root;
    const char* extension;
    const char* nameOnly;
};

TEST(PathNames, SplitIntoDirectoryRootAndExtension) {
    const NameCase cases[] = {
        {"C:\\BBS\\FILES\\GAME.ZIP", "C:\\BBS\\FILES\\", "GAME", "ZIP", "GAME.ZIP"},
        {"GAME.ZIP", "", "GAME", "ZIP", "GAME.ZIP"},
        {"VERYLONGNAME.TXT", "", "VERYLONG", "TXT", "VERYLONG.TXT"},
        {"FILE.TEXT", "", "FILE", "TEX", "FILE.TEX"},
        // The extension starts at the first dot, and keeps four characters.
        {"A.B.C", "", "A", "B.C", "A.B.C"},
        {"A.B.CD", "", "A", "B.C", "A.B.C"},
        // A dot in a directory name does not count.
        {"C:\\DIR.X\\FILE", "C:\\DIR.X\\", "FILE", "", "FILE"},
        {"FILE.", "", "FILE", "", "FILE."},
        {"C:FILE.TXT", "C:", "FILE", "TXT", "FILE.TXT"},
        {"C:\\BBS\\", "C:\\BBS\\", "", "", ""},
        {".PROFILE", "", "", "PRO", ".PRO"},
        {"", "", "", "", ""},
        // On this host "/" separates directories as "\" does: a name from the
        // command line can never reach into another directory.
        {"C:/BBS/FILES/GAME.ZIP", "C:/BBS/FILES/", "GAME", "ZIP", "GAME.ZIP"},
        {"../SECRET.TXT", "../", "SECRET", "TXT", "SECRET.TXT"},
        {"DIR.X/FILE", "DIR.X/", "FILE", "", "FILE"},
        {"A\\B/C.D", "A\\B/", "C", "D", "C.D"},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(SplitPath(c.path).directory.str(), c.directory);
        EXPECT_EQ(FileRoot(c.path).str(), c.root);
        EXPECT_EQ(FileExtension(c.path).str(), c.extension);
        EXPECT_EQ(FileNameOnly(c.path).str(), c.nameOnly);
    }
}

TEST(PathNames, LookOnlyAtTheFirst80Characters) {
    // The directory ends at character 77; of the name only "FIL" lies
    // within the first 80 characters.
    const PathText path(std::string(76, 'D') + "\\FILE.TXT");
    EXPECT_EQ(FileRoot(path).str(), "FIL");
    EXPECT_EQ(FileExtension(path).str(), "");
}

struct NormaliseCase {
    const char* path;
    bool wantBackslash;
    const char* expected;
};

TEST(PathNormalise, RemovesBlanksUpperCasesAndSettlesTheFinalBackslash) {
    const NormaliseCase cases[] = {
        {" c:/bbs/files/ ", false, "C:\\BBS\\FILES"},
        {" c:/bbs/files/ ", true, "C:\\BBS\\FILES\\"},
        {"C:", true, "C:\\"},
        {"C:", false, "C:"},
        {"C:\\BBS\\FILES", false, "C:\\BBS\\FILES"},
        {"C:\\BBS\\FILES", true, "C:\\BBS\\FILES\\"},
        {"\\", false, ""},
        {"\\", true, "\\"},
        {"   ", false, ""},
        {"   ", true, ""},
        {"", true, ""},
        {"C:\\BBS\\\\", false, "C:\\BBS\\"}, // only one backslash goes
        {"c:\\my files\\", false, "C:\\MYFILES"},
        {"c:\\\x84t\\", false, "C:\\\x84T"}, // bytes above 127 stay
    };
    for (const NormaliseCase& c : cases) {
        SCOPED_TRACE(std::string("'") + c.path + "' wantBackslash " +
                     (c.wantBackslash ? "true" : "false"));
        EXPECT_EQ(NormalisePath(c.path, c.wantBackslash).str(), c.expected);
    }
}

TEST(PathNormalise, KeepsAFullPathAtItsCapacity) {
    std::string full(80, 'A');
    EXPECT_EQ(NormalisePath(PathText(full), true).str(), full);
    std::string withBlank = " " + std::string(80, 'a'); // cut first, then stripped
    EXPECT_EQ(NormalisePath(PathText(withBlank), true).str(), std::string(79, 'A') + "\\");
}

// A fresh, empty current directory for each test.
using PathFiles = unit_test::ProgramTest;

TEST_F(PathFiles, IoOkTakesTheResultOnce) {
    dos::Erase("MISSING.TXT", dos::Trap::off);
    EXPECT_FALSE(IoOk());
    EXPECT_EQ(pathsState.lastIoResult, 2);
    EXPECT_TRUE(IoOk()); // taking it cleared it
    EXPECT_EQ(pathsState.lastIoResult, 0);
}

TEST_F(PathFiles, FileExistsFindsFilesDirectoriesAndWildcardMatches) {
    WriteHostFile("GAME.ZIP", "x");
    MakeHostDirectory("FILES");
    struct Case {
        const char* path;
        bool exists;
        std::int16_t code;
    };
    const Case cases[] = {
        {"GAME.ZIP", true, 0},     {"game.zip", true, 0},         {"FILES", true, 0},
        {"*.ZIP", true, 0},        {"G?ME.*", true, 0},           {"*.ARC", false, 2},
        {"MISSING.TXT", false, 2}, {"NODIR\\GAME.ZIP", false, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        pathsState.lastIoResult = -1;
        EXPECT_EQ(FileExists(c.path), c.exists);
        EXPECT_EQ(pathsState.lastIoResult, c.code);
        pathsState.lastIoResult = -1;
        EXPECT_EQ(FileExistsQuiet(c.path), c.exists);
        EXPECT_EQ(pathsState.lastIoResult, -1); // the quiet test leaves it alone
    }
}

TEST_F(PathFiles, DeleteFileNeverStopsAndLeavesTheResult) {
    WriteHostFile("OLD.ZIP", "x");
    DeleteFile("OLD.ZIP");
    EXPECT_EQ(pathsState.lastIoResult, 0);
    EXPECT_FALSE(HostEntryExists("OLD.ZIP"));

    DeleteFile("OLD.ZIP");
    EXPECT_EQ(pathsState.lastIoResult, 2);

    WriteHostFile("KEPT.ZIP", "x");
    seam::FailFileOperation(seam::FileOp::erase, 1, EACCES);
    DeleteFile("KEPT.ZIP");
    EXPECT_EQ(pathsState.lastIoResult, 5);
    EXPECT_TRUE(HostEntryExists("KEPT.ZIP"));
    EXPECT_TRUE(IoOk()); // nothing left pending
}

} // namespace
