#include "seams/give_in_process.h"

#include "command/adoption.h"
#include "command/file_list_entry.h"
#include "command/placement.h"
#include "command/run_request.h"
#include "command/run_state.h"
#include "dos/dos.h"
#include "seams/seam.h"

namespace seam {

std::optional<int> GiveInProcess(const InProcessGive& give) {
    RunRequest request;
    request.files = {give.fileName};
    request.level = give.levelLetter;
    request.area = give.areaLetter;
    runState.levelLetter = give.levelLetter;
    runState.areaLetter = give.areaLetter;
    dos::Assign(runState.fileList, give.listName, kEntrySize);
    dos::Reset(runState.fileList, dos::Trap::on);
    std::optional<int> ended;
    try {
        (give.place != nullptr ? give.place : PlaceFileOnList)(request);
    } catch (const ProgramEnded& end) {
        ended = end.exitCode;
    }
    dos::Close(runState.fileList, dos::Trap::off);
    dos::TakeIoResult();
    return ended;
}

std::optional<int> AdoptInProcess(const InProcessAdoption& adoption) {
    RunRequest request;
    request.adopt = true;
    request.dryRun = adoption.dryRun;
    request.giveWords = true;
    request.files = adoption.files;
    request.level = adoption.levelLetter;
    request.area = adoption.areaLetter;
    runState.levelLetter = adoption.levelLetter;
    runState.areaLetter = adoption.areaLetter;
    dos::Assign(runState.fileList, adoption.listName, kEntrySize);
    dos::Reset(runState.fileList, dos::Trap::on);
    std::optional<int> ended;
    try {
        AdoptFiles(request);
    } catch (const ProgramEnded& end) {
        ended = end.exitCode;
    }
    dos::Close(runState.fileList, dos::Trap::off);
    dos::TakeIoResult();
    return ended;
}

} // namespace seam
