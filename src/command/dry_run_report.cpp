// The dry run of a GIVE and its account of what the GIVE would have done.
#include "command/dry_run_report.h"

#include <array>
#include <limits>
#include <string>

#include "command/file_list_entry.h"
#include "command/run_state.h"
#include "command/slot_choice.h"
#include "command/view_texts.h"
#include "common/text.h"
#include "config/config_loader.h"
#include "config/config_record.h"
#include "console/colours.h"
#include "console/screen.h"
#include "platform/dos.h"
#include "platform/dry_run.h"
#include "platform/pc.h"

namespace {

using dos::dry_run::Change;

constexpr std::uint64_t kNoSlot = std::numeric_limits<std::uint64_t>::max();

// What the account keeps: the changes told so far, and the slot whose entry
// an eviction emptied.
struct AccountState {
    std::size_t told = 0;
    std::uint64_t evictedSlot = kNoSlot;
};
AccountState accountState;

// A record as the list holds it now: the dry run has changed nothing.
RecordBytes ListRecord(std::uint64_t slot) {
    RecordBytes bytes{};
    dos::Seek(runState.fileList, slot - 1, dos::Trap::on);
    dos::Read(runState.fileList, bytes.data(), dos::Trap::on);
    return bytes;
}

Text SlotText(std::uint64_t slot) {
    return Text(std::to_string(slot));
}

// Chosen: the texts come from the list, so they are shown as --list shows
// them: a control byte as its glyph, never a bell or a line of its own.
void Tell(const Text& line) {
    WriteLineOfGlyphs(kLightGrey, line);
}

// The entry that gives up its slot or is renewed, in two lines.
void TellOldEntry(const char* what, std::uint64_t slot, const RecordBytes& bytes, bool withRate) {
    FileListEntry entry = DecodeEntry(bytes.data());
    Tell("  " + Text(what) + " slot " + SlotText(slot) + ": " + EntryFileName(entry) + ", added " +
         IsoDateText(entry.dateAdded) + " by " + entry.uploader);
    Text usage = "    " + NumberText(entry.downloadCount) +
                 (entry.downloadCount == 1 ? " download" : " downloads") + ", last download " +
                 LastDownloadText(entry.lastDownload);
    if (withRate) {
        usage = usage + ", usage rate " +
                NumberText(static_cast<std::int32_t>(
                    UsageRate(entry_bytes::UsageOf(bytes.data()), entryState.today)));
    }
    Tell(usage);
}

// A record the GIVE would have written to the list. An emptied record is the
// eviction; a live one the new entry, into the slot it took.
void TellListWrite(const Change& change) {
    std::uint64_t slot = change.record + 1;
    RecordBytes before = ListRecord(slot);
    if (!entry_bytes::IsLive(change.bytes.data())) {
        TellOldEntry("evicted", slot, before, true);
        accountState.evictedSlot = slot;
        return;
    }
    FileListEntry written = DecodeEntry(change.bytes.data());
    if (slot != accountState.evictedSlot) {
        if (!entry_bytes::IsLive(before.data())) {
            Tell("  taken free slot " + SlotText(slot));
        } else {
            TellOldEntry("renewed", slot, before, false);
        }
    }
    Tell("  written slot " + SlotText(slot) + ": " + EntryFileName(written) + ", level " +
         LevelText(written.level, GuestLevel(configState.configRecord)) + ", area " +
         CharText(written.area) + ", added " + IsoDateText(written.dateAdded));
}

void TellChange(const Change& change) {
    switch (change.kind) {
    case Change::Kind::writeRecord:
        if (change.name == FileListPath().view() && change.bytes.size() == kEntrySize) {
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
        accountState.told = 0;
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
