// The file list VANTRELL.SOF: 51-byte entries, and the day-number calendar.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/counted_string.h"
#include "common/paths.h"
#include "common/text.h"
#include "dos/dos.h"

inline constexpr std::size_t kEntrySize = 51;
// One record of the list as it lies in the file.
using RecordBytes = std::array<std::uint8_t, kEntrySize>;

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
// An entry's description file: its description root with this extension,
// ROOT.S-D, in the file directory.
inline constexpr std::string_view kDescriptionExtension = "S-D";

void EncodeEntry(const FileListEntry& entry, std::uint8_t* bytes);
FileListEntry DecodeEntry(const std::uint8_t* bytes);
// Decodes into an existing entry, every byte of its texts included (an
// assignment of an entry copies only the counted characters of its texts).
void DecodeEntryInto(const std::uint8_t* bytes, FileListEntry& entry);

using DayNumber = std::int16_t;

// What the scans of the list look at, read straight from a record's bytes so
// that a scan of a long list does not decode every entry. A length byte
// beyond its field counts as the field's capacity, as in DecodeEntry.
namespace entry_bytes {

// Where each field lies in a record.
inline constexpr std::size_t kNameAt = 0;
inline constexpr std::size_t kExtensionAt = 9;
inline constexpr std::size_t kDescriptionRootAt = 13;
inline constexpr std::size_t kUploaderAt = 22;
inline constexpr std::size_t kDateAddedAt = 43;
inline constexpr std::size_t kDownloadCountAt = 45;
inline constexpr std::size_t kLastDownloadAt = 47;
inline constexpr std::size_t kLevelAt = 49;
inline constexpr std::size_t kAreaAt = 50;

inline bool IsLive(const std::uint8_t* bytes) {
    return bytes[kNameAt] != 0;
}

struct Usage {
    DayNumber dateAdded;
    std::uint16_t downloadCount;
    DayNumber lastDownload;
};

// The 16-bit number at offset at of a record, low byte first.
inline std::uint16_t WordAt(const std::uint8_t* bytes, std::size_t at) {
    return static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

inline DayNumber LastDownloadOf(const std::uint8_t* bytes) {
    return static_cast<DayNumber>(WordAt(bytes, kLastDownloadAt));
}

inline Usage UsageOf(const std::uint8_t* bytes) {
    return {static_cast<DayNumber>(WordAt(bytes, kDateAddedAt)), WordAt(bytes, kDownloadCountAt),
            LastDownloadOf(bytes)};
}

} // namespace entry_bytes

// What the module keeps; other modules read it. The placement builds the new
// entry in entryBuffer, on a record of the list (LoadEntryBuffer).
struct EntryState {
    FileListEntry entryBuffer;
    DayNumber today = 0; // captured once, at the start of the placement
};
extern EntryState entryState;

// entryBuffer made of a record's bytes, every byte of its texts included.
void LoadEntryBuffer(const std::uint8_t* record);
// The state as at start-up (an entry buffer of zero bytes), for the test support.
void ResetEntryState();

// The file list's name: VANTRELL.SOF in the HomeDirectory.
PathText FileListPath();

// The first and the last day of the list's calendar: 1 January 1988, and
// 9 October 2077, the last day that a signed 16-bit day count holds.
inline constexpr DayNumber kFirstListDay = 1;
inline constexpr DayNumber kLastListDay = 32767;

DayNumber DayNumberOf(std::uint16_t year, std::uint16_t month, std::uint16_t day);
// True for a date the list's 16-bit day count holds: 1 January 1988 to
// 9 October 2077.
bool InListCalendar(std::uint16_t year, std::uint16_t month, std::uint16_t day);
// True for a day of the real calendar: a month 1 to 12 and a day that month
// has, 29 February in a leap year too (the list's calendar then counts it as
// 1 March).
bool IsCalendarDate(int year, int month, int day);
// The date a day number stands for: the calendar's own, without 29 February
// (29 February and 1 March share a day number, which gives 1 March). Day 0
// is 31 December 1987; numbers below it count back in the same 365-day years.
struct CalendarDate {
    int year;
    int month;
    int day;
};
CalendarDate DateOfDayNumber(DayNumber dayNumber);
// The ISO date of a day number: "2026-12-20".
CountedString<10> IsoDateText(DayNumber day);
// The list's calendar from its first to its last day: "1988-01-01 to
// 2077-10-09".
std::string ListCalendarText();
// The run's today (the system's date, or the one --today gave) as the list
// counts it, or why the list cannot count it: a date before 1988 is one never
// set, and one past 9 October 2077 lies beyond the list's calendar. The GIVE,
// its dry run and --list all judge the date by it.
enum class TodayCheck { onList, notSet, pastCalendar };
struct ListToday {
    TodayCheck check = TodayCheck::onList;
    DayNumber day = 0; // for onList
};
ListToday TodayOnList(const dos::Date& date);
// The GIVE's today (date) into entryState, or the end of the run with the
// date's message.
void CaptureToday(const dos::Date& date);
void FillNewEntry(const CountedString<8>& root, const CountedString<3>& extension);

// ---- steps of the above, exported for their unit tests ----------------------------

std::uint8_t EntryLevel();
