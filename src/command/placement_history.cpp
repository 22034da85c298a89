// The placement's lines in the run's history.
#include "command/placement_history.h"

#include <string>

#include "command/view_texts.h"
#include "common/text.h"
#include "run/history.h"

namespace {

// Copies the view into an owned string, so that the parts of a line can be joined with +.
std::string Str(std::string_view text) {
    return std::string(text);
}

// NAME.EXT level L area A: what a GIVE gives an entry.
std::string GivenPart(const FileListEntry& entry) {
    // The level is written in digits: a stored byte of 65 gives "level 65", not the letter A.
    return HistoryField(EntryFileName(entry).view()) + " level " + std::to_string(entry.level) +
           " area " + HistoryField(CharText(entry.area).view());
}

// The entry as it stood, with its dates and counters.
std::string EntryPart(const FileListEntry& entry) {
    // Starts with GivenPart, so name, level and area read the same in placed, renewed and evicted
    // lines.
    return GivenPart(entry) + " added " + Str(IsoDateText(entry.dateAdded).view()) + " by " +
           HistoryField(entry.uploader.view()) + " downloads " +
           std::to_string(entry.downloadCount) + " last " +
           Str(LastDownloadText(entry.lastDownload).view());
}

// Ends in a space because the callers append the entry's text directly: slot 12 gives "slot 12 ".
std::string SlotPart(std::uint32_t slot) {
    return "slot " + std::to_string(slot) + " ";
}

} // namespace

void NoteEntryPlaced(std::uint32_t slot, const FileListEntry& written) {
    NoteInHistory("placed " + SlotPart(slot) + GivenPart(written));
}

// Both entries have the same type, so swapped arguments would compile and tell the old entry as
// the new one.
void NoteEntryRenewed(std::uint32_t slot, const FileListEntry& written, const FileListEntry& was) {
    NoteInHistory("renewed " + SlotPart(slot) + GivenPart(written) + " was " + EntryPart(was));
}

void NoteEntryEvicted(std::uint32_t slot, const FileListEntry& evicted, std::uint32_t rate) {
    NoteInHistory("evicted " + SlotPart(slot) + EntryPart(evicted) + " rate " +
                  std::to_string(rate));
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
    // Each fate other than deleted and notThere is told as kept, so a value added to FileFate
    // lands here and takes its reason from WhyKept.
    default:
        NoteInHistory("kept " + path + " because " + std::string(WhyKept(outcome.fate)));
        return;
    }
}
