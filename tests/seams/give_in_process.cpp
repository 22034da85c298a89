/*
 * Runs a placement or an adoption inside the test process and reports how it ended. Both entry
 * points build a RunRequest and hand it to a shared helper, which sets the global runState, opens
 * the list, calls the placement and closes the list again.
 */
#include "seams/give_in_process.h"

#include <functional>

#include "command/adoption.h"
#include "command/file_list_entry.h"
#include "command/placement.h"
#include "command/run_request.h"
#include "command/run_state.h"
#include "dos/dos.h"
#include "seams/seam.h"

namespace seam {

namespace {

// Runs place on the open list with the request's level and area, as the
// program's start leaves them; the exit code if the run ended.
std::optional<int> OnTheList(const std::string& listName, const RunRequest& request,
                             const std::function<void(const RunRequest&)>& place) {
    runState.levelLetter = request.level;
    runState.areaLetter = request.area;
    dos::Assign(runState.fileList, listName, kEntrySize);
    // Opened outside the try: a ProgramEnded thrown here goes on to the caller, and the close
    // below is not reached.
    dos::Reset(runState.fileList, dos::Trap::on);
    std::optional<int> ended;
    try {
        place(request);
    } catch (const ProgramEnded& end) {
        ended = end.exitCode;
    }
    // Closed on both ways out, untrapped; taking the result keeps a failed close from being left
    // for a later operation.
    dos::Close(runState.fileList, dos::Trap::off);
    dos::TakeIoResult();
    return ended;
}

} // namespace

std::optional<int> GiveInProcess(const InProcessGive& give) {
    RunRequest request;
    request.files = {give.fileName};
    request.level = give.levelLetter;
    request.area = give.areaLetter;
    return OnTheList(give.listName, request, give.place != nullptr ? give.place : PlaceFileOnList);
}

std::optional<int> AdoptInProcess(const InProcessAdoption& adoption) {
    RunRequest request;
    request.adopt = true;
    request.dryRun = adoption.dryRun;
    request.giveWords = true;
    request.files = adoption.files;
    request.level = adoption.levelLetter;
    request.area = adoption.areaLetter;
    return OnTheList(adoption.listName, request, AdoptFiles);
}

} // namespace seam
