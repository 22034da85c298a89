// Texts the sysop's views share.
#include "command/view_texts.h"

#include "common/file_errors.h"
#include "common/paths.h"
#include "common/text.h"

namespace {

constexpr std::uint8_t kSysopLevel = 7;

Text TwoDigits(int number) {
    return RightAlignedText(NumberText(number), 2, '0');
}

} // namespace

CountedString<10> IsoDateText(DayNumber day) {
    CalendarDate date = DateOfDayNumber(day);
    return NumberText(date.year) + "-" + TwoDigits(date.month) + "-" + TwoDigits(date.day);
}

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
    return NumberText(level);
}

CountedString<12> EntryFileName(const FileListEntry& entry) {
    if (entry.extension.empty()) {
        return entry.name;
    }
    return entry.name + "." + entry.extension;
}

CountedString<12> DescriptionFileName(const FileListEntry& entry) {
    return entry.descriptionRoot + ".S-D";
}

Text ConfigProblemText(ConfigLook look) {
    if (look == ConfigLook::missing) {
        return "VANTRELL.CFG is missing; a GIVE would make one of default values";
    }
    return "VANTRELL.CFG: " + LastIoErrorText() + "; a GIVE would ask to recreate it";
}
