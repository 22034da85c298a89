// The PC code page 437 and UTF-8, the host's encoding. Inside the program
// every text is CP437 bytes; names and text for the host are UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace dos {

// Text: bytes below 80h are ASCII and stay as they are (control bytes
// included); bytes from 80h on become the characters they show on a PC.
std::string Cp437ToUtf8(std::string_view cp437);
// The reverse of Cp437ToUtf8. A character the code page lacks, and a byte
// that is no valid UTF-8, becomes '?'.
std::string Utf8ToCp437(std::string_view utf8);
// False when the character at position (from 1) of UTF-8 text is one that
// Utf8ToCp437 makes '?' (a character the code page lacks, or a byte that is
// no UTF-8), or when the text has no such character.
bool CharacterIsExact(std::string_view utf8, std::size_t position);

// The character a CP437 byte shows on screen: as Cp437ToUtf8, except that the
// control bytes 01h-1Fh and 7Fh show their glyphs (smiley, arrows, house) and
// 00h shows as a blank.
char32_t Cp437Glyph(std::uint8_t byte);
// The CP437 byte of a character, or -1 when the code page lacks it. With
// glyphs set, the glyphs of the control bytes map back to those bytes too.
int Cp437OfCodePoint(char32_t codePoint, bool glyphs = false);

// a to z as A to Z; every other byte as it is, those from 80h on included:
// the one case folding of names, patterns, keys and texts.
constexpr std::uint8_t UpperAscii(std::uint8_t c) {
    return (c >= 'a' && c <= 'z') ? static_cast<std::uint8_t>(c - ('a' - 'A')) : c;
}
constexpr char UpperAscii(char c) {
    return static_cast<char>(UpperAscii(static_cast<std::uint8_t>(c)));
}

// Appends the UTF-8 form of a code point.
void AppendUtf8(std::string& out, char32_t codePoint);
// Decodes one character of text at position: returns the number of bytes it
// takes (at least 1 while position < text.size()) and sets codePoint, which is
// U+FFFD for a byte that starts no valid sequence. An incomplete sequence at
// the end of text answers 0, so a reader of a stream can wait for more bytes.
std::size_t DecodeUtf8(std::string_view text, std::size_t position, char32_t& codePoint);

} // namespace dos
