// The PC put together: the console started from its parts (the terminal,
// the video page, the keyboard and the mouse driver) and finished at the
// exit, and the words of memory the program reads, the mouse driver's
// interrupt vector among them.

#include "dos/dos.h"
#include "pc/console_internal.h"
#include "pc/pc.h"

namespace pc {
namespace {

bool started = false;

} // namespace

void internal::FinishConsole() {
    EndPlainLine();
    HandTerminalBack();
    FinishTerminal(Page());
}

void StartConsole() {
    if (started || internal::KeysChosen()) { // a test's console is in place
        return;
    }
    started = true;
    internal::TerminalStart start = internal::StartTerminal();
    internal::ResetVideo(start.pageRows, start.videoMode, start.column, start.row);
    internal::UseInputFromStdin();
    internal::ResetMouse(start.mouse, internal::HostMouseReports());
    dos::AddExitStep(internal::FinishConsole);
}

std::uint16_t PeekWord(std::uint16_t segment, std::uint16_t offset) {
    if (segment == 0 && (offset == 0xCC || offset == 0xCE)) {
        // The interrupt 33h vector: a driver's offset and segment, or nothing.
        if (!internal::MouseDriverPresent()) {
            return 0;
        }
        return offset == 0xCC ? 0x0100 : 0xC800;
    }
    return static_cast<std::uint16_t>(
        PeekByte(segment, offset) | PeekByte(segment, static_cast<std::uint16_t>(offset + 1)) << 8);
}

} // namespace pc
