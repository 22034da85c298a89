/*
 * Gives fuzz targets a repeatable board and program state, input after input in one process.
 * Console and exit settings are made once; the program's state is reset for each input. For a
 * GIVE, header bytes are decoded into parameters, PrepareGive turns these into files on disk and
 * configuration in memory, and RunGive starts from what that left, so the two must run in this
 * order. The board's paths all hang off one scratch tree, made on first use.
 */
#include "fuzz_support.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "command/file_list_entry.h"
#include "command/placement_for_tests.h"
#include "command/run_state.h"
#include "config/config_loader.h"
#include "config/config_record.h"
#include "dos/dos.h"
#include "run/debug_log.h"
#include "run/history.h"
#include "seams/give_in_process.h"
#include "seams/seam.h"

void StartFuzzHost() {
    static bool started = false;
    if (started) {
        return;
    }
    started = true;
    seam::UseScriptedConsole(25);
    seam::EndKeys();
    seam::RecordSoundAndTime();
    seam::SetDriveCount(26);
    seam::ThrowAtExit();
}

void ResetProgramState() {
    seam::ClearExitSteps();
    ResetHistoryState(); // its exit step went with the others
    ResetLoaderState();
    seam::ClearFileFaults();
    dos::TakeIoResult();
    CloseDebugLog();
}

namespace {

// The scratch tree of one fuzzing process, removed with everything in it
// when the process ends as libFuzzer ends a run (exit, after the last input
// or the time given). A crash ends the process at once and leaves it behind.
class ScratchTree {
  public:
    ScratchTree() {
        // mkdtemp replaces the X's within top itself, so board can only be built afterwards.
        if (mkdtemp(top.data()) == nullptr) {
            std::abort();
        }
        board = top + "/a/b/c/d";
        std::filesystem::create_directories(board + "/FILES");
    }
    ~ScratchTree() {
        std::error_code ignored;
        std::filesystem::remove_all(top, ignored);
    }
    // A copy's destructor would remove the tree while the original still uses it.
    ScratchTree(const ScratchTree&) = delete;
    ScratchTree& operator=(const ScratchTree&) = delete;

    std::string top = "/tmp/bf-fuzz.XXXXXX";
    std::string board;
};

} // namespace

const std::string& ScratchBoard() {
    static const ScratchTree tree;
    return tree.board;
}

std::string DosForm(const std::string& hostPath) {
    std::string name = hostPath;
    for (char& c : name) {
        if (c == '/') {
            c = '\\';
        }
    }
    return name;
}

void WriteHostBytes(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A missing file reads as an empty string, just like an empty file.
std::string ReadHostBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Directories are listed too, so FILES itself appears. An error ends the walk with what was
// gathered so far, and a missing dir gives an empty list.
std::vector<std::string> FilesUnder(const std::string& dir) {
    std::vector<std::string> files;
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(dir, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        files.push_back(std::filesystem::relative(it->path(), dir).string());
    }
    // Directory iteration has no fixed order; sorting lets two listings be compared directly.
    std::sort(files.begin(), files.end());
    return files;
}

namespace {

// Reads at most four bytes and repeats them for longer texts: bytes 0, 1, 2, 3 with a count of 6
// give ABCDAB.
std::string Letters(const std::uint8_t* bytes, std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        text += static_cast<char>('A' + bytes[i % 4] % 6);
    }
    return text;
}

} // namespace

GiveParameters DecodeGive(const std::uint8_t* header) {
    GiveParameters p;
    p.flags = header[0];
    p.givenFileExists = (header[0] & 1) == 0;
    // Little-endian. The bytes are widened to unsigned before shifting, and a top byte of 0x80 or
    // more makes the limit negative.
    std::int32_t raw = static_cast<std::int32_t>(
        static_cast<std::uint32_t>(header[1]) | static_cast<std::uint32_t>(header[2]) << 8 |
        static_cast<std::uint32_t>(header[3]) << 16 | static_cast<std::uint32_t>(header[4]) << 24);
    // Mostly small limits, so that records beyond the limit are common.
    p.limit = (header[0] & 2) != 0 ? raw : static_cast<std::int32_t>(header[1] % 20) - 2;
    // The day ignores the month's length: bytes 13 and 30 for month and day give 31 February.
    // Years run from 1988 to 2079.
    p.date = dos::Date{static_cast<std::uint16_t>(1988 + header[5] % 92),
                       static_cast<std::uint8_t>(1 + header[6] % 12),
                       static_cast<std::uint8_t>(1 + header[7] % 31)};
    std::size_t rootLength = 1 + header[8] % 8;
    // Zero is possible and leaves a name that ends in its dot, such as "AB.".
    std::size_t extensionLength = header[12] % 4;
    p.givenName = Letters(header + 9, rootLength);
    p.givenName += "." + Letters(header + 13, extensionLength);
    return p;
}

std::string GiveListPath() {
    return ScratchBoard() + "/VANTRELL.SOF";
}

void PrepareGive(const GiveParameters& give, std::string_view list,
                 const std::vector<std::string>& otherFiles) {
    ResetProgramState();
    const std::string& board = ScratchBoard();
    WriteHostBytes(GiveListPath(), list);
    std::error_code ignored;
    std::filesystem::remove_all(board + "/FILES", ignored);
    std::filesystem::create_directories(board + "/FILES");
    for (const std::string& file : otherFiles) {
        // Each file holds its own relative path. Its directory must already exist, as opening a
        // stream creates none.
        WriteHostBytes(board + "/" + file, file);
    }
    std::string hostName = give.givenName;
    if (hostName.back() == '.') {
        hostName.pop_back(); // a final dot: no extension
    }
    // Written after the other files, so its content wins when one of them has the same name.
    if (give.givenFileExists) {
        WriteHostBytes(board + "/FILES/" + hostName, "given");
    }

    ResetConfigState();
    // The path takes 34 of the field's 40 characters, so a scratch tree name may grow by 6 at
    // most.
    StoreText(configState.configRecord, config_field::fileDirectory,
              CountedString<40>(DosForm(board + "/FILES/")));
    StoreInt32(configState.configRecord, config_field::maxListEntries, give.limit);
    StoreInt32(configState.configRecord, config_field::guestLevel, 3);
    seam::SetDate(give.date);
    ResetRunState();
    ResetPlacementState();
    ResetEntryState();
}

// Only the name is taken from give here; limit and date come from the state PrepareGive stored.
int RunGive(const GiveParameters& give, void (*place)(const RunRequest& request)) {
    return seam::GiveInProcess({DosForm(GiveListPath()), give.givenName, "5", "Y", place})
        .value_or(-1);
}
