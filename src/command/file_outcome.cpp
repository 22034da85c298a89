// The words for why an eviction kept a file.
#include "command/file_outcome.h"

// Turns a fate into a view of a string literal, valid for the whole run; a fate added without its
// own case reaches the last return and reads like a deleted file.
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
