// The test seam of the DOS half of the platform layer.
#include <utility>
#include <vector>

#include "platform/overrides.h"
#include "platform/seam.h"

namespace dos::overrides {

std::optional<Date> date;
std::optional<std::uint8_t> driveCount;
std::optional<std::string> programPath;
seam::ExitHandler exitHandler = nullptr;

namespace {

struct Fault {
    seam::FileOp op;
    int remaining; // operations of that kind until it falls due
    int hostErrno;
};

std::vector<Fault> faults;

} // namespace

int InjectedErrno(seam::FileOp op) {
    int hostErrno = 0;
    for (auto fault = faults.begin(); fault != faults.end();) {
        if (fault->op == op && --fault->remaining <= 0) {
            if (hostErrno == 0) {
                hostErrno = fault->hostErrno;
            }
            fault = faults.erase(fault);
        } else {
            ++fault;
        }
    }
    return hostErrno;
}

} // namespace dos::overrides

namespace seam {

void SetDate(std::optional<dos::Date> date) {
    dos::overrides::date = date;
}

void SetDriveCount(std::optional<std::uint8_t> count) {
    dos::overrides::driveCount = count;
}

void SetProgramPath(std::optional<std::string> dosPath) {
    dos::overrides::programPath = std::move(dosPath);
}

void SetExitHandler(ExitHandler handler) {
    dos::overrides::exitHandler = handler;
}

void ClearExitSteps() {
    dos::overrides::ForgetExitSteps();
}

void FailFileOperation(FileOp op, int occurrence, int hostErrno) {
    dos::overrides::faults.push_back({op, occurrence, hostErrno});
}

void ClearFileFaults() {
    dos::overrides::faults.clear();
}

} // namespace seam
