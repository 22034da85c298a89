// Which slot of the list a new entry takes: the first empty record, or else
// the least-used entry that is old enough to give up its slot. The rules are
// kept apart from the scans that apply them, so that everything that judges
// the list (the GIVE, and what tells a sysop which entry would go) judges it
// alike.
#pragma once

#include <cstdint>

#include "command/file_list_entry.h"

// An entry may give up its slot once it is older than this many days, both
// since it was added and since its last download.
inline constexpr std::int32_t kEvictionAge = 14;
inline constexpr std::uint32_t kRateFactor = 14;
inline constexpr std::uint32_t kWorstRate = 65535;

// Days from day to onDay, taken in 16 bits as the list's day numbers are.
std::int16_t DaysSince(DayNumber day, DayNumber onDay);

// Board's own rule: both ages are 16-bit differences, so an entry dated in
// the future is never old enough.
bool IsEvictionCandidate(const entry_bytes::Usage& entry, DayNumber onDay);

// Downloads per fortnight since the last download. Mended: the product is
// formed in 32 bits, so a much-downloaded entry does not look little used.
// Only meaningful for a candidate (the divisor is then above 14).
std::uint32_t UsageRate(const entry_bytes::Usage& entry, DayNumber onDay);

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
void ConsiderSlot(SlotChoice& choice, std::uint32_t k, const std::uint8_t* record, DayNumber onDay);
