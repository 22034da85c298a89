// Waiting for another run's turn with a board file: a line on the terminal,
// short steps, and the break key honoured between them.
#include "common/lock_wait.h"

#include <cstdint>

#include "console/screen.h"
#include "platform/dos.h"
#include "platform/pc.h"

namespace {

constexpr unsigned kStepMillis = 50;
constexpr std::int16_t kLightGreen = 10;

} // namespace

void WaitForLock(bool (*tryLock)(), const CountedString<80>& waitingLine) {
    if (tryLock()) {
        return;
    }
    if (dos::StandardOutputIsConsole()) {
        WriteLineColoured(kLightGreen, waitingLine);
    }
    do {
        pc::Delay(kStepMillis);
        pc::WriteText(""); // a pending break key is honoured at a console write
    } while (!tryLock());
}
