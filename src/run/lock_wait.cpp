// Waiting for another run's turn with a board file: a line on the terminal,
// short steps, and the break key honoured between them.
#include "run/lock_wait.h"

#include <cstdint>

#include "console/screen.h"
#include "platform/dos.h"
#include "platform/pc.h"

namespace {

constexpr std::int16_t kLightGreen = 10;

} // namespace

// Chosen: a run waits its turn with one line on a terminal (none in plain
// text). The steps are the keyboard's own short waits for input, as a box
// waits for a key: the terminal echoes nothing meanwhile, and Ctrl+C reaches the
// program as the break key, which the key test honours at once.
void WaitForLock(bool (*tryLock)(), const CountedString<80>& waitingLine) {
    if (tryLock()) {
        return;
    }
    if (dos::StandardOutputIsConsole()) {
        WriteLineColoured(kLightGreen, waitingLine);
    }
    do {
        pc::Idle();
        pc::KeyPressed();
    } while (!tryLock());
}
