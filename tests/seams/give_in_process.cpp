#include "seams/give_in_process.h"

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

} // namespace seam
