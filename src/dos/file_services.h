// The one seam of the file services. The DOS file operations of dos.h check
// their names and their files, then hand the work to the file services in
// use: the host's own, or layers stacked on them that answer some
// operations themselves and pass the rest down (the dry run's recorder,
// dos/dry_run.h). The program chooses them once, at start-up; a layer
// sees each operation as the DOS side asked for it, one call a record, a
// line or a directory service.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "dos/dos.h"
#include "dos/host_error.h"

namespace dos {

// The kinds of file operation, as a layer tells them apart. open is Reset,
// create is Rewrite, CreateNew or the creation of a whole file, find is
// FindFirst, lock either TryLock or TryLockRecord, commit Commit, flush a text file's Flush;
// write is a record, a line, or a part of a whole file.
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

// ---- the host's side of files and locks -------------------------------------------

struct RecordFileHost {
    std::string name; // the DOS name given to Assign
    std::size_t recordSize = 0;
    int handle = -1;            // host descriptor; -1 while closed
    std::uint64_t position = 0; // current record, counted from 0
    std::uint64_t sizeBytes = 0;
    std::vector<std::uint8_t> buffer; // read-ahead of whole records
    std::uint64_t bufferStart = 0;    // byte offset of buffer[0]
    std::size_t bufferLength = 0;
    bool shared = false; // the open-file-description read lock on the whole file is held
    // The record (from 0) under this run's write lock of the same kind, taken
    // by TryLockRecord and held until UnlockRecord or the file's close.
    std::optional<std::uint64_t> lockedRecord;
};

struct TextFileHost {
    std::string name;
    int handle = -1;
};

struct DirectoryLockHost {
    int handle = -1;
};

// What FindFirst looks for: the last part of the DOS pattern, in the host
// directory (empty for the current one); exactPath is the host path when the
// pattern has no wildcard. Entries at the host paths in passOver are taken
// as gone.
struct FindRequest {
    std::string_view pattern;
    std::string directory;
    std::string exactPath;
    std::uint8_t attrMask = 0;
    const std::set<std::string>* passOver = nullptr;
};

// The operations, each on a file that is open (the DOS side has answered 103
// for one that is not) and a host path that stands for its name. Each
// answers the DOS result.
class FileServices {
  public:
    virtual ~FileServices() = default;

    // Opens the record file at path with the host flags: open without
    // O_CREAT, else create. Sets the handle and the size.
    virtual IoResult Open(RecordFileHost& file, const std::string& path, int flags) = 0;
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

    virtual IoResult Lock(DirectoryLockHost& lock, const std::string& path, bool& held) = 0;

    // Makes the text file at path afresh, open for writing.
    virtual IoResult Create(TextFileHost& file, const std::string& path) = 0;
    virtual IoResult WriteLine(TextFileHost& file, std::string_view line) = 0;
    virtual IoResult Flush(TextFileHost& file) = 0;
    virtual IoResult Close(TextFileHost& file) = 0;

    virtual IoResult Erase(std::string_view dosName, const std::string& path) = 0;
    virtual IoResult MakeDirectory(std::string_view dosName, const std::string& path) = 0;
    virtual IoResult Rename(std::string_view fromDosName, std::string_view toDosName,
                            const std::string& from, const std::string& to) = 0;
    virtual IoResult FindFirst(const FindRequest& request, SearchRec* found) = 0;

    // A new file of size zero bytes at path, whole or not at all
    // (host/new_file.h); nameTaken when another entry has the name.
    virtual IoResult CreateWholeFile(const std::string& path, std::uint64_t size,
                                     bool& nameTaken) = 0;
    // A part of such a file: all of length bytes to handle.
    virtual HostError WritePart(int handle, const void* bytes, std::size_t length) = 0;
};

// A layer over the file services below it: every operation it does not
// answer itself goes down unchanged.
class FileServicesLayer : public FileServices {
  public:
    IoResult Open(RecordFileHost& file, const std::string& path, int flags) override;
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
    IoResult Lock(DirectoryLockHost& lock, const std::string& path, bool& held) override;
    IoResult Create(TextFileHost& file, const std::string& path) override;
    IoResult WriteLine(TextFileHost& file, std::string_view line) override;
    IoResult Flush(TextFileHost& file) override;
    IoResult Close(TextFileHost& file) override;
    IoResult Erase(std::string_view dosName, const std::string& path) override;
    IoResult MakeDirectory(std::string_view dosName, const std::string& path) override;
    IoResult Rename(std::string_view fromDosName, std::string_view toDosName,
                    const std::string& from, const std::string& to) override;
    IoResult FindFirst(const FindRequest& request, SearchRec* found) override;
    IoResult CreateWholeFile(const std::string& path, std::uint64_t size, bool& nameTaken) override;
    HostError WritePart(int handle, const void* bytes, std::size_t length) override;

    FileServices& Below() { return *below_; }

  private:
    friend struct FileServicesStack;
    FileServices* below_ = nullptr;
};

// The host's own file services.
FileServices& HostFileServices();
// The file services the DOS operations use: the top layer, else the host's.
FileServices& ActiveFileServices();
// Stacks layer directly on the host's services, beneath every other layer
// (the dry run's recorder), or on top of all (what a test puts in the way).
void StackOnHost(FileServicesLayer& layer);
void StackOnTop(FileServicesLayer& layer);
// Takes layer out of the stack, wherever it lies; nothing if it is not there.
void Unstack(FileServicesLayer& layer);
bool Stacked(const FileServicesLayer& layer);

} // namespace dos
