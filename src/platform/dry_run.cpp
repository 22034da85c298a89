// The dry run of the file services: changes recorded, never made.
#include "platform/dry_run.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <set>

#include "platform/dos_internal.h"

namespace dos::dry_run {
namespace {

bool active = false;
std::vector<Change> changes;
std::set<std::string> erased; // host paths

// The directory that holds the entry at path.
std::string ParentOf(const std::string& path) {
    std::string trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == '/') {
        trimmed.pop_back();
    }
    std::size_t slash = trimmed.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : trimmed.substr(0, slash);
}

bool Exists(const std::string& path) {
    struct stat info;
    return !Erased(path) && lstat(path.c_str(), &info) == 0;
}

// What the host would answer to making or removing an entry of the
// directory that holds path: 0, or the error of a directory that may not be
// changed (or is not there).
IoResult DirectoryChangeable(const std::string& path) {
    std::string directory = ParentOf(path);
    if (access(directory.c_str(), W_OK | X_OK) != 0) {
        return IoResultOfErrno(errno, directory);
    }
    return kOk;
}

void Record(Change change) {
    changes.push_back(std::move(change));
}

} // namespace

void Start() {
    active = true;
}

bool Active() {
    return active;
}

void Stop() {
    active = false;
    changes.clear();
    erased.clear();
}

const std::vector<Change>& Changes() {
    return changes;
}

IoResult BeforeOpen(std::string_view dosName, std::string& path, int& flags) {
    if (!active) {
        return kOk;
    }
    if ((flags & (O_CREAT | O_TRUNC)) == 0) {
        return Erased(path) ? kFileNotFound : kOk;
    }
    // A file that is there must be writable; a new one needs a directory
    // that takes it. The program never creates through a symbolic link.
    struct stat info;
    if (!Erased(path) && lstat(path.c_str(), &info) == 0) {
        if (!S_ISREG(info.st_mode)) {
            return kAccessDenied; // a link, a FIFO, a device or a directory
        }
        if (access(path.c_str(), W_OK) != 0) {
            return IoResultOfErrno(errno, path);
        }
    } else if (IoResult refused = DirectoryChangeable(path)) {
        return refused;
    }
    Record({Change::Kind::create, std::string(dosName), {}, 0, {}});
    erased.erase(path);
    path = "/dev/null";
    flags &= ~(O_CREAT | O_TRUNC | O_EXCL);
    return kOk;
}

void NoteRecordWrite(std::string_view dosName, std::uint64_t record, const void* bytes,
                     std::size_t length) {
    const auto* first = static_cast<const std::uint8_t*>(bytes);
    Record({Change::Kind::writeRecord,
            std::string(dosName),
            {},
            record,
            std::vector<std::uint8_t>(first, first + length)});
}

IoResult Erase(std::string_view dosName, const std::string& path) {
    if (Erased(path)) {
        return kFileNotFound;
    }
    struct stat info;
    if (lstat(path.c_str(), &info) != 0) {
        return IoResultOfErrno(errno, path);
    }
    if (IoResult refused = DirectoryChangeable(path)) {
        return refused;
    }
    Record({Change::Kind::erase, std::string(dosName), {}, 0, {}});
    erased.insert(path);
    return kOk;
}

IoResult MakeDirectory(std::string_view dosName, const std::string& path) {
    if (Exists(path)) {
        return kAccessDenied; // as the host answers for a name that is taken
    }
    if (IoResult refused = DirectoryChangeable(path)) {
        return refused;
    }
    Record({Change::Kind::makeDirectory, std::string(dosName), {}, 0, {}});
    return kOk;
}

IoResult Rename(std::string_view fromDosName, std::string_view toDosName, const std::string& from) {
    if (!Exists(from)) {
        return Erased(from) ? kFileNotFound : IoResultOfErrno(ENOENT, from);
    }
    if (IoResult refused = DirectoryChangeable(from)) {
        return refused;
    }
    Record({Change::Kind::rename, std::string(fromDosName), std::string(toDosName), 0, {}});
    return kOk;
}

bool Erased(const std::string& path) {
    return active && erased.count(path) != 0;
}

} // namespace dos::dry_run
