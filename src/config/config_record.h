// The board's configuration record, VANTRELL.CFG: 1879 bytes, little-endian.
//
// The record is kept as its bytes, so that every byte the board's other
// programs stored (reserved ones included) survives a load unchanged. Fields
// are read and written at their offsets, never through a packed struct.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "common/counted_string.h"

inline constexpr std::size_t kConfigRecordSize = 1879;

struct ConfigRecord {
    // Every byte of the record as stored; the named fields below are read
    // from and written to it at their offsets.
    std::array<std::uint8_t, kConfigRecordSize> bytes{};
};

// What the module keeps: the one record of the run, all zero until the
// configuration is loaded, read-only afterwards. The loader puts the record
// it has read or made here through SetConfigRecord.
struct ConfigState {
    ConfigRecord configRecord;
};
extern ConfigState configState;

void SetConfigRecord(const ConfigRecord& record);
// The state as at start-up (all zero), for the test support.
void ResetConfigState();

// A text field: a counted string of capacity N, the length byte at offset,
// then the N characters. The capacity is part of the field, so a text
// stored there is cut to it and one read from it has its size.
template <std::size_t N> struct CountedField { std::size_t offset; };

// Where the fields that are read or made outside this module lie. The whole
// layout, with every field's default, is in config_record.cpp; the gaps
// between the fields are reserved.
namespace config_field {
inline constexpr CountedField<40> messageDirectory{726};
inline constexpr CountedField<40> libraryDirectory{767};
inline constexpr CountedField<40> fileDirectory{808};
inline constexpr std::size_t maxListEntries = 853; // int32
inline constexpr CountedField<20> guestName{1143};
inline constexpr std::size_t guestLevel = 1164; // int32
inline constexpr CountedField<40> setupCommandB{1646};
inline constexpr std::size_t bitRates = 1771; // eight int32, entries 1 to 8
} // namespace config_field

// ---- raw field access, for this module and the tests that lay out records --------

void StoreInt32(ConfigRecord& record, std::size_t offset, std::int32_t value);

// A text field as stored.
// Mended: a length byte beyond the field's capacity (a damaged or foreign
// file) counts as the capacity: nothing past the field is ever read.
template <std::size_t N>
CountedString<N> TextAt(const ConfigRecord& record, CountedField<N> field) {
    CountedString<N> text;
    std::size_t length = std::min<std::size_t>(record.bytes[field.offset], N);
    for (std::size_t i = 0; i < length; ++i) {
        text.chars[i] = record.bytes[field.offset + 1 + i];
    }
    text.length = static_cast<std::uint8_t>(length);
    return text;
}

// Stores the length byte and the counted characters, the text cut to the
// field's capacity; the field's bytes after them keep what they held, as
// with every counted-string assignment.
template <std::size_t N>
void StoreText(ConfigRecord& record, CountedField<N> field,
               const std::type_identity_t<CountedString<N>>& text) {
    record.bytes[field.offset] = text.length;
    for (std::size_t i = 0; i < text.length; ++i) {
        record.bytes[field.offset + 1 + i] = text.chars[i];
    }
}

// ---- the fields the program uses ---------------------------------------------

CountedString<40> FileDirectory(const ConfigRecord& record);
std::int32_t MaxListEntries(const ConfigRecord& record);
std::int32_t GuestLevel(const ConfigRecord& record);

// ---- defaults ------------------------------------------------------------------

// The default record for a colour or a monochrome display, the
// HomeDirectory and the number of logical drives: every field, the data
// directories beneath the HomeDirectory when there are more than two drives.
// Makes no directory.
ConfigRecord DefaultConfigRecord(bool colourDisplay, const CountedString<40>& homeDirectory,
                                 std::uint8_t driveCount);
// The completions of a loaded record, in configState.configRecord: zero bit
// rates get their defaults, an empty guest name "GUEST".
void FillBitRateDefaults();
void FillGuestNameDefault();

// ---- steps of the above, exported for their unit tests ----------------------------

// An index outside 1 to 8 changes nothing.
void SetBitRateDefault(std::uint8_t index, std::int32_t value);
// The two fields that the completions fill, as they stand.
CountedString<20> GuestName(const ConfigRecord& record);
std::int32_t BitRate(const ConfigRecord& record, int index); // 1 to 8; 0 for any other index
