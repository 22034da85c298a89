// The whole placement over any list: the list bytes, the limit, the date and
// the given name come from the input. Whatever they are, the run neither
// crashes nor trips a sanitizer, the list keeps its size, and at most one of
// its records changes.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "command/file_list_entry.h"
#include "command/placement.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < kGiveHeaderSize) {
        return 0;
    }
    StartFuzzHost();
    const GiveParameters give = DecodeGive(data);
    const std::string_view list(reinterpret_cast<const char*>(data + kGiveHeaderSize),
                                size - kGiveHeaderSize);
    PrepareGive(give, list, {});
    // Only the date check ends a placement without a file fault.
    if (const int exitCode = RunGive(give, PlaceFileOnList); exitCode != -1 && exitCode != 255) {
        std::abort();
    }

    const std::string after = ReadHostBytes(GiveListPath());
    if (after.size() != list.size()) {
        std::abort(); // the list never grows or shrinks
    }
    std::size_t changed = 0;
    for (std::size_t at = 0; at < list.size(); at += kEntrySize) {
        std::size_t length = std::min(kEntrySize, list.size() - at);
        if (std::memcmp(after.data() + at, list.data() + at, length) != 0) {
            ++changed;
            if (length < kEntrySize) {
                std::abort(); // a partial record at the end is never written
            }
        }
    }
    if (changed > 1) {
        std::abort();
    }
    return 0;
}
