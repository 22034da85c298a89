// Which slot a new entry takes: the first empty record, else the least-used
// entry old enough to give up its slot, ties to the earlier record.
#include "command/slot_choice.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr DayNumber kToday = 14224;

using Bytes = std::array<std::uint8_t, kEntrySize>;

// A live entry added addedAgo days before today, downloaded downloads times,
// last lastAgo days before today (or never, when lastAgo is negative).
Bytes Live(int addedAgo, std::uint16_t downloads, int lastAgo) {
    FileListEntry entry;
    entry.name = "X";
    entry.dateAdded = static_cast<DayNumber>(kToday - addedAgo);
    entry.downloadCount = downloads;
    entry.lastDownload = lastAgo < 0 ? DayNumber{0} : static_cast<DayNumber>(kToday - lastAgo);
    Bytes bytes{};
    EncodeEntry(entry, bytes.data());
    return bytes;
}

Bytes Empty() {
    return Bytes{};
}

struct Expected {
    std::uint32_t slot;
    bool evict;
};

void assert_choice(const std::vector<Bytes>& list, Expected expected) {
    SlotChoice choice;
    std::uint32_t k = 0;
    for (const Bytes& record : list) {
        ConsiderSlot(choice, ++k, record.data(), kToday);
    }
    EXPECT_EQ(choice.slot, expected.slot);
    EXPECT_EQ(choice.evict, expected.evict);
}

TEST(SlotChoice, TheFirstEmptyRecordWinsEvenOverAnEarlierCandidate) {
    assert_choice({Live(400, 0, -1), Live(1, 0, -1), Empty(), Empty()}, {3, false});
    assert_choice({Empty(), Live(400, 0, -1)}, {1, false});
}

TEST(SlotChoice, TheLowestRateWinsAndOfEqualRatesTheEarlierRecord) {
    // Rates: 40 x 14 / 20 = 28; 1 x 14 / 100 = 0; 10 x 14 / 30 = 4.
    assert_choice({Live(400, 40, 20), Live(400, 1, 100), Live(400, 10, 30)}, {2, true});
    assert_choice({Live(400, 2, 100), Live(400, 2, 100)}, {1, true});
    // Rates are whole numbers: 10 x 14 / 20 = 7 and 15 x 14 / 29 = 7.24... tie
    // at 7, whichever comes first.
    assert_choice({Live(400, 10, 20), Live(400, 15, 29)}, {1, true});
    assert_choice({Live(400, 15, 29), Live(400, 10, 20)}, {1, true});
    assert_choice({Live(400, 15, 29), Live(400, 10, 21)}, {2, true}); // 140 / 21 = 6
    // A never-downloaded entry has the rate 0 once old enough.
    assert_choice({Live(400, 10, 50), Live(200, 0, -1)}, {2, true});
}

TEST(SlotChoice, OnlyEntriesMoreThan14DaysOldOnBothCountsAreCandidates) {
    assert_choice({Live(14, 0, -1)}, {0, false});  // added exactly 14 days ago
    assert_choice({Live(400, 0, 14)}, {0, false}); // last downloaded exactly 14 days ago
    assert_choice({Live(15, 0, 15)}, {1, true});
}

// Ages are 16-bit differences of day numbers, as the board reckons them.
TEST(SlotChoice, BoardsOwnAnEntryDatedInTheFutureIsNeverOld) {
    assert_choice({Live(-3, 0, -1)}, {0, false});
}

TEST(SlotChoice, ChosenAMuchDownloadedEntryDoesNotLookLittleUsed) {
    // 5000 x 14 is beyond 16 bits; formed in 32 bits the rate is 70000 / 100.
    EXPECT_EQ(UsageRate(entry_bytes::UsageOf(Live(400, 5000, 100).data()), kToday), 700u);
    assert_choice({Live(400, 5000, 100), Live(400, 60, 100)}, {2, true});
    // The much-downloaded entry second, where a product wrapped in 16 bits
    // would decide: 4682 x 14 = 65548 would be 12, and 12 / 100 a rate of 0
    // below the first entry's 60 x 14 / 100 = 8.
    assert_choice({Live(400, 60, 100), Live(400, 4682, 100)}, {1, true});
}

} // namespace
