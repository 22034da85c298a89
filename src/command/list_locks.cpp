// The file list's locks: the runs' turn with the list and the chosen
// record's write lock.
#include "command/list_locks.h"

#include <string>

#include "command/run_state.h"
#include "dos/dos.h"
#include "host/lock_holders.h"
#include "run/lock_wait.h"

namespace {

std::uint32_t recordWanted = 0; // from 1

bool TryLockFileList() {
    return dos::TryLock(runState.fileList, dos::Trap::on);
}

host::LockHolder HolderOfFileList() {
    return host::HolderOf(runState.fileList);
}

bool TryLockRecord() {
    return dos::TryLockRecord(runState.fileList, recordWanted - 1u, dos::Trap::on);
}

host::LockHolder HolderOfRecord() {
    return host::HolderOfRecord(runState.fileList, recordWanted - 1u);
}

} // namespace

void WaitForTheList() {
    // Chosen: runs started together take turns: each one sees the list as the
    // one before it left it (the list that the name stands for once the lock
    // is held, should another program have put a new one in its place).
    WaitForLock(
        {TryLockFileList, HolderOfFileList, "Waiting for the file list...", "the file list"});
}

// Chosen: the record is taken for writing before the placement's first
// write (an eviction's emptied record, or the new entry) and kept until its
// last: a DOS program that reads the record under its lock is waited for,
// with the line and the bound of any wait, before anything has changed; once
// the first write is done, nothing waits.
void WaitForRecordOfList(std::uint32_t slot) {
    recordWanted = slot;
    const std::string number = std::to_string(slot);
    WaitForLock({TryLockRecord, HolderOfRecord,
                 CountedString<80>("Waiting for record " + number + " of the file list..."),
                 "record " + number + " of the file list"});
}

void LetGoOfRecordOfList() {
    dos::UnlockRecord(runState.fileList);
}
