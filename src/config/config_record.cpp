// The configuration record: its fields at their offsets and its defaults.
#include "config/config_record.h"

#include <algorithm>

#include "common/startup.h"
#include "config/config_loader.h"
#include "console/screen.h"

ConfigRecord configRecord;

namespace {

constexpr std::size_t kBitRateCount = 8;
constexpr std::array<std::int32_t, kBitRateCount> kDefaultBitRates = {300,  1200,  2400,  4800,
                                                                      9600, 14400, 19200, 38400};

// "══>": the arrow of the board's line-drawing screens.
constexpr char kLineArrow[] = {static_cast<char>(205), static_cast<char>(205), '>', '\0'};

std::size_t BitRateOffset(std::size_t index) {
    return config_field::bitRates + 4 * (index - 1);
}

template <std::size_t N> void StoreTextField(std::size_t offset, const char* text) {
    StoreText(configRecord, offset, CountedString<N>(text));
}

void StoreFixedDefaults() {
    configRecord.bytes[config_field::colourDisplay] = ColourMode ? 1 : 0;
    StoreInt32(configRecord, config_field::screenLines, 25);
    StoreInt32(configRecord, config_field::settingA, 10);
    StoreTextField<25>(config_field::phonePattern, "(999) 999-9999");
    StoreTextField<20>(config_field::lineArrow, kLineArrow);
    StoreTextField<20>(config_field::plainArrow, "==>");
    StoreTextField<12>(config_field::settingB, "Q.");
    configRecord.bytes[config_field::settingC] = 1;
    StoreTextField<11>(config_field::presetText, kPresetTextDefault);
}

// Beneath the HomeDirectory on a machine with hard disks; the floppy drives
// otherwise. A HomeDirectory too long for the field leaves its first 40
// characters.
void StoreDirectoryDefaults() {
    bool beneathHome = LogicalDriveCount() > 2;
    StoreText(configRecord, config_field::messageDirectory,
              CountedString<40>(beneathHome ? homeDirectory + "MESSAGES\\" : Text("B:")));
    StoreText(configRecord, config_field::libraryDirectory,
              CountedString<40>(beneathHome ? homeDirectory + "LIBRARY\\" : Text("A:")));
    StoreText(configRecord, config_field::fileDirectory,
              CountedString<40>(beneathHome ? homeDirectory + "FILES\\" : Text("B:")));
}

void StoreListAndLimitDefaults() {
    StoreInt32(configRecord, config_field::maxListEntries, 500);
    StoreInt32(configRecord, config_field::settingD, 1);
    StoreInt32(configRecord, config_field::settingE, 0);
    StoreInt32(configRecord, config_field::settingF, 1);
    StoreInt32(configRecord, config_field::settingG, 999999);
    StoreInt32(configRecord, config_field::settingH, 30);
    StoreInt32(configRecord, config_field::settingI, 1);
    StoreInt32(configRecord, config_field::settingJ, 15);
}

void StoreModemDefaults() {
    StoreInt32(configRecord, config_field::settingK, 1);
    StoreInt32(configRecord, config_field::settingL, 300);
    StoreTextField<1>(config_field::settingM, "D");
    StoreTextField<20>(config_field::modemEscape, "+++");
    StoreInt32(configRecord, config_field::settingN, 100);
    StoreInt32(configRecord, config_field::settingO, 500);
    StoreTextField<20>(config_field::okResponse, "OK");
    StoreTextField<20>(config_field::errorResponse, "ERROR");
    StoreTextField<20>(config_field::ringResponse, "RING");
    StoreTextField<20>(config_field::noCarrierResponse, "NO CARRIER");
}

void StoreConnectAndCommandDefaults() {
    StoreTextField<20>(config_field::connectResponse, "CONNECT");
    StoreTextField<20>(config_field::connect1200Response, "CONNECT 1200");
    StoreTextField<20>(config_field::connect2400Response, "CONNECT 2400");
    StoreTextField<20>(config_field::connect4800Response, "CONNECT 4800");
    StoreTextField<20>(config_field::connect9600Response, "CONNECT 9600");
    StoreTextField<20>(config_field::connect19200Response, "CONNECT 19200");
    StoreTextField<20>(config_field::connect14400Response, "CONNECT 14400");
    StoreTextField<20>(config_field::connect38400Response, "CONNECT 38400");
    StoreTextField<20>(config_field::echoOffCommand, "ATE0V1");
    StoreTextField<20>(config_field::offHookCommand, "ATH1");
    StoreTextField<20>(config_field::onHookCommand, "ATH0");
    StoreTextField<40>(config_field::setupCommandA, "AT&C1&D2M0X4S7=20");
    StoreTextField<40>(config_field::setupCommandB, "ATE1M1S7=30");
    StoreTextField<20>(config_field::answerOnCommand, "ATS0=1");
    StoreTextField<20>(config_field::answerOffCommand, "ATS0=0");
}

} // namespace

std::int32_t Int32At(const ConfigRecord& record, std::size_t offset) {
    std::uint32_t value = 0;
    for (std::size_t i = 4; i-- > 0;) {
        value = (value << 8) | record.bytes[offset + i];
    }
    return static_cast<std::int32_t>(value);
}

void StoreInt32(ConfigRecord& record, std::size_t offset, std::int32_t value) {
    auto bits = static_cast<std::uint32_t>(value);
    for (std::size_t i = 0; i < 4; ++i) {
        record.bytes[offset + i] = static_cast<std::uint8_t>(bits >> (8 * i));
    }
}

CountedString<40> FileDirectory(const ConfigRecord& record) {
    return TextAt<40>(record, config_field::fileDirectory);
}

std::int32_t MaxListEntries(const ConfigRecord& record) {
    return Int32At(record, config_field::maxListEntries);
}

std::int32_t GuestLevel(const ConfigRecord& record) {
    return Int32At(record, config_field::guestLevel);
}

CountedString<20> GuestName(const ConfigRecord& record) {
    return TextAt<20>(record, config_field::guestName);
}

std::int32_t BitRate(const ConfigRecord& record, int index) {
    if (index < 1 || index > static_cast<int>(kBitRateCount)) {
        return 0;
    }
    return Int32At(record, BitRateOffset(static_cast<std::size_t>(index)));
}

void StoreConfigDefaults() {
    configRecord.bytes.fill(0);
    StoreFixedDefaults();
    StoreDirectoryDefaults();
    StoreListAndLimitDefaults();
    FillGuestNameDefault();
    StoreInt32(configRecord, config_field::guestLevel, 1);
    StoreModemDefaults();
    FillBitRateDefaults();
    StoreConnectAndCommandDefaults();
}

// The first directory that cannot be made ends the program; the later ones
// are not tried.
void MakeDataDirectories() {
    MakeDirectory(TextAt<40>(configRecord, config_field::messageDirectory));
    MakeDirectory(TextAt<40>(configRecord, config_field::libraryDirectory));
    MakeDirectory(TextAt<40>(configRecord, config_field::fileDirectory));
}

void SetConfigDefaults() {
    StoreConfigDefaults();
    MakeDataDirectories();
}

void SetBitRateDefault(std::uint8_t index, std::int32_t value) {
    if (index < 1 || index > kBitRateCount) {
        return;
    }
    if (Int32At(configRecord, BitRateOffset(index)) == 0) {
        StoreInt32(configRecord, BitRateOffset(index), value);
    }
}

void FillBitRateDefaults() {
    for (std::size_t i = 0; i < kBitRateCount; ++i) {
        SetBitRateDefault(static_cast<std::uint8_t>(i + 1), kDefaultBitRates[i]);
    }
}

// Only a length byte of 0 counts as empty: a single blank is a name.
void FillGuestNameDefault() {
    if (configRecord.bytes[config_field::guestName] == 0) {
        StoreText(configRecord, config_field::guestName, CountedString<20>("GUEST"));
    }
}
