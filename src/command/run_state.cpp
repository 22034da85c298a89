// What the run keeps, from the command line to the end of the run.
#include "command/run_state.h"

RunState runState;

void SetLevelLetter(const CountedString<1>& letter) {
    runState.levelLetter = letter;
}

void SetAreaLetter(const CountedString<1>& letter) {
    runState.areaLetter = letter;
}

void SetRunErrorLevel(std::uint8_t errorLevel) {
    runState.runErrorLevel = errorLevel;
}

void ResetRunState() {
    if (dos::IsOpen(runState.fileList)) {
        dos::Close(runState.fileList, dos::Trap::off);
        dos::TakeIoResult();
    }
    runState = RunState{};
}
