// The dry run of a GIVE and its account of what the GIVE would have done.
#include "command/dry_run_report.h"

#include <string>

#include "command/file_list_entry.h"
#include "command/placement.h"
#include "command/run_state.h"
#include "command/view_texts.h"
#include "common/text.h"
#include "config/config_loader.h"
#include "config/config_record.h"
#include "console/colours.h"
#include "console/screen.h"
#include "dos/dos.h"
#include "dos/dry_run.h"
#include "pc/pc.h"

namespace {

using dos::dry_run::Change;

// What the account keeps: the changes told so far, and whether the eviction
// has been told.
struct AccountState {
    std::size_t told = 0;
    bool evictionTold = false;
};
AccountState accountState;

Text SlotText(std::uint64_t slot) {
    return Text(std::to_string(slot));
}

// Chosen: the texts come from the list, so they are shown as --list shows
// them: a control byte as its glyph, never a bell or a line of its own.
void Tell(const Text& line) {
    WriteLineOfGlyphs(kLightGrey, line);
}

// The entry that gives up its slot or is renewed, in two lines.
void TellOldEntry(const char* what, std::uint64_t slot, const FileListEntry& entry,
                  const std::uint32_t* usageRate) {
    Tell("  " + Text(what) + " slot " + SlotText(slot) + ": " + EntryFileName(entry) + ", added " +
         IsoDateText(entry.dateAdded) + " by " + entry.uploader);
    Text usage = "    " + NumberText(entry.downloadCount) +
                 (entry.downloadCount == 1 ? " download" : " downloads") + ", last download " +
                 LastDownloadText(entry.lastDownload);
    if (usageRate != nullptr) {
        usage = usage + ", usage rate " + NumberText(static_cast<std::int32_t>(*usageRate));
    }
    Tell(usage);
}

// A record the GIVE would have written to the list, told from what the
// placement did: the eviction, which empties its slot before anything else,
// then the entry written, into the slot it took.
void TellListWrite(const Change& change) {
    const PlacementAccount& placed = placementAccount;
    std::uint64_t slot = change.record + 1;
    if (placed.evicted && !accountState.evictionTold) {
        TellOldEntry("evicted", slot, placed.oldEntry, &placed.usageRate);
        accountState.evictionTold = true;
        return;
    }
    if (placed.kind == PlacementAccount::Kind::renewed) {
        TellOldEntry("renewed", slot, placed.oldEntry, nullptr);
    } else if (!placed.evicted) {
        Tell("  taken free slot " + SlotText(slot));
    }
    const FileListEntry& written = placed.written;
    Tell("  written slot " + SlotText(slot) + ": " + EntryFileName(written) + ", level " +
         LevelText(written.level, GuestLevel(configState.configRecord)) + ", area " +
         CharText(written.area) + ", added " + IsoDateText(written.dateAdded));
}

// The placement has told what it wrote to the list.
bool PlacementTold() {
    return placementAccount.evicted || placementAccount.kind == PlacementAccount::Kind::renewed ||
           placementAccount.kind == PlacementAccount::Kind::placed;
}

void TellChange(const Change& change) {
    switch (change.kind) {
    case Change::Kind::writeRecord:
        if (change.name == FileListPath().view() && PlacementTold()) {
            TellListWrite(change);
        } else {
            Tell("  written record " + SlotText(change.record + 1) + " of " + Text(change.name));
        }
        return;
    case Change::Kind::erase:
        Tell("  deleted " + Text(change.name));
        return;
    case Change::Kind::create:
        Tell("  written " + Text(change.name));
        return;
    case Change::Kind::makeDirectory:
        Tell("  made the directory " + Text(change.name));
        return;
    case Change::Kind::rename:
        Tell("  renamed " + Text(change.name) + " to " + Text(change.newName));
        return;
    }
}

// On a way out before the account (a fatal report, a run-time error): what
// the GIVE would have changed until then, its report in DEBUG.TXT included.
void TellUntoldChanges() {
    if (accountState.told < dos::dry_run::Changes().size()) {
        TellWhatTheGiveWouldHaveDone();
    }
}

} // namespace

void LookAtConfigurationForDryRun() {
    ConfigLook look = LookAtConfiguration(ConfigAccess::asTheGive);
    if (look != ConfigLook::loaded) {
        pc::WriteErrorLine(("brimfold: " + ConfigProblemText(look)).view());
        dos::EndProgram(255);
    }
}

void TellWhatTheGiveWouldHaveDone() {
    // After a fatal report the screen is still centred.
    SetCentred(false);
    const std::vector<Change>& changes = dos::dry_run::Changes();
    // A dry run of --today says on which day, once.
    if (dos::DateWasSet() && accountState.told == 0) {
        WriteLineColoured(kLightCyan,
                          "Dry run as on " + IsoDateText(entryState.today) + " (--today).");
    }
    if (changes.empty()) {
        WriteLineColoured(kLightCyan,
                          "Dry run: nothing was written or deleted; a GIVE would change nothing.");
        accountState = AccountState{};
        return;
    }
    if (accountState.told == 0) {
        WriteLineColoured(kLightCyan,
                          "Dry run: nothing was written or deleted. A GIVE would have:");
    }
    // Each change is told once, also when the account is cut short.
    for (; accountState.told < changes.size(); ++accountState.told) {
        TellChange(changes[accountState.told]);
    }
}

void StartDryRunAccount() {
    dos::AddExitStep(TellUntoldChanges);
}

void ResetDryRunAccount() {
    accountState = AccountState{};
}
