// Signal handlers of the platform layer: installing one, and taking a
// signal as it would have been taken without one.
#pragma once

#include <signal.h>

#include <initializer_list>
#include <span>

namespace dos {

// Mended: the signals that end a run, besides the break key: SIGTERM,
// SIGHUP, SIGQUIT, and every other signal whose default ends the process and
// that another program or the host sends it (SIGALRM from timeout -s ALRM,
// SIGXCPU at a CPU limit, SIGUSR1, ...), so that none of them leaves the
// terminal in raw mode with mouse reporting on, nor a change untold.
inline constexpr int kEndSignals[] = {SIGTERM, SIGHUP,  SIGQUIT,   SIGALRM, SIGUSR1,
                                      SIGUSR2, SIGPROF, SIGVTALRM, SIGXCPU, SIGPWR};

// Installs handler for the signal with the sigaction flags given
// (SA_RESTART, SA_RESETHAND); the held signals, and those of alsoHeld, wait
// while it runs.
void HandleSignal(int signalNumber, void (*handler)(int), int flags,
                  std::initializer_list<int> held = {}, std::span<const int> alsoHeld = {});
// From a handler that has put things back: the signal's default action, at
// once (the end of the process for SIGINT, SIGTERM and SIGHUP).
void TakeSignalAsDefault(int signalNumber);

} // namespace dos
