// Reading VANTRELL.CFG: any bytes as the board's configuration file. A file
// of a whole record loads without a question and is never written; a shorter
// one brings the question, answered N, and stays as it was. Every field the
// program reads stays inside the record.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "config/config_loader.h"
#include "config/config_record.h"
#include "fuzz_support.h"
#include "run/debug_log.h"
#include "run/startup.h"
#include "seams/seam.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    StartFuzzHost();
    ResetProgramState();
    const std::string& board = ScratchBoard();
    startupState.homeDirectory = DosForm(board + "/");
    PlaceDebugLog(startupState.homeDirectory); // as start-up places it
    ResetConfigState();
    const std::string path = board + "/VANTRELL.CFG";
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    WriteHostBytes(path, bytes);

    bool whole = size >= kConfigRecordSize;
    if (!whole) {
        seam::PushKeys("N");
    }
    try {
        LoadConfiguration();
        if (!whole) {
            std::abort(); // a short file must bring the question
        }
    } catch (const ProgramEnded& ended) {
        if (whole || ended.exitCode != 255) {
            std::abort();
        }
    }
    if (ReadHostBytes(path) != bytes) {
        std::abort(); // loading never changes the file
    }
    if (whole) {
        // The stored record as it was, but for what the two fills complete.
        for (std::size_t i = 0; i < kConfigRecordSize; ++i) {
            bool filled =
                (i >= config_field::guestName.offset && i <= config_field::guestName.offset + 20) ||
                (i >= config_field::bitRates && i < config_field::bitRates + 32);
            if (!filled && configState.configRecord.bytes[i] != data[i]) {
                std::abort();
            }
        }
        volatile std::int32_t sink =
            MaxListEntries(configState.configRecord) + GuestLevel(configState.configRecord);
        for (int index = -1; index <= 9; ++index) {
            sink = sink + BitRate(configState.configRecord, index);
        }
        volatile std::size_t lengths =
            FileDirectory(configState.configRecord).size() +
            GuestName(configState.configRecord).size() +
            TextAt<40>(configState.configRecord, config_field::setupCommandB).size();
        (void)sink;
        (void)lengths;
    }
    return 0;
}
