// The host's own file services: record files with a read-ahead buffer, text
// files written line by line, the board's locks on them, erase, make and
// change directory, whole files, the history's append, find-first and the
// lookups of names, each through POSIX calls on the descriptors behind the
// services' handles. The host calls of the locks are in board_locks.cpp,
// of whole files in whole_file.cpp, of the history's append in
// log_append.cpp, and those through the held directory in
// held_directory.cpp; each answers its errno, which is made the DOS error
// here.
#include "dos/host_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "dos/board_locks.h"
#include "dos/dos_internal.h"
#include "dos/held_directory.h"
#include "dos/log_append.h"
#include "dos/whole_file.h"
#include "dos/write_all.h"

namespace dos {

namespace {

// The read-ahead: about 32 KiB of whole records a host read.
constexpr std::size_t kBufferBytes = 32 * 1024;

// The DOS error of a host call that failed with hostErrno on path.
IoResult Failure(int hostErrno, const std::string& path) {
    return IoResultOfErrno(hostErrno, path);
}

// The size of the open file; 0 for anything but a regular file.
std::uint64_t CurrentSize(int descriptor) {
    struct stat info;
    if (fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode)) {
        return static_cast<std::uint64_t>(info.st_size);
    }
    return 0;
}

// The read-ahead forgotten, as after a change that another program may have made.
void DropBuffer(HostOpenFile& open) {
    open.bufferStart = 0;
    open.bufferLength = 0;
}

std::size_t RecordsPerBuffer(const RecordFileHost& file) {
    return std::max<std::size_t>(1, kBufferBytes / file.recordSize);
}

int FlagsOf(OpenMode mode) {
    switch (mode) {
    case OpenMode::existing:
        return O_RDWR;
    case OpenMode::existingForReading:
        return O_RDONLY;
    case OpenMode::createOrEmpty:
        return O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW;
    case OpenMode::createNew:
        return O_RDWR | O_CREAT | O_EXCL;
    }
    return O_RDONLY;
}

// The DOS error of an open with flags that failed with hostErrno.
// Chosen: a file the program creates or empties is never reached through a
// symbolic link; the link that stands there is refused as access denied.
IoResult OpenFailure(int hostErrno, int flags, const std::string& path) {
    if (hostErrno == ELOOP && (flags & O_NOFOLLOW) != 0) {
        return kAccessDenied;
    }
    return Failure(hostErrno, path);
}

// How long an open waits for a lease to be let go: 2 s in steps of 10 ms.
constexpr int kLeaseTries = 200;
constexpr long kLeasePauseMillis = 10;

// Chosen: a board file is opened without waiting (a FIFO without a writer
// would hold the open for ever) and must be a regular file: a FIFO, a
// device or a directory in its place is refused at once, as access denied,
// never read, written or waited on. Answers the open descriptor, blocking
// again, or -1 with the DOS error in refused (and the host's in openErrno
// when the open itself failed).
int OpenBoardFile(const std::string& path, int flags, IoResult& refused, int& openErrno) {
    openErrno = 0;
    // An open that may follow a link: no planted one, run by root.
    const bool follows = (flags & (O_NOFOLLOW | O_EXCL)) == 0;
    const LinkLook look = follows ? RefusePlantedLink(path) : LinkLook{};
    int descriptor = OpenDescriptor(path, flags | O_NONBLOCK);
    // Chosen: an open that would wait refuses only where another program
    // holds a lease on the file (a file server's oplock, with Samba's kernel
    // oplocks on): the host has asked it to let go, and a client lets go
    // within moments, so the open is tried again for a short while before
    // it fails.
    for (int tries = 0; descriptor < 0 && errno == EWOULDBLOCK && tries < kLeaseTries; ++tries) {
        struct timespec pause = {0, kLeasePauseMillis * 1000000L};
        nanosleep(&pause, nullptr);
        descriptor = OpenDescriptor(path, flags | O_NONBLOCK);
    }
    if (descriptor < 0) {
        openErrno = errno;
        refused = OpenFailure(openErrno, flags, path);
        return -1;
    }
    struct stat info;
    if (fstat(descriptor, &info) != 0) {
        refused = Failure(errno, path);
        close(descriptor);
        return -1;
    }
    if (!S_ISREG(info.st_mode) || !OpenedAsLooked(look, path, descriptor)) {
        refused = kAccessDenied;
        close(descriptor);
        return -1;
    }
    fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
    return descriptor;
}

// Chosen: a board directory that this user may not change, with a log in it
// that this user may write, keeps its log: the file is emptied in place, but
// only while it is a regular file that no other name links to.
int EmptyTheOnlyName(const std::string& path, IoResult& refused) {
    int openErrno = 0;
    int descriptor = OpenBoardFile(path, O_WRONLY | O_NOFOLLOW, refused, openErrno);
    if (descriptor < 0) {
        return -1;
    }
    struct stat info;
    if (fstat(descriptor, &info) != 0 || info.st_nlink != 1) {
        refused = kAccessDenied;
        close(descriptor);
        return -1;
    }
    if (ftruncate(descriptor, 0) != 0) {
        refused = Failure(errno, path);
        close(descriptor);
        return -1;
    }
    return descriptor;
}

// Chosen: the debug log is made afresh, a new file in the place of the old
// one, so that a hard link to another file (the list, say) is only taken
// away, never emptied or written to. What stands in its place must be a
// regular file: a symbolic link, a FIFO, a device or a directory is refused
// at once as access denied. Answers the descriptor, or -1 with the DOS error.
int CreateAfresh(const std::string& path, IoResult& refused) {
    constexpr int kFlags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW;
    // Another run may make the file between the unlink and the creation.
    for (int attempt = 0; attempt < 8; ++attempt) {
        struct stat info;
        if (lstat(path.c_str(), &info) == 0) {
            if (!S_ISREG(info.st_mode)) {
                refused = kAccessDenied;
                return -1;
            }
            if (unlink(path.c_str()) != 0 && errno != ENOENT) {
                int unlinkErrno = errno;
                if (unlinkErrno == EACCES || unlinkErrno == EPERM || unlinkErrno == EROFS) {
                    return EmptyTheOnlyName(path, refused);
                }
                refused = Failure(unlinkErrno, path);
                return -1;
            }
        }
        int openErrno = 0;
        int descriptor = OpenBoardFile(path, kFlags, refused, openErrno);
        if (descriptor >= 0) {
            GiveToTheDirectorysOwner(descriptor, path);
        }
        if (descriptor >= 0 || openErrno != EEXIST) {
            return descriptor;
        }
    }
    refused = kAccessDenied;
    return -1;
}

// Reads up to length bytes at offset. got tells how many came (fewer only
// at the end of the file).
HostError ReadAt(int descriptor, std::uint8_t* bytes, std::size_t length, std::uint64_t offset,
                 std::size_t& got) {
    got = 0;
    while (got < length) {
        ssize_t part =
            pread(descriptor, bytes + got, length - got, static_cast<off_t>(offset + got));
        if (part < 0 && errno == EINTR) {
            continue;
        }
        if (part < 0) {
            return HostError::FromErrno();
        }
        if (part == 0) {
            break;
        }
        got += static_cast<std::size_t>(part);
    }
    return {};
}

// Board's own: the file has its whole records only; a partial record at the
// end is never read.
std::uint64_t WholeRecords(const RecordFileHost& file) {
    return file.recordSize == 0 ? 0 : file.sizeBytes / file.recordSize;
}

// Fills the buffer with the records from the position on.
HostError FillBuffer(const RecordFileHost& file, HostOpenFile& open) {
    open.buffer.resize(RecordsPerBuffer(file) * file.recordSize);
    open.bufferStart = file.position * file.recordSize;
    HostError failed = ReadAt(open.descriptor, open.buffer.data(), open.buffer.size(),
                              open.bufferStart, open.bufferLength);
    if (failed) {
        DropBuffer(open);
    }
    return failed;
}

bool InBuffer(const HostOpenFile& open, std::uint64_t offset, std::size_t length) {
    return offset >= open.bufferStart && offset + length <= open.bufferStart + open.bufferLength;
}

// Keeps the buffer true to the file after a write of bytes at offset.
void UpdateBuffer(HostOpenFile& open, std::uint64_t offset, const std::uint8_t* bytes,
                  std::size_t length) {
    std::uint64_t bufferEnd = open.bufferStart + open.bufferLength;
    std::uint64_t from = std::max(offset, open.bufferStart);
    std::uint64_t to = std::min(offset + length, bufferEnd);
    if (from < to) {
        std::memcpy(open.buffer.data() + (from - open.bufferStart), bytes + (from - offset),
                    static_cast<std::size_t>(to - from));
    }
}

// Writes all of bytes at offset; ENOSPC for a write the host cut short.
// done tells how many bytes went out. (Writes at a descriptor's own
// position go through dos::WriteAll.)
HostError WriteAllAt(int descriptor, const void* data, std::size_t length, std::uint64_t offset,
                     std::size_t& done) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    done = 0;
    while (done < length) {
        ssize_t put =
            pwrite(descriptor, bytes + done, length - done, static_cast<off_t>(offset + done));
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put < 0) {
            return HostError::FromErrno();
        }
        if (put == 0) {
            return HostError{ENOSPC};
        }
        done += static_cast<std::size_t>(put);
    }
    return {};
}

// Mended: after a write cut short at offset, the first length bytes that
// went out are written over with the old ones, and a file that the write
// made longer is cut back to its old size (when the old bytes did not fill
// the record): the record is as it was, never half old and half new.
// Bytes that were on the disk already have their room there, so putting
// them back needs no more of it.
void PutBack(int descriptor, const std::uint8_t* old, std::size_t length, std::uint64_t offset,
             bool recordWasWhole, std::uint64_t oldSize) {
    std::size_t done = 0;
    (void)WriteAllAt(descriptor, old, length, offset, done);
    if (!recordWasWhole && CurrentSize(descriptor) > oldSize) {
        while (ftruncate(descriptor, static_cast<off_t>(oldSize)) != 0 && errno == EINTR) {
        }
    }
}

EntryLook LookOf(const struct stat& info) {
    EntryLook look;
    if (S_ISREG(info.st_mode)) {
        look.kind = EntryLook::Kind::file;
    } else if (S_ISDIR(info.st_mode)) {
        look.kind = EntryLook::Kind::directory;
    } else if (S_ISLNK(info.st_mode)) {
        look.kind = EntryLook::Kind::link;
    } else {
        look.kind = EntryLook::Kind::other;
    }
    look.size = static_cast<std::uint64_t>(info.st_size);
    look.identity = {static_cast<std::uint64_t>(info.st_dev),
                     static_cast<std::uint64_t>(info.st_ino)};
    look.names = static_cast<std::uint64_t>(info.st_nlink);
    look.readOnly = (info.st_mode & S_IWUSR) == 0;
    return look;
}

} // namespace

// ---- the handles ----------------------------------------------------------------------

HostOpenFile* HostFiles::OpenFileOf(FileHandle handle) {
    auto found = open_.find(handle);
    return found == open_.end() ? nullptr : &found->second;
}

FileHandle HostFiles::Keep(int descriptor, const std::string& path, OpenMode mode) {
    FileHandle handle = NewHandle();
    HostOpenFile& open = open_[handle];
    open.descriptor = descriptor;
    open.path = path;
    open.mode = mode;
    return handle;
}

int HostFiles::Forget(FileHandle handle) {
    auto found = open_.find(handle);
    if (found == open_.end()) {
        return 0;
    }
    int hostErrno = close(found->second.descriptor) != 0 ? errno : 0;
    open_.erase(found);
    return hostErrno;
}

void HostFiles::Release(FileHandle handle) {
    (void)Forget(handle);
}

HostFiles& TheHostFiles() {
    // Never destroyed: a file variable that goes at the end of the process
    // still finds the services that gave its handle.
    static HostFiles& host = *new HostFiles;
    return host;
}

FileServices& HostFileServices() {
    return TheHostFiles();
}

int HostDescriptorOf(FileHandle handle) {
    const HostOpenFile* open = TheHostFiles().OpenFileOf(handle);
    return open == nullptr ? -1 : open->descriptor;
}

// ---- record files ----------------------------------------------------------------------

IoResult HostFiles::Open(RecordFileHost& file, const std::string& path, OpenMode mode) {
    if (Creates(mode)) {
        BeginBoardChange();
    }
    IoResult refused = kOk;
    int openErrno = 0;
    const int flags = FlagsOf(mode);
    int descriptor = OpenBoardFile(path, flags, refused, openErrno);
    if (descriptor < 0) {
        return refused;
    }
    if (mode == OpenMode::createNew) {
        GiveToTheDirectorysOwner(descriptor, path);
    }
    file.handle = Keep(descriptor, path, mode);
    file.sizeBytes = CurrentSize(descriptor);
    return kOk;
}

IoResult HostFiles::Seek(RecordFileHost& file, std::uint64_t record) {
    file.position = record;
    return kOk;
}

IoResult HostFiles::Read(RecordFileHost& file, void* record) {
    HostOpenFile* open = OpenFileOf(file.handle);
    if (open == nullptr) {
        return kFileNotOpen; // a handle of other services
    }
    if (file.recordSize == 0 || file.position >= WholeRecords(file)) {
        return kReadPastEnd;
    }
    std::uint64_t offset = file.position * file.recordSize;
    if (!InBuffer(*open, offset, file.recordSize)) {
        if (HostError failed = FillBuffer(file, *open)) {
            return Failure(failed.hostErrno, open->path);
        }
        if (!InBuffer(*open, offset, file.recordSize)) {
            return kReadPastEnd; // the file became shorter under us
        }
    }
    std::memcpy(record, open->buffer.data() + (offset - open->bufferStart), file.recordSize);
    ++file.position;
    return kOk;
}

IoResult HostFiles::BlockRead(RecordFileHost& file, void* records, std::size_t count,
                              std::size_t& got) {
    const HostOpenFile* open = OpenFileOf(file.handle);
    if (open == nullptr) {
        return kFileNotOpen; // a handle of other services
    }
    std::uint64_t whole = WholeRecords(file);
    std::uint64_t available = file.position < whole ? whole - file.position : 0;
    std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(count, available));
    std::size_t done = 0;
    if (HostError failed =
            ReadAt(open->descriptor, static_cast<std::uint8_t*>(records), wanted * file.recordSize,
                   file.position * file.recordSize, done)) {
        return Failure(failed.hostErrno, open->path);
    }
    got = done / file.recordSize; // fewer when the file became shorter under us
    file.position += got;
    return got == wanted ? kOk : kReadPastEnd;
}

IoResult HostFiles::Write(RecordFileHost& file, const void* record) {
    HostOpenFile* open = OpenFileOf(file.handle);
    if (open == nullptr) {
        return kFileNotOpen; // a handle of other services
    }
    const int descriptor = open->descriptor;
    std::uint64_t offset = file.position * file.recordSize;
    // The record is written under a write lock of the DOS side's kind, so
    // never under another program's lock: the one LockRecord holds, or one
    // taken for this write alone and back to the read lock after.
    // Chosen: a record that another program holds is refused, never waited
    // for here.
    const bool ownLock = open->shared && open->lockedRecord != file.position;
    if (ownLock) {
        bool held = false;
        if (HostError failed = TakeRecordLock(descriptor, F_WRLCK, offset, file.recordSize, held)) {
            return Failure(failed.hostErrno, open->path);
        }
        if (!held) {
            return kAccessDenied; // nothing written
        }
    }
    struct Shared {
        int descriptor;
        std::uint64_t offset;
        std::size_t length;
        bool ownLock;
        ~Shared() {
            bool ignored = false;
            if (ownLock) {
                (void)TakeRecordLock(descriptor, F_RDLCK, offset, length, ignored);
            }
        }
    } backToShared{descriptor, offset, file.recordSize, ownLock};
    // The old bytes, to put back should the write be cut short: read from
    // the file, or those this run wrote last under the record's lock.
    const bool wroteUnderLock =
        open->lockedRecord == file.position && open->lockedBytes.size() == file.recordSize;
    std::vector<std::uint8_t> old(file.recordSize);
    std::size_t oldLength = 0;
    if (wroteUnderLock) {
        old = open->lockedBytes;
        oldLength = old.size();
    } else if (HostError failed = ReadAt(descriptor, old.data(), old.size(), offset, oldLength)) {
        return Failure(failed.hostErrno, open->path); // nothing written
    }
    std::uint64_t oldSize = oldLength == old.size() ? 0 : CurrentSize(descriptor);
    std::size_t done = 0;
    BeginBoardChange();
    if (HostError failed = WriteAllAt(descriptor, record, file.recordSize, offset, done)) {
        PutBack(descriptor, old.data(), std::min(done, oldLength), offset, oldLength == old.size(),
                oldSize);
        DropBuffer(*open);
        open->lockedBytes.clear();
        file.sizeBytes = CurrentSize(descriptor);
        return Failure(failed.hostErrno, open->path);
    }
    NoteBoardChanged();
    if (open->lockedRecord == file.position) {
        const auto* bytes = static_cast<const std::uint8_t*>(record);
        open->lockedBytes.assign(bytes, bytes + file.recordSize);
    }
    UpdateBuffer(*open, offset, static_cast<const std::uint8_t*>(record), file.recordSize);
    file.sizeBytes = std::max(file.sizeBytes, offset + file.recordSize);
    ++file.position;
    return kOk;
}

IoResult HostFiles::Commit(RecordFileHost& file) {
    const HostOpenFile* open = OpenFileOf(file.handle);
    if (open == nullptr) {
        return kFileNotOpen; // a handle of other services
    }
    return fsync(open->descriptor) == 0 ? kOk : Failure(errno, open->path);
}

IoResult HostFiles::Close(RecordFileHost& file) {
    const HostOpenFile* open = OpenFileOf(file.handle);
    if (open == nullptr) {
        return kFileNotOpen; // a handle of other services
    }
    const std::string path = open->path;
    int hostErrno = Forget(file.handle);
    file.handle = kNoHandle;
    if (hostErrno == EINTR) {
        hostErrno = 0; // the descriptor is released all the same
    }
    return hostErrno == 0 ? kOk : Failure(hostErrno, path);
}

void HostFiles::TakeOwnerAndMode(RecordFileHost& file, const std::string& fromPath) {
    const HostOpenFile* open = OpenFileOf(file.handle);
    struct stat info;
    if (open == nullptr || StatEntry(fromPath, info, true) != 0 || !S_ISREG(info.st_mode)) {
        return;
    }
    // The owner where the host lets this user give it (root), else the
    // group where this user is one of it; the mode after both, as a change
    // of owner clears the set-id bits.
    const int descriptor = open->descriptor;
    if (fchown(descriptor, info.st_uid, info.st_gid) != 0 &&
        fchown(descriptor, static_cast<uid_t>(-1), info.st_gid) != 0) {
        // The new file stays this user's own.
    }
    if (fchmod(descriptor, info.st_mode & 07777) != 0) {
        // The umask's mode stays.
    }
}

IoResult HostFiles::LookAtOpen(const RecordFileHost& file, EntryLook& look) {
    const HostOpenFile* open = OpenFileOf(file.handle);
    if (open == nullptr) {
        return kFileNotOpen; // a handle of other services
    }
    struct stat info;
    if (fstat(open->descriptor, &info) != 0) {
        return Failure(errno, open->path);
    }
    look = LookOf(info);
    return kOk;
}

bool HostFiles::StillNamed(const RecordFileHost& file) {
    struct stat named;
    struct stat opened;
    const std::string path = file.name.find('\0') == std::string::npos ? HostPath(file.name) : "";
    const HostOpenFile* open = OpenFileOf(file.handle);
    return open != nullptr && StatEntry(path, named, true) == 0 &&
           fstat(open->descriptor, &opened) == 0 && named.st_dev == opened.st_dev &&
           named.st_ino == opened.st_ino;
}

IoResult HostFiles::Reopen(RecordFileHost& file) {
    const HostOpenFile* open = OpenFileOf(file.handle);
    const OpenMode mode = open != nullptr ? open->mode : OpenMode::existing;
    Release(file.handle);
    file.handle = kNoHandle;
    file.position = 0;
    file.sizeBytes = 0;
    const std::string path = HostPath(file.name);
    if (path.empty()) {
        return DriveKnown(file.name) ? kPathNotFound : 15;
    }
    return Open(file, path, mode);
}

// ---- the board's locks ----------------------------------------------------------------

IoResult HostFiles::Lock(RecordFileHost& file, bool& held) {
    held = false;
    HostOpenFile* open = nullptr;
    for (;;) {
        open = OpenFileOf(file.handle);
        if (open == nullptr) {
            return kFileNotOpen; // a handle of other services
        }
        bool taken = false;
        if (HostError failed = TakeLock(open->descriptor, taken); failed || !taken) {
            return failed ? IoResultOfErrno(failed.hostErrno, open->path) : kOk;
        }
        if (StillNamed(file)) {
            break;
        }
        // Chosen: the lock is on a file that the name no longer stands for
        // (another program put a new one in its place); the file now named
        // is opened and locked instead.
        if (IoResult reopened = Reopen(file); file.handle == kNoHandle) {
            return reopened;
        }
    }
    // Chosen: besides the runs' own lock, a read lock of the kind the DOS
    // side takes, on the whole list until it is closed: no record is read
    // while another program changes it under its lock, and DOS readers are
    // not held up. Another program's write lock is waited for as another run.
    bool shared = false;
    HostError failed = TakeRecordLock(open->descriptor, F_RDLCK, 0, 0, shared);
    if (!shared && !LocksUnsupported(failed)) {
        ReleaseLock(open->descriptor);
        return failed ? IoResultOfErrno(failed.hostErrno, open->path) : kOk;
    }
    open->shared = shared;
    // Another program may have changed the file before the lock was ours.
    DropBuffer(*open);
    file.sizeBytes = CurrentSize(open->descriptor);
    held = true;
    return kOk;
}

IoResult HostFiles::LockRecord(RecordFileHost& file, std::uint64_t record, bool& held) {
    held = true;
    HostOpenFile* open = OpenFileOf(file.handle);
    if (open == nullptr || !open->shared || open->lockedRecord == record) {
        return kOk;
    }
    UnlockRecord(file);
    held = false;
    if (HostError failed = TakeRecordLock(open->descriptor, F_WRLCK, record * file.recordSize,
                                          file.recordSize, held)) {
        return IoResultOfErrno(failed.hostErrno, open->path);
    }
    if (held) {
        open->lockedRecord = record;
        open->lockedBytes.clear();
    }
    return kOk;
}

void HostFiles::UnlockRecord(RecordFileHost& file) {
    HostOpenFile* open = OpenFileOf(file.handle);
    if (open == nullptr) {
        return;
    }
    if (open->lockedRecord && open->shared) {
        bool ignored = false;
        (void)TakeRecordLock(open->descriptor, F_RDLCK, *open->lockedRecord * file.recordSize,
                             file.recordSize, ignored);
    }
    open->lockedRecord.reset();
    open->lockedBytes.clear();
}

IoResult HostFiles::Lock(DirectoryLockHost& lock, const std::string& path, bool& held) {
    held = false;
    if (lock.handle == kNoHandle) {
        int descriptor = OpenDescriptor(path, O_RDONLY | O_DIRECTORY);
        if (descriptor < 0 && (errno == ENOENT || errno == ENOTDIR)) {
            // No directory there: no file of it can be made or read, so there
            // is nothing to take turns for, and what follows fails on its own.
            held = true;
            return kOk;
        }
        if (descriptor < 0) {
            return IoResultOfErrno(errno, path);
        }
        lock.handle = Keep(descriptor, path);
    }
    const HostOpenFile* open = OpenFileOf(lock.handle);
    if (open == nullptr) {
        return kFileNotOpen; // a handle of other services
    }
    HostError failed = TakeLock(open->descriptor, held);
    return failed ? IoResultOfErrno(failed.hostErrno, path) : kOk;
}

void HostFiles::Unlock(DirectoryLockHost& lock) {
    Release(lock.handle);
    lock.handle = kNoHandle;
}

// ---- whole files and the history's append ------------------------------------------

IoResult HostFiles::CreateWholeFile(const std::string& path, std::uint64_t size, bool& nameTaken) {
    // Chosen: a file size limit below the list's size is the failure of a
    // write, reported as such, not an end by SIGXFSZ that would leave the
    // stand-in file behind.
    IgnoreFileSizeSignal();
    BeginBoardChange();
    if (HostError failed = MakeWholeFile(path, size, nameTaken)) {
        return IoResultOfErrno(failed.hostErrno, path);
    }
    NoteBoardChanged();
    return kOk;
}

IoResult HostFiles::AppendToLog(const std::string& path, std::string_view text,
                                const std::string& modelPath) {
    HostError failed = AppendToLogFile(path, text, modelPath);
    return failed ? IoResultOfErrno(failed.hostErrno, path) : kOk;
}

// ---- text files ----------------------------------------------------------------

IoResult HostFiles::Create(TextFileHost& file, const std::string& path) {
    IoResult refused = kOk;
    int descriptor = CreateAfresh(path, refused);
    if (descriptor < 0) {
        return refused;
    }
    file.handle = Keep(descriptor, path);
    return kOk;
}

IoResult HostFiles::WriteLine(TextFileHost& file, std::string_view line) {
    const HostOpenFile* open = OpenFileOf(file.handle);
    if (open == nullptr) {
        return kFileNotOpen; // a handle of other services
    }
    std::string bytes(line);
    bytes += "\r\n";
    if (HostError failed = WriteAll(open->descriptor, bytes.data(), bytes.size())) {
        return Failure(failed.hostErrno, open->path);
    }
    return kOk;
}

// Lines are written straight through, so nothing waits to be flushed.
IoResult HostFiles::Flush(TextFileHost&) {
    return kOk;
}

IoResult HostFiles::Close(TextFileHost& file) {
    const HostOpenFile* open = OpenFileOf(file.handle);
    if (open == nullptr) {
        return kFileNotOpen; // a handle of other services
    }
    const std::string path = open->path;
    int hostErrno = Forget(file.handle);
    file.handle = kNoHandle;
    return hostErrno == 0 || hostErrno == EINTR ? kOk : Failure(hostErrno, path);
}

// ---- directory services ----------------------------------------------------------

IoResult HostFiles::Erase(std::string_view, const std::string& path) {
    if (NamesDirectory(*this, path)) {
        return kAccessDenied; // a directory is no file to erase
    }
    HostEntry entry = EntryOf(path);
    BeginBoardChange();
    if (unlinkat(entry.directory, entry.name.c_str(), 0) != 0) {
        return Failure(errno, path);
    }
    NoteBoardChanged();
    return kOk;
}

IoResult HostFiles::MakeDirectory(std::string_view, const std::string& path) {
    HostEntry entry = EntryOf(path);
    BeginBoardChange();
    if (mkdirat(entry.directory, entry.name.c_str(), 0777) != 0) {
        return Failure(errno, path);
    }
    int made = openat(entry.directory, entry.name.c_str(),
                      O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (made >= 0) {
        GiveToTheDirectorysOwner(made, path);
        close(made);
    }
    return kOk;
}

IoResult HostFiles::ChangeDirectory(const std::string& path) {
    if (chdir(path.c_str()) == 0) {
        return kOk;
    }
    // A directory that is not there is a path not found, as on DOS.
    return errno == ENOENT ? kPathNotFound : Failure(errno, path);
}

IoResult HostFiles::Rename(std::string_view, std::string_view, const std::string& from,
                           const std::string& to) {
    HostEntry fromEntry = EntryOf(from);
    HostEntry toEntry = EntryOf(to);
    BeginBoardChange();
    if (renameat(fromEntry.directory, fromEntry.name.c_str(), toEntry.directory,
                 toEntry.name.c_str()) == 0) {
        NoteBoardChanged();
        return kOk;
    }
    int hostErrno = errno;
    // A missing entry is the new name's directory when the file is there.
    struct stat info;
    bool fromThere = StatEntry(from, info, false) == 0;
    return Failure(hostErrno, hostErrno == ENOENT && fromThere ? to : from);
}

IoResult HostFiles::FindFirst(const FindRequest& request, SearchRec* found) {
    return FindByLooking(*this, request, found);
}

// ---- names ----------------------------------------------------------------------

IoResult HostFiles::Look(const std::string& path, bool follow, EntryLook& look) {
    struct stat info;
    if (StatEntry(path, info, follow) != 0) {
        return Failure(errno, path);
    }
    look = LookOf(info);
    return kOk;
}

IoResult HostFiles::ListDirectory(const std::string& path, std::vector<std::string>& names) {
    names.clear();
    const std::string directory = path.empty() ? std::string(".") : path;
    HostEntry entry = EntryOf(JoinPath(path, "."));
    DIR* listing = nullptr;
    if (entry.directory != AT_FDCWD) {
        int again = openat(entry.directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        listing = again < 0 ? nullptr : fdopendir(again);
        if (listing == nullptr && again >= 0) {
            close(again);
        }
    } else {
        listing = opendir(directory.c_str());
    }
    if (listing == nullptr) {
        return errno == ENOENT || errno == ENOTDIR ? kPathNotFound : Failure(errno, path);
    }
    while (const dirent* found = readdir(listing)) {
        std::string_view name(found->d_name);
        if (name != "." && name != "..") {
            names.emplace_back(name);
        }
    }
    closedir(listing);
    return kOk;
}

IoResult HostFiles::MayChange(const std::string& path, Permission permission) {
    const int mode = permission == Permission::writeFile ? W_OK : W_OK | X_OK;
    return access(path.c_str(), mode) == 0 ? kOk : Failure(errno, path);
}

void HostFiles::HoldDirectory(const std::string& path) {
    HoldDirectoryAt(path);
}

bool NamesDirectory(FileServices& services, const std::string& hostPath) {
    EntryLook look;
    return services.Look(hostPath, false, look) == kOk && look.kind == EntryLook::Kind::directory;
}

} // namespace dos
