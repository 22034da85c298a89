// DOS names on the host: drives, both separators, names found without regard
// to case, CP437 inside and UTF-8 outside; and the DOS error for a host errno.
#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cp437.h"
#include "platform/dos.h"
#include "platform/dos_internal.h"

namespace dos {
namespace {

bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (FoldCase(a[i]) != FoldCase(b[i])) {
            return false;
        }
    }
    return true;
}

bool EntryExists(const std::string& path) {
    struct stat info;
    return lstat(path.empty() ? "." : path.c_str(), &info) == 0;
}

// The first in byte order of the entries of directory equal to component
// without regard to case; empty when there is none.
std::string SearchDirectory(const std::string& directory, const std::string& component) {
    DIR* listing = opendir(directory.empty() ? "." : directory.c_str());
    if (listing == nullptr) {
        return {};
    }
    std::string best;
    while (const dirent* entry = readdir(listing)) {
        std::string_view name(entry->d_name);
        if (SameIgnoringCase(name, component) && (best.empty() || name < best)) {
            best = name;
        }
    }
    closedir(listing);
    return best;
}

// Entries found by a search of their directory, kept for the run: the
// board's directory is named in upper case, so every data file's name would
// otherwise read the directories above it again.
struct FoundEntry {
    std::string directory;
    std::string component;
    std::string entry;
};
std::vector<FoundEntry> foundEntries;

// The entry of directory that component names: as written when it exists so,
// else the first in byte order of the entries equal to it without regard to
// case; empty when there is none.
// Chosen: names are found whatever their case, as on DOS; an exact match
// wins, so of two directories that differ in case the one written is taken.
std::string FindEntry(const std::string& directory, const std::string& component) {
    if (EntryExists(JoinPath(directory, component))) {
        return component;
    }
    for (const FoundEntry& found : foundEntries) {
        if (found.directory == directory && found.component == component &&
            EntryExists(JoinPath(directory, found.entry))) {
            return found.entry;
        }
    }
    std::string best = SearchDirectory(directory, component);
    if (!best.empty()) {
        foundEntries.push_back({directory, component, best});
    }
    return best;
}

} // namespace

std::string JoinPath(const std::string& directory, std::string_view name) {
    if (directory.empty()) {
        return std::string(name);
    }
    std::string path = directory;
    if (path.back() != '/') {
        path += '/';
    }
    path += name;
    return path;
}

// Chosen: "\" and "/" both separate directories, a drive stands for the
// host's root, a final dot means no extension, and new components are made
// as written, CP437 turned into UTF-8.
std::string HostPath(std::string_view dosName) {
    std::string_view rest = dosName;
    if (rest.size() >= 2 && rest[1] == ':' &&
        ((rest[0] >= 'A' && rest[0] <= 'Z') || (rest[0] >= 'a' && rest[0] <= 'z'))) {
        rest.remove_prefix(2); // every drive is the host's one file system
    }
    std::string path;
    if (!rest.empty() && IsSeparator(rest.front())) {
        path = "/";
    }
    bool endsWithSeparator = !rest.empty() && IsSeparator(rest.back());

    // The components, separators of either kind, empty ones skipped.
    std::vector<std::string_view> components;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= rest.size(); ++i) {
        if (i == rest.size() || IsSeparator(rest[i])) {
            if (i > start) {
                components.push_back(rest.substr(start, i - start));
            }
            start = i + 1;
        }
    }

    bool lookingUp = true; // false once a component does not exist
    for (std::size_t i = 0; i < components.size(); ++i) {
        std::string_view component = components[i];
        bool last = i + 1 == components.size();
        if (last && !endsWithSeparator &&
            component.find_first_not_of('.') != std::string_view::npos) {
            // A final dot means no extension: README. is the file README.
            while (component.back() == '.') {
                component.remove_suffix(1);
            }
        }
        std::string hostName = Cp437ToUtf8(component);
        if (lookingUp) {
            std::string found = FindEntry(path, hostName);
            if (found.empty()) {
                lookingUp = false;
            } else {
                hostName = found;
            }
        }
        path = JoinPath(path, hostName);
    }
    if (endsWithSeparator && !path.empty() && path.back() != '/') {
        path += '/';
    }
    return path;
}

IoResult IoResultOfErrno(int hostErrno, const std::string& hostPath) {
    switch (hostErrno) {
    case 0:
        return kOk;
    case ENOENT: {
        // 2 when the directory that should hold the entry is there, else 3.
        std::string path = hostPath;
        while (path.size() > 1 && path.back() == '/') {
            path.pop_back();
        }
        std::size_t slash = path.rfind('/');
        std::string directory = slash == std::string::npos ? "." : path.substr(0, slash);
        if (slash == 0) {
            directory = "/";
        }
        struct stat info;
        if (stat(directory.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
            return kFileNotFound;
        }
        return kPathNotFound;
    }
    case ENOTDIR:
    case ENAMETOOLONG:
    case EINVAL:
        return kPathNotFound;
    case EMFILE:
    case ENFILE:
        return kTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
    case EEXIST:
        return kAccessDenied;
    case ENOSPC:
    case EDQUOT:
        return kDiskFull;
    default:
        return kHardwareFailure;
    }
}

} // namespace dos
