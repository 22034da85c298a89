// Words for a failed file operation: which operation on which file, and why.
#pragma once

#include <cstdint>

#include "common/counted_string.h"

CountedString<80> DescribeFailedOperation(const CountedString<12>& operation,
                                          const CountedString<80>& path);
// The words for code. It also stores code as the last IoResult (through
// SetLastIoResult), so that LastIoErrorText tells it again.
CountedString<80> IoErrorText(std::int16_t code);
// The words for the last IoResult; leaves it as it is.
CountedString<80> LastIoErrorText();
