// --new-list N: an empty file list of N records.
#include "command/new_list.h"

#include <string>

#include "command/file_list_entry.h"
#include "command/refusals.h"
#include "common/file_errors.h"
#include "common/paths.h"
#include "common/text.h"
#include "dos/dos.h"
#include "host/report_writer.h"
#include "run/history.h"
#include "run/startup.h"

namespace {

// Inclusive; the refusal text in MakeNewList spells out the same number, so the two must change
// together.
constexpr std::uint32_t kMostRecords = 65535;

} // namespace

std::optional<std::uint32_t> NewListSize(std::string_view parameter) {
    // Ten digits reach at most 9,999,999,999, so the 64-bit sum below cannot overflow. Leading
    // zeros count towards the ten: "0000000012" gives 12, but one more zero is refused.
    if (parameter.empty() || parameter.size() > 10) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    for (char c : parameter) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        // "512" grows as 5, 51, 512.
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    if (value < 1 || value > kMostRecords) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

// Chosen: the list is made whole or not at all, and never in the place of a
// file that is there already.
void MakeNewList(std::uint32_t count) {
    StartCommonServices();
    PathText path = FileListPath();
    bool nameTaken = false;
    dos::IoResult result = dos::CreateWholeFile(path.view(), count * kEntrySize, nameTaken);
    if (nameTaken) {
        FailOption(std::string(path.view()) + " exists already; a file list is never replaced");
    }
    if (result != dos::kOk) {
        FailOption(std::string(DescribeFailedOperation("m", path).view()) + ": " +
                   std::string(IoErrorText(result).view()));
    }
    NoteListMade(path, count);
    report::Write("Made " + std::string(path.view()) + ": " + std::to_string(count) +
                  (count == 1 ? " empty record" : " empty records") + " of 51 bytes.");
    report::EndLine();
    dos::EndProgram(0);
}
