// The board's own files, known by identity: the file that a DOS name, any
// case of its letters or a link leads to, as the file services tell it (on
// the host: its device and inode); and reached by root through no symbolic
// link that another user planted.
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
#include "dos/held_directory.h"
#include "dos/host_line.h"
#include "dos/name_lookup.h"

namespace dos {
namespace {

FileIdentity IdentityOf(const struct stat& info) {
    return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

bool Among(const std::vector<FileIdentity>& identities, FileIdentity identity) {
    return std::find(identities.begin(), identities.end(), identity) != identities.end();
}

bool Meet(const std::vector<FileIdentity>& some, const std::vector<FileIdentity>& others) {
    return std::any_of(some.begin(), some.end(),
                       [&](FileIdentity identity) { return Among(others, identity); });
}

// The entry at the host path and, for a symbolic link, what it leads to;
// false when there is no such entry.
bool AddEntryAt(const std::string& hostPath, std::vector<FileIdentity>& identities) {
    FileServices& services = ActiveFileServices();
    EntryLook look;
    if (services.Look(hostPath, false, look) != kOk) {
        return false;
    }
    identities.push_back(look.identity);
    if (look.kind == EntryLook::Kind::link && services.Look(hostPath, true, look) == kOk) {
        identities.push_back(look.identity);
    }
    return true;
}

// The link's owner is root, or the owner of the directory that holds it.
bool TrustedLinkOwner(uid_t owner, const std::string& hostPath) {
    if (owner == 0) {
        return true;
    }
    struct stat directory;
    return stat(ParentDirectory(hostPath).c_str(), &directory) == 0 && directory.st_uid == owner;
}

// A board file as its host directory and its name there, as written (CP437
// made UTF-8); opened: the program follows a link of that name, and finds
// it in another case when it is not there as written (dosName: how).
struct NamedFile {
    std::string directory;
    std::string name;
    bool opened = false;
    std::string dosName;
};

// The named file of a DOS name; false when no host path stands for it. Only
// the directory is looked up: the name may stand there in any case.
bool NameOf(std::string_view dosName, bool opened, NamedFile& named) {
    if (dosName.empty() || dosName.find('\0') != std::string_view::npos) {
        return false;
    }
    const std::size_t cut = dosName.find_last_of("\\/:");
    named.opened = opened;
    named.dosName = opened ? std::string(dosName) : std::string();
    if (cut == std::string_view::npos) {
        named.directory = BoardHostDirectory();
        named.name = Cp437ToUtf8(dosName);
    } else {
        named.directory = HostPath(dosName.substr(0, cut + 1));
        named.name = Cp437ToUtf8(dosName.substr(cut + 1));
    }
    while (named.directory.size() > 1 && named.directory.back() == '/') {
        named.directory.pop_back();
    }
    return !named.directory.empty() && !named.name.empty();
}

// Every entry of the directory whose name is one of the files' there in any
// case, with what such a link leads to: one listing for all of them.
void AddEntriesNamed(const std::string& directory, const std::vector<const NamedFile*>& files,
                     std::vector<FileIdentity>& identities) {
    std::vector<std::string> names;
    if (ActiveFileServices().ListDirectory(directory, names) != kOk) {
        return;
    }
    for (const std::string& name : names) {
        if (std::any_of(files.begin(), files.end(), [&](const NamedFile* file) {
                return file->directory == directory && SameLetters(name, file->name);
            })) {
            AddEntryAt(JoinPath(directory, name), identities);
        }
    }
}

// The running program: the file the process runs (whatever became of its
// name), and its real path on the host. Answers that path.
std::string AddProgram(std::vector<FileIdentity>& identities) {
    struct stat info;
    if (stat("/proc/self/exe", &info) == 0) {
        identities.push_back(IdentityOf(info));
    }
    const std::string path = RealProgramPath();
    if (!path.empty()) {
        AddEntryAt(path, identities);
    }
    return path;
}

// The board's named files: the command's, and the drive map beside the
// program, which the program follows through a link while a map is in force.
std::vector<NamedFile> NamedFiles(const BoardFiles& board, const std::string& program) {
    std::vector<NamedFile> files;
    NamedFile named;
    for (const std::string& dosName : board.opened) {
        if (NameOf(dosName, true, named)) {
            files.push_back(named);
        }
    }
    for (const std::string& dosName : board.made) {
        if (NameOf(dosName, false, named)) {
            files.push_back(named);
        }
    }
    if (!program.empty()) {
        files.push_back(
            {ParentDirectory(program), std::string(kDriveMapName), !DriveMap().empty(), {}});
    }
    return files;
}

bool SameDirectory(const std::string& a, const std::string& b) {
    FileServices& services = ActiveFileServices();
    EntryLook first;
    EntryLook second;
    return services.Look(a, true, first) == kOk && services.Look(b, true, second) == kOk &&
           first.identity == second.identity;
}

// The entry that a DOS name stands for: its host path, what the services
// tell of it, and its identities (its own and, for a symbolic link, what it
// leads to).
struct NamedEntry {
    std::string path;
    EntryLook look;
    std::vector<FileIdentity> identities;
};

// The entry of the DOS name, looked at once: the look of its name's lookup
// is taken when that found it as written. False when there is none.
bool LookAtNamed(std::string_view dosName, NamedEntry& entry) {
    if (dosName.empty() || dosName.find('\0') != std::string_view::npos) {
        return false;
    }
    bool looked = false;
    entry.path = HostPath(dosName, entry.look, looked);
    if (entry.path.empty()) {
        return false;
    }
    FileServices& services = ActiveFileServices();
    if (!looked && services.Look(entry.path, false, entry.look) != kOk) {
        return false;
    }
    entry.identities.push_back(entry.look.identity);
    EntryLook followed;
    if (entry.look.kind == EntryLook::Kind::link &&
        services.Look(entry.path, true, followed) == kOk) {
        entry.identities.push_back(followed.identity);
    }
    return true;
}

// The identities of the board's files that are open now.
std::vector<FileIdentity> OpenBoardFiles(const BoardFiles& board) {
    std::vector<FileIdentity> identities;
    for (const RecordFile* open : board.open) {
        EntryLook opened;
        if (open != nullptr && open->host && open->host->handle != kNoHandle &&
            ActiveFileServices().LookAtOpen(*open->host, opened) == kOk) {
            identities.push_back(opened.identity);
        }
    }
    return identities;
}

// A file of a board file's name in any case, in that file's directory, is
// the board's.
bool NamedAsABoardFile(const std::string& path, const std::vector<std::string>& directories,
                       const std::vector<std::string>& names) {
    const std::string directory = ParentDirectory(path);
    const std::string name = path.substr(path.find_last_of('/') + 1);
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (SameLetters(name, names[i]) && SameDirectory(directory, directories[i])) {
            return true;
        }
    }
    return false;
}

} // namespace

// The board's files are looked at by their names as written, and the file
// itself by its name: a file of a board file's name in any case, in that
// file's directory, is the board's. The directory is listed for the board's
// names in other cases only where another name may lead to the same file
// (the file is a link, or has other hard links) or the program may have
// found a board file that it opens under another case of its name.
BoardFileLook LookForBoardFile(std::string_view dosName, const BoardFiles& board) {
    NamedEntry entry;
    if (!LookAtNamed(dosName, entry)) {
        return BoardFileLook::missing;
    }
    std::vector<FileIdentity> boardFiles = OpenBoardFiles(board);
    const std::vector<NamedFile> named = NamedFiles(board, AddProgram(boardFiles));
    const bool otherNames = entry.look.kind == EntryLook::Kind::link || entry.look.names > 1;
    std::vector<const NamedFile*> listed;
    for (const NamedFile& one : named) {
        bool there = AddEntryAt(JoinPath(one.directory, one.name), boardFiles);
        if (!there && !one.dosName.empty()) {
            // Found by the program in another case, as it found it.
            const std::string found = HostPath(one.dosName);
            there = !found.empty() && AddEntryAt(found, boardFiles);
        }
        if ((!there && one.opened) || otherNames) {
            listed.push_back(&one);
        }
    }
    if (Meet(entry.identities, boardFiles)) {
        return BoardFileLook::boardFile;
    }
    std::vector<std::string> namedDirectories;
    std::vector<std::string> namedNames;
    for (const NamedFile& one : named) {
        namedDirectories.push_back(one.directory);
        namedNames.push_back(one.name);
    }
    if (NamedAsABoardFile(entry.path, namedDirectories, namedNames)) {
        return BoardFileLook::boardFile;
    }
    std::vector<std::string> directories;
    for (const NamedFile* one : listed) {
        if (std::find(directories.begin(), directories.end(), one->directory) ==
            directories.end()) {
            directories.push_back(one->directory);
            AddEntriesNamed(one->directory, listed, boardFiles);
        }
    }
    return Meet(entry.identities, boardFiles) ? BoardFileLook::boardFile : BoardFileLook::other;
}

// Every board file's directory is listed for its names in other cases, so
// that a look at a file needs nothing more than its own identity: an entry
// of such a name is found by its name as well, and another name of the same
// file is a link or a file of several names, which LookForBoardFile lists
// the directories for anyway.
KnownBoardFiles KnowBoardFiles(const BoardFiles& board) {
    KnownBoardFiles known;
    known.identities = OpenBoardFiles(board);
    const std::vector<NamedFile> named = NamedFiles(board, AddProgram(known.identities));
    std::vector<const NamedFile*> all;
    for (const NamedFile& one : named) {
        if (!AddEntryAt(JoinPath(one.directory, one.name), known.identities) &&
            !one.dosName.empty()) {
            const std::string found = HostPath(one.dosName);
            if (!found.empty()) {
                AddEntryAt(found, known.identities);
            }
        }
        all.push_back(&one);
        known.directories.push_back(one.directory);
        known.names.push_back(one.name);
    }
    std::vector<std::string> listed;
    for (const NamedFile& one : named) {
        if (std::find(listed.begin(), listed.end(), one.directory) == listed.end()) {
            listed.push_back(one.directory);
            AddEntriesNamed(one.directory, all, known.identities);
        }
    }
    return known;
}

BoardFileLook LookForBoardFile(std::string_view dosName, const KnownBoardFiles& known) {
    NamedEntry entry;
    if (!LookAtNamed(dosName, entry)) {
        return BoardFileLook::missing;
    }
    return Meet(entry.identities, known.identities) ||
                   NamedAsABoardFile(entry.path, known.directories, known.names)
               ? BoardFileLook::boardFile
               : BoardFileLook::other;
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
        Refuse(HostLine(hostPath + " is a symbolic link that user " + std::to_string(info.st_uid) +
                        " owns: run by root, brimfold follows only links of root or of the "
                        "directory's owner"));
    }
    return look;
}

bool OpenedAsLooked(const LinkLook& look, const std::string& hostPath, int descriptor) {
    if (!look.looked) {
        return true;
    }
    const HostEntry entry = EntryOf(hostPath);
    struct stat now;
    struct stat opened;
    if (fstatat(entry.directory, entry.name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 ||
        IdentityOf(now) != look.entry || fstat(descriptor, &opened) != 0) {
        return false;
    }
    if (look.link && fstatat(entry.directory, entry.name.c_str(), &now, 0) != 0) {
        return false;
    }
    return IdentityOf(now) == IdentityOf(opened);
}

} // namespace dos
