// The locks the board's programs share, as the host takes them on a
// descriptor. Only the platform layer includes this header.
#pragma once

#include <cstdint>

#include "dos/host_error.h"

namespace dos {

// Takes the runs' own lock (flock) on the descriptor when it is free: held
// tells whether it was; another holder's lock is no failure.
HostError TakeLock(int descriptor, bool& held);
// Lets go of the runs' own lock on the descriptor.
void ReleaseLock(int descriptor);
// An open-file-description lock of kind (F_RDLCK, F_WRLCK, F_UNLCK) on
// length bytes at start (0: to the end of the file), of the kind dosemu2
// and Samba take for a DOS program's record locks, and which a POSIX lock
// of another program meets as well. Never waits: held tells whether it was
// had (another program's lock in the way is no failure).
HostError TakeRecordLock(int descriptor, short kind, std::uint64_t start, std::uint64_t length,
                         bool& held);
// The host keeps no such locks on the file's file system.
bool LocksUnsupported(HostError error);

} // namespace dos
