// The dry run of the file services: every change is recorded and answered as
// the host would answer it, nothing on the disk changes, and a file the run
// has erased is gone for the rest of the run.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "dos/dos.h"
#include "dos/dry_run.h"
#include "seams/seam.h"
#include "support/program_test.h"
#include "support/scratch_directory.h"

namespace {

using dos::Trap;
using Kind = dos::dry_run::Change::Kind;

constexpr std::size_t kRecord = 51;

class DryRun : public unit_test::ProgramTest {
  protected:
    void SetUp() override {
        ProgramTest::SetUp();
        dos::dry_run::Start();
    }
};

TEST_F(DryRun, RecordWritesAreRecordedAndTheFileStaysAsItWas) {
    const std::string before(3 * kRecord, 'a');
    WriteHostFile("LIST.SOF", before);
    dos::RecordFile file;
    dos::Assign(file, "LIST.SOF", kRecord);
    dos::Reset(file, Trap::on);
    std::array<std::uint8_t, kRecord> record;
    record.fill('b');
    dos::Seek(file, 1, Trap::on);
    dos::Write(file, record.data(), Trap::off);
    EXPECT_EQ(dos::TakeIoResult(), 0);
    // The run reads the file as it is on the disk.
    dos::Seek(file, 1, Trap::on);
    std::array<std::uint8_t, kRecord> read{};
    dos::Read(file, read.data(), Trap::on);
    EXPECT_EQ(read[0], 'a');
    dos::Close(file, Trap::on);

    EXPECT_EQ(ReadHostFile("LIST.SOF"), before);
    ASSERT_EQ(dos::dry_run::Changes().size(), 1u);
    const auto& change = dos::dry_run::Changes()[0];
    EXPECT_EQ(change.kind, Kind::writeRecord);
    EXPECT_EQ(change.name, "LIST.SOF");
    EXPECT_EQ(change.record, 1u);
    EXPECT_EQ(std::string(change.bytes.begin(), change.bytes.end()), std::string(kRecord, 'b'));
}

TEST_F(DryRun, FilesThatWouldBeCreatedOrEmptiedAreNotTouched) {
    // A text file (as the debug log is written) works as usual for the
    // program, and no file appears; an existing record file is not emptied.
    dos::TextFile log;
    dos::Assign(log, "DEBUG.TXT");
    dos::Rewrite(log, Trap::on);
    dos::WriteLine(log, "a line", Trap::off);
    EXPECT_EQ(dos::TakeIoResult(), 0);
    dos::Flush(log, Trap::on);
    dos::Close(log, Trap::on);
    EXPECT_FALSE(HostEntryExists("DEBUG.TXT"));

    WriteHostFile("OLD.CFG", "keep");
    dos::RecordFile file;
    dos::Assign(file, "OLD.CFG", 4);
    dos::Rewrite(file, Trap::on);
    dos::Close(file, Trap::on);
    EXPECT_EQ(ReadHostFile("OLD.CFG"), "keep");

    ASSERT_EQ(dos::dry_run::Changes().size(), 2u);
    EXPECT_EQ(dos::dry_run::Changes()[0].kind, Kind::create);
    EXPECT_EQ(dos::dry_run::Changes()[0].name, "DEBUG.TXT");
    EXPECT_EQ(dos::dry_run::Changes()[1].name, "OLD.CFG");
}

// A dry run that ends and starts again begins with nothing recorded: what
// the first one erased is there again, and its changes are not told twice.
TEST_F(DryRun, AStartAfterTheEndRecordsAfresh) {
    WriteHostFile("OLD.ZIP", "data");
    dos::Erase("OLD.ZIP", Trap::off);
    EXPECT_EQ(dos::TakeIoResult(), 0);
    ASSERT_EQ(dos::dry_run::Changes().size(), 1u);

    dos::dry_run::Stop();
    EXPECT_FALSE(dos::dry_run::Active());
    EXPECT_TRUE(dos::dry_run::Changes().empty());
    dos::dry_run::Start();
    EXPECT_TRUE(dos::dry_run::Changes().empty());
    EXPECT_EQ(dos::FindFirst("OLD.ZIP", dos::kAnyFile), 0);
    dos::Erase("OLD.ZIP", Trap::off);
    EXPECT_EQ(dos::TakeIoResult(), 0);
    ASSERT_EQ(dos::dry_run::Changes().size(), 1u);
    EXPECT_EQ(dos::dry_run::Changes()[0].kind, Kind::erase);
    EXPECT_TRUE(HostEntryExists("OLD.ZIP"));
}

TEST_F(DryRun, AnErasedFileIsGoneForTheRunButStaysOnTheDisk) {
    WriteHostFile("OLD.ZIP", "data");
    dos::Erase("old.zip", Trap::off);
    EXPECT_EQ(dos::TakeIoResult(), 0);
    EXPECT_TRUE(HostEntryExists("OLD.ZIP"));

    // Every later look answers as after a real delete.
    EXPECT_EQ(dos::FindFirst("OLD.ZIP", dos::kAnyFile), dos::kFileNotFound);
    EXPECT_EQ(dos::FindFirst("*.ZIP", dos::kAnyFile), dos::kFileNotFound);
    dos::RecordFile file;
    dos::Assign(file, "OLD.ZIP", 1);
    dos::Reset(file, Trap::off);
    EXPECT_EQ(dos::TakeIoResult(), dos::kFileNotFound);
    dos::Erase("OLD.ZIP", Trap::off);
    EXPECT_EQ(dos::TakeIoResult(), dos::kFileNotFound);

    // A file that is not there is not erased, as the host would answer.
    dos::Erase("NONE.ZIP", Trap::off);
    EXPECT_EQ(dos::TakeIoResult(), dos::kFileNotFound);

    ASSERT_EQ(dos::dry_run::Changes().size(), 1u);
    EXPECT_EQ(dos::dry_run::Changes()[0].kind, Kind::erase);
    EXPECT_EQ(dos::dry_run::Changes()[0].name, "old.zip");
}

TEST_F(DryRun, DirectoriesAndRenamesAreRecordedOnly) {
    dos::MkDir("FILES", Trap::off);
    EXPECT_EQ(dos::TakeIoResult(), 0);
    EXPECT_FALSE(HostEntryExists("FILES"));
    MakeHostDirectory("THERE");
    dos::MkDir("THERE", Trap::off);
    EXPECT_EQ(dos::TakeIoResult(), dos::kAccessDenied); // as for an existing directory

    WriteHostFile("A.$$$", "new");
    WriteHostFile("A.CFG", "old");
    dos::Rename("A.$$$", "A.CFG", Trap::off);
    EXPECT_EQ(dos::TakeIoResult(), 0);
    EXPECT_EQ(ReadHostFile("A.CFG"), "old");
    EXPECT_EQ(ReadHostFile("A.$$$"), "new");

    ASSERT_EQ(dos::dry_run::Changes().size(), 2u);
    EXPECT_EQ(dos::dry_run::Changes()[0].kind, Kind::makeDirectory);
    EXPECT_EQ(dos::dry_run::Changes()[1].kind, Kind::rename);
    EXPECT_EQ(dos::dry_run::Changes()[1].newName, "A.CFG");
}

TEST_F(DryRun, ALockIsTakenForReal) {
    WriteHostFile("LIST.SOF", std::string(kRecord, '\0'));
    dos::RecordFile file;
    dos::Assign(file, "LIST.SOF", kRecord);
    dos::Reset(file, Trap::on);
    EXPECT_TRUE(dos::TryLock(file, Trap::on));
    EXPECT_EQ(dos::TakeIoResult(), 0);
    dos::Close(file, Trap::on);
    EXPECT_TRUE(dos::dry_run::Changes().empty());
}

} // namespace
