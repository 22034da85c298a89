// Words for a failed file operation: the title names the operation and the
// file, the detail says why in words taken from the IoResult.
#include "common/file_errors.h"

#include <cstddef>
#include <string>
#include <string_view>

#include "common/paths.h"
#include "common/text.h"

namespace {

// Each word stands between two slashes; the letter after a slash is its key.
const CountedString<60> kOperationWords =
    "/access/build/close/init/make/open/read/seek/use/write to/";

// Board's own: two messages share one line of the report, so a message only
// fits when it leaves room for the path a second time: the path is counted
// twice.
constexpr std::size_t kFitLimit = 78;

// A key of one character (or none) becomes its word; longer operations are
// words already.
// Board's own: only the ten lower-case keys expand; an unknown key (an
// upper-case one included) becomes the empty text.
CountedString<12> OperationWord(const CountedString<12>& operation) {
    if (operation.length > 1) {
        return operation;
    }
    std::string_view table = kOperationWords.view();
    std::string key = "/";
    key += operation.view();
    std::size_t slash = table.find(key);
    if (slash == std::string_view::npos) {
        return CountedString<12>();
    }
    std::size_t start = slash + 1;
    std::size_t end = table.find('/', start);
    return table.substr(start, end - start);
}

bool Fits(const PathText& path, const CountedString<80>& message) {
    return path.length + message.length <= kFitLimit;
}

CountedString<80> DescribeIoResult(std::int16_t code) {
    switch (code) {
    case 2:
        return "File not found";
    case 3:
        return "Invalid path or file name";
    case 4:
        return "Too many open files (try increasing FILES= in CONFIG.SYS)";
    case 5:
        return "File access denied";
    case 6:
        return "Invalid file handle";
    case 8:
        return "Insufficient memory";
    case 100:
        return "Attempt to read past end of file";
    case 101:
        return "Disk is full";
    case 102:
    case 103:
    case 104:
    case 105:
        return "File not prepared for operation (RC=" + NumberText(code) + ")";
    default:
        return "Return code = " + NumberText(code);
    }
}

} // namespace

CountedString<80> DescribeFailedOperation(const CountedString<12>& operation,
                                          const CountedString<80>& path) {
    CountedString<12> word = OperationWord(operation);
    CountedString<80> message = "Can not " + word + " " + path;
    if (Fits(path, message)) {
        return message;
    }
    message = UpperText(word) + " " + path;
    if (Fits(path, message)) {
        return message;
    }
    return "Can not " + word + " " + FileNameOnly(path);
}

CountedString<80> IoErrorText(std::int16_t code) {
    SetLastIoResult(code);
    return DescribeIoResult(code);
}

CountedString<80> LastIoErrorText() {
    return DescribeIoResult(pathsState.lastIoResult);
}
