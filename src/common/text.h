// Pure text operations on counted strings: filling to a width, upper-casing,
// stripping a character, numbers as text, appending a character.
#pragma once

#include <cstdint>

#include "common/counted_string.h"
#include "dos/cp437.h"

Text LeftAlignedText(const Text& text, std::uint8_t width, std::uint8_t fill);
Text RightAlignedText(const Text& text, std::uint8_t width, std::uint8_t fill);
// a to z as A to Z; every other byte as it is, those above 127 included.
constexpr std::uint8_t UpperLetter(std::uint8_t c) {
    return dos::UpperAscii(c);
}
// Only a to z change; bytes above 127 stay as they are.
Text UpperText(const Text& text);
// Mode L, R, B (both ends) or A (everywhere), in either case; others change nothing.
Text StripText(std::uint8_t mode, std::uint8_t character, const Text& text);
Text NumberText(std::int32_t number);

// Adds the character at the end; callers append only below the capacity.
template <std::size_t N> void AppendChar(CountedString<N>& text, std::uint8_t character) {
    if (text.length < N) {
        text.chars[text.length] = character;
        text.length = static_cast<std::uint8_t>(text.length + 1);
    }
}
