// Turns the bytes a terminal (or a pipe) sends into the keys of a PC
// keyboard: ordinary characters in CP437, extended keys as 0 and the scan
// code, exactly as ReadKey hands them out; xterm SGR mouse reports apart; and
// Ctrl+C as the break key.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pc {

// One xterm SGR mouse report: ESC [ < code ; column ; row M (press or
// motion) or m (release). Column and row count from 1.
struct SgrMouseReport {
    int code;
    int column;
    int row;
    bool release;
};

struct DecodedInput {
    std::string keys; // PC key bytes
    std::vector<SgrMouseReport> mouse;
    bool breakKey = false;
};

struct KeyDecoder {
    std::string pending;      // the start of a sequence that is not complete yet
    bool afterReturn = false; // the last key was a CR, so a LF right after it is the same Enter
};

// Decodes what it can of the bytes; an incomplete sequence at the end is
// kept for the next call.
void DecodeBytes(KeyDecoder& decoder, std::string_view bytes, DecodedInput& out);
// Nothing more came (a short quiet, or the end of input): a lone Esc is the
// Esc key, the rest of an unfinished sequence counts as typed.
void FlushPending(KeyDecoder& decoder, DecodedInput& out);

} // namespace pc
