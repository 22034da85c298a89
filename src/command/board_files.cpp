// The board's own files, known by their identity on the host.
#include "command/board_files.h"

#include "command/file_list_entry.h"
#include "command/run_state.h"
#include "config/config_loader.h"
#include "dos/dos.h"
#include "run/debug_log.h"
#include "run/history.h"

dos::BoardFileLook LookForBoardFile(const PathText& path) {
    const dos::BoardFiles board{
        {FileListPath().str(), ConfigFilePath().str()},
        {ReplacementFilePath().str(), HistoryPath().str(), DebugLogPath().str()},
        {&runState.fileList},
    };
    return dos::LookForBoardFile(path.view(), board);
}

bool IsBoardFile(const PathText& path) {
    return LookForBoardFile(path) == dos::BoardFileLook::boardFile;
}
