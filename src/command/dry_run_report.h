// The dry run of a GIVE (--dry-run FILE LEVEL AREA): the GIVE itself, with
// every check, line and exit code of its own, while the file services
// record what it would change instead of changing it (dos/dry_run.h);
// then an account of what it would have done.
#pragma once

#include <cstdint>
#include <vector>

#include "command/placement.h"
#include "command/run_request.h"
#include "common/counted_string.h"

// Once the console and the common services have started: the changes the
// GIVE would have made are also told when the run ends before its account
// (a fatal report, whose line in DEBUG.TXT is not written, a run-time error);
// a request with --today is told as on that day.
void StartDryRunAccount(const RunRequest& request);
// The configuration as the GIVE would find it, but never recreated: a file
// that is missing or cannot be read is told in one line, exit code 255.
void LookAtConfigurationForDryRun();
// After the GIVE's outcome: the slot it would have taken, the entry it would
// have renewed or evicted, every file it would have deleted, and the entry
// it would have written.
void TellWhatTheGiveWouldHaveDone();
// After an adoption's outcome lines: for each of its files that would have
// changed the list, the entry it would have evicted (from evictedSlot, when
// it would have written no entry there), the files it would have deleted or
// kept, and the entry it would have renewed and written.
struct AdoptedAccount {
    CountedString<12> name;
    PlacementAccount account;
    std::uint32_t evictedSlot = 0;
};
void TellWhatTheAdoptionWouldHaveDone(const std::vector<AdoptedAccount>& accounts);
// The account as at start-up (nothing told yet, no slot emptied), for the
// test support.
void ResetDryRunAccount();
