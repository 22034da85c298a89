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

#include "common/counted_string.h"

inline constexpr std::size_t kConfigRecordSize = 1879;

struct ConfigRecord {
    // Every byte of the record as stored; the named fields below are read
    // from and written to it at their offsets.
    std::array<std::uint8_t, kConfigRecordSize> bytes{};
};

// The one record of the run: all zero until the configuration is loaded.
extern ConfigRecord configRecord;

// Where each field lies. Text fields are counted strings: the length byte at
// the offset, then the characters. The gaps between them are reserved.
namespace config_field {
inline constexpr std::size_t colourDisplay = 88;          // boolean
inline constexpr std::size_t screenLines = 89;            // int32
inline constexpr std::size_t settingA = 93;               // int32
inline constexpr std::size_t phonePattern = 253;          // text of 25
inline constexpr std::size_t lineArrow = 279;             // text of 20
inline constexpr std::size_t plainArrow = 300;            // text of 20
inline constexpr std::size_t settingB = 362;              // text of 12
inline constexpr std::size_t settingC = 376;              // byte
inline constexpr std::size_t presetText = 713;            // text of 11
inline constexpr std::size_t messageDirectory = 726;      // text of 40
inline constexpr std::size_t libraryDirectory = 767;      // text of 40
inline constexpr std::size_t fileDirectory = 808;         // text of 40
inline constexpr std::size_t settingD = 849;              // int32
inline constexpr std::size_t maxListEntries = 853;        // int32
inline constexpr std::size_t settingE = 1107;             // int32
inline constexpr std::size_t settingF = 1111;             // int32
inline constexpr std::size_t settingG = 1115;             // int32
inline constexpr std::size_t settingH = 1123;             // int32
inline constexpr std::size_t settingI = 1127;             // int32
inline constexpr std::size_t settingJ = 1131;             // int32
inline constexpr std::size_t guestName = 1143;            // text of 20
inline constexpr std::size_t guestLevel = 1164;           // int32
inline constexpr std::size_t settingK = 1293;             // int32
inline constexpr std::size_t settingL = 1297;             // int32
inline constexpr std::size_t settingM = 1301;             // text of 1
inline constexpr std::size_t modemEscape = 1303;          // text of 20
inline constexpr std::size_t settingN = 1324;             // int32
inline constexpr std::size_t settingO = 1328;             // int32
inline constexpr std::size_t okResponse = 1332;           // text of 20
inline constexpr std::size_t errorResponse = 1353;        // text of 20
inline constexpr std::size_t ringResponse = 1374;         // text of 20
inline constexpr std::size_t noCarrierResponse = 1395;    // text of 20
inline constexpr std::size_t connectResponse = 1416;      // text of 20
inline constexpr std::size_t connect1200Response = 1437;  // text of 20
inline constexpr std::size_t connect2400Response = 1458;  // text of 20
inline constexpr std::size_t connect4800Response = 1479;  // text of 20
inline constexpr std::size_t connect9600Response = 1500;  // text of 20
inline constexpr std::size_t connect19200Response = 1521; // text of 20
inline constexpr std::size_t echoOffCommand = 1542;       // text of 20
inline constexpr std::size_t offHookCommand = 1563;       // text of 20
inline constexpr std::size_t onHookCommand = 1584;        // text of 20
inline constexpr std::size_t setupCommandA = 1605;        // text of 40
inline constexpr std::size_t setupCommandB = 1646;        // text of 40
inline constexpr std::size_t answerOnCommand = 1687;      // text of 20
inline constexpr std::size_t answerOffCommand = 1708;     // text of 20
inline constexpr std::size_t connect14400Response = 1729; // text of 20
inline constexpr std::size_t connect38400Response = 1750; // text of 20
inline constexpr std::size_t bitRates = 1771;             // eight int32, entries 1 to 8
} // namespace config_field

// The five characters the board's other programs find in presetText in a
// configuration that this program made.
inline constexpr const char* kPresetTextDefault = "NEWS ";

// ---- raw field access ------------------------------------------------------

std::int32_t Int32At(const ConfigRecord& record, std::size_t offset);
void StoreInt32(ConfigRecord& record, std::size_t offset, std::int32_t value);

// A text field as stored. A length byte beyond the field's capacity (a
// damaged or foreign file) counts as the capacity: nothing past the field is
// ever read.
template <std::size_t N> CountedString<N> TextAt(const ConfigRecord& record, std::size_t offset) {
    CountedString<N> text;
    std::size_t length = std::min<std::size_t>(record.bytes[offset], N);
    for (std::size_t i = 0; i < length; ++i) {
        text.chars[i] = record.bytes[offset + 1 + i];
    }
    text.length = static_cast<std::uint8_t>(length);
    return text;
}

// Stores the length byte and the counted characters; the field's bytes after
// them keep what they held, as with every counted-string assignment.
template <std::size_t N>
void StoreText(ConfigRecord& record, std::size_t offset, const CountedString<N>& text) {
    record.bytes[offset] = text.length;
    for (std::size_t i = 0; i < text.length; ++i) {
        record.bytes[offset + 1 + i] = text.chars[i];
    }
}

// ---- the fields the program uses ---------------------------------------------

CountedString<40> FileDirectory(const ConfigRecord& record);
std::int32_t MaxListEntries(const ConfigRecord& record);
std::int32_t GuestLevel(const ConfigRecord& record);
CountedString<20> GuestName(const ConfigRecord& record);
std::int32_t BitRate(const ConfigRecord& record, int index); // 1 to 8; 0 for any other index

// ---- defaults ------------------------------------------------------------------

// The default record, then the three data directories it names.
void SetConfigDefaults();
// The default record alone (every field, for the current colour mode,
// HomeDirectory and drive count); makes no directory.
void StoreConfigDefaults();
// Makes messageDirectory, libraryDirectory and fileDirectory, in that order.
void MakeDataDirectories();
// An index outside 1 to 8 changes nothing.
void SetBitRateDefault(std::uint8_t index, std::int32_t value);
void FillBitRateDefaults();
void FillGuestNameDefault();
