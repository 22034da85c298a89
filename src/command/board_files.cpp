// The board's own files, known by their identity on the host.
#include "command/board_files.h"

#include "command/file_list_entry.h"
#include "command/run_state.h"
#include "config/config_loader.h"
#include "dos/dos.h"
#include "run/debug_log.h"
#include "run/history.h"

// Each look resolves the board's files afresh until KnowBoardFilesForTheRun stores them here; from
// then on looks use the stored set, until a reset.
BoardFilesState boardFilesState;

namespace {

// The list goes in twice, by path and as the run's own file variable.
dos::BoardFiles TheBoardFiles() {
    return {
        {FileListPath().str(), ConfigFilePath().str()},
        {ReplacementFilePath().str(), HistoryPath().str(), DebugLogPath().str()},
        {&runState.fileList},
    };
}

} // namespace

dos::BoardFileLook LookForBoardFile(const PathText& path) {
    if (boardFilesState.known) {
        return dos::LookForBoardFile(path.view(), boardFilesState.files);
    }
    return dos::LookForBoardFile(path.view(), TheBoardFiles());
}

// Every answer but boardFile becomes false; LookForBoardFile keeps them apart.
bool IsBoardFile(const PathText& path) {
    return LookForBoardFile(path) == dos::BoardFileLook::boardFile;
}

void KnowBoardFilesForTheRun() {
    boardFilesState.files = dos::KnowBoardFiles(TheBoardFiles());
    // Set last, so no look uses an unfilled set.
    boardFilesState.known = true;
}

void ResetBoardFilesState() {
    boardFilesState = BoardFilesState{};
}
