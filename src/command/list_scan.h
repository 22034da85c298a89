// How the scans of the list read it: a block of records at a time into one
// buffer, with the sharer index of the names they have read beside it
// (sharer_index.h), and how they compare a record's name with a root, eight
// characters at once. The GIVE's one pass and the adoption's share them, so
// that a run's memory is bounded by their size whatever the length of the
// list.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "command/file_list_entry.h"
#include "command/sharer_index.h"
#include "common/counted_string.h"

// Whole records of the list, one after the other.
struct Records {
    const std::uint8_t* first = nullptr;
    std::size_t count = 0;

    const std::uint8_t* operator[](std::size_t i) const { return first + kEntrySize * i; }
};

// Rewinds the list to record 1.
void StartScan();
// The next records of the scan, in the block, where they replace the
// records handed out before; none once the end of the list has been reached.
Records NextRecords();
// The records of block (from 0) of the list, read again into the block.
Records RecordsOfBlock(std::uint64_t block);
// The index of the names the pass has read.
SharerIndex& ScanSharers();

// ---- names compared eight characters at a time

inline std::uint64_t EightBytes(const std::uint8_t* bytes) {
    std::uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

// A root (a name, or a description root) as the scans compare it with a
// record's field of 8 characters: all 8 at once, since a letter at a time
// costs a long list of much-alike names (GAME0001, GAME0002, ...) more than
// the reading of it. It compares as entry_bytes::TextIs does: a length byte
// beyond the field counts as the field's capacity, and letters compare
// exactly, as the list compares names.
struct RootText {
    unsigned length = 0;
    unsigned lengthSpan = 0; // the length bytes that count as this length, less one
    std::uint64_t mask = 0;  // the bytes of the characters
    std::uint64_t chars = 0; // the characters
};

inline RootText RootTextOf(const CountedString<8>& root) {
    std::array<std::uint8_t, 8> chars{};
    std::array<std::uint8_t, 8> mask{};
    for (std::size_t i = 0; i < root.length; ++i) {
        chars[i] = root.chars[i];
        mask[i] = 0xFF;
    }
    RootText text;
    text.length = root.length;
    text.lengthSpan = root.length == 8 ? 255u - 8u : 0u;
    text.mask = EightBytes(mask.data());
    text.chars = EightBytes(chars.data());
    return text;
}

// The field of 8 characters at offset at of record holds root.
inline bool FieldIs(const std::uint8_t* record, std::size_t at, const RootText& root) {
    if (record[at] - root.length > root.lengthSpan) {
        return false;
    }
    return (EightBytes(record + at + 1) & root.mask) == root.chars;
}

// The description root's field of record holds the same bytes as its name's
// (its length and its 8 characters).
inline bool RootIsName(const std::uint8_t* record) {
    return EightBytes(record + entry_bytes::kNameAt) ==
               EightBytes(record + entry_bytes::kDescriptionRootAt) &&
           record[entry_bytes::kNameAt + 8] == record[entry_bytes::kDescriptionRootAt + 8];
}
