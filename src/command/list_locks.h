// The file list's locks, each taken through the run's one lock wait: the
// runs' turn with the whole list, and the write lock of the record that the
// placement changes.
#pragma once

#include <cstdint>

// Once the list is open: its turn, and the read lock of the DOS side's kind
// on the whole list, held until the list is closed.
void WaitForTheList();
// Before the placement's first write of the record slot (from 1), held until
// its last: a reader of that record keeps the run waiting before anything
// has changed, never in the middle of a change.
void WaitForRecordOfList(std::uint32_t slot);
// Once the record's last write is done: back to the read lock.
void LetGoOfRecordOfList();
