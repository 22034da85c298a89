// The file list's 51-byte entries, the day-number calendar and the entry
// built for a given file.
#include "command/file_list_entry.h"

#include <cstring>
#include <string>
#include <string_view>

#include "command/run_state.h"
#include "config/config_record.h"
#include "dos/dos.h"
#include "pc/pc.h"
#include "run/startup.h"

EntryState entryState;

namespace {

using namespace entry_bytes;

constexpr std::array<std::uint16_t, 13> monthLengths = {0,  31, 28, 31, 30, 31, 30,
                                                        31, 31, 30, 31, 30, 31};

// The whole field is stored: the length byte and every character byte, also
// those after the counted characters.
template <std::size_t N>
void PutText(const CountedString<N>& text, std::uint8_t* bytes, std::size_t at) {
    bytes[at] = text.length;
    std::memcpy(bytes + at + 1, text.chars.data(), N);
}

// Mended: a length byte beyond the field's capacity (a damaged record) is
// taken as the capacity, so nothing is read past the field. The text is
// filled in place: an assignment would copy only the counted characters.
template <std::size_t N>
void GetText(const std::uint8_t* bytes, std::size_t at, CountedString<N>& text) {
    std::memcpy(text.chars.data(), bytes + at + 1, N);
    text.length = bytes[at] > N ? static_cast<std::uint8_t>(N) : bytes[at];
}

void PutWord(std::uint16_t value, std::uint8_t* bytes, std::size_t at) {
    bytes[at] = static_cast<std::uint8_t>(value & 0xFF);
    bytes[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

// The day count without the 16-bit limit.
std::int32_t DayCountOf(std::uint16_t year, std::uint16_t month, std::uint16_t day) {
    std::int32_t days = (static_cast<std::int32_t>(year) - 1988) * 365 + day;
    for (std::uint16_t m = 1; m < month && m <= 12; ++m) {
        days += monthLengths[m];
    }
    return days < 0 ? 0 : days;
}

void ResetStatistics() {
    entryState.entryBuffer.uploader = "STAFF";
    entryState.entryBuffer.dateAdded = entryState.today;
    entryState.entryBuffer.downloadCount = 0;
    entryState.entryBuffer.lastDownload = 0;
}

// The digits of number, filled with "0" on the left to width, at text.
void PutDigits(char* text, int number, int width) {
    for (int i = width - 1; i >= 0; --i) {
        text[i] = static_cast<char>('0' + number % 10);
        number /= 10;
    }
}

[[noreturn]] void RefuseDate(std::string_view message) {
    pc::ClrScr();
    pc::WriteText(message);
    pc::WriteText("\r\n");
    dos::EndProgram(255);
}

} // namespace

void LoadEntryBuffer(const std::uint8_t* record) {
    DecodeEntryInto(record, entryState.entryBuffer);
}

void ResetEntryState() {
    const std::array<std::uint8_t, kEntrySize> zeros{};
    LoadEntryBuffer(zeros.data());
    entryState.today = 0;
}

PathText FileListPath() {
    return startupState.homeDirectory + kFileListName;
}

void EncodeEntry(const FileListEntry& entry, std::uint8_t* bytes) {
    PutText(entry.name, bytes, kNameAt);
    PutText(entry.extension, bytes, kExtensionAt);
    PutText(entry.descriptionRoot, bytes, kDescriptionRootAt);
    PutText(entry.uploader, bytes, kUploaderAt);
    PutWord(static_cast<std::uint16_t>(entry.dateAdded), bytes, kDateAddedAt);
    PutWord(entry.downloadCount, bytes, kDownloadCountAt);
    PutWord(static_cast<std::uint16_t>(entry.lastDownload), bytes, kLastDownloadAt);
    bytes[kLevelAt] = entry.level;
    bytes[kAreaAt] = entry.area;
}

FileListEntry DecodeEntry(const std::uint8_t* bytes) {
    FileListEntry entry;
    DecodeEntryInto(bytes, entry);
    return entry;
}

void DecodeEntryInto(const std::uint8_t* bytes, FileListEntry& entry) {
    GetText(bytes, kNameAt, entry.name);
    GetText(bytes, kExtensionAt, entry.extension);
    GetText(bytes, kDescriptionRootAt, entry.descriptionRoot);
    GetText(bytes, kUploaderAt, entry.uploader);
    entry.dateAdded = static_cast<std::int16_t>(WordAt(bytes, kDateAddedAt));
    entry.downloadCount = WordAt(bytes, kDownloadCountAt);
    entry.lastDownload = static_cast<std::int16_t>(WordAt(bytes, kLastDownloadAt));
    entry.level = bytes[kLevelAt];
    entry.area = bytes[kAreaAt];
}

DayNumber DayNumberOf(std::uint16_t year, std::uint16_t month, std::uint16_t day) {
    std::int32_t days = DayCountOf(year, month, day);
    return static_cast<DayNumber>(days > kLastListDay ? kLastListDay : days);
}

bool InListCalendar(std::uint16_t year, std::uint16_t month, std::uint16_t day) {
    return year >= 1988 && DayCountOf(year, month, day) <= kLastListDay;
}

bool IsCalendarDate(int year, int month, int day) {
    if (month < 1 || month > 12 || day < 1) {
        return false;
    }
    const bool leapYear = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    const int length = monthLengths[static_cast<std::size_t>(month)] + (month == 2 && leapYear);
    return day <= length;
}

CountedString<10> IsoDateText(DayNumber day) {
    CalendarDate date = DateOfDayNumber(day);
    char text[10] = {0, 0, 0, 0, '-', 0, 0, '-', 0, 0};
    PutDigits(text, date.year, 4);
    PutDigits(text + 5, date.month, 2);
    PutDigits(text + 8, date.day, 2);
    return std::string_view(text, sizeof text);
}

std::string ListCalendarText() {
    return IsoDateText(kFirstListDay).str() + " to " + IsoDateText(kLastListDay).str();
}

CalendarDate DateOfDayNumber(DayNumber dayNumber) {
    constexpr int kYearDays = 365;
    int index = dayNumber - 1; // days since 1 January 1988
    int years = index >= 0 ? index / kYearDays : -((kYearDays - 1 - index) / kYearDays);
    int dayOfYear = index - years * kYearDays;
    int month = 1;
    while (dayOfYear >= monthLengths[static_cast<std::size_t>(month)]) {
        dayOfYear -= monthLengths[static_cast<std::size_t>(month)];
        ++month;
    }
    return {1988 + years, month, dayOfYear + 1};
}

ListToday TodayOnList(const dos::Date& date) {
    if (date.year < 1988) {
        return {TodayCheck::notSet, 0};
    }
    // Chosen: the list keeps its dates in 16 bits and the board leaves a
    // later day open; it would wrap to a date before 1988 and make every
    // entry look new or old, so it is refused.
    if (!InListCalendar(date.year, date.month, date.day)) {
        return {TodayCheck::pastCalendar, 0};
    }
    return {TodayCheck::onList, DayNumberOf(date.year, date.month, date.day)};
}

void CaptureToday(const dos::Date& date) {
    const ListToday today = TodayOnList(date);
    if (today.check == TodayCheck::notSet) {
        RefuseDate("The date is not set.  Use the DOS DATE command to set it.");
    }
    if (today.check == TodayCheck::pastCalendar) {
        RefuseDate("The date is past " + IsoDateText(kLastListDay).str() +
                   ", beyond the file list's calendar.");
    }
    entryState.today = today.day;
}

std::uint8_t EntryLevel() {
    std::uint8_t letter = runState.levelLetter.empty() ? 0 : runState.levelLetter.CharAt(1);
    if (letter == 'S') {
        return 7;
    }
    if (letter == 'E') {
        // The command line has refused E when the guest level does not fit a byte.
        return static_cast<std::uint8_t>(GuestLevel(configState.configRecord));
    }
    return static_cast<std::uint8_t>(letter - '0');
}

void FillNewEntry(const CountedString<8>& root, const CountedString<3>& extension) {
    entryState.entryBuffer.name = root;
    entryState.entryBuffer.extension = extension;
    entryState.entryBuffer.descriptionRoot = root;
    ResetStatistics();
    entryState.entryBuffer.level = EntryLevel();
    entryState.entryBuffer.area = runState.areaLetter.empty() ? static_cast<std::uint8_t>(' ')
                                                              : runState.areaLetter.CharAt(1);
}
