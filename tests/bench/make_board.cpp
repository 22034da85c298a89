// Makes the file list of a benchmark board and raises the board's
// maxListEntries to its size.
//
//     make_board VANTRELL.CFG LIST COUNT KIND
//
// KIND "full": every record live and added three days ago, so no entry may
// give up its slot (the run finds no room after one pass).
// KIND "free": the same, but the record in the middle is empty: a GIVE takes it.
// KIND "renew": the same as full, but the last record is NEWFILE.ZIP: a GIVE
// of it renews that entry, after a pass over the whole list.
// KIND "evict": every record live and added long ago, but downloaded two days
// ago, except one in the middle, OLDEST.ZIP, that nobody has fetched for 100
// days; its description root OLDEST is its own, and no other entry names
// OLDEST.ZIP or OLDEST.S-D.
// KIND "shared": the same as evict, but the last record shares OLDEST's
// description file: the eviction keeps OLDEST.S-D.
// KIND "aged": the same as evict, but every record was last downloaded 30
// days ago, so every one may be evicted from record 1 on; OLDEST, never
// downloaded since it came, is the least used.
// Record names are F0000001, F0000002, ... so that NEWFILE is never on it
// (but for renew).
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
    const bool young = kind == "full" || kind == "free" || kind == "renew";
    if (count < 3 || count > 9999999 ||
        (!young && kind != "evict" && kind != "shared" && kind != "aged")) {
        std::fprintf(
            stderr,
            "make_board: COUNT 3 to 9999999, KIND full, free, renew, evict, shared or aged\n");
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
        if (young) {
            MakeEntry(record, name, today - 3, 5, today - 1);
            if (kind == "free" && k == oldest) {
                record[0] = 0;
            } else if (kind == "renew" && k == count) {
                MakeEntry(record, "NEWFILE", today - 3, 5, today - 1);
            }
        } else if (k == oldest) {
            MakeEntry(record, "OLDEST", today - 400, 3, today - 100);
        } else {
            MakeEntry(record, name, today - 400, 10, today - (kind == "aged" ? 30 : 2));
            if (kind == "shared" && k == count) {
                PutText(record, 13, "OLDEST");
            }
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
