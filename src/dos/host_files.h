// The host's own file services: POSIX files behind the handles of the file
// services (dos/file_services.h). Record files with a read-ahead of whole
// records, text files written line by line, the locks the board's programs
// share (dos/board_locks.cpp), the directory services, whole files
// (dos/whole_file.cpp), the program's log (dos/log_append.cpp), and the lookups of names, through
// the file directory held for the run where an entry lies in it. Only the platform layer includes
// this header.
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

// ---- the file directory held for the run --------------------------------------------------

// The file directory held open: entries directly in it are reached through
// its descriptor, whatever becomes of its path meanwhile.
bool HoldDirectoryAt(const std::string& hostDirectory);
void ReleaseFileDirectory();

// An entry as the host calls take it: directory is the held directory's
// descriptor and name the entry's name in it when the entry lies directly
// in the held directory; otherwise directory is AT_FDCWD and name the path.
struct HostEntry {
    int directory = -100; // AT_FDCWD
    std::string name;
    std::string path; // the whole host path, for messages and errors
};
HostEntry EntryOf(const std::string& hostPath);

// ---- shared by the host's files and its locks ---------------------------------------------

// Opens the entry at path with the host's open flags, through the held
// directory; -1 with errno set.
int OpenDescriptor(const std::string& path, int flags);
// The size of the open file; 0 for anything but a regular file.
std::uint64_t CurrentSize(int descriptor);
// What a run of root has just made at path, open as descriptor, given the
// owner and group of the directory it was made in.
void GiveToTheDirectorysOwner(int descriptor, const std::string& path);
// The read-ahead forgotten, as after a change that another program may have made.
void DropBuffer(HostOpenFile& open);
// An open-file-description lock of kind (F_RDLCK, F_WRLCK, F_UNLCK) on
// length bytes at start (0: to the end of the file), of the kind dosemu2
// and Samba take for a DOS program's record locks, and which a POSIX lock
// of another program meets as well. Never waits: held tells whether it was
// had (another program's lock in the way is no failure).
HostError TakeRecordLock(int descriptor, short kind, std::uint64_t start, std::uint64_t length,
                         bool& held);

} // namespace dos
