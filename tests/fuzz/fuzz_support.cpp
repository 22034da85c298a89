#include "fuzz_support.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/fatal_report.h"
#include "platform/dos.h"
#include "platform/seam.h"

namespace {

void ThrowProgramEnded(int exitCode) {
    throw ProgramEnded{exitCode};
}

} // namespace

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
    seam::SetExitHandler(ThrowProgramEnded);
}

void ResetProgramState() {
    seam::ClearExitSteps();
    seam::ClearFileFaults();
    dos::TakeIoResult();
    CloseDebugLog();
}

const std::string& ScratchBoard() {
    static const std::string board = [] {
        std::string top = std::string("/tmp/bf-fuzz.XXXXXX");
        if (mkdtemp(top.data()) == nullptr) {
            std::abort();
        }
        std::string path = top + "/a/b/c/d";
        std::filesystem::create_directories(path + "/FILES");
        return path;
    }();
    return board;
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

std::string ReadHostBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}
