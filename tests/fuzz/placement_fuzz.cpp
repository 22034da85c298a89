// The whole placement over any list: the list bytes, the limit, the date and
// the given name come from the input. Whatever they are, the run neither
// crashes nor trips a sanitizer, the list keeps its size, and at most one of
// its records changes.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "command/command_line.h"
#include "command/file_list_entry.h"
#include "command/placement.h"
#include "config/config_record.h"
#include "fuzz_support.h"
#include "platform/dos.h"
#include "platform/seam.h"

namespace {

// Input layout: flags, limit (4 bytes), year, month, day, root length and
// four root letters, extension length and three letters; then the list.
constexpr std::size_t kHeaderSize = 16;

struct Parameters {
    bool givenFileExists;
    std::int32_t limit;
    dos::Date date;
    std::string givenName;
};

std::string Letters(const std::uint8_t* bytes, std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        text += static_cast<char>('A' + bytes[i % 4] % 6);
    }
    return text;
}

Parameters Decode(const std::uint8_t* header) {
    Parameters p;
    p.givenFileExists = (header[0] & 1) == 0;
    std::int32_t raw = static_cast<std::int32_t>(
        static_cast<std::uint32_t>(header[1]) | static_cast<std::uint32_t>(header[2]) << 8 |
        static_cast<std::uint32_t>(header[3]) << 16 | static_cast<std::uint32_t>(header[4]) << 24);
    // Mostly small limits, so that records beyond the limit are common.
    p.limit = (header[0] & 2) != 0 ? raw : static_cast<std::int32_t>(header[1] % 20) - 2;
    p.date = dos::Date{static_cast<std::uint16_t>(1988 + header[5] % 92),
                       static_cast<std::uint8_t>(1 + header[6] % 12),
                       static_cast<std::uint8_t>(1 + header[7] % 31)};
    std::size_t rootLength = 1 + header[8] % 8;
    std::size_t extensionLength = header[12] % 4;
    p.givenName = Letters(header + 9, rootLength);
    p.givenName += "." + Letters(header + 13, extensionLength);
    return p;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < kHeaderSize) {
        return 0;
    }
    StartFuzzHost();
    ResetProgramState();
    const Parameters p = Decode(data);
    const std::string& board = ScratchBoard();
    const std::string listPath = board + "/VANTRELL.SOF";
    const std::string_view list(reinterpret_cast<const char*>(data + kHeaderSize),
                                size - kHeaderSize);
    WriteHostBytes(listPath, list);
    std::string hostName = p.givenName;
    if (hostName.back() == '.') {
        hostName.pop_back(); // a final dot: no extension
    }
    const std::string givenFile = board + "/FILES/" + hostName;
    std::error_code ignored;
    std::filesystem::remove_all(board + "/FILES", ignored);
    std::filesystem::create_directories(board + "/FILES");
    if (p.givenFileExists) {
        WriteHostBytes(givenFile, "given");
    }

    configRecord = ConfigRecord{};
    StoreText(configRecord, config_field::fileDirectory,
              CountedString<40>(DosForm(board + "/FILES/")));
    StoreInt32(configRecord, config_field::maxListEntries, p.limit);
    StoreInt32(configRecord, config_field::guestLevel, 3);
    seam::SetDate(p.date);
    std::vector<std::string> words = {"brimfold", p.givenName, "5", "Y"};
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    dos::SetCommandLine(static_cast<int>(argv.size()), argv.data());
    levelLetter = "5";
    areaLetter = "Y";
    placement = Placement{};
    entryBuffer = FileListEntry{};
    DecodeEntryInto(std::vector<std::uint8_t>(kEntrySize).data(), entryBuffer);
    today = 0;
    runErrorLevel = 0;

    dos::Assign(fileList, DosForm(listPath), kEntrySize);
    try {
        dos::Reset(fileList, dos::Trap::on);
        PlaceFileOnList();
    } catch (const ProgramEnded& ended) {
        // Only the date check ends a placement without a file fault.
        if (ended.exitCode != 255) {
            std::abort();
        }
    }
    dos::Close(fileList, dos::Trap::off);
    dos::TakeIoResult();

    const std::string after = ReadHostBytes(listPath);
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
