// The DOS file services on the host: record files, text files, directory
// services, find-first, the pending result and the end of the program.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <string>
#include <utility>
#include <vector>

#include "dos/dos.h"
#include "dos/dos_internal.h"
#include "dos/patterns.h"
#include "seams/seam.h"
#include "support/program_test.h"
#include "support/scratch_directory.h"

namespace {

using dos::Trap;

constexpr std::size_t kRecord = 51;

// A record whose every byte is the given one.
std::array<std::uint8_t, kRecord> RecordOf(std::uint8_t byte) {
    std::array<std::uint8_t, kRecord> record;
    record.fill(byte);
    return record;
}

// A host file of count records, record k filled with the byte k % 256.
void WriteRecords(const std::string& path, std::size_t count, std::size_t extraBytes = 0) {
    std::string bytes;
    for (std::size_t k = 0; k < count; ++k) {
        bytes.append(kRecord, static_cast<char>(k % 256));
    }
    bytes.append(extraBytes, '\xEE');
    WriteHostFile(path, bytes);
}

using DosFiles = unit_test::ProgramTest;

// Runs body in a child process, as the unprivileged user 65534 when asked
// and the tests run as root (root may write anything), else as ourselves;
// gives the child's exit code.
template <typename Body> int InChildProcess(Body body, bool unprivileged = false) {
    pid_t child = fork();
    if (child == 0) {
        if (unprivileged && geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) {
            _exit(250);
        }
        _exit(body());
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 251;
}

template <typename Body> int AsUnprivilegedUser(Body body) {
    return InChildProcess(body, true);
}

// ---- record files --------------------------------------------------------------

TEST_F(DosFiles, RecordsAreWrittenAndReadBackAtTheirPlaces) {
    dos::RecordFile file;
    dos::Assign(file, "LIST.SOF", kRecord);
    dos::Rewrite(file, Trap::on);
    for (std::uint8_t k = 0; k < 3; ++k) {
        auto record = RecordOf(k);
        dos::Write(file, record.data(), Trap::on);
    }
    dos::Seek(file, 1, Trap::on);
    auto changed = RecordOf(0x41);
    dos::Write(file, changed.data(), Trap::on);
    dos::Close(file, Trap::on);
    EXPECT_FALSE(dos::IsOpen(file));

    std::string expected =
        std::string(kRecord, '\0') + std::string(kRecord, 'A') + std::string(kRecord, '\x02');
    EXPECT_EQ(ReadHostFile("LIST.SOF"), expected);

    dos::Assign(file, "list.sof", kRecord);
    dos::Reset(file, Trap::on);
    EXPECT_EQ(dos::RecordCount(file, Trap::on), 3u);
    std::array<std::uint8_t, kRecord> record{};
    dos::Seek(file, 2, Trap::on);
    dos::Read(file, record.data(), Trap::on);
    EXPECT_EQ(record, RecordOf(2));
    EXPECT_TRUE(dos::Eof(file, Trap::on));
    dos::Close(file, Trap::on);
}

TEST_F(DosFiles, MendedAPartialRecordAtTheEndIsNeverRead) {
    WriteRecords("LIST.SOF", 2, 10);
    dos::RecordFile file;
    dos::Assign(file, "LIST.SOF", kRecord);
    dos::Reset(file, Trap::on);
    EXPECT_EQ(dos::RecordCount(file, Trap::on), 2u);
    std::array<std::uint8_t, kRecord> record{};
    int read = 0;
    while (!dos::Eof(file, Trap::on)) {
        dos::Read(file, record.data(), Trap::on);
        ++read;
    }
    EXPECT_EQ(read, 2);
    dos::Read(file, record.data(), Trap::off);
    EXPECT_EQ(dos::TakeIoResult(), dos::kReadPastEnd);
    dos::Close(file, Trap::on);
}

TEST_F(DosFiles, ABlockReadTakesWholeRecordsUpToTheEnd) {
    WriteRecords("LIST.SOF", 5, 10); // five records and ten bytes of a sixth
    dos::RecordFile file;
    dos::Assign(file, "LIST.SOF", kRecord);
    dos::Reset(file, Trap::on);
    std::array<std::uint8_t, 3 * kRecord> block{};
    std::size_t got = 0;
    dos::Seek(file, 1, Trap::on);
    dos::BlockRead(file, block.data(), 3, got, Trap::on);
    EXPECT_EQ(got, 3u);
    EXPECT_TRUE(
        std::equal(block.begin() + kRecord, block.begin() + 2 * kRecord, RecordOf(2).begin()));
    dos::BlockRead(file, block.data(), 3, got, Trap::on);
    EXPECT_EQ(got, 1u); // record 4; the partial record is not read
    EXPECT_TRUE(std::equal(block.begin(), block.begin() + kRecord, RecordOf(4).begin()));
    dos::BlockRead(file, block.data(), 3, got, Trap::off);
    EXPECT_EQ(got, 0u);
    EXPECT_EQ(dos::TakeIoResult(), dos::kOk); // the end of the file is no failure
    dos::Close(file, Trap::on);
    dos::BlockRead(file, block.data(), 3, got, Trap::off);
    EXPECT_EQ(dos::TakeIoResult(), dos::kFileNotOpen);
}

TEST_F(DosFiles, AScanReadsAheadAndAWriteKeepsTheReadAheadTrue) {
    // 1000 records; the first host read takes in the first 32 KiB (642
    // records). A change made behind the file's back inside that stretch is
    // not seen; one beyond it is, once the scan gets there.
    WriteRecords("LIST.SOF", 1000);
    dos::RecordFile file;
    dos::Assign(file, "LIST.SOF", kRecord);
    dos::Reset(file, Trap::on);
    std::array<std::uint8_t, kRecord> record{};
    dos::Read(file, record.data(), Trap::on);

    int other = open("LIST.SOF", O_WRONLY);
    ASSERT_GE(other, 0);
    auto marked = RecordOf(0xAA);
    ASSERT_EQ(pwrite(other, marked.data(), kRecord, 600 * kRecord), ssize_t(kRecord));
    ASSERT_EQ(pwrite(other, marked.data(), kRecord, 700 * kRecord), ssize_t(kRecord));
    close(other);

    dos::Seek(file, 600, Trap::on);
    dos::Read(file, record.data(), Trap::on);
    EXPECT_EQ(record, RecordOf(600 % 256)) << "each record was read on its own";
    dos::Seek(file, 700, Trap::on);
    dos::Read(file, record.data(), Trap::on);
    EXPECT_EQ(record, RecordOf(0xAA));

    // A record written through the file is read back as written.
    auto written = RecordOf(0x55);
    dos::Seek(file, 701, Trap::on);
    dos::Write(file, written.data(), Trap::on);
    dos::Seek(file, 701, Trap::on);
    dos::Read(file, record.data(), Trap::on);
    EXPECT_EQ(record, written);
    dos::Close(file, Trap::on);
}

TEST_F(DosFiles, UntrappedFailuresArePendingUntilTakenOnce) {
    MakeHostDirectory("BBS");
    WriteHostFile("BBS/plain", "");
    dos::RecordFile file;
    struct Case {
        const char* name;
        dos::IoResult code;
    };
    const Case cases[] = {
        {"BBS\\MISSING.SOF", 2},
        {"NOWHERE\\LIST.SOF", 3}, // a directory on the way is missing
        {"BBS\\PLAIN\\LIST.SOF", 3},
        {"BBS", 5}, // a directory is no file
    };
    for (const Case& c : cases) {
        dos::Assign(file, c.name, kRecord);
        dos::Reset(file, Trap::off);
        EXPECT_EQ(dos::TakeIoResult(), c.code) << c.name;
        EXPECT_EQ(dos::TakeIoResult(), 0) << c.name;
        EXPECT_FALSE(dos::IsOpen(file));
    }
    // A success leaves 0 pending in place of an earlier failure.
    dos::Reset(file, Trap::off);
    dos::Assign(file, "BBS\\PLAIN", kRecord);
    dos::Reset(file, Trap::off);
    EXPECT_EQ(dos::TakeIoResult(), 0);
    dos::Close(file, Trap::off);
    EXPECT_EQ(dos::TakeIoResult(), 0);
}

TEST_F(DosFiles, OperationsOnAClosedFileAnswer103) {
    dos::RecordFile file;
    dos::Assign(file, "LIST.SOF", kRecord);
    std::array<std::uint8_t, kRecord> record{};
    dos::Read(file, record.data(), Trap::off);
    EXPECT_EQ(dos::TakeIoResult(), dos::kFileNotOpen);
    dos::Write(file, record.data(), Trap::off);
    EXPECT_EQ(dos::TakeIoResult(), dos::kFileNotOpen);
    dos::Seek(file, 0, Trap::off);
    EXPECT_EQ(dos::TakeIoResult(), dos::kFileNotOpen);
    dos::Close(file, Trap::off);
    EXPECT_EQ(dos::TakeIoResult(), dos::kFileNotOpen);
    dos::TextFile text;
    dos::Assign(text, "DEBUG.TXT");
    dos::WriteLine(text, "x", Trap::off);
    EXPECT_EQ(dos::TakeIoResult(), dos::kFileNotOpen);
    EXPECT_FALSE(HostEntryExists("LIST.SOF"));
}

TEST_F(DosFiles, AReadOnlyFileOrDirectoryDeniesAccess) {
    MakeHostDirectory("open");
    WriteRecords("open/LIST.SOF", 1);
    MakeHostDirectory("closed");
    chmod(scratch.path.c_str(), 0755);
    chmod("open", 0777);
    chmod("open/LIST.SOF", 0444);
    chmod("closed", 0555);
    int code = AsUnprivilegedUser([] {
        dos::RecordFile file;
        dos::Assign(file, "OPEN\\LIST.SOF", kRecord);
        dos::Reset(file, Trap::off);
        int reset = dos::TakeIoResult();
        dos::TextFile text;
        dos::Assign(text, "CLOSED\\DEBUG.TXT");
        dos::Rewrite(text, Trap::off);
        int rewrite = dos::TakeIoResult();
        dos::MkDir("CLOSED\\FILES", Trap::off);
        int mkdir = dos::TakeIoResult();
        return reset == 5 && rewrite == 5 && mkdir == 5 ? 0 : 1;
    });
    EXPECT_EQ(code, 0);
}

TEST_F(DosFiles, AFullDiskAnswers101) {
    dos::TextFile text;
    dos::Assign(text, "DEBUG.TXT");
    dos::Rewrite(text, Trap::on);
    seam::FailFileOperation(seam::FileOp::write, 1, ENOSPC);
    dos::WriteLine(text, "a line", Trap::off);
    EXPECT_EQ(dos::TakeIoResult(), dos::kDiskFull);
    dos::Close(text, Trap::off);

    WriteRecords("LIST.SOF", 1);
    dos::RecordFile file;
    dos::Assign(file, "LIST.SOF", kRecord);
    dos::Reset(file, Trap::on);
    seam::FailFileOperation(seam::FileOp::write, 1, EDQUOT);
    auto record = RecordOf(1);
    dos::Write(file, record.data(), Trap::off);
    EXPECT_EQ(dos::TakeIoResult(), dos::kDiskFull);
    dos::Close(file, Trap::on);
}

// A board file that is a FIFO, a device or a directory is refused at once
// as access denied, however it is opened: never waited on (a FIFO without a
// writer would hold an open for reading for ever), read or written. The
// child process ends itself should anything wait.
TEST_F(DosFiles, ChosenAFileOfAnotherKindIsRefusedAtOnce) {
    ASSERT_EQ(mkfifo("LIST.SOF", 0666), 0);
    ASSERT_EQ(mkfifo("DEBUG.TXT", 0666), 0);
    MakeHostDirectory("DIR.SOF");
    int code = InChildProcess([] {
        alarm(5);
        int refused = 0;
        for (const char* name : {"LIST.SOF", "DIR.SOF", "/dev/null", "/dev/zero"}) {
            dos::RecordFile file;
            dos::Assign(file, name, kRecord);
            dos::ResetForReading(file, Trap::off);
            refused += dos::TakeIoResult() == dos::kAccessDenied && !dos::IsOpen(file) ? 1 : 0;
            dos::Reset(file, Trap::off);
            refused += dos::TakeIoResult() == dos::kAccessDenied && !dos::IsOpen(file) ? 1 : 0;
        }
        for (const char* name : {"DEBUG.TXT", "DIR.SOF", "/dev/null"}) {
            dos::TextFile text;
            dos::Assign(text, name);
            dos::Rewrite(text, Trap::off);
            refused += dos::TakeIoResult() == dos::kAccessDenied ? 1 : 0;
        }
        return refused;
    });
    EXPECT_EQ(code, 11);
    struct stat info;
    ASSERT_EQ(lstat("DEBUG.TXT", &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode)) << "a refused log is left as it was";
}

// The debug log is a new file at each run: a hard link in its place to
// another file (here the list) is only taken away, and the other file keeps
// its bytes.
TEST_F(DosFiles, ChosenTheDebugLogIsANewFileNeverOneLinkedToAnother) {
    WriteHostFile("LIST.SOF", "the list's bytes");
    ASSERT_EQ(link("LIST.SOF", "DEBUG.TXT"), 0);
    dos::TextFile text;
    dos::Assign(text, "DEBUG.TXT");
    dos::Rewrite(text, Trap::on);
    dos::WriteLine(text, "a line", Trap::on);
    dos::Close(text, Trap::on);
    EXPECT_EQ(ReadHostFile("LIST.SOF"), "the list's bytes");
    EXPECT_EQ(ReadHostFile("DEBUG.TXT"), "a line\r\n");
    struct stat list;
    struct stat log;
    ASSERT_EQ(stat("LIST.SOF", &list), 0);
    ASSERT_EQ(stat("DEBUG.TXT", &log), 0);
    EXPECT_EQ(list.st_nlink, 1u);
    EXPECT_NE(list.st_ino, log.st_ino);
}

// The exit code that operation ends the program with (-1 when it returns),
// and what it writes to standard error.
template <typename Operation> std::pair<int, std::string> EndOf(Operation operation) {
    testing::internal::CaptureStderr();
    const int code = unit_test::ExitCodeOf(operation).value_or(-1);
    return {code, testing::internal::GetCapturedStderr()};
}

TEST_F(DosFiles, ATrappedFailureEndsTheProgramWithItsNumber) {
    dos::RecordFile file;
    dos::Assign(file, "MISSING.SOF", kRecord);
    EXPECT_EQ(EndOf([&] { dos::Reset(file, Trap::on); }),
              std::pair(2, std::string("Runtime error 2: File not found.\n")));

    seam::FailFileOperation(seam::FileOp::flush, 1, EIO);
    dos::TextFile text;
    dos::Assign(text, "DEBUG.TXT");
    dos::Rewrite(text, Trap::on);
    EXPECT_EQ(EndOf([&] { dos::Flush(text, Trap::on); }),
              std::pair(162, std::string("Runtime error 162: Hardware failure.\n")));
    dos::Close(text, Trap::on);
}

// Before the run has changed the board, a failed write to standard output
// ends it with the run-time error of its errno; once a record is written, the
// failure is one line on standard error and the run goes on to its outcome.
TEST_F(DosFiles, ChosenAFailedScreenWriteAfterAChangeLetsTheRunGoOn) {
    EXPECT_EQ(EndOf([] { dos::StandardOutputFailed(EPIPE); }),
              std::make_pair(162, std::string("Runtime error 162: Hardware failure.\n")));

    seam::ClearExitSteps(); // as at the start of a run
    WriteRecords("LIST.SOF", 1);
    dos::RecordFile file;
    dos::Assign(file, "LIST.SOF", kRecord);
    dos::Reset(file, Trap::on);
    auto record = RecordOf(7);
    dos::Write(file, record.data(), Trap::on);
    dos::Close(file, Trap::on);
    auto [code, errors] = EndOf([] {
        dos::StandardOutputFailed(EPIPE);
        dos::StandardOutputFailed(EPIPE);
    });
    EXPECT_EQ(code, -1);
    EXPECT_EQ(errors, "brimfold: standard output could not be written (Broken pipe); the board "
                      "was changed, so the exit code is the run's own\n");
}

TEST_F(DosFiles, InjectedFaultsHitTheNthOperationOfTheirKind) {
    dos::RecordFile file;
    dos::Assign(file, "LIST.SOF", kRecord);
    dos::Rewrite(file, Trap::on);
    seam::FailFileOperation(seam::FileOp::write, 2, ENOSPC);
    auto record = RecordOf(7);
    dos::Write(file, record.data(), Trap::off);
    EXPECT_EQ(dos::TakeIoResult(), 0);
    dos::Write(file, record.data(), Trap::off);
    EXPECT_EQ(dos::TakeIoResult(), dos::kDiskFull);
    dos::Write(file, record.data(), Trap::off);
    EXPECT_EQ(dos::TakeIoResult(), 0);
    EXPECT_EQ(dos::RecordCount(file, Trap::on), 2u); // the failed record is not there
    dos::Close(file, Trap::on);
}

TEST_F(DosFiles, ChosenALockIsHeldAgainstOtherProgramsUntilClosed) {
    WriteRecords("LIST.SOF", 1);
    MakeHostDirectory("BOARD");
    dos::RecordFile file;
    dos::Assign(file, "LIST.SOF", kRecord);
    dos::Reset(file, Trap::on);
    EXPECT_TRUE(dos::TryLock(file, Trap::on));
    dos::DirectoryLock board;
    EXPECT_TRUE(dos::TryLock(board, "board", Trap::on));
    auto tryLock = [](const char* path, int flags) {
        return [path, flags] {
            int handle = open(path, flags);
            return flock(handle, LOCK_EX | LOCK_NB) == 0 ? 0 : 1;
        };
    };
    EXPECT_EQ(AsUnprivilegedUser(tryLock("LIST.SOF", O_RDWR)), 1);
    EXPECT_EQ(AsUnprivilegedUser(tryLock("BOARD", O_RDONLY)), 1);
    dos::Close(file, Trap::on);
    dos::Unlock(board);
    chmod(scratch.path.c_str(), 0777);
    chmod("LIST.SOF", 0666);
    EXPECT_EQ(AsUnprivilegedUser(tryLock("LIST.SOF", O_RDWR)), 0);
    EXPECT_EQ(AsUnprivilegedUser(tryLock("BOARD", O_RDONLY)), 0);
}

TEST_F(DosFiles, ChosenALockHeldElsewhereIsAnsweredAtOnce) {
    WriteRecords("LIST.SOF", 1);
    int other = open("LIST.SOF", O_RDWR);
    ASSERT_EQ(flock(other, LOCK_EX), 0);
    dos::RecordFile file;
    dos::Assign(file, "LIST.SOF", kRecord);
    dos::Reset(file, Trap::on);
    EXPECT_FALSE(dos::TryLock(file, Trap::off));
    EXPECT_EQ(dos::TakeIoResult(), dos::kOk) << "waiting is no failure";
    close(other);
    EXPECT_TRUE(dos::TryLock(file, Trap::off));
    EXPECT_EQ(dos::TakeIoResult(), dos::kOk);
    dos::Close(file, Trap::on);
}

// Another program reads record 2 under its read lock: the record's write
// lock is refused at once and so is a write of it, nothing written; record 1
// is written; once the reader goes the record is taken, written under the
// lock, and back to the read lock the other program's write lock is still
// refused.
TEST_F(DosFiles, MendedARecordThatAnotherProgramReadsIsNeitherWaitedForNorWritten) {
    WriteRecords("LIST.SOF", 3);
    dos::RecordFile file;
    dos::Assign(file, "LIST.SOF", kRecord);
    dos::Reset(file, Trap::on);
    ASSERT_TRUE(dos::TryLock(file, Trap::on));
    int other = open("LIST.SOF", O_RDWR);
    struct flock lock {};
    lock.l_type = F_RDLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = kRecord;
    lock.l_len = kRecord;
    ASSERT_EQ(fcntl(other, F_OFD_SETLK, &lock), 0);

    EXPECT_FALSE(dos::TryLockRecord(file, 1, Trap::off));
    EXPECT_EQ(dos::TakeIoResult(), dos::kOk) << "waiting is no failure";
    auto record = RecordOf(0x41);
    dos::Seek(file, 1, Trap::on);
    dos::Write(file, record.data(), Trap::off);
    EXPECT_EQ(dos::TakeIoResult(), dos::kAccessDenied);
    dos::Seek(file, 0, Trap::on);
    dos::Write(file, record.data(), Trap::off);
    EXPECT_EQ(dos::TakeIoResult(), dos::kOk);
    EXPECT_EQ(ReadHostFile("LIST.SOF").substr(kRecord, kRecord), std::string(kRecord, '\x01'));

    lock.l_type = F_UNLCK;
    ASSERT_EQ(fcntl(other, F_OFD_SETLK, &lock), 0);
    EXPECT_TRUE(dos::TryLockRecord(file, 1, Trap::on));
    lock.l_type = F_RDLCK;
    EXPECT_EQ(fcntl(other, F_OFD_SETLK, &lock), -1) << "a reader came in under the write lock";
    dos::Seek(file, 1, Trap::on);
    dos::Write(file, record.data(), Trap::on);
    dos::Write(file, record.data(), Trap::on); // record 3 has a lock of its own for the write
    dos::UnlockRecord(file);
    EXPECT_EQ(ReadHostFile("LIST.SOF").substr(0, 3 * kRecord), std::string(3 * kRecord, 'A'));
    lock.l_type = F_WRLCK;
    EXPECT_EQ(fcntl(other, F_OFD_SETLK, &lock), -1) << "the read lock was let go";
    dos::Close(file, Trap::on);
    EXPECT_EQ(fcntl(other, F_OFD_SETLK, &lock), 0);
    close(other);
}

// A list put in the place of the open one (renamed over it) while the run
// waited: the lock is taken on the file that the name now stands for, and
// records go there, not into the old file that no name reaches any more.
TEST_F(DosFiles, ChosenALockIsTakenOnTheFileTheNameStandsForOnceItIsHeld) {
    WriteRecords("LIST.SOF", 2);
    dos::RecordFile file;
    dos::Assign(file, "LIST.SOF", kRecord);
    dos::Reset(file, Trap::on);
    WriteRecords("LIST.NEW", 3);
    ASSERT_EQ(rename("LIST.NEW", "LIST.SOF"), 0);
    EXPECT_TRUE(dos::TryLock(file, Trap::on));
    EXPECT_EQ(dos::RecordCount(file, Trap::on), 3u);
    auto record = RecordOf(0x41);
    dos::Seek(file, 2, Trap::on);
    dos::Write(file, record.data(), Trap::on);
    dos::Close(file, Trap::on);
    EXPECT_EQ(ReadHostFile("LIST.SOF").substr(2 * kRecord), std::string(kRecord, 'A'));

    // A name that stands for nothing any more fails as its opening does.
    dos::Reset(file, Trap::on);
    ASSERT_EQ(unlink("LIST.SOF"), 0);
    EXPECT_FALSE(dos::TryLock(file, Trap::off));
    EXPECT_EQ(dos::TakeIoResult(), dos::kFileNotFound);
}

// Files the program creates or empties are never reached through a link
// planted in their place; the creation fails as access denied, and the
// link's target keeps every byte.
TEST_F(DosFiles, ChosenACreationFollowsNoLinkAndANewFileMustBeNew) {
    WriteHostFile("target", "precious");
    ASSERT_EQ(symlink("target", "DEBUG.TXT"), 0);
    ASSERT_EQ(symlink("target", "LIST.SOF"), 0);
    ASSERT_EQ(symlink("missing", "DANGLING.$$$"), 0);
    WriteHostFile("OLD.$$$", "left behind");

    dos::TextFile text;
    dos::Assign(text, "DEBUG.TXT");
    dos::Rewrite(text, Trap::off);
    EXPECT_EQ(dos::TakeIoResult(), dos::kAccessDenied);
    dos::RecordFile file;
    dos::Assign(file, "LIST.SOF", kRecord);
    dos::Rewrite(file, Trap::off);
    EXPECT_EQ(dos::TakeIoResult(), dos::kAccessDenied);
    for (const char* name : {"LIST.SOF", "DANGLING.$$$", "OLD.$$$"}) {
        dos::Assign(file, name, kRecord);
        dos::CreateNew(file, Trap::off);
        EXPECT_EQ(dos::TakeIoResult(), dos::kAccessDenied) << name;
        EXPECT_FALSE(dos::IsOpen(file));
    }
    EXPECT_EQ(ReadHostFile("target"), "precious");
    EXPECT_FALSE(HostEntryExists("missing"));
    EXPECT_EQ(ReadHostFile("OLD.$$$"), "left behind");

    dos::Assign(file, "NEW.$$$", kRecord);
    dos::CreateNew(file, Trap::on);
    auto record = RecordOf(3);
    dos::Write(file, record.data(), Trap::on);
    dos::Commit(file, Trap::on);
    dos::Close(file, Trap::on);
    EXPECT_EQ(ReadHostFile("NEW.$$$"), std::string(kRecord, '\x03'));
}

// A write the host takes only in part (here a file size limit that falls
// inside the record) puts back what it wrote: the record is as it was, a
// file it made longer is cut back, and the failure is reported.
TEST_F(DosFiles, MendedAWriteCutShortLeavesTheRecordAsItWas) {
    WriteRecords("LIST.SOF", 4);
    WriteRecords("SHORT.SOF", 2);
    const std::string list = ReadHostFile("LIST.SOF");
    const std::string shorter = ReadHostFile("SHORT.SOF");
    int code = InChildProcess([] {
        dos::RecordFile inside;
        dos::Assign(inside, "LIST.SOF", kRecord);
        dos::Reset(inside, Trap::on);
        dos::RecordFile atEnd;
        dos::Assign(atEnd, "SHORT.SOF", kRecord);
        dos::Reset(atEnd, Trap::on);
        struct rlimit limit = {2 * kRecord + 20, RLIM_INFINITY};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) {
            return 9;
        }
        auto record = RecordOf(0x41);
        dos::Seek(inside, 2, Trap::on);
        dos::Write(inside, record.data(), Trap::off);
        int first = dos::TakeIoResult();
        dos::Seek(atEnd, 2, Trap::on);
        dos::Write(atEnd, record.data(), Trap::off);
        int second = dos::TakeIoResult();
        bool counted = dos::RecordCount(atEnd, Trap::on) == 2;
        return first == dos::kHardwareFailure && second == dos::kHardwareFailure && counted ? 0 : 1;
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(ReadHostFile("LIST.SOF"), list);
    EXPECT_EQ(ReadHostFile("SHORT.SOF"), shorter);
}

// ---- text files ----------------------------------------------------------------

TEST_F(DosFiles, TextLinesEndInCrLfAndKeepTheirBytes) {
    WriteHostFile("DEBUG.TXT", "an older log\r\n");
    dos::TextFile text;
    dos::Assign(text, "debug.txt");
    dos::Rewrite(text, Trap::on);
    dos::WriteLine(text,
                   "DISPLAYX\xB0"
                   "255/Title/\xB0",
                   Trap::on);
    dos::Flush(text, Trap::on);
    EXPECT_EQ(ReadHostFile("DEBUG.TXT"), "DISPLAYX\xB0"
                                         "255/Title/\xB0\r\n");
    dos::WriteLine(text, "", Trap::on);
    dos::Close(text, Trap::on);
    EXPECT_EQ(ReadHostFile("DEBUG.TXT"), "DISPLAYX\xB0"
                                         "255/Title/\xB0\r\n\r\n");
}

// In a directory this user may not change, a log this user may write is
// emptied in place, as long as no other name links to it; one that is a
// hard link to another file is refused.
TEST_F(DosFiles, ChosenALogInADirectoryThatMayNotBeChangedIsEmptiedInPlaceWhenUnlinked) {
    MakeHostDirectory("closed");
    WriteHostFile("closed/DEBUG.TXT", "an older log\r\n");
    WriteHostFile("closed/LIST.SOF", "the list's bytes");
    ASSERT_EQ(link("closed/LIST.SOF", "closed/LINKED.TXT"), 0);
    chmod(scratch.path.c_str(), 0755);
    chmod("closed/DEBUG.TXT", 0666);
    chmod("closed/LIST.SOF", 0666);
    chmod("closed", 0555);
    int code = AsUnprivilegedUser([] {
        dos::TextFile text;
        dos::Assign(text, "CLOSED\\DEBUG.TXT");
        dos::Rewrite(text, Trap::off);
        int rewrite = dos::TakeIoResult();
        dos::WriteLine(text, "a line", Trap::off);
        int write = dos::TakeIoResult();
        dos::Close(text, Trap::off);
        dos::Assign(text, "CLOSED\\LINKED.TXT");
        dos::Rewrite(text, Trap::off);
        int linked = dos::TakeIoResult();
        return rewrite == 0 && write == 0 && linked == 5 ? 0 : 1;
    });
    chmod("closed", 0755);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(ReadHostFile("closed/DEBUG.TXT"), "a line\r\n");
    EXPECT_EQ(ReadHostFile("closed/LIST.SOF"), "the list's bytes");
}

// ---- directory services ------------------------------------------------------

TEST_F(DosFiles, EraseMakeAndChangeDirectory) {
    MakeHostDirectory("Files");
    WriteHostFile("Files/game.zip", "");
    struct Case {
        const char* what;
        void (*operation)(std::string_view, Trap);
        const char* name;
        dos::IoResult code;
    };
    const Case cases[] = {
        {"erase", dos::Erase, "FILES\\GAME.ZIP", 0},
        {"erase again", dos::Erase, "FILES\\GAME.ZIP", 2},
        {"erase in a missing directory", dos::Erase, "NONE\\GAME.ZIP", 3},
        {"erase a directory", dos::Erase, "FILES", 5},
        {"make", dos::MkDir, "FILES\\NEW", 0},
        {"make an existing directory", dos::MkDir, "files\\new", 5},
        {"make in a missing directory", dos::MkDir, "NONE\\NEW", 3},
        {"change to a missing directory", dos::ChDir, "NONE", 3},
        {"change", dos::ChDir, "FILES", 0},
    };
    for (const Case& c : cases) {
        c.operation(c.name, Trap::off);
        EXPECT_EQ(dos::TakeIoResult(), c.code) << c.what;
    }
    EXPECT_FALSE(HostEntryExists(scratch.path + "/Files/game.zip"));
    EXPECT_TRUE(HostEntryExists(scratch.path + "/Files/NEW"));
    WriteHostFile("LIST", "");
    dos::MkDir("list", Trap::off);
    EXPECT_EQ(dos::TakeIoResult(), 5) << "an existing file";
}

TEST_F(DosFiles, RenameReplacesAnExistingFileWhole) {
    WriteHostFile("NEW.$$$", "new record");
    WriteHostFile("CONFIG.DAT", "old record, longer");
    MakeHostDirectory("Files");
    struct Case {
        const char* what;
        const char* from;
        const char* to;
        dos::IoResult code;
    };
    const Case cases[] = {
        {"over an existing file", "new.$$$", "CONFIG.DAT", 0},
        {"a missing file", "NEW.$$$", "CONFIG.DAT", 2},
        {"into a missing directory", "CONFIG.DAT", "NONE\\CONFIG.DAT", 3},
        {"over a directory", "CONFIG.DAT", "FILES", 5},
    };
    for (const Case& c : cases) {
        dos::Rename(c.from, c.to, Trap::off);
        EXPECT_EQ(dos::TakeIoResult(), c.code) << c.what;
    }
    EXPECT_EQ(ReadHostFile("CONFIG.DAT"), "new record");
    EXPECT_FALSE(HostEntryExists("NEW.$$$"));

    seam::FailFileOperation(seam::FileOp::rename, 1, EIO);
    dos::Rename("CONFIG.DAT", "OTHER.DAT", Trap::off);
    EXPECT_EQ(dos::TakeIoResult(), 162);
    EXPECT_EQ(ReadHostFile("CONFIG.DAT"), "new record");
    EXPECT_FALSE(HostEntryExists("OTHER.DAT"));
}

// The wildcard match behind FindFirst, name against pattern: * any run of
// characters, ? one character or, at the end of a part, none; ASCII letters
// in either case; a pattern with a dot matches name and extension apart,
// each split at its last dot.
TEST(MatchesPattern, MatchesAsDosDoes) {
    struct Case {
        const char* pattern;
        const char* name;
        bool matches;
    };
    const Case cases[] = {
        {"*.*", "GAME.ZIP", true},
        {"*.*", "README", true}, // a name without a dot has an empty extension
        {"*.", "README", true},
        {"*.", "GAME.ZIP", false},
        {"*", "GAME.ZIP", true}, // without a dot the pattern takes the whole name
        {"GAME.ZIP", "game.zip", true},
        {"G?ME.*", "game.zip", true},
        {"GAME.ZIP?", "game.zip", true}, // a final ? may match nothing
        {"GAME.Z??", "game.zip", true},
        {"GAME.Z???", "game.zip", true},
        {"GAME.Z?", "game.zip", false},
        {"??", "a", true},
        {"?a", "a", false}, // ? matches nothing only at the end
        {"a?b", "ab", false},
        {"a?*", "a", true},
        {"*?", "", true},
        {"?", "", true},
        {"*", "", true},
        {"", "", true},
        {"", "A", false},
        {"A*", "", false},
        {"*a?", "ba", true},
        {"a*?b", "ab", false},
        {"a*?b", "axb", true},
        {"**", "abc", true},
        {"*A*B", "xaxb", true},
        {"*a*b", "xbxa", false},
        {"*a*a*a*b", "aaab", true},
        {"*a*a*a*b", "aab", false},
        {"*ab*ab", "abab", true},
        {"*ab*ab", "aabab", true},
        {"*ab*ab", "abba", false},
        {"*X*", "aXb", true},
        {"*.Z?P", "GAME.ZIP", true},
        {"*.ZIP", ".zip", false}, // .zip is a name, not an extension
        {".H*", ".hidden", true},
        {"A.B.C", "a.b.c", true}, // each split at its last dot
        {"*.TAR.GZ", "x.tar.gz", true},
        {"*.GZ", "x.tar.gz", true},
        {"*.TAR", "x.tar.gz", false},
        {"[", "[", true},
        {"@", "`", false},       // no case folds these
        {"\xE1", "\xC1", false}, // nor letters beyond ASCII
        {"???.???", "ab.c", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(dos::MatchesPattern(c.pattern, c.name), c.matches)
            << "pattern \"" << c.pattern << "\", name \"" << c.name << "\"";
    }
}

// A damaged pattern of many stars against long names is matched in time
// proportional to pattern and name, not in time that grows with a power of
// the name's length for each star (a list entry *a*a*a*b.*a* once kept
// --list busy for 17 seconds among 40 such names).
TEST_F(DosFiles, ManyStarsAgainstLongNamesEndAtOnce) {
    MakeHostDirectory("FILES");
    for (int i = 0; i < 40; ++i) {
        std::string name(240, 'a');
        name += std::to_string(100 + i);
        WriteHostFile("FILES/" + name, "");
    }
    WriteHostFile("FILES/" + std::string(240, 'a') + "b.a", "");
    dos::SearchRec found;
    EXPECT_EQ(dos::FindFirst("FILES\\*a*a*a*b.*a*", dos::kAnyFile, &found), 0);
    EXPECT_EQ(found.name, std::string(240, 'a') + "b.a");
    EXPECT_EQ(dos::FindFirst("FILES\\*a*a*a*c.*a*", dos::kAnyFile, &found), 2);
}

TEST_F(DosFiles, FindFirstMatchesLikeDos) {
    MakeHostDirectory("Files/Sub");
    WriteHostFile("Files/game.zip", "12345");
    WriteHostFile("Files/readme", "");
    WriteHostFile("Files/.hidden", "");
    struct Case {
        const char* pattern;
        std::uint8_t mask;
        dos::IoResult code;
        const char* found;
    };
    const Case cases[] = {
        {"FILES\\GAME.ZIP", dos::kAnyFile, 0, "game.zip"},
        {"FILES\\GAME.ZIP", 0, 0, "game.zip"}, // a plain file: any mask
        {"FILES\\*.ZIP", dos::kAnyFile, 0, "game.zip"},
        {"files\\g?me.*", dos::kAnyFile, 0, "game.zip"},
        {"FILES\\GAME.Z??", 0, 0, "game.zip"},
        {"FILES\\GAME.ZIP?", 0, 0, "game.zip"}, // a final ? may match nothing
        {"FILES\\*.", 0, 0, "readme"},          // names without an extension
        {"FILES\\R*.*", 0, 0, "readme"},        // *.* takes those too
        {"FILES\\*.TXT", dos::kAnyFile, 2, ""},
        {"FILES\\SUB", dos::kAnyFile, 0, "Sub"}, // a directory, when admitted
        {"FILES\\SUB", dos::kArchive, 2, ""},
        {"FILES\\S*", dos::kReadOnly, 2, ""},
        {"FILES\\.H*", dos::kDirectory, 2, ""}, // hidden: only when admitted
        {"FILES\\.H*", dos::kHidden, 0, ".hidden"},
        {"FILES\\MISSING.ZIP", dos::kAnyFile, 2, ""},
        {"NONE\\*.*", dos::kAnyFile, 3, ""},
        {"NONE\\GAME.ZIP", dos::kAnyFile, 3, ""},
        {"FILES\\GAME.ZIP\\*.*", dos::kAnyFile, 3, ""},
        {"FILES\\", dos::kAnyFile, 3, ""},
    };
    for (const Case& c : cases) {
        dos::SearchRec found;
        EXPECT_EQ(dos::FindFirst(c.pattern, c.mask, &found), c.code) << c.pattern;
        if (c.code == 0) {
            EXPECT_EQ(found.name, c.found) << c.pattern;
        }
    }
    dos::SearchRec found;
    ASSERT_EQ(dos::FindFirst("FILES\\*.*", dos::kAnyFile, &found), 0);
    EXPECT_EQ(found.name, ".hidden") << "the first in byte order";
    ASSERT_EQ(dos::FindFirst("FILES\\*.*", dos::kDirectory, &found), 0);
    EXPECT_EQ(found.name, "Sub") << "the first in byte order";
    EXPECT_EQ(found.attr & dos::kDirectory, dos::kDirectory);
    ASSERT_EQ(dos::FindFirst("FILES\\GAME.ZIP", dos::kAnyFile, &found), 0);
    EXPECT_EQ(found.size, 5u);
}

// ---- the end of the program --------------------------------------------------------

std::vector<char> stepsRun;
void StepA() {
    stepsRun.push_back('A');
}
void StepB() {
    stepsRun.push_back('B');
}
void StepEndingAgain() {
    stepsRun.push_back('E');
    dos::EndProgram(9);
}

int EndWith(std::uint8_t code) {
    return unit_test::ExitCodeOf([code] { dos::EndProgram(code); }).value_or(-1);
}

TEST_F(DosFiles, ExitStepsRunLastInstalledFirstAndEachOnce) {
    stepsRun.clear();
    dos::AddExitStep(StepA);
    dos::AddExitStep(StepB);
    EXPECT_EQ(EndWith(7), 7);
    EXPECT_EQ(stepsRun, (std::vector<char>{'B', 'A'}));

    // A step that ends the program itself passes on to the steps before it.
    stepsRun.clear();
    dos::AddExitStep(StepA);
    dos::AddExitStep(StepEndingAgain);
    dos::AddExitStep(StepB);
    EXPECT_EQ(EndWith(0), 9);
    EXPECT_EQ(stepsRun, (std::vector<char>{'B', 'E', 'A'}));

    stepsRun.clear();
    EXPECT_EQ(EndWith(0), 0);
    EXPECT_TRUE(stepsRun.empty());
}

TEST_F(DosFiles, ChosenDriveAndDateAnswers) {
    EXPECT_EQ(dos::CurrentDrive(), 2);
    EXPECT_EQ(dos::SelectDrive(2), 26);
    seam::SetDriveCount(5);
    EXPECT_EQ(dos::SelectDrive(2), 5);
    seam::SetDriveCount(std::nullopt);
    seam::SetDate(dos::Date{2026, 12, 20});
    dos::Date date = dos::GetDate();
    EXPECT_EQ(date.year, 2026);
    EXPECT_EQ(date.month, 12);
    EXPECT_EQ(date.day, 20);
    seam::SetDate(std::nullopt);
    EXPECT_GE(dos::GetDate().year, 2024);
}

TEST_F(DosFiles, ChosenTheProgramPathIsTheRunningProgramsInDosForm) {
    std::string path = dos::ProgramPath();
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path.front(), '\\');
    EXPECT_EQ(path.find('/'), std::string::npos);
    EXPECT_NE(path.find("dos_files"), std::string::npos);
}

} // namespace

namespace {

// The file directory held at the start of a run is the one that lookups,
// creations and deletes reach for the rest of it: a directory put in its
// place meanwhile (a link elsewhere) is never reached through its name.
TEST_F(DosFiles, ChosenTheHeldFileDirectoryIsReachedThroughItsHandleOnly) {
    MakeHostDirectory("FILES");
    MakeHostDirectory("OUTSIDE");
    WriteHostFile("FILES/OLD.ZIP", "old");
    WriteHostFile("OUTSIDE/OLD.ZIP", "outside");
    WriteHostFile("OUTSIDE/SECOND.ZIP", "outside");
    dos::HoldFileDirectory("FILES\\");

    ASSERT_EQ(rename("FILES", "MOVED"), 0);
    ASSERT_EQ(symlink("OUTSIDE", "FILES"), 0);

    dos::SearchRec found;
    EXPECT_EQ(dos::FindFirst("FILES\\OLD.ZIP", dos::kAnyFile, &found), dos::kOk);
    EXPECT_EQ(found.size, 3u); // the held directory's file, not the outside one
    EXPECT_EQ(dos::FindFirst("FILES\\SECOND.ZIP", dos::kAnyFile), dos::kFileNotFound);
    EXPECT_EQ(dos::FindFirst("FILES\\*.ZIP", dos::kAnyFile, &found), dos::kOk);
    EXPECT_EQ(found.name, "OLD.ZIP");
    dos::Erase("FILES\\old.zip", Trap::off);
    EXPECT_EQ(dos::TakeIoResult(), dos::kOk);
    EXPECT_FALSE(HostEntryExists("MOVED/OLD.ZIP"));
    EXPECT_EQ(ReadHostFile("OUTSIDE/OLD.ZIP"), "outside");

    dos::RecordFile file;
    dos::Assign(file, "FILES\\NEW.DAT", kRecord);
    dos::CreateNew(file, Trap::on);
    dos::Close(file, Trap::on);
    EXPECT_TRUE(HostEntryExists("MOVED/NEW.DAT"));
    EXPECT_FALSE(HostEntryExists("OUTSIDE/NEW.DAT"));

    dos::ForgetBoardDirectory();
}

} // namespace
