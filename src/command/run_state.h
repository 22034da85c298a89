// What the run keeps, from the command line to the end of the run: the
// level and the area of the GIVE, the file list it works on and the
// ErrorLevel the run ends with. The command line sets it; the placement,
// the entry and the dry run's account read it.
#pragma once

#include <cstdint>

#include "common/counted_string.h"
#include "dos/dos.h"

struct RunState {
    CountedString<1> levelLetter;
    CountedString<1> areaLetter;
    std::uint8_t runErrorLevel = 0;
    // VANTRELL.SOF, open for reading and writing from the end of the
    // command line's checks to the end of the run.
    dos::RecordFile fileList;
};
extern RunState runState;

void SetLevelLetter(const CountedString<1>& letter);
void SetAreaLetter(const CountedString<1>& letter);
void SetRunErrorLevel(std::uint8_t errorLevel);
// The state as at start-up (the list closed), for the test support.
void ResetRunState();
