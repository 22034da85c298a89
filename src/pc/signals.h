// Signal handlers of the platform layer: installing one, and taking a
// signal as it would have been taken without one.
#pragma once

#include <initializer_list>

namespace dos {

// Installs handler for the signal with the sigaction flags given
// (SA_RESTART, SA_RESETHAND); the held signals wait while it runs.
void HandleSignal(int signalNumber, void (*handler)(int), int flags,
                  std::initializer_list<int> held = {});
// From a handler that has put things back: the signal's default action, at
// once (the end of the process for SIGINT, SIGTERM and SIGHUP).
void TakeSignalAsDefault(int signalNumber);

} // namespace dos
