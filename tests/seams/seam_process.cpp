// The test seam of the process: a scripted process host that answers the
// date, the drive count and the program path the test fixed, and ends the
// process through the test's handler; what the test left unset, it hands on
// to the host's own.
#include <utility>

#include "dos/process_host.h"
#include "seams/seam.h"

namespace seam {
namespace {

class ScriptedProcess final : public dos::ProcessHost {
  public:
    std::optional<dos::Date> date;
    std::optional<std::uint8_t> driveCount;
    std::optional<std::string> programPath;
    ExitHandler exitHandler = nullptr;

    dos::Date Today() override { return date ? *date : Host().Today(); }
    std::string ProgramPath() override { return programPath ? *programPath : Host().ProgramPath(); }
    std::uint8_t DriveCount() override { return driveCount ? *driveCount : Host().DriveCount(); }
    void End(std::uint8_t exitCode) override {
        if (exitHandler != nullptr) {
            exitHandler(exitCode);
        }
        Host().End(exitCode);
    }
    void EndBySignal(int signalNumber) override {
        if (exitHandler != nullptr) {
            exitHandler(128 + signalNumber);
        }
        Host().EndBySignal(signalNumber);
    }

  private:
    static dos::ProcessHost& Host() { return dos::HostsOwnProcess(); }
};

// In place from the first value a test fixes.
ScriptedProcess& Scripted() {
    static ScriptedProcess scripted;
    dos::UseProcessHost(&scripted);
    return scripted;
}

} // namespace

void SetDate(std::optional<dos::Date> date) {
    Scripted().date = date;
}

void SetDriveCount(std::optional<std::uint8_t> count) {
    Scripted().driveCount = count;
}

void SetProgramPath(std::optional<std::string> hostPath) {
    Scripted().programPath = std::move(hostPath);
}

void SetExitHandler(ExitHandler handler) {
    Scripted().exitHandler = handler;
}

namespace {

[[noreturn]] void ThrowProgramEnded(int exitCode) {
    throw ProgramEnded{exitCode};
}

} // namespace

void ThrowAtExit() {
    SetExitHandler(ThrowProgramEnded);
}

void ClearExitSteps() {
    dos::ForgetExitSteps();
}

} // namespace seam
