// Pure text operations on counted strings. None of them fails or keeps state.
#include "common/text.h"

#include <cstddef>
#include <cstdint>

namespace {

// width copies of the fill character: the ground both filling operations lay
// their text over, so the result is always exactly width characters long.
Text FilledText(std::uint8_t width, std::uint8_t fill) {
    Text result;
    for (std::size_t i = 0; i < width; ++i) {
        result.chars[i] = fill;
    }
    result.length = width;
    return result;
}

} // namespace

Text LeftAlignedText(const Text& text, std::uint8_t width, std::uint8_t fill) {
    Text result = FilledText(width, fill);
    std::size_t count = text.length < width ? text.length : width;
    for (std::size_t i = 0; i < count; ++i) {
        result.chars[i] = text.chars[i];
    }
    return result;
}

Text RightAlignedText(const Text& text, std::uint8_t width, std::uint8_t fill) {
    Text result = FilledText(width, fill);
    if (text.length > width) {
        // A text too long for the width keeps its beginning, not its end.
        for (std::size_t i = 0; i < width; ++i) {
            result.chars[i] = text.chars[i];
        }
        return result;
    }
    std::size_t start = width - text.length;
    for (std::size_t i = 0; i < text.length; ++i) {
        result.chars[start + i] = text.chars[i];
    }
    return result;
}

Text UpperText(const Text& text) {
    Text result = text;
    for (std::size_t i = 0; i < result.length; ++i) {
        result.chars[i] = UpperLetter(result.chars[i]);
    }
    return result;
}

namespace {

Text StripLeft(std::uint8_t character, const Text& text) {
    std::size_t first = 0;
    while (first < text.length && text.chars[first] == character) {
        ++first;
    }
    Text result;
    for (std::size_t i = first; i < text.length; ++i) {
        result.chars[i - first] = text.chars[i];
    }
    result.length = static_cast<std::uint8_t>(text.length - first);
    return result;
}

Text StripRight(std::uint8_t character, const Text& text) {
    Text result = text;
    while (result.length > 0 && result.chars[result.length - 1] == character) {
        result.length = static_cast<std::uint8_t>(result.length - 1);
    }
    return result;
}

Text StripAll(std::uint8_t character, const Text& text) {
    Text result;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < text.length; ++i) {
        if (text.chars[i] != character) {
            result.chars[kept++] = text.chars[i];
        }
    }
    result.length = static_cast<std::uint8_t>(kept);
    return result;
}

} // namespace

Text StripText(std::uint8_t mode, std::uint8_t character, const Text& text) {
    std::uint8_t upperMode = UpperText(CharText(mode)).CharAt(1);
    switch (upperMode) {
    case 'L':
        return StripLeft(character, text);
    case 'R':
        return StripRight(character, text);
    case 'B':
        return StripRight(character, StripLeft(character, text));
    case 'A':
        return StripAll(character, text);
    default:
        return text;
    }
}

Text NumberText(std::int32_t number) {
    // Worked in 64 bits so that the most negative number has a magnitude too.
    std::int64_t value = number;
    bool negative = value < 0;
    std::uint64_t magnitude = static_cast<std::uint64_t>(negative ? -value : value);
    char digits[24];
    std::size_t count = 0;
    do {
        digits[count++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    Text result;
    if (negative) {
        AppendChar(result, '-');
    }
    while (count > 0) {
        AppendChar(result, static_cast<std::uint8_t>(digits[--count]));
    }
    return result;
}
