// The file list VANTRELL.SOF: 51-byte entries, and the day-number calendar.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "common/counted_string.h"

inline constexpr std::size_t kEntrySize = 51;

struct FileListEntry {
    CountedString<8> name; // empty name: an empty slot
    CountedString<3> extension;
    CountedString<8> descriptionRoot;
    CountedString<20> uploader;
    std::int16_t dateAdded = 0;
    std::uint16_t downloadCount = 0;
    std::int16_t lastDownload = 0;
    std::uint8_t level = 0;
    std::uint8_t area = 0;
};

void EncodeEntry(const FileListEntry& entry, std::uint8_t* bytes);
FileListEntry DecodeEntry(const std::uint8_t* bytes);
// Decodes into an existing entry, every byte of its texts included (an
// assignment of an entry copies only the counted characters of its texts).
void DecodeEntryInto(const std::uint8_t* bytes, FileListEntry& entry);

using DayNumber = std::int16_t;

extern FileListEntry entryBuffer;
extern DayNumber today;

DayNumber DayNumberOf(std::uint16_t year, std::uint16_t month, std::uint16_t day);
void CaptureToday();
std::uint8_t EntryLevel();
void ResetStatistics();
void FillNewEntry(const CountedString<8>& root, const CountedString<3>& extension);
