// Waiting for another run's turn with a board file.
#pragma once

#include "common/counted_string.h"

// Takes a lock through tryLock, which answers true once the lock is held.
// While another run holds it, waitingLine is shown on a terminal (plain text
// shows nothing), the run waits in short steps, and the break key ends it at
// once with exit code 255, as at any console write.
void WaitForLock(bool (*tryLock)(), const CountedString<80>& waitingLine);
