// Loading VANTRELL.CFG, or recreating it with defaults and the data
// directories when it is missing or cannot be read as one whole record.
#include "config/config_loader.h"

#include "common/fatal_report.h"
#include "common/file_errors.h"
#include "common/paths.h"
#include "common/startup.h"
#include "config/config_record.h"
#include "console/dialogs.h"
#include "platform/dos.h"

namespace {

dos::RecordFile configFile;

constexpr std::uint8_t kFatalLevel = 255;

// The title's two line characters are the PC's horizontal rule (196).
const CountedString<80>
    kNotConfiguredTitle("Vantrell has not been fully configured \xC4\xC4 using default values");

// Closes the file when it is open, without looking at the result: used
// before the file is created or opened anew, so that no handle is left behind.
void CloseQuietly(dos::RecordFile& file) {
    if (dos::IsOpen(file)) {
        dos::Close(file, dos::Trap::off);
        dos::TakeIoResult();
    }
}

// The configuration file, named and shut, ready to be opened.
void AssignConfigFile() {
    CloseQuietly(configFile);
    dos::Assign(configFile, ConfigFilePath().view(), kConfigRecordSize);
}

} // namespace

CountedString<80> ConfigFilePath() {
    return CountedString<80>(homeDirectory + "VANTRELL.CFG");
}

std::uint8_t LogicalDriveCount() {
    return dos::SelectDrive(dos::CurrentDrive());
}

// The system answers 5 (access denied) for a directory that exists already,
// so 5 counts as made.
void MakeDirectory(const CountedString<80>& directory) {
    PathText path = NormalisePath(directory, false);
    dos::MkDir(path.view(), dos::Trap::off);
    if (IoOk() || lastIoResult == dos::kAccessDenied) {
        return;
    }
    ReportFatal(kFatalLevel, DescribeFailedOperation("create", path), LastIoErrorText(), true);
}

void RecreateConfiguration() {
    SetConfigDefaults();

    AssignConfigFile();
    dos::Rewrite(configFile, dos::Trap::off);
    IoOk();
    if (lastIoResult == dos::kOk) {
        CloseQuietly(configFile);
        // A failed reopening leaves the file closed; the write then fails
        // with 103 and that is the result reported.
        dos::Reset(configFile, dos::Trap::off);
        dos::TakeIoResult();
        dos::Write(configFile, configRecord.bytes.data(), dos::Trap::off);
        IoOk();
        if (lastIoResult == dos::kOk) {
            // The record is on the disk only once the file is closed.
            dos::Close(configFile, dos::Trap::off);
            IoOk();
        }
    }
    if (lastIoResult != dos::kOk) {
        ReportFatal(kFatalLevel, DescribeFailedOperation("m", ConfigFilePath()), LastIoErrorText(),
                    true);
    }

    CloseQuietly(configFile);
    dos::Reset(configFile, dos::Trap::on);
}

void LoadConfiguration() {
    AssignConfigFile();
    dos::Reset(configFile, dos::Trap::off);
    IoOk();
    if (lastIoResult == dos::kFileNotFound) {
        ShowNotice(kNotConfiguredTitle,
                   "After this run, use SYSOP:CONFIG to tune your installation");
        RecreateConfiguration();
    }
    // Any other failure of the opening leaves the file closed, and the read
    // fails with 103.

    // Any 1879 bytes are accepted as they stand; a longer file gives its
    // first record.
    ConfigRecord stored;
    dos::Read(configFile, stored.bytes.data(), dos::Trap::off);
    IoOk();
    if (lastIoResult == dos::kOk) {
        configRecord = stored;
        FillBitRateDefaults();
        FillGuestNameDefault();
    } else {
        KeyCode answer =
            AskChoice("Problem reading configuration file -- it may be out-dated",
                      "Do you want to attempt to recreate it using default values?", "YN");
        if (answer == 'N') {
            ReportFatal(kFatalLevel, "Program cancelled", "", true);
        }
        RecreateConfiguration();
    }

    // Nothing reads or writes the file after this.
    CloseQuietly(configFile);
}
