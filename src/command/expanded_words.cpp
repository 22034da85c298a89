// Words of a GIVE's command line that no level or area can be.
#include "command/expanded_words.h"

#include <string>
#include <string_view>

#include "command/refusals.h"
#include "config/config_loader.h"
#include "dos/cp437.h"
#include "dos/dos.h"

namespace {

constexpr std::string_view kExpanded =
    "the shell seems to have expanded a wildcard into several files; give one file at a time";

// The level or the area (wordName) as given (UTF-8).
void RefuseWord(const std::string& given, std::string_view wordName) {
    const std::string word = dos::Utf8ToCp437(given);
    if (word.size() <= 1) {
        return;
    }
    if (word.front() == '-') {
        RefuseCommandLine("options come first, before the file, level and area, not " +
                          Quoted(word) + " as the " + std::string(wordName));
    }
    if (word.find('.') != std::string::npos) {
        FailOption("the " + std::string(wordName) + " is " + Quoted(word) +
                   ", a file name: " + std::string(kExpanded));
    }
}

// The name a word gives a file of the file directory: what follows its last
// directory separator or drive; empty for a pattern or no name at all.
std::string_view NameOfWord(std::string_view word) {
    const std::size_t cut = word.find_last_of("\\/:");
    const std::string_view name = cut == std::string_view::npos ? word : word.substr(cut + 1);
    if (name.find_first_of("*?") != std::string_view::npos ||
        name.find_first_not_of('.') == std::string_view::npos) {
        return {};
    }
    return name;
}

} // namespace

// Chosen: the board's GIVE takes the first character of the level and the
// area and ignores what follows them, so that "brimfold *.ZIP 5 Y", which the
// shell makes "ALPHA.ZIP EXTRA.ZIP SAMPLE.ZIP 5 Y", would give ALPHA.ZIP to
// everybody (the E of EXTRA.ZIP) in area S, and "brimfold NEW.ZIP 5
// --dry-run" would be a real GIVE in area "-". A word that no level or area
// can be refuses the run before any file is touched.
void RefuseWordsTakenForLevelOrArea(const RunRequest& request) {
    RefuseWord(request.level, "level");
    RefuseWord(request.area, "area");
}

// Chosen: the file directory is the one that the GIVE is to use, found
// without the configuration's lock and without making one on a first run.
void RefuseFilesAfterTheArea(const RunRequest& request) {
    if (request.wordsAfterArea.empty()) {
        return;
    }
    const std::string directory(FileDirectoryAhead().view());
    if (!dos::DriveKnown(directory)) {
        return; // the loading of the configuration refuses it
    }
    for (const std::string& given : request.wordsAfterArea) {
        const std::string word = dos::Utf8ToCp437(given);
        const std::string_view name = NameOfWord(word);
        if (!name.empty() &&
            dos::FindFirst(directory + std::string(name), dos::kAnyFile) == dos::kOk) {
            FailOption(Quoted(word) + " after the area names a file of the file directory: " +
                       std::string(kExpanded));
        }
    }
}
