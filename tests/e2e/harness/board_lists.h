// File lists for the tests of the sysop's views: the list's calendar and a
// list made of entries.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "harness/board.h"

// The list's calendar: 365-day years, 1 January 1988 is day 1.
constexpr std::int16_t DayOf(int year, int month, int day) {
    constexpr int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int days = (year - 1988) * 365 + day;
    for (int m = 1; m < month; ++m) {
        days += lengths[m - 1];
    }
    return static_cast<std::int16_t>(days);
}

// VANTRELL.SOF of these entries (an empty one is a free slot), then the
// extra bytes.
inline void PutList(const Board& board, const std::vector<ListEntry>& entries,
                    const std::string& extraBytes = "") {
    std::string bytes;
    for (const ListEntry& entry : entries) {
        bytes += EntryBytes(entry);
    }
    board.WriteFile("VANTRELL.SOF", bytes + extraBytes);
}

// A board whose full list of three has, between two young entries, one old
// enough to be evicted today: record 2, OLD.ZIP described by OLD.S-D. FILES
// holds every entry's files and NEW.ZIP, the file to give; the
// configuration is ConfigBytes().
inline void PutEvictionBoard(const Board& board, std::int16_t today) {
    auto young = [today](const std::string& name) {
        return ListEntry{name, "ZIP", name, "JOE", today, 3, today, 2, 'A'};
    };
    board.WriteConfig(ConfigBytes());
    PutList(board, {young("ALPHA"),
                    {"OLD", "ZIP", "OLD", "JOE", static_cast<std::int16_t>(today - 400), 1,
                     static_cast<std::int16_t>(today - 100), 2, 'A'},
                    young("BETA")});
    board.MakeDirectory("FILES");
    for (const char* name : {"NEW.ZIP", "ALPHA.ZIP", "BETA.ZIP", "OLD.ZIP", "OLD.S-D"}) {
        board.WriteFile(std::string("FILES/") + name, name);
    }
}
