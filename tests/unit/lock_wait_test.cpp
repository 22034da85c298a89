// The one lock wait: its bound off a terminal and with --wait, the line that
// names the holder, and the lines of /proc/locks it is read from.
#include "run/lock_wait.h"

#include <signal.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dos/dos_internal.h"
#include "host/lock_holders.h"
#include "run/history.h"
#include "seams/seam.h"
#include "support/program_test.h"

namespace {

using unit_test::ProgramEnded;

// Runs WaitForLock against a scripted lock and checks what it prints on standard error, the exit
// code it ends the run with and whether it tries the lock at all; the rest checks the text and
// parsing functions for holders, users and lock lines against fixed input. The bound, the history
// and the count of refusals outlive a single wait, so the tests set or reset them before they
// depend on them. The end of a run arrives as a ProgramEnded exception, which lets one test go
// through several ends.
class LockWait : public unit_test::ProgramTest {};

// A lock that another process holds for the first refusals tries.
struct ScriptedLock {
    static inline int refusals = 0;
    // The old value is compared and the count then falls, on a successful try too. From 2 the
    // tries see 2, 1 and 0: two refusals, then the lock, with -1 left behind. A count below 0
    // therefore tells that the lock was taken.
    static bool Try() { return refusals-- <= 0; }
    static host::LockHolder Holder() { return {4242, "flock", "nobody"}; }
    static LockToWaitFor Lock() {
        return {Try, Holder, "Waiting for the test lock...", "the test lock"};
    }
};

TEST_F(LockWait, ChosenOffATerminalTheWaitIsBoundAndTheLineNamesTheHolder) {
    EXPECT_EQ(LockWaitBound(false), 60u);
    EXPECT_EQ(LockWaitBound(true), std::nullopt);
    SetLockWaitBound(7);
    EXPECT_EQ(LockWaitBound(false), 7u);
    EXPECT_EQ(LockWaitBound(true), 7u);

    // Drops the bound of 7 set above, so that the line checked below shows the default of 60.
    ResetLockWaitState();
    ScriptedLock::refusals = 2;
    testing::internal::CaptureStderr();
    WaitForLock(ScriptedLock::Lock());
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "brimfold: waiting for the test lock, held by process 4242 (flock) of user nobody; "
              "at most 60 s (--wait SECONDS sets the bound)\n");
    EXPECT_LT(ScriptedLock::refusals, 0) << "taken once free";
}

TEST_F(LockWait, ChosenWaitZeroEndsTheRunAtOnceAndSaysWhatChanged) {
    SetLockWaitBound(0);
    // Both endings of the message are checked; only the history line set in the second pass tells
    // them apart.
    for (bool changedBefore : {false, true}) {
        ResetHistoryState();
        seam::ClearExitSteps();
        if (changedBefore) {
            historyState.lines = "2026-12-20T12:00:00+00:00 recreated C:\\BBS\\VANTRELL.CFG\n";
        }
        // A second try would succeed, so the exception also shows that a bound of 0 does not try
        // again.
        ScriptedLock::refusals = 1;
        testing::internal::CaptureStderr();
        // EXPECT_THROW looks only at the type, so the inner catch checks the exit code and throws
        // the exception on.
        EXPECT_THROW(
            try { WaitForLock(ScriptedLock::Lock()); } catch (const ProgramEnded& ended) {
                EXPECT_EQ(ended.exitCode, 255);
                throw;
            },
            ProgramEnded);
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  std::string("brimfold: the test lock is held by process 4242 (flock) of user "
                              "nobody; ") +
                      (changedBefore ? "nothing more changed (BRIMFOLD.LOG tells what did)"
                                     : "nothing changed") +
                      " (--wait 0)\n");
    }
    historyState.lines.clear();
}

// A signal held since the run's first change ends the run where a wait
// would begin, before the lock is even tried: the wait is where one change
// ends and the next would begin.
TEST_F(LockWait, MendedASignalHeldSinceAChangeEndsTheRunBeforeTheNextChangesWait) {
    dos::BeginBoardChange();
    dos::KeepEndSignal(SIGTERM);
    // The lock is free from the start, so the end of the run can not come from a refusal. One try
    // would leave -1 here.
    ScriptedLock::refusals = 0;
    EXPECT_THROW(
        try { WaitForLock(ScriptedLock::Lock()); } catch (const ProgramEnded& ended) {
            EXPECT_EQ(ended.exitCode, 128 + SIGTERM);
            throw;
        },
        ProgramEnded);
    EXPECT_EQ(ScriptedLock::refusals, 0) << "the lock was tried";
}

TEST(LockHolderText, ChosenNamesWhatTheHostTells) {
    EXPECT_EQ(HolderText({4242, "flock", "nobody"}), "process 4242 (flock) of user nobody");
    EXPECT_EQ(HolderText({17, "", "1000"}), "process 17 of user 1000");
    // The escape byte and both bytes of the UTF-8 letter become one question mark each, and an
    // empty user leaves out "of user". The expected text is split because two question marks and a
    // bracket in one literal would form a trigraph.
    EXPECT_EQ(HolderText({17, "ev\x1bil\xC3\xA9", ""}), "process 17 (ev?il?"
                                                        "?)");
    EXPECT_EQ(HolderText({}), "a program that the host does not name");
}

TEST(LockHolderUser, MendedIsNamedFromThePasswordFileItself) {
    const std::string passwd = "root:x:0:0:root:/root:/bin/bash\n"
                               "# a comment\n"
                               "broken line\n"
                               "nobody:x:65534:65534:nobody:/nonexistent:/usr/sbin/nologin\n"
                               "bbs:x:1001:1001::/srv/bbs:/bin/sh";
    EXPECT_EQ(host::UserNamed(passwd, 0), "root");
    EXPECT_EQ(host::UserNamed(passwd, 65534), "nobody");
    EXPECT_EQ(host::UserNamed(passwd, 1001), "bbs"); // the last line, without its end
    EXPECT_EQ(host::UserNamed(passwd, 100), "100");  // not a prefix of 1001
    EXPECT_EQ(host::UserNamed(passwd, 12345), "12345");
    // The entry for 7 exists but its name is empty, so the number stands in, as it does for a user
    // without an entry.
    EXPECT_EQ(host::UserNamed(":x:7:7::/:/bin/sh\n", 7), "7"); // no name
    EXPECT_EQ(host::UserNamed("", 0), "0");
}

TEST(ProcLocksLine, ChosenIsReadAsTheKernelWritesIt) {
    using Kind = host::HostLock::Kind;
    struct Case {
        const char* line = "";
        bool lock = false;
        Kind kind = Kind::flock;
        bool write = false;
        int pid = 0;
        // The device numbers are hexadecimal in the line and the inode is decimal: "08:1a:77"
        // gives 8, 26 and 77.
        unsigned major = 0, minor = 0;
        std::uint64_t inode = 0, start = 0;
        // Empty stands for EOF, a lock without a last byte.
        std::optional<std::uint64_t> end = std::nullopt;
    };
    const std::vector<Case> cases = {
        {"1: FLOCK  ADVISORY  WRITE 1234 fe:00:10953929 0 EOF", true, Kind::flock, true, 1234, 0xfe,
         0, 10953929, 0, std::nullopt},
        {"2: POSIX  ADVISORY  READ 30325 08:1a:77 51 101", true, Kind::posix, false, 30325, 8, 0x1a,
         77, 51, 101},
        {" 3: OFDLCK ADVISORY  READ  -1 00:2f:9876 0 EOF", true, Kind::openFile, false, -1, 0, 0x2f,
         9876, 0, std::nullopt},
        {"4: -> FLOCK  ADVISORY  WRITE 1235 fe:00:10953929 0 EOF", false}, // blocked
        {"5: LEASE  ACTIVE    READ 99 fe:00:1 0 EOF", false},
        {"6: POSIX  ADVISORY  READ x fe:00:1 0 EOF", false},
        {"7: POSIX  ADVISORY  READ 5 fe00:1 0 EOF", false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        std::optional<host::HostLock> lock = host::ParseLockLine(c.line);
        ASSERT_EQ(lock.has_value(), c.lock);
        // A refused line leaves the optional empty, so the fields below must not be read.
        if (!c.lock) {
            continue;
        }
        EXPECT_EQ(lock->kind, c.kind);
        EXPECT_EQ(lock->write, c.write);
        EXPECT_EQ(lock->pid, c.pid);
        EXPECT_EQ(lock->major, c.major);
        EXPECT_EQ(lock->minor, c.minor);
        EXPECT_EQ(lock->inode, c.inode);
        EXPECT_EQ(lock->start, c.start);
        EXPECT_EQ(lock->end, c.end);
    }
}

} // namespace
