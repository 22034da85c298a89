/*
 * Brings the program's global state back to its start by running the modules' resets one after
 * another and then starting a fresh console. ProgramTest calls it both before and after a test, so
 * a test neither inherits state nor leaves any behind.
 */
#include "support/program_test.h"

#include "command/adoption.h"
#include "command/board_files.h"
#include "command/dry_run_report.h"
#include "command/file_list_entry.h"
#include "command/list_view.h"
#include "command/placement_for_tests.h"
#include "command/run_json.h"
#include "command/run_state.h"
#include "common/paths.h"
#include "config/config_loader.h"
#include "config/config_record.h"
#include "dos/dos.h"
#include "dos/dos_internal.h"
#include "run/debug_log.h"
#include "run/history.h"
#include "run/lock_wait.h"
#include "run/startup.h"
#include "support/console_screen.h"

namespace unit_test {

void ResetProgramState() {
    seam::ClearExitSteps();
    seam::ThrowAtExit();
    // The files a run left open are closed while the file services are
    // still the host's own.
    seam::ClearFileFaults();
    dos::dry_run::Stop();
    ResetDebugLogState();
    ResetLoaderState();
    ResetRunState();
    // Called only for its effect: the result is dropped, so a later test does not find it.
    dos::TakeIoResult();
    seam::SetDate(std::nullopt);
    seam::SetDriveCount(std::nullopt);
    seam::SetProgramPath(std::nullopt);
    dos::ForgetBoardDirectory();
    ResetStartupState();
    ResetConfigState();
    ResetPathsState();
    ResetHistoryState();
    ResetLockWaitState();
    ResetEntryState();
    ResetPlacementState();
    ResetViewState();
    ResetDryRunAccount();
    ResetAdoption();
    ResetRunJson();
    ResetBoardFilesState();
    // Clears the exit steps once more, so a step added during the resets above does not stay.
    console_test::StartScriptedConsole(25);
}

} // namespace unit_test
