// The placement's lines in the run's history.
#include "command/placement_history.h"

#include <string>

#include "command/view_texts.h"
#include "common/text.h"
#include "run/history.h"

namespace {

std::string Str(std::string_view text) {
    return std::string(text);
}

// NAME.EXT level L area A: what a GIVE gives an entry.
std::string GivenPart(const FileListEntry& entry) {
    return HistoryField(EntryFileName(entry).view()) + " level " + std::to_string(entry.level) +
           " area " + HistoryField(CharText(entry.area).view());
}

// The entry as it stood, with its dates and counters.
std::string EntryPart(const FileListEntry& entry) {
    return GivenPart(entry) + " added " + Str(IsoDateText(entry.dateAdded).view()) + " by " +
           HistoryField(entry.uploader.view()) + " downloads " +
           std::to_string(entry.downloadCount) + " last " +
           Str(LastDownloadText(entry.lastDownload).view());
}

std::string SlotPart(std::uint32_t slot) {
    return "slot " + std::to_string(slot) + " ";
}

} // namespace

void NoteEntryWritten() {
    const PlacementAccount& account = placementAccount;
    if (account.kind == PlacementAccount::Kind::renewed) {
        NoteInHistory("renewed " + SlotPart(account.slot) + GivenPart(account.written) + " was " +
                      EntryPart(account.oldEntry));
    } else {
        NoteInHistory("placed " + SlotPart(account.slot) + GivenPart(account.written));
    }
}

void NoteEntryEvicted(std::uint32_t slot) {
    const PlacementAccount& account = placementAccount;
    NoteInHistory("evicted " + SlotPart(slot) + EntryPart(account.oldEntry) + " rate " +
                  std::to_string(account.usageRate));
}

std::string_view WhyKept(FileFate fate) {
    switch (fate) {
    case FileFate::deleted:
    case FileFate::notThere:
        return {};
    case FileFate::refused:
        return "the host refused to delete it";
    case FileFate::keptShared:
        return "another entry names it";
    case FileFate::keptForNewEntry:
        return "the new entry uses it";
    case FileFate::keptOutside:
        return "it lies outside the file directory";
    case FileFate::keptBoardFile:
        return "it is a board file";
    }
    return {};
}

void NoteFileOutcome(const FileOutcome& outcome) {
    const std::string path = HistoryField(outcome.path.view());
    switch (outcome.fate) {
    case FileFate::deleted:
        NoteInHistory("deleted " + path);
        return;
    case FileFate::notThere:
        NoteInHistory("missing " + path);
        return;
    default:
        NoteInHistory("kept " + path + " because " + std::string(WhyKept(outcome.fate)));
        return;
    }
}
