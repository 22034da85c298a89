// The small layer over the DOS file services: results of file operations,
// existence tests, a quiet delete, taking names apart and normalising
// directory names.
#include "common/paths.h"

#include <cstddef>
#include <cstdint>

#include "common/text.h"
#include "dos/dos.h"

PathsState pathsState;

namespace {

constexpr std::uint8_t kBlank = ' ';
constexpr std::uint8_t kBackslash = '\\';
constexpr std::uint8_t kSlash = '/';
constexpr std::uint8_t kColon = ':';
constexpr std::uint8_t kDot = '.';

// Chosen: on this host "/" separates directories just as "\" does, so it
// ends the directory part too: no part of a name taken apart here can reach
// into another directory.
bool EndsDirectory(std::uint8_t c) {
    return c == kBackslash || c == kSlash || c == kColon;
}

} // namespace

void SetLastIoResult(std::int16_t code) {
    pathsState.lastIoResult = code;
}

void ResetPathsState() {
    pathsState = PathsState{};
}

SplitName SplitPath(const PathText& path) {
    SplitName parts;
    std::size_t nameStart = 0; // index of the first character after the directory
    for (std::size_t i = 0; i < path.length; ++i) {
        if (EndsDirectory(path.chars[i])) {
            nameStart = i + 1;
        }
    }
    std::size_t dot = nameStart;
    while (dot < path.length && path.chars[dot] != kDot) {
        ++dot;
    }
    std::string_view all = path.view();
    parts.directory = all.substr(0, nameStart);
    parts.name = all.substr(nameStart, dot - nameStart);
    parts.extension = all.substr(dot);
    return parts;
}

bool IoOk() {
    pathsState.lastIoResult = dos::TakeIoResult();
    return pathsState.lastIoResult == 0;
}

bool FileExists(const PathText& path) {
    pathsState.lastIoResult = dos::FindFirst(path.view(), dos::kAnyFile);
    return pathsState.lastIoResult == 0;
}

bool FileExistsQuiet(const PathText& path) {
    return dos::FindFirst(path.view(), dos::kAnyFile) == 0;
}

void DeleteFile(const PathText& path) {
    dos::Erase(path.view(), dos::Trap::off);
    pathsState.lastIoResult = dos::TakeIoResult();
}

CountedString<8> FileRoot(const PathText& path) {
    return SplitPath(path).name;
}

CountedString<3> FileExtension(const PathText& path) {
    CountedString<4> extension = SplitPath(path).extension;
    if (extension.length <= 1) {
        return CountedString<3>();
    }
    return extension.view().substr(1);
}

CountedString<12> FileNameOnly(const PathText& path) {
    SplitName parts = SplitPath(path);
    return parts.name + parts.extension;
}

PathText NormalisePath(const PathText& path, bool wantBackslash) {
    Text stripped = StripText('A', kBlank, path);
    if (stripped.empty()) {
        return PathText();
    }
    PathText result = UpperText(stripped);
    for (std::size_t i = 0; i < result.length; ++i) {
        if (result.chars[i] == kSlash) {
            result.chars[i] = kBackslash;
        }
    }
    bool endsInBackslash = result.chars[result.length - 1] == kBackslash;
    if (endsInBackslash && !wantBackslash) {
        result.length = static_cast<std::uint8_t>(result.length - 1);
    } else if (!endsInBackslash && wantBackslash) {
        AppendChar(result, kBackslash); // a full text stays as it is
    }
    return result;
}
