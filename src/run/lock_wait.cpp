// Waiting for a lock on a board file: a line on the terminal or on standard
// error, short steps, the break key honoured between them, and a bound.
#include "run/lock_wait.h"

#include "console/colours.h"
#include "console/screen.h"
#include "dos/dos.h"
#include "dos/host_line.h"
#include "pc/pc.h"
#include "run/history.h"

namespace {

// Chosen: a run off a terminal (a script's, cron's) waits at most a minute:
// long enough for another run, a backup's moment, a DOS program's change of
// a record; short enough that a reader who holds a lock for good never hangs
// the board's uploads. At a terminal a person sees the line and has Ctrl+C.
constexpr std::uint32_t kBoundOffTerminal = 60;

struct LockWaitState {
    std::optional<std::uint32_t> bound; // --wait
};
LockWaitState lockWaitState;

// Only what a line of the host's own may hold: printable ASCII.
std::string Printable(std::string_view text) {
    std::string shown(text);
    for (char& c : shown) {
        if (c < 0x20 || c > 0x7E) {
            c = '?';
        }
    }
    return shown;
}

// What the run has changed by the time it gives up: in the normal case
// nothing, since no wait begins once a change has begun; a configuration
// made before the list's wait is in the history.
std::string WhatChanged() {
    return historyState.lines.empty()
               ? "nothing changed"
               : "nothing more changed (" + std::string(kHistoryName) + " tells what did)";
}

[[noreturn]] void GiveUp(const LockToWaitFor& lock, std::uint32_t bound) {
    const std::string holder = HolderText(lock.holder());
    if (bound == 0) {
        dos::Refuse(dos::HostLine(lock.what + " is held by " + holder + "; " + WhatChanged() +
                                  " (--wait 0)"));
    }
    dos::Refuse(dos::HostLine(lock.what + " is still held by " + holder + " after " +
                              std::to_string(bound) + " s; " + WhatChanged()));
}

} // namespace

std::optional<std::uint32_t> LockWaitBound(bool onTerminal) {
    if (lockWaitState.bound) {
        return lockWaitState.bound;
    }
    return onTerminal ? std::nullopt : std::optional<std::uint32_t>(kBoundOffTerminal);
}

std::string HolderText(const host::LockHolder& holder) {
    if (holder.pid <= 0) {
        return "a program that the host does not name";
    }
    std::string text = "process " + std::to_string(holder.pid);
    if (!holder.program.empty()) {
        text += " (" + Printable(holder.program) + ")";
    }
    if (!holder.user.empty()) {
        text += " of user " + Printable(holder.user);
    }
    return text;
}

void SetLockWaitBound(std::optional<std::uint32_t> seconds) {
    lockWaitState.bound = seconds;
}

void ResetLockWaitState() {
    lockWaitState = LockWaitState{};
}

// Chosen: a run waits its turn with one line, in short steps: on a terminal
// the terminal echoes nothing meanwhile, Ctrl+C ends the run at once as the
// break key, Ctrl+Z stops it as outside a box, and no mouse is reported (no
// box is there to take it); off a terminal the line on standard error says
// who holds the lock, as far as the host tells it, and how long the run
// waits.
void WaitForLock(const LockToWaitFor& lock) {
    pc::HonourPendingEnd();
    if (lock.tryLock()) {
        return;
    }
    const bool onTerminal = dos::StandardOutputIsConsole();
    const std::optional<std::uint32_t> bound = LockWaitBound(onTerminal);
    if (bound == 0u) {
        GiveUp(lock, 0);
    }
    if (onTerminal) {
        WriteLineColoured(kLightGreen, lock.waitingLine);
    } else {
        const host::LockHolder holder = lock.holder();
        // A holder gone meanwhile leaves nothing to name and nothing to wait for.
        if (holder.pid == 0 && lock.tryLock()) {
            return;
        }
        pc::WriteErrorLine(dos::HostLine(
            "waiting for " + lock.what + ", held by " + HolderText(holder) + "; at most " +
            std::to_string(*bound) + " s (--wait SECONDS sets the bound)"));
    }
    const long start = pc::ClockMillis();
    do {
        if (bound && pc::ClockMillis() - start >= static_cast<long>(*bound) * 1000) {
            GiveUp(lock, *bound);
        }
        pc::WaitForTurn();
    } while (!lock.tryLock());
}
