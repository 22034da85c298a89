// Reading the file list: any 51 bytes decode, and encode back to the same
// bytes except for a length byte beyond its field, which reads as the
// field's capacity.
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "command/file_list_entry.h"

namespace {

// Where the text fields' length bytes lie, and their capacities.
constexpr std::array<std::array<std::size_t, 2>, 4> kTexts = {{{0, 8}, {9, 3}, {13, 8}, {22, 20}}};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::uint8_t record[kEntrySize] = {};
    std::memcpy(record, data, size < kEntrySize ? size : kEntrySize);

    FileListEntry entry = DecodeEntry(record);
    std::uint8_t encoded[kEntrySize];
    std::memset(encoded, 0xA5, sizeof encoded);
    EncodeEntry(entry, encoded);

    std::uint8_t expected[kEntrySize];
    std::memcpy(expected, record, kEntrySize);
    for (const auto& [at, capacity] : kTexts) {
        if (expected[at] > capacity) {
            expected[at] = static_cast<std::uint8_t>(capacity);
        }
    }
    if (std::memcmp(encoded, expected, kEntrySize) != 0) {
        std::abort();
    }

    // Decoding into an entry that held something else gives the same entry.
    FileListEntry reused = DecodeEntry(encoded);
    DecodeEntryInto(record, reused);
    std::uint8_t again[kEntrySize];
    EncodeEntry(reused, again);
    if (std::memcmp(again, expected, kEntrySize) != 0 || !(reused.name == entry.name) ||
        reused.dateAdded != entry.dateAdded || reused.downloadCount != entry.downloadCount) {
        std::abort();
    }
    return 0;
}
