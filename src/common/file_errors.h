// Words for a failed file operation: which operation on which file, and why.
#pragma once

#include <cstdint>

#include "common/counted_string.h"

CountedString<80> DescribeFailedOperation(const CountedString<12>& operation,
                                          const CountedString<80>& path);
// Also stores code in lastIoResult.
CountedString<80> IoErrorText(std::int16_t code);
CountedString<80> LastIoErrorText();
