// Waiting for a lock on a board file that another run or another program
// holds: the one wait of the program, for the list's turn, the
// configuration's and a record's write lock alike.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "common/counted_string.h"
#include "host/lock_holders.h"

// A lock to wait for: tryLock answers true once it is held; holder tells who
// holds it while it is not; waitingLine is the terminal's line; what names
// the lock in the lines on standard error ("the file list").
struct LockToWaitFor {
    std::function<bool()> tryLock;
    std::function<host::LockHolder()> holder;
    CountedString<80> waitingLine;
    std::string what;
};

// Takes the lock. While it is held elsewhere: on a terminal the waiting line
// is shown and the break key ends the run at once with exit code 255; off a
// terminal one line on standard error names the holder and the bound of the
// wait. At the bound the run ends with 255 and a line that says so; a bound
// of 0 does not wait at all. Before the lock is tried, a signal that the
// run held since its first change, or a pending break key, ends the run: the
// wait is where one change ends and the next begins.
void WaitForLock(const LockToWaitFor& lock);

// Set once at the start of the run, from its request: the bound of every
// wait of the run, on a terminal too (--wait SECONDS); none: the run's own
// (60 seconds off a terminal, none on one).
void SetLockWaitBound(std::optional<std::uint32_t> seconds);
void ResetLockWaitState();

// ---- steps of the above, exported for their unit tests ----------------------------

// The bound in seconds for a run on a terminal or not; none: no bound.
std::optional<std::uint32_t> LockWaitBound(bool onTerminal);
// "process 4242 (flock) of user nobody", or words for a holder the host
// does not name.
std::string HolderText(const host::LockHolder& holder);
