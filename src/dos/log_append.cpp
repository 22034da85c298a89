// Appending to a log the program owns (its history), on the host: the
// lines of a run in one write(2) to a file opened for appending only.
#include "dos/log_append.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "dos/host_paths.h"

namespace dos {
namespace {

constexpr int kLockTries = 100; // 10 ms apart: another run holds it only for its write

// The mode, owner and group a new log is given.
struct NewFileLook {
    mode_t mode = 0644;
    uid_t owner = static_cast<uid_t>(-1);
    gid_t group = static_cast<gid_t>(-1);
};

// Chosen: a new log gets the permission bits of the board's list (without
// any x, set-id or sticky bit), so whoever may change the list may read and
// add to its history; without a list, those of the board directory less the
// x bits.
NewFileLook LookOfNewFile(const std::string& path, const std::string& modelPath) {
    NewFileLook look;
    struct stat model {};
    if (!modelPath.empty() && ::stat(modelPath.c_str(), &model) == 0 && S_ISREG(model.st_mode)) {
        look.mode = model.st_mode & 0666;
        look.owner = model.st_uid;
        look.group = model.st_gid;
    } else if (::stat(ParentDirectory(path).c_str(), &model) == 0) {
        look.mode = model.st_mode & 0666;
        look.owner = model.st_uid;
        look.group = model.st_gid;
    }
    return look;
}

int OpenForAppending(const std::string& path, int extraFlags, mode_t mode) {
    int handle;
    do {
        handle =
            ::open(path.c_str(),
                   O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | extraFlags, mode);
    } while (handle < 0 && errno == EINTR);
    return handle;
}

// Holds the log's lock for the write and its taking back; another run holds
// it for no longer than its own write. Goes on without it when it stays held
// (a program of somebody else's): the write is appended all the same.
void LockForWrite(int handle) {
    for (int attempt = 0; attempt < kLockTries; ++attempt) {
        if (::flock(handle, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK) {
            return;
        }
        ::usleep(10000);
    }
}

int CloseHandle(int handle) {
    return ::close(handle) == 0 || errno == EINTR ? 0 : errno;
}

} // namespace

HostError AppendToLogFile(const std::string& path, std::string_view text,
                          const std::string& modelPath) {
    const NewFileLook look = LookOfNewFile(path, modelPath);
    bool created = true;
    int handle = OpenForAppending(path, O_CREAT | O_EXCL, look.mode);
    if (handle < 0 && errno == EEXIST) {
        created = false;
        handle = OpenForAppending(path, 0, 0);
    }
    if (handle < 0) {
        // A symbolic link in the log's place answers ELOOP, a FIFO that
        // nobody reads ENXIO: neither is a log to write.
        return errno == ELOOP || errno == ENXIO ? HostError{EACCES} : HostError::FromErrno();
    }
    struct stat opened {};
    if (::fstat(handle, &opened) != 0 || !S_ISREG(opened.st_mode) || opened.st_nlink != 1) {
        // Chosen: a log that is a hard link to another file (the list, say)
        // would add its lines to that file; it is refused as a link is.
        CloseHandle(handle);
        return HostError{EACCES};
    }
    if (created) {
        // The umask left out, and the board's owner kept when root writes it;
        // a change that the host refuses leaves the log as created.
        (void)::fchmod(handle, look.mode);
        if (::geteuid() == 0) {
            (void)::fchown(handle, look.owner, look.group);
        }
    }
    LockForWrite(handle);
    struct stat before {};
    ::fstat(handle, &before);
    ssize_t written;
    do {
        written = ::write(handle, text.data(), text.size());
    } while (written < 0 && errno == EINTR);
    int failure = written < 0 ? errno : 0;
    if (written >= 0 && static_cast<std::size_t>(written) < text.size()) {
        failure = ENOSPC;
        // The bytes written have their room already: taking them back needs none.
        if (written > 0) {
            (void)::ftruncate(handle, before.st_size);
        }
    }
    int closed = CloseHandle(handle);
    if (failure == 0) {
        failure = closed;
    }
    return HostError{failure};
}

} // namespace dos
