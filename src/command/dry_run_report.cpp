// The dry run of a GIVE and its account of what the GIVE would have done.
#include "command/dry_run_report.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "command/file_list_entry.h"
#include "command/file_outcome.h"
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
#include "dos/host_line.h"
#include "pc/pc.h"

namespace {

using dos::dry_run::Change;

// What the account keeps: whether the run is as on the day of --today, the
// changes told so far, whether the eviction has been told, and how many of
// the files the eviction would have deleted or kept.
struct AccountState {
    bool todayGiven = false;
    std::size_t told = 0;
    bool evictionTold = false;
    std::size_t filesTold = 0;
};
AccountState accountState;

Text SlotText(std::uint64_t slot) {
    return Text(std::to_string(slot));
}

// The pieces of a line on a screen of width columns: broken at the last
// blank that leaves a piece within the width (else at the width), each piece
// after the first indented two more than the line.
std::vector<std::string_view> PiecesOf(std::string_view line, std::size_t width,
                                       std::size_t& indent) {
    std::size_t first = line.find_first_not_of(' ');
    first = first == std::string_view::npos ? 0 : first;
    indent = first + 2 < width / 2 ? first + 2 : 0;
    std::vector<std::string_view> pieces;
    std::size_t room = width;
    while (line.size() > room) {
        std::size_t cut = line.rfind(' ', room);
        bool atBlank = cut != std::string_view::npos && cut > first;
        cut = atBlank ? cut : room;
        pieces.push_back(line.substr(0, cut));
        line.remove_prefix(atBlank ? cut + 1 : cut);
        first = 0;
        room = width - indent;
    }
    pieces.push_back(line);
    return pieces;
}

// Chosen: the texts come from the list, so they are shown as --list shows
// them: a control byte as its glyph, never a bell or a line of its own.
// Chosen: no character of the account is cut. A line goes on past column 80
// as the screen wraps it (one line of plain text off a terminal); on a
// terminal narrower than the screen, which cuts its rows, it is wrapped at
// the terminal's edge instead.
void Tell(const Text& line, std::int16_t colour = kLightGrey) {
    const auto width = static_cast<std::size_t>(pc::ShownColumns());
    if (width >= static_cast<std::size_t>(pc::kColumns)) {
        for (std::string_view rest = line.view(); !rest.empty();
             rest.remove_prefix(std::min(rest.size(), static_cast<std::size_t>(pc::kColumns)))) {
            WriteOfGlyphs(colour, CountedString<80>(rest.substr(0, pc::kColumns)));
        }
        EndLine();
        return;
    }
    std::size_t indent = 0;
    bool firstPiece = true;
    for (std::string_view piece : PiecesOf(line.view(), width, indent)) {
        std::string text = firstPiece ? std::string() : std::string(indent, ' ');
        WriteLineOfGlyphs(colour, CountedString<80>(text + std::string(piece)));
        firstPiece = false;
    }
}

// The indent of the account's lines of a GIVE.
constexpr std::string_view kGiveIndent = "  ";

// A file that the eviction would have deleted or kept, and why it is kept.
void TellFileFate(const FileOutcome& outcome, std::string_view indent = kGiveIndent) {
    const Text path(outcome.path.view());
    const Text in(indent);
    switch (outcome.fate) {
    case FileFate::deleted:
        Tell(in + "deleted " + path);
        return;
    case FileFate::notThere:
        Tell(in + "found no file " + path + " to delete");
        return;
    default:
        Tell(in + "kept " + path + " because " + Text(WhyKept(outcome.fate)));
        return;
    }
}

// The eviction's files, in the placement's order, up to the one that the
// erase of name deletes; answers false (and tells nothing) when the
// placement deleted no file of that name.
bool TellFilesThrough(const std::string& name) {
    const std::vector<FileOutcome>& files = placementAccount.files;
    for (std::size_t at = accountState.filesTold; at < files.size(); ++at) {
        if (files[at].fate == FileFate::deleted && files[at].path.view() == name) {
            for (; accountState.filesTold <= at; ++accountState.filesTold) {
                TellFileFate(files[accountState.filesTold]);
            }
            return true;
        }
    }
    return false;
}

// The eviction's files not told yet: those it kept after its last delete.
void TellFilesLeft() {
    const std::vector<FileOutcome>& files = placementAccount.files;
    for (; accountState.filesTold < files.size(); ++accountState.filesTold) {
        TellFileFate(files[accountState.filesTold]);
    }
}

// The entry that gives up its slot or is renewed, in two lines.
void TellOldEntry(const char* what, std::uint64_t slot, const FileListEntry& entry,
                  const std::uint32_t* usageRate, std::string_view indent = kGiveIndent) {
    const Text in(indent);
    Tell(in + Text(what) + " slot " + SlotText(slot) + ": " + EntryFileName(entry) + ", added " +
         IsoDateText(entry.dateAdded) + " by " + entry.uploader);
    Text usage = in + "  " + NumberText(entry.downloadCount) +
                 (entry.downloadCount == 1 ? " download" : " downloads") + ", last download " +
                 LastDownloadText(entry.lastDownload);
    if (usageRate != nullptr) {
        usage = usage + ", usage rate " + NumberText(static_cast<std::int32_t>(*usageRate));
    }
    Tell(usage);
}

// The entry written into slot: after the renewed entry, or the free slot
// taken (an evicted entry is told before its files).
void TellEntryWritten(const PlacementAccount& placed, std::uint64_t slot,
                      std::string_view indent = kGiveIndent) {
    const Text in(indent);
    if (placed.kind == PlacementAccount::Kind::renewed) {
        TellOldEntry("renewed", slot, placed.oldEntry, nullptr, indent);
    } else if (!placed.evicted) {
        Tell(in + "taken free slot " + SlotText(slot));
    }
    const FileListEntry& written = placed.written;
    Tell(in + "written slot " + SlotText(slot) + ": " + EntryFileName(written) + ", level " +
         LevelText(written.level, GuestLevel(configState.configRecord)) + ", area " +
         CharText(written.area) + ", added " + IsoDateText(written.dateAdded));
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
    TellFilesLeft();
    TellEntryWritten(placed, slot);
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
        if (!TellFilesThrough(change.name)) {
            Tell("  deleted " + Text(change.name));
        }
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
        pc::WriteErrorLine(dos::HostLine(ConfigProblemText(look).view()));
        dos::EndProgram(255);
    }
}

void TellWhatTheGiveWouldHaveDone() {
    // After a fatal report the screen is still centred.
    SetCentred(false);
    const std::vector<Change>& changes = dos::dry_run::Changes();
    // A dry run of --today says on which day, once.
    if (accountState.todayGiven && accountState.told == 0) {
        Tell("Dry run as on " + IsoDateText(entryState.today) + " (--today).", kLightCyan);
    }
    if (changes.empty()) {
        Tell("Dry run: nothing was written or deleted; a GIVE would change nothing.", kLightCyan);
        accountState = AccountState{.todayGiven = accountState.todayGiven};
        return;
    }
    if (accountState.told == 0) {
        Tell("Dry run: nothing was written or deleted. A GIVE would have:", kLightCyan);
    }
    // Each change is told once, also when the account is cut short.
    for (; accountState.told < changes.size(); ++accountState.told) {
        TellChange(changes[accountState.told]);
    }
    TellFilesLeft();
}

void TellWhatTheAdoptionWouldHaveDone(const std::vector<AdoptedAccount>& accounts) {
    SetCentred(false);
    if (accountState.todayGiven) {
        Tell("Dry run as on " + IsoDateText(entryState.today) + " (--today).", kLightCyan);
    }
    const bool changes = std::any_of(accounts.begin(), accounts.end(), [](const AdoptedAccount& a) {
        return a.account.evicted || a.account.slot != 0;
    });
    if (!changes) {
        Tell("Dry run: nothing was written or deleted; the adoption would change nothing.",
             kLightCyan);
        return;
    }
    Tell("Dry run: nothing was written or deleted. The adoption would have:", kLightCyan);
    constexpr std::string_view kFileIndent = "    ";
    for (const AdoptedAccount& adopted : accounts) {
        const PlacementAccount& placed = adopted.account;
        if (!placed.evicted && placed.slot == 0) {
            continue;
        }
        Tell("  for " + Text(adopted.name.view()) + ":");
        if (placed.evicted) {
            const std::uint64_t slot = placed.slot != 0 ? placed.slot : adopted.evictedSlot;
            TellOldEntry("evicted", slot, placed.oldEntry, &placed.usageRate, kFileIndent);
        }
        for (const FileOutcome& outcome : placed.files) {
            TellFileFate(outcome, kFileIndent);
        }
        if (placed.slot != 0) {
            TellEntryWritten(placed, placed.slot, kFileIndent);
        }
    }
}

void StartDryRunAccount(const RunRequest& request) {
    accountState.todayGiven = request.today.has_value();
    // An adoption tells its own account, from what each of its files did.
    if (!request.adopt) {
        dos::AddExitStep(TellUntoldChanges);
    }
}

void ResetDryRunAccount() {
    accountState = AccountState{};
}
