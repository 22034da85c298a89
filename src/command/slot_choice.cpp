// Which slot of the list a new entry takes.
#include "command/slot_choice.h"

// Builds the choice of a slot record by record: ConsiderSlot carries the result so far in a
// SlotChoice and works out a rate only for live records that IsEvictionCandidate accepts.
std::int16_t DaysSince(DayNumber day, DayNumber onDay) {
    return static_cast<std::int16_t>(onDay - day);
}

bool IsEvictionCandidate(const entry_bytes::Usage& entry, DayNumber onDay) {
    return DaysSince(entry.dateAdded, onDay) > kEvictionAge &&
           DaysSince(entry.lastDownload, onDay) > kEvictionAge;
}

// Ten downloads, the last 20 days ago, give 10 * 14 / 20 = 7. Check IsEvictionCandidate first: it
// keeps the divisor above zero.
std::uint32_t UsageRate(const entry_bytes::Usage& entry, DayNumber onDay) {
    std::uint32_t downloads = entry.downloadCount;
    return downloads * kRateFactor /
           static_cast<std::uint32_t>(DaysSince(entry.lastDownload, onDay));
}

void ConsiderSlot(SlotChoice& choice, std::uint32_t k, const std::uint8_t* record,
                  DayNumber onDay) {
    if (choice.settled) {
        return;
    }
    if (!entry_bytes::IsLive(record)) {
        choice.slot = k;
        choice.evict = false;
        choice.settled = true;
        return;
    }
    entry_bytes::Usage usage = entry_bytes::UsageOf(record);
    if (!IsEvictionCandidate(usage, onDay)) {
        return;
    }
    std::uint32_t rate = UsageRate(usage, onDay);
    // A rate of kWorstRate or more never wins.
    if (rate < choice.bestRate) {
        choice.slot = k;
        choice.evict = true;
        choice.bestRate = rate;
    }
}
