#include "seams/give_in_process.h"

#include <vector>

#include "command/file_list_entry.h"
#include "command/placement.h"
#include "command/run_state.h"
#include "dos/dos.h"
#include "seams/seam.h"

namespace seam {

std::optional<int> GiveInProcess(const InProcessGive& give) {
    std::vector<std::string> words = {"brimfold", give.fileName, give.levelLetter, give.areaLetter};
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    dos::SetCommandLine(static_cast<int>(argv.size()), argv.data());
    runState.levelLetter = give.levelLetter;
    runState.areaLetter = give.areaLetter;
    dos::Assign(runState.fileList, give.listName, kEntrySize);
    dos::Reset(runState.fileList, dos::Trap::on);
    std::optional<int> ended;
    try {
        (give.place != nullptr ? give.place : PlaceFileOnList)();
    } catch (const ProgramEnded& end) {
        ended = end.exitCode;
    }
    dos::Close(runState.fileList, dos::Trap::off);
    dos::TakeIoResult();
    return ended;
}

} // namespace seam
