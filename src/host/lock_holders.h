// Who holds the lock that a run waits for, as this host tells it:
// /proc/locks names the process of each flock and POSIX lock, and /proc/PID
// its program and its user. A lock of an open file description (dosemu2's
// record locks) names no process there; it is looked for among the locks
// that /proc/PID/fdinfo shows of each process's open files, which the host
// shows only of this user's own processes (of all of them to root).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "dos/dos.h"

namespace host {

struct LockHolder {
    int pid = 0;         // 0: the host does not tell
    std::string program; // its command name, "" when not told
    std::string user;    // its user's name (or number), "" when not told
};

// Of the runs' lock on the open file, which TryLock found held: a flock of
// another process, or another program's write lock of the DOS side's kind on
// any part of the file.
LockHolder HolderOf(const dos::RecordFile& file);
// Of the lock on the directory, which TryLock found held.
LockHolder HolderOf(const dos::DirectoryLock& lock);
// Of another program's lock on the record (from 0), which TryLockRecord
// found held.
LockHolder HolderOfRecord(const dos::RecordFile& file, std::uint64_t record);

// ---- steps of the above, exported for their unit tests ----------------------------

// One lock as a line of /proc/locks (or a "lock:" line of fdinfo, without
// that word) tells it; nothing for a process blocked on a lock ("->"), a
// lease, or a line of another form.
struct HostLock {
    enum class Kind { flock, posix, openFile } kind = Kind::flock;
    bool write = false;
    int pid = -1; // -1 for an open file description's lock
    unsigned major = 0;
    unsigned minor = 0;
    std::uint64_t inode = 0;
    std::uint64_t start = 0;
    std::optional<std::uint64_t> end; // the last byte; none: to the end of the file
};
std::optional<HostLock> ParseLockLine(std::string_view line);
// The name of the user uid in the text of /etc/passwd; its number when no
// line of the text names it.
std::string UserNamed(std::string_view passwd, std::uint32_t uid);

} // namespace host
