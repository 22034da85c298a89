// The locks the board's programs share, on the host: the runs' own lock (a
// flock on the list or on a directory) and the record locks of the DOS
// side's kind (open-file-description locks, as dosemu2 and Samba take them),
// the read lock on the whole list and the write lock on the chosen record.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "dos/dos_internal.h"
#include "dos/host_files.h"

namespace dos {
namespace {

// Takes the lock on the descriptor when it is free: held tells whether it
// was; another holder's lock is no failure.
HostError TakeLock(int descriptor, bool& held) {
    int result;
    do {
        result = flock(descriptor, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    held = result == 0;
    if (held || errno == EWOULDBLOCK) {
        return {};
    }
    return HostError::FromErrno();
}

// Chosen: a file system that keeps no such locks (some network and FUSE
// file systems) has no program of the DOS side that could take them
// either: the list is used without them, as before.
bool LocksUnsupported(HostError error) {
    int hostErrno = error.hostErrno;
    return hostErrno == ENOLCK || hostErrno == EINVAL || hostErrno == EOPNOTSUPP ||
           hostErrno == ENOSYS;
}

} // namespace

HostError TakeRecordLock(int descriptor, short kind, std::uint64_t start, std::uint64_t length,
                         bool& held) {
    struct flock lock {};
    lock.l_type = kind;
    lock.l_whence = SEEK_SET;
    lock.l_start = static_cast<off_t>(start);
    lock.l_len = static_cast<off_t>(length);
    int result;
    do {
        result = fcntl(descriptor, F_OFD_SETLK, &lock);
    } while (result != 0 && errno == EINTR);
    held = result == 0;
    if (held || errno == EAGAIN || errno == EACCES) {
        return {};
    }
    return HostError::FromErrno();
}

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
        while (flock(open->descriptor, LOCK_UN) != 0 && errno == EINTR) {
        }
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

} // namespace dos
