// The DOS services the program relies on, provided on this host.
//
// Names are DOS names (drive, "\" or "/" separators, CP437 characters);
// results are DOS IoResult codes. Like the run-time library of a DOS
// compiler, every file operation is either trapped (a failure ends the
// program with the run-time error report, whose exit code is the error
// number) or untrapped (its result is left pending, to be taken once with
// TakeIoResult).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dos/identity.h"

namespace dos {

using IoResult = std::int16_t;

inline constexpr IoResult kOk = 0;
inline constexpr IoResult kFileNotFound = 2;
inline constexpr IoResult kPathNotFound = 3;
inline constexpr IoResult kTooManyOpenFiles = 4;
inline constexpr IoResult kAccessDenied = 5;
inline constexpr IoResult kReadPastEnd = 100;
inline constexpr IoResult kDiskFull = 101;
inline constexpr IoResult kFileNotOpen = 103;
inline constexpr IoResult kHardwareFailure = 162;

enum class Trap { off, on };

// What the platform layer keeps of a file or a lock: its name, its place and
// the handle of the file services that have it open. Only the platform layer
// sees inside; the file or lock lets the services' handle go when it goes
// itself.
struct RecordFileHost;
struct TextFileHost;
struct DirectoryLockHost;
struct HostRelease {
    void operator()(RecordFileHost* host) const;
    void operator()(TextFileHost* host) const;
    void operator()(DirectoryLockHost* host) const;
};

// ---- files of fixed-size records -------------------------------------------

// A file of fixed-size records, as a DOS program's file variable: named by
// Assign, then opened, read and written through the operations below.
struct RecordFile {
    std::unique_ptr<RecordFileHost, HostRelease> host;
};

void Assign(RecordFile& file, std::string_view dosName, std::size_t recordSize);
// Opens an existing file for reading and writing, positioned at record 0.
void Reset(RecordFile& file, Trap trap);
// Creates the file, or empties an existing one, open for reading and writing.
// A symbolic link of that name is not followed: the creation answers 5.
void Rewrite(RecordFile& file, Trap trap);
// Opens an existing file for reading only, positioned at record 0: for what
// only looks at a file, so that a file that may not be written can be read.
void ResetForReading(RecordFile& file, Trap trap);
// Creates the file only when nothing of that name exists (no file, no
// link), open for reading and writing; otherwise answers 5.
void CreateNew(RecordFile& file, Trap trap);
// Gives the open file the owner, group and mode of the file that
// fromDosName names (a link followed), as far as the host lets this user;
// nothing when there is no such file.
void TakeOwnerAndMode(RecordFile& file, std::string_view fromDosName);
void Seek(RecordFile& file, std::uint64_t record, Trap trap);
// Reads the record at the position and advances; a short record is 100.
void Read(RecordFile& file, void* record, Trap trap);
// Reads up to count whole records from the position on, straight into
// records, and advances; got tells how many came (fewer only at the end of
// the file). A scan of a long list reads it a block at a time this way.
void BlockRead(RecordFile& file, void* records, std::size_t count, std::size_t& got, Trap trap);
// Writes the record at the position and advances. A write that the host
// takes only in part (a full disk, a file size limit) puts back what it had
// written, so the record stays as it was and the failure is reported. A
// write never waits: a record that another program holds under its lock,
// and that TryLockRecord has not taken for this run, is refused (5).
void Write(RecordFile& file, const void* record, Trap trap);
// Function 68h: what was written reaches the disk before this returns.
void Commit(RecordFile& file, Trap trap);
// True when the position is at or past the number of whole records.
bool Eof(RecordFile& file, Trap trap);
// Number of whole records in the file.
std::uint64_t RecordCount(RecordFile& file, Trap trap);
// The file's size in bytes, a partial record at its end included; 0 while
// it is closed.
std::uint64_t SizeInBytes(const RecordFile& file);
// Takes the file for this process alone when no other process holds it (an
// advisory lock that the board's programs on this host share) and answers
// true; answers false at once while another one holds it. Released when the
// file is closed. Once the lock is held, the open file is the one that its
// name stands for: a file put in its place meanwhile (renamed over it) is
// opened and taken instead, and a name that stands for nothing any more is
// the failure of that opening.
bool TryLock(RecordFile& file, Trap trap);
// Takes the write lock of the DOS side's kind on the record (from 0) of a
// file that TryLock holds, and answers true; answers false at once while
// another program holds a lock on that record (a reader's too). Held until
// UnlockRecord or Close: the record is written under it, and the run holds
// it from before its first write of the record to its last. A file on which
// the host keeps no such locks answers true.
bool TryLockRecord(RecordFile& file, std::uint64_t record, Trap trap);
// The record's write lock back to the read lock on the whole file.
void UnlockRecord(RecordFile& file);
void Close(RecordFile& file, Trap trap);
bool IsOpen(const RecordFile& file);

// The same lock on a directory, for work that concerns a file that may not
// exist yet (the empty name is the current directory). A directory that is
// not there counts as held: no file of it can be made or read, so there is
// nothing to take turns for. Released by Unlock, or at the end of the process.
struct DirectoryLock {
    std::unique_ptr<DirectoryLockHost, HostRelease> host;
};
bool TryLock(DirectoryLock& lock, std::string_view dosDirectory, Trap trap);
void Unlock(DirectoryLock& lock);

// ---- text files (CP437 bytes, CR LF line ends) -------------------------------

struct TextFile {
    std::unique_ptr<TextFileHost, HostRelease> host;
};

void Assign(TextFile& file, std::string_view dosName);
// Creates the file, or empties an existing one; as for a record file, a
// symbolic link of that name is not followed and the creation answers 5.
void Rewrite(TextFile& file, Trap trap);
// Writes the line and CR LF straight through, so a failure shows at once;
// a line that could not be written is dropped.
void WriteLine(TextFile& file, std::string_view line, Trap trap);
void Flush(TextFile& file, Trap trap);
void Close(TextFile& file, Trap trap);

// ---- directory services ------------------------------------------------------

void Erase(std::string_view dosName, Trap trap);
void MkDir(std::string_view dosName, Trap trap);
void ChDir(std::string_view dosName, Trap trap);
// Gives the file a new name; a file that has the new name already is
// replaced by it in one step, so that the name always stands for one whole
// file or the other.
void Rename(std::string_view fromDosName, std::string_view toDosName, Trap trap);
// Makes a new file of size zero bytes, whole or not at all: written out in
// full (no sparse holes, so a full disk shows at once) and given its name
// only once every byte is on the disk. An entry that has the name already
// (a file, a link, even a dangling one, a directory) is never replaced or
// followed, and a failure on the way leaves nothing behind. Answers 0, or
// the DOS error, with nameTaken set when the failure is that the name
// exists (5).
IoResult CreateWholeFile(std::string_view dosName, std::uint64_t size, bool& nameTaken);

// DOS attribute bits.
inline constexpr std::uint8_t kReadOnly = 0x01;
inline constexpr std::uint8_t kHidden = 0x02;
inline constexpr std::uint8_t kSysFile = 0x04;
inline constexpr std::uint8_t kDirectory = 0x10;
inline constexpr std::uint8_t kArchive = 0x20;
inline constexpr std::uint8_t kAnyFile = 0x3F;

struct SearchRec {
    std::uint8_t attr = 0;
    std::uint64_t size = 0;
    std::string name;     // as the host has it, in CP437
    std::string hostName; // as the host has it (UTF-8, unchecked)
};

// A file name without its final dots: a final dot means no extension, as on
// DOS, so README. is the file README (a name of dots only stays as it is).
inline std::string_view WithoutFinalDots(std::string_view name) {
    if (name.find_first_not_of('.') != std::string_view::npos) {
        while (name.back() == '.') {
            name.remove_suffix(1);
        }
    }
    return name;
}

// Finds the first entry matching the name (wildcards * and ? in its last
// component) whose kind the mask admits. Returns 0 when found, else the DOS
// error: 2 nothing matches, 3 a directory on the way is missing.
IoResult FindFirst(std::string_view dosPattern, std::uint8_t attrMask, SearchRec* found = nullptr);
// FindFirst and then FindNext to the end: every entry of the directory
// (empty: the current one) whose kind the mask admits, in byte order of
// the names the host has. Answers 0, or the DOS error of the directory (3
// when it is not there). A dry run's erases are not passed over: the
// entries are those of the board before the run changes it.
IoResult FindAll(std::string_view dosDirectory, std::uint8_t attrMask,
                 std::vector<SearchRec>& found);
// The names of every entry of the directory (empty: the current one), as
// the host has them (UTF-8, unchecked), in no order, without a look at any
// of them: the host's one listing. Answers 0, or the DOS error of the
// directory (3 when it is not there).
IoResult ListNames(std::string_view dosDirectory, std::vector<std::string>& hostNames);
// A name the DOS side can use: 1 to 8 characters, then perhaps a dot and 1
// to 3 more, of letters, digits and the marks DOS takes.
bool IsShortName(std::string_view name);

// The pending result of the last untrapped operation; taking it clears it.
IoResult TakeIoResult();

// ---- the board's own files -------------------------------------------------------

// The board's own files, as the command names them.
struct BoardFiles {
    // Files opened as they are, a symbolic link followed (the list, the
    // configuration).
    std::vector<std::string> opened;
    // Files made afresh or appended to, never through a link (the history,
    // the debug log, the configuration's stand-in).
    std::vector<std::string> made;
    // Those open now.
    std::vector<const RecordFile*> open;
};
// What the DOS name stands for, found as Erase and FindFirst find it:
// nothing, one of the board's files or of the platform's own (the running
// program and its drive map, BRIMFOLD.DRV beside it), known by the host's
// identity of the file (device and inode) whatever name, case of its
// letters or link leads to it; or another file.
enum class BoardFileLook { missing, boardFile, other };
BoardFileLook LookForBoardFile(std::string_view dosName, const BoardFiles& board);
// The board's files as LookForBoardFile finds them, found once, for a run
// that looks at many files while it holds the list's turn (the board's files
// are not made, replaced or linked meanwhile): their identities, those of
// the entries named as one of them in another case included, and their
// names. LookForBoardFile with them answers as with the board's files,
// with a look at the named file alone.
struct KnownBoardFiles {
    std::vector<FileIdentity> identities;
    std::vector<std::string> directories; // of each file, as a host path
    std::vector<std::string> names;       // its name there, as written
};
KnownBoardFiles KnowBoardFiles(const BoardFiles& board);
BoardFileLook LookForBoardFile(std::string_view dosName, const KnownBoardFiles& known);

// ---- drives, date, process ----------------------------------------------------

std::uint8_t CurrentDrive();                  // function 19h: 0 is A:
std::uint8_t SelectDrive(std::uint8_t drive); // function 0Eh: answers the drive count

struct Date {
    std::uint16_t year;
    std::uint8_t month;
    std::uint8_t day;
};
Date GetDate(); // the local date

// Standard input, output and error, before any file is opened: a descriptor
// of the three that is closed is opened on /dev/null, so that no file the
// program opens takes its place; SIGPIPE is ignored, so that a closed pipe
// is a write that fails like any other.
void PrepareStandardStreams();

// IOCTL 4400h on standard output: true when it is the console device that
// shows the screen (a terminal the console draws on), false for a file, a
// pipe or plain text.
bool StandardOutputIsConsole();

// The board directory, settled once at start-up: the directory that holds
// the running program, exactly (its real path), its drive map BRIMFOLD.DRV
// read, and its DOS form. Answers the line that refuses the run ("" when
// nothing does): the program's directory cannot be known, the map has a
// bad line, or a directory of the board's DOS form has no DOS name.
std::string SettleBoard();
// The board is the current directory instead (a working copy's board).
void TakeCurrentDirectoryAsBoard();
// The board directory's host path and DOS form ("C:\BBS\", "\srv\bbs\");
// empty while the board is not settled.
std::string BoardHostDirectory();
std::string BoardDosDirectory();

// The drive map beside the program, in the board directory.
inline constexpr std::string_view kDriveMapName = "BRIMFOLD.DRV";

// The drives of BRIMFOLD.DRV: the letter (upper case), the host directory
// (its real path) and the directory as the map wrote it.
struct DriveMapping {
    char letter;
    std::string hostDirectory;
    std::string written;
};
const std::vector<DriveMapping>& DriveMap();
// False when the name begins with a drive that the map does not name (with
// a map in force); a file operation on it fails with 15.
bool DriveKnown(std::string_view dosName);

// With a map in force, the line that refuses what the board's DOS programs
// could not reach: a component of dosName (as the host has it, where it
// exists) that is no 8.3 name, told as "The <what> <dosName> has no DOS
// name: ..."; "" when nothing keeps them from it, and always for a name on
// no mapped drive.
std::string UnreachableFromDos(std::string_view what, std::string_view dosName);

// Holds the directory open for the rest of the run: files directly in it
// are looked up, made and deleted through that handle, so a directory put
// in its place meanwhile (a link elsewhere) is never reached through it.
void HoldFileDirectory(std::string_view dosDirectory);

// Ends the program with 255 after the exit steps, the line on standard error.
[[noreturn]] void Refuse(std::string_view line);

// The running program's full path in DOS form: "/srv/bbs/brimfold" is
// "\srv\bbs\brimfold"; "C:\BBS\brimfold" for /srv/dos/BBS/brimfold when
// BRIMFOLD.DRV maps C: to /srv/dos.
std::string ProgramPath();
// True when that DOS form names the program exactly: every character of its
// path has a CP437 form.
bool ProgramPathIsExact();
// Makes the program's own directory the current one (trapped).
void ChDirToProgram();

// Exit steps run on every way out, last installed first.
using ExitStep = void (*)();
void AddExitStep(ExitStep step);
[[noreturn]] void EndProgram(std::uint8_t exitCode);
// While the exit steps run: the exit code the program ends with, and the
// signal that ends it instead once they have run (0: none).
std::uint8_t EndingExitCode();
int EndingSignal();
// For a run that only shows the board (--list, --help, --version): a reader
// of standard output that goes away ends the program at once, by SIGPIPE,
// without a message.
void EndQuietlyOnClosedPipe();
// The run-time error report of a trapped operation: one line naming the
// error number and its words; the exit code is the number.
[[noreturn]] void RunTimeError(IoResult code);

} // namespace dos
