// DOS names on the host: drives, separators, case, the final dot, CP437.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "dos/cp437.h"
#include "dos/dos.h"
#include "dos/dos_internal.h"
#include "support/program_test.h"
#include "support/scratch_directory.h"

namespace {

std::string DosForm(std::string hostPath) {
    for (char& c : hostPath) {
        if (c == '/') {
            c = '\\';
        }
    }
    return hostPath;
}

class DosNames : public unit_test::ProgramTest {
  protected:
    void SetUp() override {
        ProgramTest::SetUp();
        MakeHostDirectory("BBS/Files");
        WriteHostFile("BBS/Files/readme.txt", "");
        WriteHostFile("BBS/Files/notes", "");
        WriteHostFile("BBS/Files/caf\xC3\xA9.zip", ""); // café.zip
        MakeHostDirectory("Data");
        WriteHostFile("Data/abc", "");
        WriteHostFile("Data/ABc", "");
        WriteHostFile("Data/aBc", "");
    }
};

TEST_F(DosNames, ChosenExistingNamesAreFoundWithoutRegardToCase) {
    struct Case {
        const char* dosName;
        const char* hostPath;
    };
    const Case cases[] = {
        {"BBS\\FILES\\README.TXT", "BBS/Files/readme.txt"},
        {"bbs/files/readme.txt", "BBS/Files/readme.txt"},
        {"BBS/Files\\ReadMe.Txt", "BBS/Files/readme.txt"},        // both separators
        {"BBS\\\\FILES\\README.TXT", "BBS/Files/readme.txt"},     // a doubled one
        {"DATA\\abc", "Data/abc"},                                // the exact match wins
        {"DATA\\ABC", "Data/ABc"},                                // else the first in byte order
        {"BBS\\FILES\\CAF\x82.ZIP", "BBS/Files/caf\xC3\xA9.zip"}, // CP437 e-acute
    };
    for (const Case& c : cases) {
        EXPECT_EQ(dos::HostPath(c.dosName), c.hostPath) << c.dosName;
    }
}

TEST_F(DosNames, ChosenNewNamesAreKeptAsWritten) {
    EXPECT_EQ(dos::HostPath("BBS\\FILES\\New.ZIP"), "BBS/Files/New.ZIP");
    EXPECT_EQ(dos::HostPath("BBS\\Upload\\README.TXT"), "BBS/Upload/README.TXT");
    EXPECT_EQ(dos::HostPath("CAF\x82"), "CAF\xC3\xA9");
}

TEST_F(DosNames, ChosenAFinalDotMeansNoExtension) {
    EXPECT_EQ(dos::HostPath("BBS\\FILES\\NOTES."), "BBS/Files/notes");
    EXPECT_EQ(dos::HostPath("BBS\\FILES\\NEW."), "BBS/Files/NEW");
}

TEST_F(DosNames, ChosenDrivesNameTheRootOrTheCurrentDirectory) {
    std::string dosScratch = DosForm(scratch.path);
    EXPECT_EQ(dos::HostPath("C:" + dosScratch + "\\BBS\\FILES\\README.TXT"),
              scratch.path + "/BBS/Files/readme.txt");
    EXPECT_EQ(dos::HostPath("d:\\dev\\NULL"), "/dev/null");
    EXPECT_EQ(dos::HostPath("\\dev\\null"), "/dev/null");
    EXPECT_EQ(dos::HostPath("B:BBS\\FILES"), "BBS/Files"); // a bare drive: here
    EXPECT_EQ(dos::HostPath("C:"), "");
    EXPECT_EQ(dos::HostPath("C:\\"), "/");
    EXPECT_EQ(dos::HostPath("BBS\\FILES\\"), "BBS/Files/");
}

TEST_F(DosNames, ChosenHostErrorsBecomeDosCodes) {
    struct Case {
        int hostErrno;
        const char* hostPath;
        dos::IoResult code;
    };
    const Case cases[] = {
        {0, "x", 0},
        {ENOENT, "BBS/Files/missing.zip", 2},
        {ENOENT, "missing.zip", 2},
        {ENOENT, "BBS/Nowhere/missing.zip", 3}, // a directory on the way is missing
        {ENOENT, "BBS/Files/notes/x", 3},
        {ENOENT, "/nowhere-at-all/x", 3},
        {ENOTDIR, "BBS/Files/notes/x", 3},
        {ENAMETOOLONG, "x", 3},
        {EINVAL, "x", 3},
        {EMFILE, "x", 4},
        {ENFILE, "x", 4},
        {EACCES, "x", 5},
        {EPERM, "x", 5},
        {EROFS, "x", 5},
        {EISDIR, "x", 5},
        {ETXTBSY, "x", 5},
        {EEXIST, "x", 5},
        {ENOSPC, "x", 101},
        {EDQUOT, "x", 101},
        {EIO, "x", 162},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(dos::IoResultOfErrno(c.hostErrno, c.hostPath), c.code)
            << c.hostErrno << " " << c.hostPath;
    }
}

} // namespace

namespace {

// A board at <scratch>/dos/Bbs under the map C: <scratch>/dos, D: <scratch>/up,
// with a planted <scratch>/dos/BBS beside it: each DOS name and the host
// path it stands for.
TEST_F(DosNames, NamesGoThroughTheDriveMapAndTheBoardIsTakenExactly) {
    std::string top = scratch.path;
    MakeHostDirectory("dos/Bbs/files");
    MakeHostDirectory("dos/BBS/FILES");
    MakeHostDirectory("dos/games");
    MakeHostDirectory("up/new");
    WriteHostFile("dos/Bbs/BRIMFOLD.DRV",
                  "# drives\r\nC: " + top + "/dos\r\n\r\nd:  " + top + "/up  \r\n");
    ASSERT_EQ(dos::ReadDriveMap(top + "/dos/Bbs"), "");
    char drive = 0;
    std::string form = dos::DosFormOf(top + "/dos/Bbs", &drive);
    EXPECT_EQ(form, "C:\\Bbs");
    EXPECT_EQ(drive, 'C');
    dos::SetBoardDirectory(top + "/dos/Bbs", form, drive);

    struct Case {
        const char* dosName;
        std::string hostPath;
    };
    const Case cases[] = {
        {"C:\\BBS\\FILES\\X.ZIP", top + "/dos/Bbs/files/X.ZIP"}, // never the planted BBS
        {"c:/bbs/files/", top + "/dos/Bbs/files/"},
        {"C:\\BBS", top + "/dos/Bbs"},
        {"\\BBS\\FILES\\X.ZIP", top + "/dos/Bbs/files/X.ZIP"}, // the board's drive
        {"FILES\\X.ZIP", top + "/dos/Bbs/files/X.ZIP"},        // relative to the board
        {"C:\\GAMES\\X", top + "/dos/games/X"},
        {"D:\\NEW\\X.ZIP", top + "/up/new/X.ZIP"},
        {"d:NEW", top + "/up/new"}, // relative on another drive: from its top
        {"E:\\X", ""},              // a drive the map does not name
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dosName);
        EXPECT_EQ(dos::HostPath(c.dosName), c.hostPath);
    }
    EXPECT_FALSE(dos::DriveKnown("E:\\X"));
    // The longest mapped directory that holds a path names it.
    WriteHostFile("dos/Bbs/BRIMFOLD.DRV", "C: " + top + "/dos\nF: " + top + "/dos/Bbs/files\n");
    ASSERT_EQ(dos::ReadDriveMap(top + "/dos/Bbs"), "");
    EXPECT_EQ(dos::DosFormOf(top + "/dos/Bbs/files/new", &drive), "F:\\new");
    EXPECT_EQ(drive, 'F');
    EXPECT_EQ(dos::DosFormOf(top + "/dos/Bbs", &drive), "C:\\Bbs");
    EXPECT_EQ(dos::DosFormOf(top + "/elsewhere", &drive), DosForm(top + "/elsewhere"));
    EXPECT_EQ(drive, 0);
    EXPECT_EQ(dos::FindFirst("E:\\X", dos::kAnyFile), 15);
    dos::ForgetBoardDirectory();
}

// Without a map a drive is the host's root, and the board is taken exactly
// under its host form whatever the case or blanks of the name.
TEST_F(DosNames, WithoutAMapTheBoardIsItsHostPathExactly) {
    std::string top = scratch.path;
    MakeHostDirectory("my board/files");
    MakeHostDirectory("MY BOARD/FILES");
    ASSERT_EQ(dos::ReadDriveMap(top + "/my board"), "");
    std::string form = dos::DosFormOf(top + "/my board");
    EXPECT_EQ(form, DosForm(top + "/my board"));
    dos::SetBoardDirectory(top + "/my board", form, 0);
    std::string upper;
    for (char c : DosForm(top)) {
        upper += dos::UpperAscii(c);
    }
    EXPECT_EQ(dos::HostPath("C:" + upper + "\\MY BOARD\\FILES\\X"), top + "/my board/files/X");
    EXPECT_EQ(dos::HostPath(upper + "\\MY BOARD\\FILES\\X"), top + "/my board/files/X");
    EXPECT_EQ(dos::HostPath("FILES\\X"), top + "/my board/files/X");
    dos::ForgetBoardDirectory();
}

// Mended: "." and ".." are resolved on the DOS name, as DOSBox resolves
// them, before anything is looked up: a ".." at a drive's top stays there,
// three dots are two directories up, and a ".." after a link goes back to
// the directory that the DOS path named, never to the link's target's
// parent. Board at <scratch>/dos/BBS under C: <scratch>/dos, D: <scratch>/up.
TEST_F(DosNames, MendedDotsAreResolvedAsDosResolvesThem) {
    std::string top = scratch.path;
    MakeHostDirectory("dos/BBS/FILES");
    MakeHostDirectory("dos/VICTIM");
    MakeHostDirectory("up/IN");
    MakeHostDirectory("far/a/b");
    ASSERT_EQ(symlink((top + "/far/a/b").c_str(), (top + "/dos/BBS/LINK").c_str()), 0);
    struct Case {
        const char* dosName;
        std::string withMap;
        std::string withoutMap;
    };
    const Case cases[] = {
        {"C:\\..\\VICTIM\\", top + "/dos/VICTIM/", "/VICTIM/"},
        {"C:\\BBS\\..\\..\\VICTIM\\", top + "/dos/VICTIM/", "/VICTIM/"},
        {"\\..\\VICTIM\\", top + "/dos/VICTIM/", "/VICTIM/"},
        {"..\\..\\VICTIM\\", top + "/dos/VICTIM/", top + "/VICTIM/"},
        {"..\\..\\..\\..\\..\\..\\..\\..\\..\\..\\..\\..\\VICTIM", top + "/dos/VICTIM", "/VICTIM"},
        {"D:\\..\\IN\\..\\..\\X.ZIP", top + "/up/X.ZIP", "/X.ZIP"},
        {"d:..\\IN", top + "/up/IN", top + "/dos/IN"},
        {"LINK\\..\\FILES\\X.ZIP", top + "/dos/BBS/FILES/X.ZIP", top + "/dos/BBS/FILES/X.ZIP"},
        {"LINK\\..\\..\\VICTIM", top + "/dos/VICTIM", top + "/dos/VICTIM"},
        {"FILES\\...\\VICTIM", top + "/dos/VICTIM", top + "/dos/VICTIM"},
        {".\\FILES\\.\\X.ZIP", top + "/dos/BBS/FILES/X.ZIP", top + "/dos/BBS/FILES/X.ZIP"},
        {"FILES\\..", top + "/dos/BBS", top + "/dos/BBS"}, // an entry named "." of FILES
        {"FILES\\...", top + "/dos", top + "/dos"},        // an entry named ".."
        {"C:\\BBS\\FILES\\..\\FILES\\", top + "/dos/BBS/FILES/", "/BBS/FILES/"},
        {"C:\\..", top + "/dos", "/"},
    };
    for (bool mapped : {true, false}) {
        SCOPED_TRACE(mapped ? "with a map" : "without a map");
        WriteHostFile("dos/BBS/BRIMFOLD.DRV",
                      mapped ? "C: " + top + "/dos\nD: " + top + "/up\n" : "# no drives\n");
        if (!mapped) {
            std::remove((top + "/dos/BBS/BRIMFOLD.DRV").c_str());
        }
        ASSERT_EQ(dos::ReadDriveMap(top + "/dos/BBS"), "");
        char drive = 0;
        std::string form = dos::DosFormOf(top + "/dos/BBS", &drive);
        dos::SetBoardDirectory(top + "/dos/BBS", form, drive);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.dosName);
            EXPECT_EQ(dos::HostPath(c.dosName), mapped ? c.withMap : c.withoutMap);
        }
        dos::ForgetBoardDirectory();
    }
    // Before the board is known, a relative name's ".." stays where it begins.
    EXPECT_EQ(dos::HostPath(".\\BBS\\..\\DATA\\ABC"), "Data/ABc");
    EXPECT_EQ(dos::HostPath("..\\DATA\\ABC"), "Data/ABc");
    EXPECT_EQ(dos::HostPath("BBS\\."), "BBS");
}

// Chosen: with a map, each component of a name on a mapped drive must be an
// 8.3 name as the host has it; a name on no mapped drive, and every name
// without a map, is not checked.
TEST_F(DosNames, ChosenWithAMapWhatDosCannotNameIsTold) {
    std::string top = scratch.path;
    MakeHostDirectory("dos/BBS/MY FILES");
    MakeHostDirectory("dos/BBS/files");
    WriteHostFile("dos/BBS/files/a b.zip", "");
    WriteHostFile("dos/BBS/files/new.zip", "");
    MakeHostDirectory("elsewhere/long directory");
    WriteHostFile("dos/BBS/BRIMFOLD.DRV", "C: " + top + "/dos\n");
    ASSERT_EQ(dos::ReadDriveMap(top + "/dos/BBS"), "");
    char drive = 0;
    std::string form = dos::DosFormOf(top + "/dos/BBS", &drive);
    dos::SetBoardDirectory(top + "/dos/BBS", form, drive);
    struct Case {
        const char* dosName;
        std::string told;
    };
    const Case cases[] = {
        {"C:\\BBS\\MY FILES\\",
         "The thing C:\\BBS\\MY FILES\\ has no DOS name: \"MY FILES\" is no 8.3 name"},
        {"C:\\BBS\\FILES\\A B.ZIP",
         "The thing C:\\BBS\\FILES\\A B.ZIP has no DOS name: \"a b.zip\" is no 8.3 name"},
        {"FILES\\VERYLONGNAME\\",
         "The thing FILES\\VERYLONGNAME\\ has no DOS name: \"VERYLONGNAME\" is no 8.3 name"},
        {"C:\\BBS\\NEW.DIR.X\\",
         "The thing C:\\BBS\\NEW.DIR.X\\ has no DOS name: \"NEW.DIR.X\" is no 8.3 name"},
        {"C:\\BBS\\FILES\\NEW.ZIP", ""},
        {"FILES\\..\\FILES\\NEW.", ""},
        {"C:\\BBS\\MY FILES\\..\\FILES\\", ""}, // resolved first
        {"C:\\", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dosName);
        EXPECT_EQ(dos::UnreachableFromDos("thing", c.dosName), c.told);
    }
    // A board under no mapped drive, and a board without a map.
    std::string elsewhere = top + "/elsewhere";
    form = dos::DosFormOf(elsewhere, &drive);
    dos::SetBoardDirectory(elsewhere, form, drive);
    EXPECT_EQ(drive, 0);
    EXPECT_EQ(dos::UnreachableFromDos("thing", "LONG DIRECTORY\\"), "");
    dos::ForgetBoardDirectory();
    dos::SetBoardDirectory(top + "/dos/BBS", dos::DosFormOf(top + "/dos/BBS"), 0);
    EXPECT_EQ(dos::UnreachableFromDos("thing", "C:\\BBS\\MY FILES\\"), "");
    dos::ForgetBoardDirectory();
}

} // namespace
