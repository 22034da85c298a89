// Makes the file list of a benchmark board and raises the board's
// maxListEntries to its size.
//
//     make_board VANTRELL.CFG LIST COUNT KIND
//
// KIND "full": every record live and added three days ago, so no entry may
// give up its slot (the run finds no room after two full scans).
// KIND "evict": every record live and added long ago, but downloaded two days
// ago, except one in the middle, OLDEST.ZIP, that nobody has fetched for 100
// days; its description root OLDEST is its own, so the eviction reads the
// whole list looking for another user of OLDEST.S-D (three full scans).
// Record names are F0000001, F0000002, ... so that NEWFILE is never on it.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kEntrySize = 51;
constexpr std::size_t kConfigSize = 1879;
constexpr std::size_t kMaxListEntriesAt = 853;

// The day number of today's local date: 1 January 1988 is day 1, years of
// 365 days, February always 28.
int Today() {
    static const int monthStart[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    int year = local.tm_year + 1900;
    return (year - 1988) * 365 + monthStart[local.tm_mon] + local.tm_mday;
}

void PutText(std::uint8_t* record, std::size_t at, const std::string& text) {
    record[at] = static_cast<std::uint8_t>(text.size());
    std::memcpy(record + at + 1, text.data(), text.size());
}

void PutWord(std::uint8_t* record, std::size_t at, int value) {
    auto word = static_cast<std::uint16_t>(value);
    record[at] = static_cast<std::uint8_t>(word & 0xFF);
    record[at + 1] = static_cast<std::uint8_t>(word >> 8);
}

void MakeEntry(std::uint8_t* record, const std::string& name, int added, int downloads,
               int lastDownload) {
    std::memset(record, 0, kEntrySize);
    PutText(record, 0, name);
    PutText(record, 9, "ZIP");
    PutText(record, 13, name);
    PutText(record, 22, "STAFF");
    PutWord(record, 43, added);
    PutWord(record, 45, downloads);
    PutWord(record, 47, lastDownload);
    record[49] = 1;
    record[50] = 'A';
}

bool RaiseLimit(const char* configPath, std::uint32_t count) {
    std::FILE* file = std::fopen(configPath, "r+b");
    if (file == nullptr) {
        std::perror(configPath);
        return false;
    }
    std::uint8_t bytes[4] = {
        static_cast<std::uint8_t>(count & 0xFF), static_cast<std::uint8_t>((count >> 8) & 0xFF),
        static_cast<std::uint8_t>((count >> 16) & 0xFF), static_cast<std::uint8_t>(count >> 24)};
    bool done =
        std::fseek(file, kMaxListEntriesAt, SEEK_SET) == 0 && std::fwrite(bytes, 1, 4, file) == 4;
    std::fseek(file, 0, SEEK_END);
    done = done && static_cast<std::size_t>(std::ftell(file)) == kConfigSize;
    done = std::fclose(file) == 0 && done;
    if (!done) {
        std::fprintf(stderr, "%s: not a configuration of %zu bytes\n", configPath, kConfigSize);
    }
    return done;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: make_board VANTRELL.CFG LIST COUNT full|evict\n");
        return 2;
    }
    const std::uint32_t count = static_cast<std::uint32_t>(std::strtoul(argv[3], nullptr, 10));
    const std::string kind = argv[4];
    if (count == 0 || count > 9999999 || (kind != "full" && kind != "evict")) {
        std::fprintf(stderr, "make_board: COUNT 1 to 9999999, KIND full or evict\n");
        return 2;
    }
    if (!RaiseLimit(argv[1], count)) {
        return 1;
    }
    const int today = Today();
    const std::uint32_t oldest = count / 2 + 1;
    std::vector<std::uint8_t> list(static_cast<std::size_t>(count) * kEntrySize);
    char name[16];
    for (std::uint32_t k = 1; k <= count; ++k) {
        std::uint8_t* record = list.data() + static_cast<std::size_t>(k - 1) * kEntrySize;
        std::snprintf(name, sizeof name, "F%07u", k);
        if (kind == "full") {
            MakeEntry(record, name, today - 3, 5, today - 1);
        } else if (k == oldest) {
            MakeEntry(record, "OLDEST", today - 400, 3, today - 100);
        } else {
            MakeEntry(record, name, today - 400, 10, today - 2);
        }
    }
    std::FILE* out = std::fopen(argv[2], "wb");
    if (out == nullptr) {
        std::perror(argv[2]);
        return 1;
    }
    bool written = std::fwrite(list.data(), 1, list.size(), out) == list.size();
    if (std::fclose(out) != 0 || !written) {
        std::fprintf(stderr, "make_board: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
