// What the process takes from the host: today's date, the program's own
// path, the number of drives, and the end of the process once its exit
// steps have run. The host's own answers them unless another process host
// is put in its place, as the tests put a scripted one (tests/seams/). Only
// the platform layer and tests/seams/ include this header.
#pragma once

#include <cstdint>
#include <string>

#include "dos/dos.h"

namespace dos {

class ProcessHost {
  public:
    virtual ~ProcessHost() = default;
    // The local date.
    virtual Date Today() = 0;
    // The running program's real path on the host (links followed), the
    // same for the whole run; empty when it cannot be read.
    virtual std::string ProgramPath() = 0;
    virtual std::uint8_t DriveCount() = 0;
    // The end of the process with the exit code, or by the signal that the
    // run kept (the shell then sees 128 and its number). Neither returns.
    virtual void End(std::uint8_t exitCode) = 0;
    virtual void EndBySignal(int signalNumber) = 0;
};

// The host's own, which another process host may hand questions on to.
ProcessHost& HostsOwnProcess();
// From now on (nullptr: the host's own).
void UseProcessHost(ProcessHost* host);

// Forgets the exit steps and any pending run-time error reports.
void ForgetExitSteps();

} // namespace dos
