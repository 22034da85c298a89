// Which slot of the list a new entry takes: the first empty record, or else
// the least-used entry that is old enough to give up its slot. The rules are
// kept apart from the scans that apply them, so that everything that judges
// the list (the GIVE, and what tells a sysop which entry would go) judges it
// alike.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "command/file_list_entry.h"

// An entry may give up its slot once it is older than this many days, both
// since it was added and since its last download.
inline constexpr std::int32_t kEvictionAge = 14;
inline constexpr std::uint32_t kRateFactor = 14;
inline constexpr std::uint32_t kWorstRate = 65535;

// The rules are defined here, inline, because a scan applies them to every
// record of the list: a call for each of a million records would cost more
// than the reading of them.

// The records the slot search looks at: record 1 up to the limit (the
// configuration's maxListEntries).
// Board's own: the first record of the list is always read, so a limit of
// 0 or less still examines record 1.
// Mended: the limit is a signed 32-bit number, and record numbers are
// compared with it without being cut to 16 bits, whatever the size of the
// list.
inline std::int64_t LastRecordWithinLimit(std::int32_t limit) {
    return std::max<std::int64_t>(limit, 1);
}
// True for a record (numbered from 1) that the search looks at.
inline bool WithinLimit(std::uint64_t record, std::int32_t limit) {
    return static_cast<std::int64_t>(record) <= LastRecordWithinLimit(limit);
}
// How many of count records that follow the first `before` of the list the
// search looks at: those up to the limit.
inline std::size_t RecordsWithinLimit(std::uint64_t before, std::size_t count, std::int32_t limit) {
    const std::int64_t left =
        std::max<std::int64_t>(LastRecordWithinLimit(limit) - static_cast<std::int64_t>(before), 0);
    return static_cast<std::size_t>(std::min<std::int64_t>(left, static_cast<std::int64_t>(count)));
}

// Days from day to onDay, taken in 16 bits as the list's day numbers are.
inline std::int16_t DaysSince(DayNumber day, DayNumber onDay) {
    return static_cast<std::int16_t>(onDay - day);
}

// Board's own: both ages are 16-bit differences, so an entry dated in the
// future is never old enough.
inline bool IsEvictionCandidate(const entry_bytes::Usage& entry, DayNumber onDay) {
    return DaysSince(entry.dateAdded, onDay) > kEvictionAge &&
           DaysSince(entry.lastDownload, onDay) > kEvictionAge;
}

// Downloads per fortnight since the last download; only meaningful for a
// candidate (the divisor is then above 14).
// Chosen: the board leaves open how wide the product is formed; here it is
// 32 bits, so a much-downloaded entry does not look little used.
inline std::uint32_t UsageRate(const entry_bytes::Usage& entry, DayNumber onDay) {
    std::uint32_t downloads = entry.downloadCount;
    return downloads * kRateFactor /
           static_cast<std::uint32_t>(DaysSince(entry.lastDownload, onDay));
}

// The candidate's usage rate is below rate: (a div d) < rate exactly when
// a < rate x d, so no division is made for a candidate that does not beat
// the rate, which most of a long list's do not.
inline bool RateBelow(const entry_bytes::Usage& entry, DayNumber onDay, std::uint64_t rate) {
    std::uint64_t downloads = entry.downloadCount;
    std::uint64_t days = static_cast<std::uint64_t>(DaysSince(entry.lastDownload, onDay));
    return downloads * kRateFactor < rate * days;
}

// The choice as a scan of the list builds it, record by record.
struct SlotChoice {
    std::uint32_t slot = 0; // 0 while none is chosen
    bool evict = false;     // the slot holds the entry to evict
    std::uint32_t bestRate = kWorstRate;
    bool settled = false; // an empty record was found: nothing later changes the choice
};

// Takes record k (counted from 1) into account. The first empty record wins
// at once; otherwise a candidate wins only with a rate strictly below the
// best so far, so of equal rates the earlier record stays chosen.
inline void ConsiderSlot(SlotChoice& choice, std::uint32_t k, const std::uint8_t* record,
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
    // The division is made only for a new best, not for every candidate of
    // a long list.
    if (RateBelow(usage, onDay, choice.bestRate)) {
        choice.slot = k;
        choice.evict = true;
        choice.bestRate = UsageRate(usage, onDay);
    }
}
