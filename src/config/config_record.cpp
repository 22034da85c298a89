// The configuration record: its fields at their offsets and its defaults.
#include "config/config_record.h"

#include <algorithm>

// Builds the default configuration record and reads and writes numbers in a record held as raw
// bytes. DefaultConfigRecord assembles its result in a local record and returns it, so configState
// changes only when SetConfigRecord copies a record in, ResetConfigState zeroes it, or a
// completion fills gaps in it. The completions and the default builder share FillBitRatesIn and
// FillGuestNameIn, so both give the same bit rates and guest name. A completion must follow
// SetConfigRecord, which overwrites the whole record.
ConfigState configState;

namespace {

// The rest of the layout: the fields that only get their defaults here. The
// board's other programs read them; this program never does.
namespace field {
// Offsets count from 0. A text field takes its capacity plus a length byte: lineArrow fills 279 to
// 299, so plainArrow starts at 300. Enlarging a capacity or moving an offset can make neighbours
// overlap.
constexpr std::size_t colourDisplay = 88; // boolean
constexpr std::size_t screenLines = 89;   // int32
constexpr std::size_t settingA = 93;      // int32
constexpr CountedField<25> phonePattern{253};
constexpr CountedField<20> lineArrow{279};
constexpr CountedField<20> plainArrow{300};
constexpr CountedField<12> settingB{362};
constexpr std::size_t settingC = 376; // byte
constexpr CountedField<11> presetText{713};
constexpr std::size_t settingD = 849;  // int32
constexpr std::size_t settingE = 1107; // int32
constexpr std::size_t settingF = 1111; // int32
constexpr std::size_t settingG = 1115; // int32
constexpr std::size_t settingH = 1123; // int32
constexpr std::size_t settingI = 1127; // int32
constexpr std::size_t settingJ = 1131; // int32
constexpr std::size_t settingK = 1293; // int32
constexpr std::size_t settingL = 1297; // int32
constexpr CountedField<1> settingM{1301};
constexpr CountedField<20> modemEscape{1303};
constexpr std::size_t settingN = 1324; // int32
constexpr std::size_t settingO = 1328; // int32
constexpr CountedField<20> okResponse{1332};
constexpr CountedField<20> errorResponse{1353};
constexpr CountedField<20> ringResponse{1374};
constexpr CountedField<20> noCarrierResponse{1395};
constexpr CountedField<20> connectResponse{1416};
constexpr CountedField<20> connect1200Response{1437};
constexpr CountedField<20> connect2400Response{1458};
constexpr CountedField<20> connect4800Response{1479};
constexpr CountedField<20> connect9600Response{1500};
constexpr CountedField<20> connect19200Response{1521};
constexpr CountedField<20> echoOffCommand{1542};
constexpr CountedField<20> offHookCommand{1563};
constexpr CountedField<20> onHookCommand{1584};
constexpr CountedField<40> setupCommandA{1605};
constexpr CountedField<20> answerOnCommand{1687};
constexpr CountedField<20> answerOffCommand{1708};
constexpr CountedField<20> connect14400Response{1729};
constexpr CountedField<20> connect38400Response{1750};
} // namespace field

// Chosen: the five characters the board's other programs find in
// presetText in a configuration that this program made.
constexpr const char* kPresetTextDefault = "NEWS ";

// Sizes the table and bounds the index checks in SetBitRateIn and BitRate; eight entries of four
// bytes fill 1771 to 1802.
constexpr std::size_t kBitRateCount = 8;
constexpr std::array<std::int32_t, kBitRateCount> kDefaultBitRates = {300,  1200,  2400,  4800,
                                                                      9600, 14400, 19200, 38400};

// "══>": the arrow of the board's line-drawing screens.
constexpr char kLineArrow[] = {static_cast<char>(205), static_cast<char>(205), '>', '\0'};

// Builds the value from the highest byte down, so the result doesn't depend on the host's byte
// order: 2C 01 00 00 gives 300. The offset isn't checked; all four bytes must lie inside the
// record.
std::int32_t Int32At(const ConfigRecord& record, std::size_t offset) {
    std::uint32_t value = 0;
    // The test compares before it decrements, so the body sees 3, 2, 1, 0 and the unsigned counter
    // never indexes after wrapping.
    for (std::size_t i = 4; i-- > 0;) {
        value = (value << 8) | record.bytes[offset + i];
    }
    return static_cast<std::int32_t>(value);
}

// Entries count from 1: entry 1 lies at 1771, entry 8 at 1799. Index 0 would give 1767, ahead of
// the table, so callers check the range first.
std::size_t BitRateOffset(std::size_t index) {
    return config_field::bitRates + 4 * (index - 1);
}

void SetBitRateIn(ConfigRecord& record, std::uint8_t index, std::int32_t value) {
    if (index < 1 || index > kBitRateCount) {
        return;
    }
    // Zero means unset. A rate already in the record stays, which also makes a second call
    // harmless.
    if (Int32At(record, BitRateOffset(index)) == 0) {
        StoreInt32(record, BitRateOffset(index), value);
    }
}

// With entry 3 at zero and entry 4 at 9600, entry 3 becomes 2400 and entry 4 keeps 9600.
void FillBitRatesIn(ConfigRecord& record) {
    for (std::size_t i = 0; i < kBitRateCount; ++i) {
        SetBitRateIn(record, static_cast<std::uint8_t>(i + 1), kDefaultBitRates[i]);
    }
}

// Only a length byte of 0 counts as empty: a single blank is a name.
void FillGuestNameIn(ConfigRecord& record) {
    if (record.bytes[config_field::guestName.offset] == 0) {
        StoreText(record, config_field::guestName, "GUEST");
    }
}

// StoreText deduces the capacity from the field alone, so each literal is converted to that
// field's size before it is stored.
void StoreFixedDefaults(ConfigRecord& record, bool colourDisplay) {
    record.bytes[field::colourDisplay] = colourDisplay ? 1 : 0;
    StoreInt32(record, field::screenLines, 25);
    StoreInt32(record, field::settingA, 10);
    StoreText(record, field::phonePattern, "(999) 999-9999");
    StoreText(record, field::lineArrow, kLineArrow);
    StoreText(record, field::plainArrow, "==>");
    StoreText(record, field::settingB, "Q.");
    record.bytes[field::settingC] = 1;
    StoreText(record, field::presetText, kPresetTextDefault);
}

// Beneath the HomeDirectory on a machine with hard disks; the floppy drives
// otherwise.
// Board's own: a HomeDirectory too long for the field leaves its first 40
// characters, as the board's other programs cut it.
void StoreDirectoryDefaults(ConfigRecord& record, const CountedString<40>& homeDirectory,
                            std::uint8_t driveCount) {
    // The names are appended without a separator, so homeDirectory has to end in a backslash to
    // lie above them. The cut to 40 comes after the joining: a home of 35 characters keeps only
    // "MESSA" of "MESSAGES\".
    bool beneathHome = driveCount > 2;
    StoreText(record, config_field::messageDirectory,
              beneathHome ? homeDirectory + "MESSAGES\\" : Text("B:"));
    StoreText(record, config_field::libraryDirectory,
              beneathHome ? homeDirectory + "LIBRARY\\" : Text("A:"));
    StoreText(record, config_field::fileDirectory,
              beneathHome ? homeDirectory + "FILES\\" : Text("B:"));
}

void StoreListAndLimitDefaults(ConfigRecord& record) {
    StoreInt32(record, config_field::maxListEntries, 500);
    StoreInt32(record, field::settingD, 1);
    StoreInt32(record, field::settingE, 0);
    StoreInt32(record, field::settingF, 1);
    StoreInt32(record, field::settingG, 999999);
    StoreInt32(record, field::settingH, 30);
    StoreInt32(record, field::settingI, 1);
    StoreInt32(record, field::settingJ, 15);
}

// settingM holds one character and so takes two bytes, 1301 and 1302, directly before modemEscape.
void StoreModemDefaults(ConfigRecord& record) {
    StoreInt32(record, field::settingK, 1);
    StoreInt32(record, field::settingL, 300);
    StoreText(record, field::settingM, "D");
    StoreText(record, field::modemEscape, "+++");
    StoreInt32(record, field::settingN, 100);
    StoreInt32(record, field::settingO, 500);
    StoreText(record, field::okResponse, "OK");
    StoreText(record, field::errorResponse, "ERROR");
    StoreText(record, field::ringResponse, "RING");
    StoreText(record, field::noCarrierResponse, "NO CARRIER");
}

// The fields don't overlap, so the order of the stores is free. The 14400 and 38400 responses lie
// after the commands, at 1729 and 1750, and the latter ends just before the bit rates.
void StoreConnectAndCommandDefaults(ConfigRecord& record) {
    StoreText(record, field::connectResponse, "CONNECT");
    StoreText(record, field::connect1200Response, "CONNECT 1200");
    StoreText(record, field::connect2400Response, "CONNECT 2400");
    StoreText(record, field::connect4800Response, "CONNECT 4800");
    StoreText(record, field::connect9600Response, "CONNECT 9600");
    StoreText(record, field::connect19200Response, "CONNECT 19200");
    StoreText(record, field::connect14400Response, "CONNECT 14400");
    StoreText(record, field::connect38400Response, "CONNECT 38400");
    StoreText(record, field::echoOffCommand, "ATE0V1");
    StoreText(record, field::offHookCommand, "ATH1");
    StoreText(record, field::onHookCommand, "ATH0");
    StoreText(record, field::setupCommandA, "AT&C1&D2M0X4S7=20");
    StoreText(record, config_field::setupCommandB, "ATE1M1S7=30");
    StoreText(record, field::answerOnCommand, "ATS0=1");
    StoreText(record, field::answerOffCommand, "ATS0=0");
}

} // namespace

// Copies all bytes unchecked, reserved ones included; the caller's record is not referred to
// afterwards.
void SetConfigRecord(const ConfigRecord& record) {
    configState.configRecord = record;
}

void ResetConfigState() {
    configState = ConfigState{};
}

// Writes the lowest byte first, the counterpart of Int32At: 500 becomes F4 01 00 00. Going through
// unsigned keeps negative values intact, -2 becoming FE FF FF FF.
void StoreInt32(ConfigRecord& record, std::size_t offset, std::int32_t value) {
    auto bits = static_cast<std::uint32_t>(value);
    for (std::size_t i = 0; i < 4; ++i) {
        record.bytes[offset + i] = static_cast<std::uint8_t>(bits >> (8 * i));
    }
}

CountedString<40> FileDirectory(const ConfigRecord& record) {
    return TextAt(record, config_field::fileDirectory);
}

// Returned as stored, without a range check; a zeroed record gives 0.
std::int32_t MaxListEntries(const ConfigRecord& record) {
    return Int32At(record, config_field::maxListEntries);
}

// The completions don't touch this field, so a loaded level of 0 stays 0.
std::int32_t GuestLevel(const ConfigRecord& record) {
    return Int32At(record, config_field::guestLevel);
}

CountedString<20> GuestName(const ConfigRecord& record) {
    return TextAt(record, config_field::guestName);
}

// The signed index lets negative values be refused too. A result of 0 can mean either a bad index
// or an unset entry.
std::int32_t BitRate(const ConfigRecord& record, int index) {
    if (index < 1 || index > static_cast<int>(kBitRateCount)) {
        return 0;
    }
    return Int32At(record, BitRateOffset(static_cast<std::size_t>(index)));
}

// The defaults start from a zeroed record: bytes that a record of the
// board's other programs left behind do not survive.
ConfigRecord DefaultConfigRecord(bool colourDisplay, const CountedString<40>& homeDirectory,
                                 std::uint8_t driveCount) {
    ConfigRecord record;
    StoreFixedDefaults(record, colourDisplay);
    StoreDirectoryDefaults(record, homeDirectory, driveCount);
    StoreListAndLimitDefaults(record);
    // This and FillBitRatesIn write only where they find zero, so they depend on the record
    // starting out zeroed.
    FillGuestNameIn(record);
    StoreInt32(record, config_field::guestLevel, 1);
    StoreModemDefaults(record);
    FillBitRatesIn(record);
    StoreConnectAndCommandDefaults(record);
    return record;
}

// Takes effect only while the entry in configState is still zero; it can't replace a rate already
// set.
void SetBitRateDefault(std::uint8_t index, std::int32_t value) {
    SetBitRateIn(configState.configRecord, index, value);
}

void FillBitRateDefaults() {
    FillBitRatesIn(configState.configRecord);
}

void FillGuestNameDefault() {
    FillGuestNameIn(configState.configRecord);
}
