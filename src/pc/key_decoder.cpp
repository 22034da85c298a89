#include "pc/key_decoder.h"

#include <array>
#include <cstddef>

#include "dos/cp437.h"

namespace pc {
namespace {

constexpr char kEsc = '\x1b';

enum class Key { up, down, left, right, home, end, pageUp, pageDown, insert, del, f1 };

// PC scan codes of the grey keys and function keys: plain (and with Shift),
// with Ctrl, with Alt.
struct ScanCodes {
    std::uint8_t plain, shift, ctrl, alt;
};

constexpr std::array<ScanCodes, 10> kMovementKeys = {{
    {72, 72, 141, 152}, // up
    {80, 80, 145, 160}, // down
    {75, 75, 115, 155}, // left
    {77, 77, 116, 157}, // right
    {71, 71, 119, 151}, // home
    {79, 79, 117, 159}, // end
    {73, 73, 132, 153}, // page up
    {81, 81, 118, 161}, // page down
    {82, 82, 146, 162}, // insert
    {83, 83, 147, 163}, // delete
}};

ScanCodes FunctionKey(int number) { // 1 to 12
    if (number == 11) {
        return {133, 135, 137, 139};
    }
    if (number == 12) {
        return {134, 136, 138, 140};
    }
    auto i = static_cast<std::uint8_t>(number - 1);
    return {static_cast<std::uint8_t>(59 + i), static_cast<std::uint8_t>(84 + i),
            static_cast<std::uint8_t>(94 + i), static_cast<std::uint8_t>(104 + i)};
}

// xterm's modifier parameter: 1 + (Shift 1, Alt 2, Ctrl 4).
std::uint8_t WithModifier(ScanCodes codes, int modifier) {
    int bits = modifier > 1 ? modifier - 1 : 0;
    if (bits & 2) {
        return codes.alt;
    }
    if (bits & 4) {
        return codes.ctrl;
    }
    if (bits & 1) {
        return codes.shift;
    }
    return codes.plain;
}

void AddExtended(DecodedInput& out, std::uint8_t scan) {
    out.keys += '\0';
    out.keys += static_cast<char>(scan);
}

void AddMovement(DecodedInput& out, Key key, int modifier) {
    AddExtended(out, WithModifier(kMovementKeys[static_cast<std::size_t>(key)], modifier));
}

void AddFunction(DecodedInput& out, int number, int modifier) {
    AddExtended(out, WithModifier(FunctionKey(number), modifier));
}

// The scan code that Alt gives with a character, or 0.
std::uint8_t AltScanCode(char c) {
    static constexpr std::array<std::uint8_t, 26> kLetters = {30, 48, 46, 32, 18, 33, 34, 35, 23,
                                                              36, 37, 38, 50, 49, 24, 25, 16, 19,
                                                              31, 20, 22, 47, 17, 45, 21, 44};
    if (c >= 'a' && c <= 'z') {
        return kLetters[static_cast<std::size_t>(c - 'a')];
    }
    if (c >= 'A' && c <= 'Z') {
        return kLetters[static_cast<std::size_t>(c - 'A')];
    }
    if (c >= '1' && c <= '9') {
        return static_cast<std::uint8_t>(120 + (c - '1'));
    }
    switch (c) {
    case '0':
        return 129;
    case '-':
        return 130;
    case '=':
        return 131;
    case '[':
        return 26;
    case ']':
        return 27;
    case ';':
        return 39;
    case '\'':
        return 40;
    case '`':
        return 41;
    case '\\':
        return 43;
    case ',':
        return 51;
    case '.':
        return 52;
    case '/':
        return 53;
    case '\r':
        return 28;
    case '\t':
        return 165;
    case '\x7f':
    case '\b':
        return 14;
    default:
        return 0;
    }
}

// Numbers of a parameter string "a;b;c"; an empty one counts as missing (-1).
std::array<int, 3> Parameters(std::string_view text) {
    std::array<int, 3> values = {-1, -1, -1};
    std::size_t index = 0;
    for (char c : text) {
        if (c == ';') {
            if (++index == values.size()) {
                break;
            }
        } else if (c >= '0' && c <= '9') {
            int digit = c - '0';
            values[index] = values[index] < 0 ? digit : values[index] * 10 + digit;
            if (values[index] > 100000) {
                values[index] = 100000;
            }
        } else {
            values[index] = -2; // something that is no number
        }
    }
    return values;
}

// The fields of an SGR mouse report, "code;column;row": exactly three
// numbers of decimal digits, the cell counted from 1. Anything else (a sign,
// a missing or extra field, a stray character) is no report.
bool ParseMouseFields(std::string_view text, std::array<int, 3>& values) {
    constexpr std::size_t kMostDigits = 5;
    std::size_t index = 0;
    std::size_t digits = 0;
    values = {0, 0, 0};
    for (char c : text) {
        if (c == ';') {
            if (digits == 0 || ++index == values.size()) {
                return false;
            }
            digits = 0;
        } else if (c >= '0' && c <= '9' && digits < kMostDigits) {
            values[index] = values[index] * 10 + (c - '0');
            ++digits;
        } else {
            return false;
        }
    }
    return index == values.size() - 1 && digits > 0 && values[0] <= 255 && values[1] >= 1 &&
           values[2] >= 1;
}

void DecodeCsi(std::string_view parameters, char final, DecodedInput& out) {
    if (!parameters.empty() && parameters[0] == '<') {
        std::array<int, 3> values;
        if ((final == 'M' || final == 'm') && ParseMouseFields(parameters.substr(1), values)) {
            out.mouse.push_back({values[0], values[1], values[2], final == 'm'});
        }
        return; // a malformed report is dropped whole
    }
    auto values = Parameters(parameters);
    if (values[0] == -2 || values[1] == -2) {
        return; // private or unknown sequences say nothing about keys
    }
    int modifier = values[1] < 0 ? 1 : values[1];
    switch (final) {
    case 'A':
        AddMovement(out, Key::up, modifier);
        return;
    case 'B':
        AddMovement(out, Key::down, modifier);
        return;
    case 'C':
        AddMovement(out, Key::right, modifier);
        return;
    case 'D':
        AddMovement(out, Key::left, modifier);
        return;
    case 'H':
        AddMovement(out, Key::home, modifier);
        return;
    case 'F':
        AddMovement(out, Key::end, modifier);
        return;
    case 'P':
        AddFunction(out, 1, modifier);
        return;
    case 'Q':
        AddFunction(out, 2, modifier);
        return;
    case 'R':
        // ESC [ row ; column R is also the answer to a cursor position query,
        // which is no key; F3 only comes as ESC [ R or ESC [ 1 ; m R.
        if (values[0] <= 1) {
            AddFunction(out, 3, modifier);
        }
        return;
    case 'S':
        AddFunction(out, 4, modifier);
        return;
    case 'Z':
        AddExtended(out, 15);
        return; // Shift+Tab
    case '~':
        break;
    default:
        return;
    }
    switch (values[0]) {
    case 1:
    case 7:
        AddMovement(out, Key::home, modifier);
        return;
    case 2:
        AddMovement(out, Key::insert, modifier);
        return;
    case 3:
        AddMovement(out, Key::del, modifier);
        return;
    case 4:
    case 8:
        AddMovement(out, Key::end, modifier);
        return;
    case 5:
        AddMovement(out, Key::pageUp, modifier);
        return;
    case 6:
        AddMovement(out, Key::pageDown, modifier);
        return;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
        AddFunction(out, values[0] - 10, modifier);
        return;
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
        AddFunction(out, values[0] - 11, modifier);
        return;
    case 23:
        AddFunction(out, 11, modifier);
        return;
    case 24:
        AddFunction(out, 12, modifier);
        return;
    default:
        return;
    }
}

void DecodeSs3(char c, DecodedInput& out) {
    switch (c) {
    case 'A':
        AddMovement(out, Key::up, 1);
        return;
    case 'B':
        AddMovement(out, Key::down, 1);
        return;
    case 'C':
        AddMovement(out, Key::right, 1);
        return;
    case 'D':
        AddMovement(out, Key::left, 1);
        return;
    case 'H':
        AddMovement(out, Key::home, 1);
        return;
    case 'F':
        AddMovement(out, Key::end, 1);
        return;
    case 'P':
        AddFunction(out, 1, 1);
        return;
    case 'Q':
        AddFunction(out, 2, 1);
        return;
    case 'R':
        AddFunction(out, 3, 1);
        return;
    case 'S':
        AddFunction(out, 4, 1);
        return;
    case 'M':
        out.keys += '\r';
        return; // Enter of the keypad
    default:
        return;
    }
}

constexpr std::size_t kLongestSequence = 64;

// Decodes the escape sequence at the start of text. Answers the bytes used,
// or 0 when the sequence is not complete yet.
std::size_t DecodeEscape(std::string_view text, DecodedInput& out) {
    if (text.size() < 2) {
        return 0;
    }
    char second = text[1];
    if (second == '[') {
        if (text.size() < 3) {
            return 0;
        }
        if (text[2] == '[') { // the Linux console's F1 to F5: ESC [ [ A to E
            if (text.size() < 4) {
                return 0;
            }
            if (text[3] >= 'A' && text[3] <= 'E') {
                AddFunction(out, text[3] - 'A' + 1, 1);
            }
            return 4;
        }
        std::size_t end = 2;
        while (end < text.size() && end < kLongestSequence) {
            auto c = static_cast<unsigned char>(text[end]);
            if (c >= 0x40 && c <= 0x7E) {
                DecodeCsi(text.substr(2, end - 2), static_cast<char>(c), out);
                return end + 1;
            }
            if (c < 0x20 || c > 0x3F) {
                return end; // broken off: what came so far is dropped
            }
            ++end;
        }
        return end >= kLongestSequence ? end : 0;
    }
    if (second == 'O') {
        if (text.size() < 3) {
            return 0;
        }
        DecodeSs3(text[2], out);
        return 3;
    }
    if (second == kEsc) {
        out.keys += kEsc; // the first of two Esc keys
        return 1;
    }
    if (std::uint8_t scan = AltScanCode(second); scan != 0) {
        AddExtended(out, scan);
        return 2;
    }
    out.keys += kEsc; // Esc, then whatever follows as typed
    return 1;
}

// Decodes the key at the start of text; answers the bytes used, or 0 when
// more bytes are needed.
std::size_t DecodeOne(KeyDecoder& decoder, std::string_view text, DecodedInput& out) {
    auto c = static_cast<unsigned char>(text[0]);
    bool afterReturn = decoder.afterReturn;
    decoder.afterReturn = false;
    switch (c) {
    case 0x1b: {
        std::size_t used = DecodeEscape(text, out);
        if (used == 0) {
            decoder.afterReturn = afterReturn;
        }
        return used;
    }
    case '\r':
        out.keys += '\r';
        decoder.afterReturn = true;
        return 1;
    case '\n':
        // Chosen: from a pipe a line feed is Enter, and CR LF one Enter.
        if (!afterReturn) {
            out.keys += '\r';
        }
        return 1;
    case 0x03:
        out.breakKey = true;
        return 1;
    case 0x00:
        AddExtended(out, 3);
        return 1; // Ctrl+@ is an extended key on the PC
    case 0x7f:
    case 0x08:
        out.keys += '\b';
        return 1;
    default:
        break;
    }
    if (c < 0x80) {
        out.keys += static_cast<char>(c);
        return 1;
    }
    char32_t codePoint = 0;
    std::size_t used = dos::DecodeUtf8(text, 0, codePoint);
    if (used == 0) {
        decoder.afterReturn = afterReturn;
        return 0;
    }
    int byte = dos::Cp437OfCodePoint(codePoint);
    if (byte > 0 && codePoint != 0xFFFD) {
        out.keys += static_cast<char>(byte);
    }
    return used;
}

} // namespace

void DecodeBytes(KeyDecoder& decoder, std::string_view bytes, DecodedInput& out) {
    decoder.pending.append(bytes);
    std::size_t position = 0;
    while (position < decoder.pending.size()) {
        std::size_t used =
            DecodeOne(decoder, std::string_view(decoder.pending).substr(position), out);
        if (used == 0) {
            break;
        }
        position += used;
    }
    decoder.pending.erase(0, position);
}

void FlushPending(KeyDecoder& decoder, DecodedInput& out) {
    std::string rest;
    rest.swap(decoder.pending);
    if (rest.empty() || rest[0] != kEsc) {
        return; // the start of a character that never ended
    }
    if (rest.size() == 2) {
        if (std::uint8_t scan = AltScanCode(rest[1]); scan != 0) {
            AddExtended(out, scan); // Alt+O and Alt+[ look like the start of a sequence
            return;
        }
    }
    out.keys += kEsc;
    for (std::size_t i = 1; i < rest.size(); ++i) {
        if (rest[i] >= 0x20 && rest[i] < 0x7f) {
            out.keys += rest[i];
        }
    }
}

} // namespace pc
