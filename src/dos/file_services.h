// The one seam of the file services. The DOS file operations of dos.h check
// their names and their files, then hand the work to the file services in
// use: the services at the bottom (the host's own, dos/host_files.h, or
// another set put in their place, such as the tests' board in memory), or
// layers stacked on them that answer some operations themselves and pass
// the rest down (the dry run's recorder, dos/dry_run.h). The program
// chooses them once, at start-up; a layer sees each operation as the DOS
// side asked for it, one call a record, a line or a directory service.
//
// The services speak in DOS meanings: a file is opened in a mode the DOS
// side asks for (OpenMode), and an open file or lock is known by a handle
// of the services, which only the services that gave it know the meaning
// of. Names are host paths, as dos_names.cpp makes them of DOS names; the
// lookups that make them (an entry there or not, the names of a directory)
// are operations of the services too, so that the services at the bottom
// decide what a name finds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "dos/dos.h"
#include "dos/identity.h"

namespace dos {

// The kinds of file operation, as a layer tells them apart. open is Reset
// or ResetForReading, create is Rewrite, CreateNew or the creation of a
// whole file, find is FindFirst, lock either TryLock or TryLockRecord,
// commit Commit, flush a text file's Flush; write is a record, a line, or
// the bytes of a whole file. Lookups of names are no operation of a kind.
enum class FileOp {
    open,
    create,
    read,
    write,
    seek,
    close,
    erase,
    mkdir,
    find,
    flush,
    lock,
    rename,
    commit
};

// How a record file is opened, as the DOS side asks for it.
enum class OpenMode {
    existing,           // Reset: a file that is there, for reading and writing
    existingForReading, // ResetForReading: a file that is there, for reading alone
    createOrEmpty,      // Rewrite: made, or emptied; never through a symbolic link
    createNew,          // CreateNew: made only where nothing of that name is (no file, no link)
};

// The mode makes a file or empties one: a change of the board.
inline bool Creates(OpenMode mode) {
    return mode == OpenMode::createOrEmpty || mode == OpenMode::createNew;
}

// An open file or lock, as the services that opened it know it; kNoHandle
// while closed. Each set of services takes its handles from NewHandle, so
// no two open files have the same handle, whoever opened them.
using FileHandle = int;
inline constexpr FileHandle kNoHandle = -1;
FileHandle NewHandle();

// ---- the DOS side of files and locks -------------------------------------------------

struct RecordFileHost {
    std::string name; // the DOS name given to Assign
    std::size_t recordSize = 0;
    FileHandle handle = kNoHandle;
    std::uint64_t position = 0; // current record, counted from 0
    std::uint64_t sizeBytes = 0;
};

struct TextFileHost {
    std::string name;
    FileHandle handle = kNoHandle;
};

struct DirectoryLockHost {
    FileHandle handle = kNoHandle;
};

// ---- entries ----------------------------------------------------------------------

// What the services tell of an entry.
struct EntryLook {
    enum class Kind { file, directory, link, other }; // other: a FIFO, a device, a socket
    Kind kind = Kind::file;
    std::uint64_t size = 0; // bytes, of a file
    FileIdentity identity;
    std::uint64_t names = 1; // the names (hard links) that lead to the same file
    bool readOnly = false;   // its owner may not write it
};

// What this user may do to an entry: write the file, or make and remove
// the entries of the directory.
enum class Permission { writeFile, changeEntries };

// What FindFirst looks for: the last part of the DOS pattern, in the host
// directory (empty for the current one); exactPath is the host path when the
// pattern has no wildcard. Entries at the host paths in passOver are taken
// as gone.
struct FindRequest {
    std::string_view pattern;
    std::string directory;
    std::string exactPath;
    // What the services told of exactPath, not followed, as its name was
    // looked up just before, when it is no symbolic link (so that followed
    // it is the same entry); nullptr: it is to be looked at.
    const EntryLook* exactLook = nullptr;
    std::uint8_t attrMask = 0;
    const std::set<std::string>* passOver = nullptr;
};

// The operations, each on a file that is open (the DOS side has answered 103
// for one that is not) and a host path that stands for its name. Each
// answers the DOS result.
class FileServices {
  public:
    virtual ~FileServices() = default;

    // ---- record files
    // Opens the record file at path in the mode; sets the handle and the size.
    virtual IoResult Open(RecordFileHost& file, const std::string& path, OpenMode mode) = 0;
    virtual IoResult Seek(RecordFileHost& file, std::uint64_t record) = 0;
    virtual IoResult Read(RecordFileHost& file, void* record) = 0;
    virtual IoResult BlockRead(RecordFileHost& file, void* records, std::size_t count,
                               std::size_t& got) = 0;
    virtual IoResult Write(RecordFileHost& file, const void* record) = 0;
    virtual IoResult Commit(RecordFileHost& file) = 0;
    // held: the runs' lock is this run's now.
    virtual IoResult Lock(RecordFileHost& file, bool& held) = 0;
    // held: the write lock on the record (from 0) is this run's now.
    virtual IoResult LockRecord(RecordFileHost& file, std::uint64_t record, bool& held) = 0;
    // The record's write lock back to the read lock on the whole file.
    virtual void UnlockRecord(RecordFileHost& file) = 0;
    virtual IoResult Close(RecordFileHost& file) = 0;
    // The open file takes the owner, group and mode of the file at fromPath,
    // as far as the services let this user; nothing when there is none.
    virtual void TakeOwnerAndMode(RecordFileHost& file, const std::string& fromPath) = 0;
    // What the open file is.
    virtual IoResult LookAtOpen(const RecordFileHost& file, EntryLook& look) = 0;

    // ---- locks on directories
    virtual IoResult Lock(DirectoryLockHost& lock, const std::string& path, bool& held) = 0;
    virtual void Unlock(DirectoryLockHost& lock) = 0;

    // ---- text files
    // Makes the text file at path afresh, open for writing.
    virtual IoResult Create(TextFileHost& file, const std::string& path) = 0;
    virtual IoResult WriteLine(TextFileHost& file, std::string_view line) = 0;
    virtual IoResult Flush(TextFileHost& file) = 0;
    virtual IoResult Close(TextFileHost& file) = 0;

    // Lets go of an open file or lock without an answer (its variable is
    // assigned anew or goes); a handle the services do not know is passed
    // over.
    virtual void Release(FileHandle handle) = 0;

    // ---- directory services
    virtual IoResult Erase(std::string_view dosName, const std::string& path) = 0;
    virtual IoResult MakeDirectory(std::string_view dosName, const std::string& path) = 0;
    virtual IoResult ChangeDirectory(const std::string& path) = 0;
    virtual IoResult Rename(std::string_view fromDosName, std::string_view toDosName,
                            const std::string& from, const std::string& to) = 0;
    virtual IoResult FindFirst(const FindRequest& request, SearchRec* found) = 0;
    // A new file of size zero bytes at path, where no entry has the name
    // (the DOS side has looked), whole or not at all; nameTaken when another
    // entry has taken the name meanwhile.
    virtual IoResult CreateWholeFile(const std::string& path, std::uint64_t size,
                                     bool& nameTaken) = 0;
    // Appends text to the log at path (the program's own history) in one
    // piece, never through a link and never to a file of several names; a
    // log that is not there is made with the mode, owner and group of the
    // file at modelPath ("" for none: those of its directory).
    virtual IoResult AppendToLog(const std::string& path, std::string_view text,
                                 const std::string& modelPath) = 0;

    // ---- names
    // The entry at path (follow: what a symbolic link leads to, else the
    // link itself): 0 with look told, or the DOS error: 2 no such entry, 3
    // a directory on the way is not there.
    virtual IoResult Look(const std::string& path, bool follow, EntryLook& look) = 0;
    // The names of the entries of the directory at path ("" is the current
    // one) as the services have them, without "." and "..": 0, 3 when it is
    // not there or is no directory, or the DOS error.
    virtual IoResult ListDirectory(const std::string& path, std::vector<std::string>& names) = 0;
    // 0 when this user may do that to the entry at path, else the DOS error.
    virtual IoResult MayChange(const std::string& path, Permission permission) = 0;
    // Holds the directory open for the rest of the run (dos.h's
    // HoldFileDirectory): its entries are reached through it.
    virtual void HoldDirectory(const std::string& path) = 0;
};

// A layer over the file services below it: every operation it does not
// answer itself goes down unchanged.
class FileServicesLayer : public FileServices {
  public:
    IoResult Open(RecordFileHost& file, const std::string& path, OpenMode mode) override;
    IoResult Seek(RecordFileHost& file, std::uint64_t record) override;
    IoResult Read(RecordFileHost& file, void* record) override;
    IoResult BlockRead(RecordFileHost& file, void* records, std::size_t count,
                       std::size_t& got) override;
    IoResult Write(RecordFileHost& file, const void* record) override;
    IoResult Commit(RecordFileHost& file) override;
    IoResult Lock(RecordFileHost& file, bool& held) override;
    IoResult LockRecord(RecordFileHost& file, std::uint64_t record, bool& held) override;
    void UnlockRecord(RecordFileHost& file) override;
    IoResult Close(RecordFileHost& file) override;
    void TakeOwnerAndMode(RecordFileHost& file, const std::string& fromPath) override;
    IoResult LookAtOpen(const RecordFileHost& file, EntryLook& look) override;
    IoResult Lock(DirectoryLockHost& lock, const std::string& path, bool& held) override;
    void Unlock(DirectoryLockHost& lock) override;
    IoResult Create(TextFileHost& file, const std::string& path) override;
    IoResult WriteLine(TextFileHost& file, std::string_view line) override;
    IoResult Flush(TextFileHost& file) override;
    IoResult Close(TextFileHost& file) override;
    void Release(FileHandle handle) override;
    IoResult Erase(std::string_view dosName, const std::string& path) override;
    IoResult MakeDirectory(std::string_view dosName, const std::string& path) override;
    IoResult ChangeDirectory(const std::string& path) override;
    IoResult Rename(std::string_view fromDosName, std::string_view toDosName,
                    const std::string& from, const std::string& to) override;
    IoResult FindFirst(const FindRequest& request, SearchRec* found) override;
    IoResult CreateWholeFile(const std::string& path, std::uint64_t size, bool& nameTaken) override;
    IoResult AppendToLog(const std::string& path, std::string_view text,
                         const std::string& modelPath) override;
    IoResult Look(const std::string& path, bool follow, EntryLook& look) override;
    IoResult ListDirectory(const std::string& path, std::vector<std::string>& names) override;
    IoResult MayChange(const std::string& path, Permission permission) override;
    void HoldDirectory(const std::string& path) override;

    FileServices& Below() { return *below_; }

  private:
    friend struct FileServicesStack;
    FileServices* below_ = nullptr;
};

// The host's own file services (dos/host_files.cpp).
FileServices& HostFileServices();
// ---- the stack of services in use (dos/services_stack.cpp) ------------------------------

// The services at the bottom of the stack: the host's own unless others are
// put in their place (nullptr puts the host's back).
FileServices& BottomFileServices();
void PutAtBottom(FileServices* services);
// The file services the DOS operations use: the top layer, else the bottom.
FileServices& ActiveFileServices();
// Stacks layer directly on the bottom services, beneath every other layer
// (the dry run's recorder), or on top of all (what a test puts in the way).
void StackOnBottom(FileServicesLayer& layer);
void StackOnTop(FileServicesLayer& layer);
// Takes layer out of the stack, wherever it lies; nothing if it is not there.
void Unstack(FileServicesLayer& layer);
bool Stacked(const FileServicesLayer& layer);

// ---- what every set of services answers alike -------------------------------------------

// FindFirst as the services' own entries answer it (Look and ListDirectory
// of services): the exact path, or of the entries of the directory that
// match the pattern and whose kind the mask admits the first in byte order.
IoResult FindByLooking(FileServices& services, const FindRequest& request, SearchRec* found);
// Every entry of the request's directory whose kind the mask admits, as the
// services' own entries answer it, in byte order.
IoResult FindEveryEntry(FileServices& services, const FindRequest& request,
                        std::vector<SearchRec>& found);
// The DOS error of an entry at path that is not there, as services tell it:
// 2 when the directory that would hold it is there, else 3.
IoResult NotThere(FileServices& services, const std::string& path);

} // namespace dos
