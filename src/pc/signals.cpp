// Signal handlers of the platform layer.
#include "pc/signals.h"

#include <signal.h>

#include <cstring>

namespace dos {

// Installs signal handlers with a mask merged from two lists, and lets a handler give its signal
// up to the default action.
void HandleSignal(int signalNumber, void (*handler)(int), int flags,
                  std::initializer_list<int> held, std::span<const int> alsoHeld) {
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    sigemptyset(&action.sa_mask);
    for (int heldSignal : held) {
        sigaddset(&action.sa_mask, heldSignal);
    }
    for (int heldSignal : alsoHeld) {
        sigaddset(&action.sa_mask, heldSignal);
    }
    action.sa_handler = handler;
    action.sa_flags = flags;
    ::sigaction(signalNumber, &action, nullptr);
}

// The default is set before the raise, or the handler would run again; while the signal is
// blocked, as in its own handler, it stays pending.
void TakeSignalAsDefault(int signalNumber) {
    ::signal(signalNumber, SIG_DFL);
    ::raise(signalNumber);
}

} // namespace dos
