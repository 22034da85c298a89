/*
 * Translates between CP437 bytes and Unicode, with UTF-8 as the outer form. A byte indexes the
 * constant tables directly, while a code point from 80h up is found by searching them. The text
 * conversions work one character at a time through the UTF-8 encoder or decoder and use only the
 * upper table, so control bytes pass unchanged. The low glyphs come in only through Cp437Glyph or
 * the glyphs flag. No state is kept between calls.
 */
#include "dos/cp437.h"

#include <array>

namespace dos {
namespace {

// The characters of bytes 80h to FFh.
constexpr std::array<char16_t, 128> kHigh = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5, // 88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA, // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580, // D8
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, // E8
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0, // F8
};

// The glyphs the screen shows for bytes 00h to 1Fh.
constexpr std::array<char16_t, 32> kLow = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, // 00
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C, // 08
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8, // 10
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC, // 18
};

constexpr char16_t kHouse = 0x2302; // the glyph of 7Fh

} // namespace

char32_t Cp437Glyph(std::uint8_t byte) {
    if (byte < 0x20) {
        return kLow[byte];
    }
    if (byte == 0x7F) {
        return kHouse;
    }
    if (byte < 0x80) {
        return byte;
    }
    return kHigh[byte - 0x80u];
}

// ASCII is answered before any search, so a control character such as U+000D gives its own byte
// even with glyphs set.
int Cp437OfCodePoint(char32_t codePoint, bool glyphs) {
    if (codePoint < 0x80) {
        return static_cast<int>(codePoint);
    }
    for (std::size_t i = 0; i < kHigh.size(); ++i) {
        if (kHigh[i] == codePoint) {
            return static_cast<int>(0x80 + i);
        }
    }
    if (glyphs) {
        // Starts at 1 because entry 0 is the blank, U+0020, which has already been answered as
        // 20h.
        for (std::size_t i = 1; i < kLow.size(); ++i) {
            if (kLow[i] == codePoint) {
                return static_cast<int>(i);
            }
        }
        if (codePoint == kHouse) {
            return 0x7F;
        }
    }
    return -1;
}

// The lead byte carries the top bits and each following byte six more: U+00E9 gives C3 A9.
void AppendUtf8(std::string& out, char32_t codePoint) {
    if (codePoint < 0x80) {
        out += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        out += static_cast<char>(0xC0 | (codePoint >> 6));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        out += static_cast<char>(0xE0 | (codePoint >> 12));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (codePoint >> 18));
        out += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
}

std::size_t DecodeUtf8(std::string_view text, std::size_t position, char32_t& codePoint) {
    // Set first, so that every early return below leaves the replacement character.
    codePoint = 0xFFFD;
    if (position >= text.size()) {
        return 0;
    }
    auto lead = static_cast<std::uint8_t>(text[position]);
    std::size_t length = 0;
    char32_t value = 0;
    char32_t least = 0;
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1Fu;
        least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0Fu;
        least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07u;
        least = 0x10000;
    } else {
        // A stray continuation byte, C0 or C1 (which could only begin an overlong form), or F5 and
        // above (past U+10FFFF).
        return 1;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if (position + i >= text.size()) {
            return 0;
        }
        auto next = static_cast<std::uint8_t>(text[position + i]);
        if ((next & 0xC0) != 0x80) {
            // Only the lead byte is used up, so the byte that broke the sequence is decoded afresh
            // and a valid character there is not lost.
            return 1;
        }
        // E2 94 80 goes 2h, 94h, 2500h, which the upper table holds for byte C4h.
        value = (value << 6) | (next & 0x3Fu);
    }
    // Rejects overlong forms, surrogates and values past the Unicode range. E0 80 80 gives 0,
    // below 800h, and its three bytes then count as three bad characters.
    if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        return 1;
    }
    codePoint = value;
    return length;
}

std::string Cp437ToUtf8(std::string_view cp437) {
    std::string out;
    out.reserve(cp437.size());
    for (char c : cp437) {
        auto byte = static_cast<std::uint8_t>(c);
        // Reads the table directly and not through Cp437Glyph, which would turn a line end into a
        // glyph.
        AppendUtf8(out, byte < 0x80 ? char32_t{byte} : char32_t{kHigh[byte - 0x80u]});
    }
    return out;
}

std::string Utf8ToCp437(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    std::size_t position = 0;
    while (position < utf8.size()) {
        char32_t codePoint = 0;
        std::size_t used = DecodeUtf8(utf8, position, codePoint);
        if (used == 0) { // a sequence cut off at the end
            out += '?';
            // The whole cut-off tail becomes one '?'. Going on would loop forever, as the position
            // would not advance.
            break;
        }
        position += used;
        // Without glyphs, a heart (U+2665) becomes '?' and not control byte 03h.
        int byte = Cp437OfCodePoint(codePoint);
        out += byte < 0 ? '?' : static_cast<char>(byte);
    }
    return out;
}

// Decodes from the start, since characters differ in length, and counts as Utf8ToCp437 does, one
// per output byte. Position 0 matches nothing and gives false.
bool CharacterIsExact(std::string_view utf8, std::size_t position) {
    std::size_t at = 0;
    for (std::size_t character = 1; at < utf8.size(); ++character) {
        char32_t codePoint = 0;
        const std::size_t used = DecodeUtf8(utf8, at, codePoint);
        if (used == 0) {
            return false; // a sequence cut off at the end
        }
        if (character == position) {
            return Cp437OfCodePoint(codePoint) >= 0; // a malformed byte decodes as U+FFFD
        }
        at += used;
    }
    return false;
}

} // namespace dos
