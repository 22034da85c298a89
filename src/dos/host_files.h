// The host's own file services: POSIX files behind the handles of the file
// services (dos/file_services.h). Record files with a read-ahead of whole
// records, text files written line by line, the locks the board's programs
// share, the directory services, whole files, the program's log, and the
// lookups of names, through the file directory held for the run where an
// entry lies in it. The host calls of the locks (dos/board_locks.h), of whole
// files (dos/whole_file.h), of the log (dos/log_append.h) and of the held
// directory (dos/held_directory.h) are modules below these services. Only
// the platform layer includes this header.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "dos/file_services.h"
#include "dos/host_error.h"

namespace dos {

// What the host keeps of a file or lock it has open: the descriptor, and of
// a record file the read-ahead and this run's locks of the DOS side's kind.
struct HostOpenFile {
    int descriptor = -1;
    OpenMode mode = OpenMode::existing;
    std::string path; // the host path it was opened at, for the DOS errors of its failures
    std::vector<std::uint8_t> buffer; // read-ahead of whole records
    std::uint64_t bufferStart = 0;    // byte offset of buffer[0]
    std::size_t bufferLength = 0;
    bool shared = false; // the open-file-description read lock on the whole file is held
    // The record (from 0) under this run's write lock of the same kind, taken
    // by LockRecord and held until UnlockRecord or the file's close.
    std::optional<std::uint64_t> lockedRecord;
    // That record's bytes as this run last wrote them under that lock (none
    // before its first write), which no program that honours the lock can
    // have changed since.
    std::vector<std::uint8_t> lockedBytes;
};

class HostFiles final : public FileServices {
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

    // What the host keeps of the open file or lock of handle; nullptr for a
    // handle it did not give.
    HostOpenFile* OpenFileOf(FileHandle handle);

  private:
    // A new handle for the descriptor, now open at path.
    FileHandle Keep(int descriptor, const std::string& path, OpenMode mode = OpenMode::existing);
    // Closes the descriptor of handle and forgets both; answers close's errno.
    int Forget(FileHandle handle);
    // The open file is still the one that its name stands for on the host.
    bool StillNamed(const RecordFileHost& file);
    // The file is opened again in its mode, as its name stands for it now.
    IoResult Reopen(RecordFileHost& file);

    std::map<FileHandle, HostOpenFile> open_;
};

// The host's own file services, as themselves.
HostFiles& TheHostFiles();

// The host descriptor behind a handle of the host's services, for what only
// the host can tell of it (who holds a lock); -1 when the handle is not the
// host's.
int HostDescriptorOf(FileHandle handle);

} // namespace dos
