// The locks the board's programs share, as the host takes them: the runs'
// own lock (a flock on the list or on a directory) and the record locks of
// the DOS side's kind (open-file-description locks, as dosemu2 and Samba
// take them). The host's file services (host_files.cpp) take them on their
// open files: the read lock on the whole list and the write lock on the
// chosen record.
#include "dos/board_locks.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace dos {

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

void ReleaseLock(int descriptor) {
    while (flock(descriptor, LOCK_UN) != 0 && errno == EINTR) {
    }
}

// Chosen: a file system that keeps no such locks (some network and FUSE
// file systems) has no program of the DOS side that could take them
// either: the list is used without them, as before.
bool LocksUnsupported(HostError error) {
    int hostErrno = error.hostErrno;
    return hostErrno == ENOLCK || hostErrno == EINVAL || hostErrno == EOPNOTSUPP ||
           hostErrno == ENOSYS;
}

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

} // namespace dos
