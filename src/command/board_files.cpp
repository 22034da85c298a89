// The board's own files, known by their identity on the host.
#include "command/board_files.h"

#include <algorithm>
#include <string>
#include <vector>

#include "command/file_list_entry.h"
#include "command/run_state.h"
#include "config/config_loader.h"
#include "dos/dos.h"
#include "run/fatal_report.h"
#include "run/history.h"

bool IsBoardFile(const PathText& path) {
    const std::vector<dos::FileIdentity> file = dos::IdentitiesOf(path.view());
    if (file.empty()) {
        return false;
    }
    const std::vector<std::string> names = {
        FileListPath().str(), ConfigFilePath().str(), ReplacementFilePath().str(),
        HistoryPath().str(),  DebugLogPath().str(),
    };
    const std::vector<dos::FileIdentity> board =
        dos::BoardFileIdentities(names, {&runState.fileList});
    return std::any_of(file.begin(), file.end(), [&](const dos::FileIdentity& identity) {
        return std::find(board.begin(), board.end(), identity) != board.end();
    });
}
