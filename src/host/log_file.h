// A log that the program owns, such as its history BRIMFOLD.LOG: lines
// appended, each run's in one write, and the local time to stamp them with.
#pragma once

#include <string>
#include <string_view>

#include "dos/dos.h"

namespace host {

// The local time now, ISO 8601 with the offset from UTC:
// "2026-12-21T07:10:00+01:00".
std::string LocalTimeText();

// Appends the UTF-8 text to the file of that DOS name, through the file
// services (on the host: dos/log_append.cpp), in one write(2),
// opened for appending only. The name is never followed as a symbolic link,
// and a FIFO, a device, a directory or a file of several hard links is never
// written (5); nothing waits. A file that is not there is created with the
// permission bits, owner and group of the model file (the board's list), or
// without a model with those of its directory less the x bits. A write the
// host takes only in part is taken back, so the file never ends in half a
// line. Answers 0, or the DOS error of the failure.
dos::IoResult AppendToLog(std::string_view dosName, std::string_view text,
                          std::string_view modelDosName);

} // namespace host
