// The file list's 51-byte entry, the day-number calendar, today's date with
// its checks, and the entry built for a given file.
#include "command/file_list_entry.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

#include "command/run_state.h"
#include "config/config_record.h"
#include "pc/pc.h"
#include "seams/seam.h"
#include "support/program_test.h"

namespace {

using Bytes = std::array<std::uint8_t, kEntrySize>;

// ---- day numbers ---------------------------------------------------------------

struct DayCase {
    std::uint16_t year, month, day;
    DayNumber expected;
};

TEST(DayNumberOf, CountsDaysOfA365DayCalendarFrom1988) {
    // A day number is 365 for each year since 1988 plus the day within a year whose February has
    // 28 days. So 1 March 1992 is 4 * 365 + 60 = 1520, and 9 October 2077 is 89 * 365 + 282 =
    // 32767.
    const DayCase cases[] = {
        {1988, 1, 1, 1},       {1988, 12, 31, 365},   {1989, 1, 1, 366},
        {1992, 2, 29, 1520},   {1992, 3, 1, 1520},    // no leap days: 29 February is 1 March
        {1999, 12, 31, 4380},  {2077, 10, 9, 32767},  // the last day 16 bits hold
        {1987, 12, 31, 0},     {1980, 1, 1, 0},       // before 1988 is day 0, never negative
        {2077, 10, 10, 32767}, {2099, 12, 31, 32767}, // beyond the calendar: held, not wrapped
    };
    for (const DayCase& c : cases) {
        EXPECT_EQ(DayNumberOf(c.year, c.month, c.day), c.expected)
            << c.year << "-" << c.month << "-" << c.day;
    }
}

TEST(IsCalendarDate, TakesTheDaysOfTheRealCalendarLeapDaysIncluded) {
    struct DateCase {
        int year, month, day;
        bool expected;
    };
    // Unlike DayNumberOf, which gives 29 February and 1 March the same number, this check follows
    // the Gregorian leap rule. Months and days of 0 are refused as well as those past the end.
    const DateCase cases[] = {
        {2028, 2, 29, true},  {2027, 2, 29, false}, // a leap year's 29 February only
        {2000, 2, 29, true},  {1900, 2, 29, false}, // every 400 years, not every 100
        {2027, 4, 30, true},  {2027, 4, 31, false}, {2027, 12, 31, true},
        {2027, 13, 1, false}, {2027, 0, 1, false},  {2027, 1, 0, false},
    };
    for (const DateCase& c : cases) {
        EXPECT_EQ(IsCalendarDate(c.year, c.month, c.day), c.expected)
            << c.year << "-" << c.month << "-" << c.day;
    }
}

// ---- the record as bytes -------------------------------------------------------

FileListEntry SampleEntry() {
    FileListEntry entry;
    entry.name = "NEW";
    entry.extension = "ZIP";
    entry.descriptionRoot = "NEWDESC";
    entry.uploader = "STAFF";
    // The two bytes differ, so a swapped byte order shows in the encoded entry. The count below
    // has its top bit set and lastDownload is negative, which covers both ends of the 16-bit
    // fields.
    entry.dateAdded = 0x1234;
    entry.downloadCount = 0xBEEF;
    entry.lastDownload = -2;
    entry.level = 5;
    entry.area = 'Y';
    return entry;
}

TEST(EncodeEntry, PutsEveryFieldAtItsOffsetLittleEndian) {
    Bytes bytes{};
    EncodeEntry(SampleEntry(), bytes.data());
    struct Field {
        std::size_t offset;
        std::string expected;
    };
    // Each text field is a length byte followed by its full capacity, whatever the length in use:
    // 1 + 8 puts the extension at 9, 1 + 3 the root at 13, 1 + 8 the uploader at 22 and 1 + 20 the
    // date at 43. Three 16-bit numbers and two single bytes then fill the entry up to 51.
    const Field fields[] = {
        {0, std::string("\x03NEW", 4)},      {9, std::string("\x03ZIP", 4)},
        {13, std::string("\x07NEWDESC", 8)}, {22, std::string("\x05STAFF", 6)},
        {43, std::string("\x34\x12", 2)},    {45, std::string("\xEF\xBE", 2)},
        {47, std::string("\xFE\xFF", 2)},    {49, std::string("\x05", 1)},
        {50, std::string("Y", 1)},
    };
    for (const Field& f : fields) {
        EXPECT_EQ(
            std::string(reinterpret_cast<const char*>(bytes.data()) + f.offset, f.expected.size()),
            f.expected)
            << "offset " << f.offset;
    }
}

TEST(DecodeEntry, BoardsOwnKeepsTheBytesAfterTheCountedCharacters) {
    // An old entry "LONGNAME" renamed in place to "AB": the bytes after "AB"
    // still hold the old name and must come back out as they went in.
    Bytes stored{};
    for (std::size_t i = 0; i < kEntrySize; ++i) {
        // Each byte gets a letter that tells its position, so a field read from the wrong offset
        // gives other text: byte 1 is 'B', byte 10 is 'K', and byte 43 is 'R' because 43 % 26 =
        // 17.
        stored[i] = static_cast<std::uint8_t>(0x41 + i % 26);
    }
    stored[0] = 2;  // name
    stored[9] = 1;  // extension
    stored[13] = 0; // description root
    stored[22] = 20;
    FileListEntry entry = DecodeEntry(stored.data());
    EXPECT_EQ(entry.name, "BC");
    EXPECT_EQ(entry.extension, "K");
    EXPECT_TRUE(entry.descriptionRoot.empty());
    EXPECT_EQ(entry.dateAdded, 0x5352); // bytes 43 and 44: 'R', 'S'
    // Starting from zeros makes any byte the decoded entry failed to carry along differ from the
    // stored one. The strings alone could not restore them, since the name holds just two of its
    // eight characters.
    Bytes again{};
    EncodeEntry(entry, again.data());
    EXPECT_EQ(again, stored);
}

TEST(DecodeEntry, MendedTakesALengthBeyondTheFieldAsItsCapacity) {
    Bytes stored{};
    std::memset(stored.data(), 'X', kEntrySize);
    // Lengths one past the capacity (4 and 9) are tried beside the far larger 200 and 255. A
    // decoder that believed them would run into the next field, whose first byte is a length and
    // not an 'X'.
    stored[0] = 200; // name, capacity 8
    stored[9] = 4;   // extension, capacity 3
    stored[13] = 9;  // description root, capacity 8
    stored[22] = 255;
    FileListEntry entry = DecodeEntry(stored.data());
    EXPECT_EQ(entry.name, "XXXXXXXX");
    EXPECT_EQ(entry.extension, "XXX");
    EXPECT_EQ(entry.descriptionRoot, "XXXXXXXX");
    EXPECT_EQ(entry.uploader.size(), 20u);
}

// ---- level, statistics and the new entry ----------------------------------------

void SetGuestLevel(std::int32_t level) {
    // The level is stored as four bytes, lowest first: 3 becomes 3, 0, 0, 0. It is made unsigned
    // before the shift so that the bytes of a negative level are well defined too.
    for (int i = 0; i < 4; ++i) {
        configState.configRecord.bytes[1164 + i] =
            static_cast<std::uint8_t>(static_cast<std::uint32_t>(level) >> (8 * i));
    }
}

TEST(EntryLevel, FollowsTheLevelLetter) {
    SetGuestLevel(3);
    const std::pair<const char*, std::uint8_t> cases[] = {
        {"S", 7}, {"1", 1}, {"5", 5}, {"8", 8}, {"E", 3}};
    for (const auto& [letter, level] : cases) {
        runState.levelLetter = letter;
        EXPECT_EQ(EntryLevel(), level) << letter;
    }
    // A second configured level shows that "E" reads the configuration record at each call, while
    // the digits and "S" have levels of their own.
    SetGuestLevel(1);
    runState.levelLetter = "E";
    EXPECT_EQ(EntryLevel(), 1);
}

TEST(FillNewEntry, FillsEveryFieldForTheGivenFile) {
    // The buffer starts with values that all differ from the expected ones, so a field that
    // FillNewEntry leaves alone is noticed. The sample's uploader is already "STAFF" and has to be
    // replaced for that reason.
    entryState.entryBuffer = SampleEntry();
    entryState.entryBuffer.uploader = "SOMEBODY ELSE";
    entryState.entryBuffer.lastDownload = 77;
    entryState.today = 400;
    runState.levelLetter = "S";
    runState.areaLetter = "X";
    FillNewEntry("README", "");
    EXPECT_EQ(entryState.entryBuffer.name, "README");
    EXPECT_TRUE(entryState.entryBuffer.extension.empty());
    EXPECT_EQ(entryState.entryBuffer.descriptionRoot, "README");
    EXPECT_EQ(entryState.entryBuffer.uploader, "STAFF");
    EXPECT_EQ(entryState.entryBuffer.dateAdded, 400);
    EXPECT_EQ(entryState.entryBuffer.downloadCount, 0);
    EXPECT_EQ(entryState.entryBuffer.lastDownload, 0);
    EXPECT_EQ(entryState.entryBuffer.level, 7);
    EXPECT_EQ(entryState.entryBuffer.area, 'X');
}

// ---- today ----------------------------------------------------------------------

class CaptureTodayTest : public unit_test::ProgramTest {
  protected:
    static std::string TopRow() {
        const std::uint8_t* page = pc::VideoMemory(0xB800);
        std::string row;
        for (int column = 0; column < pc::kColumns; ++column) {
            row += static_cast<char>(page[2 * column]);
        }
        // The page holds a character and an attribute for each cell, hence the step of 2 above. On
        // a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the result is an
        // empty string.
        return row.substr(0, row.find_last_not_of(' ') + 1);
    }

    // The exit code of CaptureToday on that date; -1 when it returns.
    static int ExitCodeOn(dos::Date date) {
        return unit_test::ExitCodeOf([date] { CaptureToday(date); }).value_or(-1);
    }
};

TEST_F(CaptureTodayTest, AcceptsTheDaysOfTheCalendar) {
    EXPECT_EQ(ExitCodeOn({1988, 1, 1}), -1);
    EXPECT_EQ(entryState.today, 1);
    EXPECT_EQ(ExitCodeOn({2026, 12, 20}), -1);
    EXPECT_EQ(entryState.today, DayNumberOf(2026, 12, 20));
    EXPECT_EQ(ExitCodeOn({2077, 10, 9}), -1);
    EXPECT_EQ(entryState.today, 32767);
}

TEST_F(CaptureTodayTest, RefusesADateBefore1988OnAClearedScreen) {
    // Text already on the screen would remain in the top row, in front of or behind the message,
    // if the screen were not cleared first.
    pc::WriteText("left over from before");
    EXPECT_EQ(ExitCodeOn({1987, 12, 31}), 255);
    EXPECT_EQ(TopRow(), "The date is not set.  Use the DOS DATE command to set it.");
}

TEST_F(CaptureTodayTest, ChosenRefusesADateBeyondTheCalendar) {
    // 10 October 2077 would be day 32768, which wraps to a negative day.
    entryState.today = 5;
    // DayNumberOf holds this date at 32767, the same number as the valid day before, so the
    // refusal cannot rest on that result alone. The 5 set above must survive, as a refused date
    // may not replace today.
    EXPECT_EQ(ExitCodeOn({2077, 10, 10}), 255);
    EXPECT_EQ(TopRow(), "The date is past 2077-10-09, beyond the file list's calendar.");
    EXPECT_EQ(entryState.today, 5);
    EXPECT_EQ(ExitCodeOn({2100, 1, 1}), 255);
}

} // namespace
