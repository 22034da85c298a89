// Texts the sysop's views share.
#include "command/view_texts.h"

#include <algorithm>
#include <string_view>

#include "common/file_errors.h"
#include "common/paths.h"
#include "common/text.h"

namespace {

// Turns fields of a list entry and the result of a configuration look into short counted strings,
// returned by value. The file names are joined in DottedName, except for an entry without an
// extension. ConfigProblemText reads the stored last IoResult for an unreadable file, so call it
// before another file operation replaces that result.
constexpr std::uint8_t kSysopLevel = 7;

// Joins a name and its extension with a dot (a list of a million entries
// makes these for every row, so without texts in between).
CountedString<12> DottedName(const CountedString<8>& name, std::string_view extension) {
    char joined[12];
    std::size_t length = name.length;
    std::copy_n(name.chars.begin(), length, joined);
    joined[length++] = '.';
    // An eight-character name and the dot take 9 of the 12 bytes, so at most 3 characters of the
    // extension are copied.
    std::size_t part = std::min(extension.size(), sizeof joined - length);
    std::copy_n(extension.begin(), part, joined + length);
    // The view points into the local buffer; converting it to the return type copies the
    // characters out in time.
    return std::string_view(joined, length + part);
}

} // namespace

CountedString<10> LastDownloadText(DayNumber day) {
    return day == 0 ? CountedString<10>("never") : IsoDateText(day);
}

CountedString<3> LevelText(std::uint8_t level, std::int32_t guestLevel) {
    if (level == kSysopLevel) {
        return "S";
    }
    if (level == guestLevel) {
        return "E";
    }
    // A byte is at most 255, so its digits always fit the three characters.
    return NumberText(level);
}

CountedString<12> EntryFileName(const FileListEntry& entry) {
    // Without this branch the name would end in a bare dot.
    if (entry.extension.empty()) {
        return entry.name;
    }
    return DottedName(entry.name, entry.extension.view());
}

CountedString<12> DescriptionFileName(const FileListEntry& entry) {
    return DottedName(entry.descriptionRoot, kDescriptionExtension);
}

Text ConfigProblemText(ConfigLook look) {
    const Text name(kConfigFileName);
    if (look == ConfigLook::missing) {
        return name + " is missing; a GIVE would make one of default values";
    }
    return name + ": " + LastIoErrorText() + "; a GIVE would ask to recreate it";
}
