// Waiting for another run's turn with a board file: a line on the terminal,
// short steps, and the break key honoured between them.
#include "run/lock_wait.h"

#include <cstdint>

#include "console/colours.h"
#include "console/screen.h"
#include "dos/dos.h"
#include "pc/pc.h"

namespace {} // namespace

// Chosen: a run waits its turn with one line on a terminal (none in plain
// text), in short steps: the terminal echoes nothing meanwhile, Ctrl+C ends
// the run at once as the break key, Ctrl+Z stops it as outside a box, and no
// mouse is reported (no box is there to take it).
void WaitForLock(bool (*tryLock)(), const CountedString<80>& waitingLine) {
    if (tryLock()) {
        return;
    }
    if (dos::StandardOutputIsConsole()) {
        WriteLineColoured(kLightGreen, waitingLine);
    }
    do {
        pc::WaitForTurn();
    } while (!tryLock());
}
