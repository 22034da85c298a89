// The board's configuration record, VANTRELL.CFG: 1879 bytes, little-endian.
#pragma once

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

// The fields the program uses.
CountedString<40> FileDirectory(const ConfigRecord& record);
std::int32_t MaxListEntries(const ConfigRecord& record);
std::int32_t GuestLevel(const ConfigRecord& record);
CountedString<20> GuestName(const ConfigRecord& record);
std::int32_t BitRate(const ConfigRecord& record, int index); // 1 to 8

void SetConfigDefaults();
void SetBitRateDefault(std::uint8_t index, std::int32_t value);
void FillBitRateDefaults();
void FillGuestNameDefault();
