// What only the tests use of the placement (placement.h): the plain form of
// its comparison of a record's text, for the fuzz target that runs a
// placement of its own beside the program's and compares the two.
#pragma once

#include <cstddef>
#include <cstdint>

#include "command/file_list_entry.h"
#include "command/placement.h"
#include "common/counted_string.h"

namespace entry_bytes {

// The text field of capacity N at offset at equals text, letter for letter,
// as the list compares names: the plain form of the placement's own
// comparison, for the fuzz target's placement beside it.
template <std::size_t N>
bool TextIs(const std::uint8_t* bytes, std::size_t at, const CountedString<N>& text) {
    std::size_t length = bytes[at] > N ? N : bytes[at];
    if (length != text.length) {
        return false;
    }
    for (std::size_t i = 0; i < length; ++i) {
        if (bytes[at + 1 + i] != text.chars[i]) {
            return false;
        }
    }
    return true;
}

} // namespace entry_bytes
