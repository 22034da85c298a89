// What the sysop's views show of a list entry: ISO dates of the list's
// calendar, the level as a GIVE takes it, file names; and the size a new
// list may have.
#include <gtest/gtest.h>

#include <string>

#include "command/file_list_entry.h"
#include "command/new_list.h"
#include "command/view_texts.h"

namespace {

// Pure conversions are checked here against fixed tables: day numbers to dates and back, levels
// and file names to display text, and typed digits to an optional size. Day number 1 is 1988-01-01
// and each year takes 365 numbers, so 1520 is 4 * 365 + 60, the sixtieth number of 1992. Numbers
// of 0 and below run backwards from 1987-12-31.
TEST(IsoDateText, FollowsTheListsCalendar) {
    const std::pair<DayNumber, const char*>
        cases[] =
            {
                {1, "1988-01-01"},     {31, "1988-01-31"},    {59, "1988-02-28"},
                {60, "1988-03-01"},    {365, "1988-12-31"},   {366, "1989-01-01"},
                {1520, "1992-03-01"}, // 29 February 1992 has the number of 1 March
                {14224, "2026-12-20"}, {32767, "2077-10-09"}, {0, "1987-12-31"},
                {-1, "1987-12-30"},    {-364, "1987-01-01"},  {-32768, "1898-03-23"},
            };
    for (const auto& [day, text] : cases) {
        EXPECT_EQ(IsoDateText(day), text) << day;
    }
    // Zero is a valid date for IsoDateText but means no download here, so the two functions differ
    // on that input.
    EXPECT_EQ(LastDownloadText(0), "never");
    EXPECT_EQ(LastDownloadText(14224), "2026-12-20");
}

TEST(DateOfDayNumber, GivesBackEveryDayNumber) {
    // The counter is an int so that it can reach 32768 and end the loop; a signed 16-bit counter
    // could not pass 32767. ASSERT stops at the first day that fails the round trip.
    for (int day = 0; day <= 32767; ++day) {
        CalendarDate date = DateOfDayNumber(static_cast<DayNumber>(day));
        ASSERT_EQ(DayNumberOf(static_cast<std::uint16_t>(date.year),
                              static_cast<std::uint16_t>(date.month),
                              static_cast<std::uint16_t>(date.day)),
                  day);
    }
}

TEST(LevelText, ShowsTheLetterThatGivesTheLevel) {
    EXPECT_EQ(LevelText(7, 1), "S");
    // E depends on the second argument: level 1 shows as E beside 1, but as a plain number beside
    // 300. Where both letters fit, as with 7 and 7, S wins.
    EXPECT_EQ(LevelText(1, 1), "E");
    EXPECT_EQ(LevelText(5, 1), "5");
    EXPECT_EQ(LevelText(0, 1), "0");
    EXPECT_EQ(LevelText(255, 1), "255");
    EXPECT_EQ(LevelText(7, 7), "S"); // S and E give the same byte
    EXPECT_EQ(LevelText(1, 300), "1");
}

TEST(EntryFileName, LeavesOutTheDotOfNoExtension) {
    FileListEntry entry;
    entry.name = "README";
    entry.descriptionRoot = "READ";
    // The extension is still unset here, so this check must come before the assignment of ZIP
    // below.
    EXPECT_EQ(EntryFileName(entry), "README");
    EXPECT_EQ(DescriptionFileName(entry), "READ.S-D");
    entry.extension = "ZIP";
    EXPECT_EQ(EntryFileName(entry), "README.ZIP");
}

TEST(NewListSize, TakesOneTo65535RecordsInDecimalDigits) {
    // The result type could hold 65536, so the upper limit has to be tested explicitly. The
    // twenty-digit row exceeds even 64 bits and must be refused, not wrapped into range.
    const std::pair<const char*, std::optional<std::uint32_t>> cases[] = {
        {"1", 1},
        {"500", 500},
        {"65535", 65535},
        {"0010", 10},
        {"0", std::nullopt},
        {"65536", std::nullopt},
        {"-1", std::nullopt},
        {"+5", std::nullopt},
        {"5x", std::nullopt},
        {"", std::nullopt},
        {" 5", std::nullopt},
        {"99999999999999999999", std::nullopt},
    };
    for (const auto& [text, size] : cases) {
        EXPECT_EQ(NewListSize(text), size) << text;
    }
}

} // namespace
