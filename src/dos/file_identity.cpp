// The board's own files on the host: known by identity, the device and
// inode that a DOS name, any case of its letters or a link leads to; and
// reached by root through no symbolic link that another user planted.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "dos/cp437.h"
#include "dos/dos.h"
#include "dos/dos_internal.h"
#include "dos/file_services.h"
#include "dos/process_values.h"

namespace dos {
namespace {

FileIdentity IdentityOf(const struct stat& info) {
    return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

void AddOnce(std::vector<FileIdentity>& identities, FileIdentity identity) {
    if (std::find(identities.begin(), identities.end(), identity) == identities.end()) {
        identities.push_back(identity);
    }
}

// The entry at the host path (through the held directory where it lies
// there) and, for a symbolic link, what it leads to.
void AddEntryAt(const std::string& hostPath, std::vector<FileIdentity>& identities) {
    const HostEntry entry = EntryOf(hostPath);
    struct stat info;
    if (fstatat(entry.directory, entry.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        return;
    }
    AddOnce(identities, IdentityOf(info));
    if (S_ISLNK(info.st_mode) && fstatat(entry.directory, entry.name.c_str(), &info, 0) == 0) {
        AddOnce(identities, IdentityOf(info));
    }
}

// The link's owner is root, or the owner of the directory that holds it.
bool TrustedLinkOwner(uid_t owner, const std::string& hostPath) {
    if (owner == 0) {
        return true;
    }
    struct stat directory;
    return stat(ParentDirectory(hostPath).c_str(), &directory) == 0 && directory.st_uid == owner;
}

std::string UpperAsciiText(std::string_view text) {
    std::string upper(text);
    for (char& c : upper) {
        c = UpperAscii(c);
    }
    return upper;
}

// The names wanted in one host directory, upper-cased host names.
struct WantedIn {
    std::string directory;
    std::vector<std::string> names;
};

void Want(std::vector<WantedIn>& wanted, const std::string& directory, std::string_view name) {
    auto in = std::find_if(wanted.begin(), wanted.end(),
                           [&](const WantedIn& w) { return w.directory == directory; });
    if (in == wanted.end()) {
        wanted.push_back({directory, {}});
        in = wanted.end() - 1;
    }
    in->names.push_back(UpperAsciiText(name));
}

// Every entry of the directory whose name is a wanted one in any case: one
// listing for all of them.
void AddEntriesNamed(const WantedIn& wanted, std::vector<FileIdentity>& identities) {
    DIR* listing = opendir(wanted.directory.c_str());
    if (listing == nullptr) {
        return;
    }
    while (const dirent* entry = readdir(listing)) {
        const std::string name = UpperAsciiText(entry->d_name);
        if (std::find(wanted.names.begin(), wanted.names.end(), name) != wanted.names.end()) {
            AddEntryAt(JoinPath(wanted.directory, entry->d_name), identities);
        }
    }
    closedir(listing);
}

// A host directory as the listings are grouped by it: without a final "/".
std::string DirectoryKey(std::string directory) {
    while (directory.size() > 1 && directory.back() == '/') {
        directory.pop_back();
    }
    return directory;
}

// A DOS name as its host directory and its last component (CP437 made
// UTF-8); false when no host path stands for it. Only the directory is
// looked up: its entries are listed for the name in any case anyway.
bool SplitHostName(std::string_view dosName, std::string& directory, std::string& name) {
    if (dosName.empty() || dosName.find('\0') != std::string_view::npos) {
        return false;
    }
    const std::size_t cut = dosName.find_last_of("\\/:");
    if (cut == std::string_view::npos) {
        directory = BoardHostDirectory();
        name = Cp437ToUtf8(dosName);
    } else {
        directory = HostPath(dosName.substr(0, cut + 1));
        name = Cp437ToUtf8(dosName.substr(cut + 1));
    }
    directory = DirectoryKey(directory);
    return !directory.empty() && !name.empty();
}

// The running program: the file the process runs (whatever became of its
// name), and its real path on the host; for a test's program path, the file
// of that DOS name.
std::string AddProgram(std::vector<FileIdentity>& identities) {
    if (processValues.programPath) {
        const std::string path = HostPath(*processValues.programPath);
        if (!path.empty()) {
            AddEntryAt(path, identities);
        }
        return path;
    }
    struct stat info;
    if (stat("/proc/self/exe", &info) == 0) {
        AddOnce(identities, IdentityOf(info));
    }
    const std::string path = RealProgramPath();
    if (!path.empty()) {
        AddEntryAt(path, identities);
    }
    return path;
}

} // namespace

std::vector<FileIdentity> IdentitiesOf(std::string_view dosName) {
    std::vector<FileIdentity> identities;
    if (dosName.empty() || dosName.find('\0') != std::string_view::npos) {
        return identities;
    }
    const std::string path = HostPath(dosName);
    if (!path.empty()) {
        AddEntryAt(path, identities);
    }
    return identities;
}

std::vector<FileIdentity> BoardFileIdentities(const std::vector<std::string>& dosNames,
                                              const std::vector<const RecordFile*>& openFiles) {
    std::vector<FileIdentity> identities;
    std::vector<WantedIn> wanted;
    for (const std::string& dosName : dosNames) {
        std::string directory;
        std::string name;
        if (SplitHostName(dosName, directory, name)) {
            Want(wanted, directory, name);
        }
    }
    if (const std::string program = AddProgram(identities); !program.empty()) {
        Want(wanted, DirectoryKey(ParentDirectory(program)), kDriveMapName);
    }
    for (const WantedIn& in : wanted) {
        AddEntriesNamed(in, identities);
    }
    for (const RecordFile* file : openFiles) {
        struct stat info;
        if (file != nullptr && IsOpen(*file) && fstat(file->host->handle, &info) == 0) {
            AddOnce(identities, IdentityOf(info));
        }
    }
    return identities;
}

LinkLook RefusePlantedLink(const std::string& hostPath) {
    LinkLook look;
    if (geteuid() != 0) {
        return look;
    }
    look.looked = true;
    const HostEntry entry = EntryOf(hostPath);
    struct stat info;
    if (fstatat(entry.directory, entry.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        return look; // nothing there: an open that finds something was raced
    }
    look.entry = IdentityOf(info);
    look.link = S_ISLNK(info.st_mode);
    if (look.link && !TrustedLinkOwner(info.st_uid, hostPath)) {
        Refuse("brimfold: " + hostPath + " is a symbolic link that user " +
               std::to_string(info.st_uid) +
               " owns: run by root, brimfold follows only links of root or of the "
               "directory's owner");
    }
    return look;
}

bool OpenedAsLooked(const LinkLook& look, const std::string& hostPath, int handle) {
    if (!look.looked) {
        return true;
    }
    const HostEntry entry = EntryOf(hostPath);
    struct stat now;
    struct stat opened;
    if (fstatat(entry.directory, entry.name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 ||
        IdentityOf(now) != look.entry || fstat(handle, &opened) != 0) {
        return false;
    }
    if (look.link && fstatat(entry.directory, entry.name.c_str(), &now, 0) != 0) {
        return false;
    }
    return IdentityOf(now) == IdentityOf(opened);
}

} // namespace dos
