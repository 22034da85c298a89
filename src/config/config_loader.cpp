// Loading VANTRELL.CFG, or recreating it with defaults and the data
// directories when it is missing or cannot be read as one whole record.
#include "config/config_loader.h"

#include "common/file_errors.h"
#include "common/paths.h"
#include "common/text.h"
#include "config/config_record.h"
#include "console/dialogs.h"
#include "console/screen.h"
#include "dos/dos.h"
#include "host/lock_holders.h"
#include "pc/pc.h"
#include "run/fatal_report.h"
#include "run/history.h"
#include "run/lock_wait.h"
#include "run/startup.h"

namespace {

// What the loader keeps while it works: the files it opens and its lock.
struct LoaderState {
    dos::RecordFile configFile;
    // The new record's file while it is written: VANTRELL.$$$ beside
    // VANTRELL.CFG, renamed over it once whole.
    dos::RecordFile replacementFile;
    // Held on the board directory while the configuration is loaded or
    // recreated, so that runs started together take turns: one of them makes
    // a missing file, and the others find it made.
    dos::DirectoryLock boardLock;
};
LoaderState loaderState;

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
    CloseQuietly(loaderState.configFile);
    dos::Assign(loaderState.configFile, ConfigFilePath().view(), kConfigRecordSize);
}

// Mended: the file is opened for reading and writing, as the board's
// programs open it, and for reading alone when writing it is refused: a
// GIVE never writes it, so a whole record that may only be read is used as
// it stands, and only a file that cannot be read brings up the question
// (whose answer would replace a good record with defaults). The result is
// the last IoResult.
void OpenConfigFile() {
    dos::Reset(loaderState.configFile, dos::Trap::off);
    IoOk();
    if (pathsState.lastIoResult == dos::kAccessDenied) {
        dos::ResetForReading(loaderState.configFile, dos::Trap::off);
        IoOk();
    }
}

// Chosen: a file that is there but may not be written (read-only, say) is
// not replaced, as the board's own write in place would be refused: the
// rename that replaces it here would go through, so the refusal of writing
// the file itself is the result of the creation. Leaves the result as the
// last IoResult; no file yet counts as 0.
bool ConfigFileReplaceable() {
    dos::Reset(loaderState.configFile, dos::Trap::off);
    IoOk();
    if (pathsState.lastIoResult == dos::kFileNotFound) {
        SetLastIoResult(dos::kOk);
    }
    CloseQuietly(loaderState.configFile);
    return pathsState.lastIoResult == dos::kOk;
}

bool TryLockBoard() {
    return dos::TryLock(loaderState.boardLock, startupState.homeDirectory.view(), dos::Trap::on);
}

host::LockHolder HolderOfBoardLock() {
    return host::HolderOf(loaderState.boardLock);
}

// Creates the replacement file and writes the record to it, through the
// handle that created it (nothing can be put in its place in between), and
// puts it on the disk; the result as the last IoResult.
void WriteReplacementFile() {
    // Chosen: only a run that holds the board's lock writes this file, so one
    // that is there already was left by a run cut short: it is taken away
    // first. The creation itself is exclusive and follows no link.
    dos::Erase(ReplacementFilePath().view(), dos::Trap::off);
    dos::TakeIoResult();
    dos::Assign(loaderState.replacementFile, ReplacementFilePath().view(), kConfigRecordSize);
    dos::CreateNew(loaderState.replacementFile, dos::Trap::off);
    if (!IoOk()) {
        return;
    }
    // Chosen: the new file is the old one's in owner, group and mode, so
    // that the board's programs, which may run as another user of the
    // group, can still read it.
    dos::TakeOwnerAndMode(loaderState.replacementFile, ConfigFilePath().view());
    dos::Write(loaderState.replacementFile, configState.configRecord.bytes.data(), dos::Trap::off);
    if (!IoOk()) {
        return;
    }
    // On the disk before it takes the place of the old file, so that a power
    // loss cannot leave an empty VANTRELL.CFG.
    dos::Commit(loaderState.replacementFile, dos::Trap::off);
    if (!IoOk()) {
        return;
    }
    dos::Close(loaderState.replacementFile, dos::Trap::off);
    IoOk();
}

// Shuts and erases what there is of the replacement file; the last IoResult
// keeps the failure that is reported.
void DiscardReplacementFile() {
    CloseQuietly(loaderState.replacementFile);
    dos::Erase(ReplacementFilePath().view(), dos::Trap::off);
    dos::TakeIoResult();
}

} // namespace

CountedString<80> ConfigFilePath() {
    return CountedString<80>(startupState.homeDirectory + kConfigFileName);
}

CountedString<80> ReplacementFilePath() {
    return CountedString<80>(startupState.homeDirectory + kReplacementFileName);
}

std::uint8_t LogicalDriveCount() {
    return dos::SelectDrive(dos::CurrentDrive());
}

namespace {

// Chosen: blanks are dropped from a directory a sysop typed, never from the
// board directory's own name, which the host may spell with blanks: a
// directory under the HomeDirectory keeps the HomeDirectory as it is.
PathText NormaliseDataDirectory(const CountedString<80>& directory) {
    const CountedString<40>& home = startupState.homeDirectory;
    std::string_view text = directory.view();
    bool underHome = home.length > 0 && text.size() >= home.length;
    for (std::size_t i = 0; underHome && i < home.length; ++i) {
        underHome = UpperText(text.substr(i, 1)).view() == home.view().substr(i, 1);
    }
    if (!underHome) {
        return NormalisePath(directory, false);
    }
    PathText rest = NormalisePath(PathText(text.substr(home.length)), false);
    if (rest.length == 0) {
        return NormalisePath(PathText(home.view()), false); // the board itself
    }
    return PathText(home + rest);
}

} // namespace

// Board's own: the system answers 5 (access denied) for a directory that
// exists already, so 5 counts as made.
void MakeDirectory(const CountedString<80>& directory) {
    PathText path = NormaliseDataDirectory(directory);
    dos::MkDir(path.view(), dos::Trap::off);
    if (IoOk()) {
        NoteDirectoryMade(path);
        return;
    }
    if (pathsState.lastIoResult == dos::kAccessDenied) {
        return;
    }
    ReportFatal(kFatalLevel, DescribeFailedOperation("create", path), LastIoErrorText(), true);
}

namespace {

// Chosen: with a map, a directory that the board's DOS programs could not
// reach is refused, in one line, before anything is made.
void RefuseWhatDosCannotReach(std::string_view what, std::string_view directory) {
    std::string refusal = dos::UnreachableFromDos(what, directory);
    if (!refusal.empty()) {
        dos::Refuse(refusal);
    }
}

// The first directory that cannot be made ends the program; the later ones
// are not tried.
void MakeDataDirectories() {
    const ConfigRecord& record = configState.configRecord;
    const CountedString<80> directories[] = {TextAt(record, config_field::messageDirectory),
                                             TextAt(record, config_field::libraryDirectory),
                                             TextAt(record, config_field::fileDirectory)};
    for (const CountedString<80>& directory : directories) {
        RefuseWhatDosCannotReach("data directory", NormaliseDataDirectory(directory).view());
    }
    for (const CountedString<80>& directory : directories) {
        MakeDirectory(directory);
    }
}

// The default record for this display, HomeDirectory and drive count, then
// the three data directories it names.
void SetConfigDefaults() {
    SetConfigRecord(DefaultConfigRecord(screenState.ColourMode, startupState.homeDirectory,
                                        LogicalDriveCount()));
    MakeDataDirectories();
}

// Mended: the new record is written beside the file and then renamed over
// it, so that a failure on the way leaves the file exactly as it was: never
// a new empty one, never the old one emptied.
void RecreateConfiguration() {
    SetConfigDefaults();

    AssignConfigFile();
    if (ConfigFileReplaceable()) {
        WriteReplacementFile();
        if (pathsState.lastIoResult == dos::kOk) {
            dos::Rename(ReplacementFilePath().view(), ConfigFilePath().view(), dos::Trap::off);
            if (IoOk()) {
                NoteConfigurationRecreated(ConfigFilePath());
            }
        }
        if (pathsState.lastIoResult != dos::kOk) {
            DiscardReplacementFile();
        }
    }
    if (pathsState.lastIoResult != dos::kOk) {
        ReportFatal(kFatalLevel, DescribeFailedOperation("m", ConfigFilePath()), LastIoErrorText(),
                    true);
    }

    CloseQuietly(loaderState.configFile);
    dos::Reset(loaderState.configFile, dos::Trap::on);
}

// Any 1879 bytes are accepted as they stand, and completed in memory.
void TakeStoredRecord(const ConfigRecord& stored) {
    SetConfigRecord(stored);
    FillBitRateDefaults();
    FillGuestNameDefault();
}

} // namespace

namespace {

// The file directory of the loaded record: on a drive the map names (else
// nothing is touched), and held open for the rest of the run, so that what
// the GIVE finds, deletes and writes lies in that very directory.
void SettleFileDirectory() {
    CountedString<40> fileDirectory = FileDirectory(configState.configRecord);
    if (!dos::DriveKnown(fileDirectory.view())) {
        ReportFatal(kFatalLevel,
                    CountedString<80>("Drive " + fileDirectory.str().substr(0, 2) + " is not in " +
                                      std::string(dos::kDriveMapName)),
                    CountedString<80>("The file directory is " + fileDirectory.str()), true);
    }
    RefuseWhatDosCannotReach("file directory", fileDirectory.view());
    dos::HoldFileDirectory(fileDirectory.view());
}

} // namespace

ConfigLook LookAtConfiguration(ConfigAccess access) {
    AssignConfigFile();
    if (access == ConfigAccess::readOnly) {
        dos::ResetForReading(loaderState.configFile, dos::Trap::off);
        IoOk();
    } else {
        OpenConfigFile();
    }
    // The failure of the opening is the one told: LoadConfiguration's read
    // would only add "file not open" to it.
    if (pathsState.lastIoResult != dos::kOk) {
        return pathsState.lastIoResult == dos::kFileNotFound ? ConfigLook::missing
                                                             : ConfigLook::unreadable;
    }
    ConfigRecord stored;
    dos::Read(loaderState.configFile, stored.bytes.data(), dos::Trap::off);
    bool read = IoOk();
    CloseQuietly(loaderState.configFile);
    if (!read) {
        return ConfigLook::unreadable;
    }
    TakeStoredRecord(stored);
    if (access == ConfigAccess::asTheGive) {
        SettleFileDirectory();
    }
    return ConfigLook::loaded;
}

namespace {

// Chosen: the board's lock is not held while a box waits for a person's key,
// so that a run without a terminal never waits for ever behind another run's
// question; answers true when it was let go, and the file is then looked at
// again once the box is answered (another run may have made or recreated it
// meanwhile). A box whose keys come from a pipe or a file goes on at its
// first key or at the end of the input, so the lock is kept for it, and of
// scripts started together one makes the file.
bool LetGoWhileABoxWaits() {
    if (!pc::KeyboardIsTerminal()) {
        return false;
    }
    CloseQuietly(loaderState.configFile);
    dos::Unlock(loaderState.boardLock);
    return true;
}

} // namespace

void LoadConfiguration() {
    // What the person at the screen has answered so far: the notice of a
    // missing file seen, recreation chosen.
    bool noticeSeen = false;
    bool recreationChosen = false;
    for (;;) {
        // Chosen: runs at once take turns on the board's lock, and the file
        // is looked at only once the lock is held: a run that waited finds
        // what the run before it made.
        WaitForLock({TryLockBoard, HolderOfBoardLock, "Waiting for the configuration...",
                     "the configuration"});
        AssignConfigFile();
        OpenConfigFile();
        if (pathsState.lastIoResult == dos::kFileNotFound) {
            if (!noticeSeen && !recreationChosen) {
                bool lookAgain = LetGoWhileABoxWaits();
                ShowNotice(kNotConfiguredTitle,
                           "After this run, use SYSOP:CONFIG to tune your installation");
                noticeSeen = true;
                if (lookAgain) {
                    continue;
                }
            }
            RecreateConfiguration();
        }
        // Any other failure of the opening leaves the file closed, and the
        // read fails with 103.

        // Board's own: any 1879 bytes are accepted as they stand; a longer
        // file gives its first record.
        ConfigRecord stored;
        dos::Read(loaderState.configFile, stored.bytes.data(), dos::Trap::off);
        IoOk();
        if (pathsState.lastIoResult == dos::kOk) {
            TakeStoredRecord(stored);
            break;
        }
        if (!recreationChosen) {
            bool lookAgain = LetGoWhileABoxWaits();
            KeyCode answer =
                AskChoice("Problem reading configuration file -- it may be out-dated",
                          "Do you want to attempt to recreate it using default values?", "YN");
            if (answer == 'N') {
                ReportFatal(kFatalLevel, "Program cancelled", "", true);
            }
            recreationChosen = true;
            if (lookAgain) {
                continue;
            }
        }
        RecreateConfiguration();
        break;
    }

    // Nothing reads or writes the file after this.
    CloseQuietly(loaderState.configFile);
    dos::Unlock(loaderState.boardLock);
    SettleFileDirectory();
}

CountedString<40> FileDirectoryAhead() {
    dos::RecordFile file;
    dos::Assign(file, ConfigFilePath().view(), kConfigRecordSize);
    dos::ResetForReading(file, dos::Trap::off);
    if (dos::TakeIoResult() == dos::kOk) {
        ConfigRecord stored;
        dos::Read(file, stored.bytes.data(), dos::Trap::off);
        const bool read = dos::TakeIoResult() == dos::kOk;
        dos::Close(file, dos::Trap::off);
        dos::TakeIoResult();
        if (read) {
            return FileDirectory(stored);
        }
    }
    return FileDirectory(DefaultConfigRecord(screenState.ColourMode, startupState.homeDirectory,
                                             LogicalDriveCount()));
}

void ResetLoaderState() {
    CloseQuietly(loaderState.configFile);
    CloseQuietly(loaderState.replacementFile);
    dos::Unlock(loaderState.boardLock);
    loaderState = LoaderState{};
}
