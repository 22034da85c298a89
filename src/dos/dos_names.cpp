// DOS names on the host: drives, both separators, names found without regard
// to case, CP437 inside and UTF-8 outside; and the DOS error for a host errno.
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <fstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dos/cp437.h"
#include "dos/dos.h"
#include "dos/dos_internal.h"
#include "dos/file_services.h"
#include "dos/held_directory.h"
#include "dos/host_files.h"
#include "dos/name_lookup.h"

namespace dos {
namespace {

// What the services told of a name's last component, found as written.
struct NameLook {
    bool looked = false;
    EntryLook look;
};

bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}

// An entry of that name is in directory, as the file services in use tell
// (look: what they tell of it, not followed).
bool EntryExists(const std::string& directory, const std::string& name, EntryLook& look) {
    return ActiveFileServices().Look(JoinPath(directory, name), false, look) == kOk;
}

bool EntryExists(const std::string& directory, const std::string& name) {
    EntryLook look;
    return EntryExists(directory, name, look);
}

// The names of the entries of directory, as the file services in use list
// them; none when it cannot be listed.
std::vector<std::string> EntriesOf(const std::string& directory) {
    std::vector<std::string> names;
    if (ActiveFileServices().ListDirectory(directory, names) != kOk) {
        names.clear();
    }
    return names;
}

// The entry of directory that component finds among those equal to it
// without regard to case (name_lookup.h); empty when there is none.
// Mended: the host's own "." and ".." never stand for a name (the services
// list neither).
std::string SearchDirectory(const std::string& directory, const std::string& component) {
    std::string best;
    for (const std::string& name : EntriesOf(directory)) {
        if (SameLetters(name, component) && (best.empty() || FoundRather(name, best, component))) {
            best = name;
        }
    }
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

// The entry of directory that component names: as written when it exists so
// (asWritten: what the services told of it then), else the first in byte
// order of the entries equal to it without regard to case; empty when there
// is none.
// Chosen: names are found whatever their case, as on DOS; an exact match
// wins, so of two directories that differ in case the one written is taken.
std::string FindEntry(const std::string& directory, const std::string& component,
                      NameLook* asWritten = nullptr) {
    EntryLook look;
    if (EntryExists(directory, component, look)) {
        if (asWritten != nullptr) {
            *asWritten = {true, look};
        }
        return component;
    }
    for (const FoundEntry& found : foundEntries) {
        if (found.directory == directory && found.component == component &&
            EntryExists(directory, found.entry)) {
            return found.entry;
        }
    }
    std::string best = SearchDirectory(directory, component);
    if (!best.empty()) {
        foundEntries.push_back({directory, component, best});
    }
    return best;
}

bool IsDriveLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The drives of BRIMFOLD.DRV, letters upper case, directories real paths.
std::vector<DriveMapping> driveMap;

// The board directory: the host directory the program lies in, exactly, and
// how the board's programs name it.
struct BoardPlace {
    bool known = false;
    std::string host; // real host path, no final "/" (but "/" itself)
    std::string dos;  // DOS form, CP437, ending in "\": "C:\BBS\", "\srv\bbs\"
    char drive = 0;   // its mapped drive, or 0
};
BoardPlace board;

const DriveMapping* MappingOf(char letter) {
    for (const DriveMapping& mapping : driveMap) {
        if (mapping.letter == UpperAscii(letter)) {
            return &mapping;
        }
    }
    return nullptr;
}

// The part of path below directory, "" for directory itself; false when path
// does not lie in it.
bool Below(const std::string& path, const std::string& directory, std::string& rest) {
    if (directory == "/") {
        rest = path.empty() ? path : path.substr(1);
        return !path.empty() && path.front() == '/';
    }
    if (path.compare(0, directory.size(), directory) != 0 ||
        (path.size() > directory.size() && path[directory.size()] != '/')) {
        return false;
    }
    rest = path.size() > directory.size() ? path.substr(directory.size() + 1) : std::string();
    return true;
}

// The mapped drive whose directory holds path (the longest such), or none.
const DriveMapping* DriveHolding(const std::string& path, std::string& rest) {
    const DriveMapping* best = nullptr;
    for (const DriveMapping& mapping : driveMap) {
        std::string below;
        if (Below(path, mapping.hostDirectory, below) &&
            (best == nullptr || mapping.hostDirectory.size() > best->hostDirectory.size())) {
            best = &mapping;
            rest = below;
        }
    }
    return best;
}

std::string WithBackslashes(std::string path) {
    for (char& c : path) {
        if (c == '/') {
            c = '\\';
        }
    }
    return path;
}

// The components of rest, separators of either kind, empty ones skipped.
std::vector<std::string_view> ComponentsOf(std::string_view rest) {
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
    return components;
}

// A component of dots only: "." names its own directory, ".." the one
// above it, and each further dot one more above, as DOSBox counts them.
bool IsDotsOnly(std::string_view component) {
    return !component.empty() && component.find_first_not_of('.') == std::string_view::npos;
}

// Mended: the components of rest are taken onto path (the components of a
// DOS directory below its drive's top) with "." and ".." resolved as the
// DOS side resolves them, on the name itself, before anything is looked up:
// a ".." at the drive's top stays there, so "C:\..\X" is "C:\X", and a
// ".." after a link goes back to the directory the DOS path came through,
// never to the parent of the link's target. What is left are plain names,
// so the host path is the drive's directory joined with them and lies in
// it; a link among them is followed, as the DOS side follows it.
void TakeComponents(std::vector<std::string>& path, std::string_view rest) {
    bool endsWithSeparator = !rest.empty() && IsSeparator(rest.back());
    std::vector<std::string_view> components = ComponentsOf(rest);
    for (std::size_t i = 0; i < components.size(); ++i) {
        std::string_view component = components[i];
        if (i + 1 == components.size() && !endsWithSeparator) {
            component = WithoutFinalDots(component);
        }
        if (!IsDotsOnly(component)) {
            path.emplace_back(component);
            continue;
        }
        for (std::size_t up = component.size() - 1; up > 0 && !path.empty(); --up) {
            path.pop_back();
        }
    }
}

// The host path of the plain DOS components below the host directory base,
// each existing one found whatever its case; last: what the services told of
// the last component, where it was there as written.
std::string ResolveBelow(std::string path, const std::vector<std::string>& components,
                         NameLook* last = nullptr) {
    bool lookingUp = true; // false once a component does not exist
    for (std::size_t i = 0; i < components.size(); ++i) {
        std::string hostName = Cp437ToUtf8(components[i]);
        if (lookingUp) {
            std::string found =
                FindEntry(path, hostName, i + 1 == components.size() ? last : nullptr);
            if (found.empty()) {
                lookingUp = false;
            } else {
                hostName = found;
            }
        }
        path = JoinPath(path, hostName);
    }
    return path;
}

std::string TrimmedRight(std::string text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) {
        text.pop_back();
    }
    return text;
}

bool IsDirectory(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// What is wrong with one line of the map, "" when it is good; a good line
// is added to the map.
std::string TakeMapLine(const std::string& line) {
    if (!IsDriveLetter(line[0])) {
        return "no drive letter at its start";
    }
    if (line.size() < 2 || line[1] != ':') {
        return "no colon after the drive letter";
    }
    char letter = UpperAscii(line[0]);
    if (MappingOf(letter) != nullptr) {
        return std::string("drive ") + letter + ": is named twice";
    }
    std::size_t at = line.find_first_not_of(" \t", 2);
    if (at == std::string::npos) {
        return std::string("no directory for drive ") + letter + ":";
    }
    std::string directory = line.substr(at);
    if (directory.front() != '/') {
        return "the directory " + directory + " is not an absolute path";
    }
    char real[PATH_MAX];
    if (realpath(directory.c_str(), real) == nullptr || !IsDirectory(real)) {
        return "the directory " + directory + " does not exist or is no directory";
    }
    driveMap.push_back({letter, real, directory});
    return {};
}

} // namespace

bool DriveKnown(std::string_view dosName) {
    return driveMap.empty() || dosName.size() < 2 || dosName[1] != ':' ||
           !IsDriveLetter(dosName[0]) || MappingOf(dosName[0]) != nullptr;
}

namespace {

// Where a DOS name lies once its "." and ".." are resolved: the host
// directory it lies below and its plain components below that.
struct DosPlace {
    char drive = 0;   // the mapped drive it lies on, 0 for none
    std::string base; // a mapped directory, the root, the board directory or "" (here)
    std::vector<std::string> components; // CP437, never "." or ".."
    bool directory = false;              // written with a final separator
};

// Chosen: "\" and "/" both separate directories, a drive stands for its
// directory in BRIMFOLD.DRV (for the host's root without one), a final dot
// means no extension, and new components are made as written, CP437 turned
// into UTF-8. A name under the board directory's DOS form lies under the
// board directory itself.
// Chosen: the board directory is never looked up again from its DOS form,
// so neither a blank, a letter's case, a "\" in a host name nor a planted
// directory whose name differs only in case can stand in for it.
DosPlace PlaceOf(std::string_view dosName) {
    DosPlace place;
    std::string_view rest = dosName;
    char drive = 0;
    if (rest.size() >= 2 && rest[1] == ':' && IsDriveLetter(rest[0])) {
        drive = UpperAscii(rest[0]);
        rest.remove_prefix(2);
    }
    bool absolute = !rest.empty() && IsSeparator(rest.front());
    place.directory = !rest.empty() && IsSeparator(rest.back());
    if (!board.known) {
        place.base = absolute ? "/" : "";
        TakeComponents(place.components, rest);
        return place;
    }
    // Without a map every drive is the one root, so the drive does not count.
    char onDrive = driveMap.empty() ? 0 : (drive != 0 ? drive : board.drive);
    std::string_view boardForm(board.dos);
    if (boardForm.size() >= 2 && boardForm[1] == ':') {
        boardForm.remove_prefix(2);
    }
    std::vector<std::string_view> boardParts = ComponentsOf(boardForm);
    // The DOS directories from the drive's top. Chosen: a relative name on
    // the board's drive begins at the board directory, whatever the current
    // directory of the caller; one on another drive at that drive's top.
    std::vector<std::string> path;
    if (!absolute && onDrive == board.drive) {
        path.assign(boardParts.begin(), boardParts.end());
    }
    TakeComponents(path, rest);
    place.drive = onDrive;
    bool under = onDrive == board.drive && path.size() >= boardParts.size();
    for (std::size_t i = 0; under && i < boardParts.size(); ++i) {
        under = SameLetters(path[i], boardParts[i]);
    }
    if (under) {
        place.base = board.host;
        place.components.assign(path.begin() + static_cast<std::ptrdiff_t>(boardParts.size()),
                                path.end());
        return place;
    }
    const DriveMapping* mapping = onDrive != 0 ? MappingOf(onDrive) : nullptr;
    place.base = mapping != nullptr ? mapping->hostDirectory : "/";
    place.components = std::move(path);
    return place;
}

} // namespace

std::string HostPath(std::string_view dosName) {
    EntryLook unused;
    bool looked = false;
    return HostPath(dosName, unused, looked);
}

std::string HostPath(std::string_view dosName, EntryLook& last, bool& looked) {
    looked = false;
    if (!DriveKnown(dosName)) {
        return {};
    }
    DosPlace place = PlaceOf(dosName);
    NameLook named;
    std::string path = ResolveBelow(place.base, place.components, &named);
    looked = named.looked;
    last = named.look;
    if (place.directory && !path.empty() && path.back() != '/') {
        path += '/';
    }
    return path;
}

bool IsShortName(std::string_view name) {
    std::size_t dot = name.find('.');
    std::string_view base = name.substr(0, dot);
    std::string_view extension =
        dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
    if (base.empty() || base.size() > 8 || extension.size() > 3 ||
        (dot != std::string_view::npos && extension.empty())) {
        return false;
    }
    for (std::string_view part : {base, extension}) {
        for (char c : part) {
            bool letterOrDigit =
                (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
            if (!letterOrDigit &&
                std::string_view("!#$%&'()-@^_`{}~").find(c) == std::string_view::npos) {
                return false;
            }
        }
    }
    return true;
}

// Chosen: with a map, what the board's DOS programs could not name is
// refused, not made or given: each component as the host has it (where it
// exists) must be an 8.3 name. A name on no mapped drive keeps its host
// form and is not checked.
std::string UnreachableFromDos(std::string_view what, std::string_view dosName) {
    if (driveMap.empty() || !board.known || dosName.empty() ||
        dosName.find('\0') != std::string_view::npos || !DriveKnown(dosName)) {
        return {};
    }
    DosPlace place = PlaceOf(dosName);
    if (place.drive == 0) {
        return {};
    }
    std::string directory = place.base;
    for (const std::string& component : place.components) {
        std::string hostName = Cp437ToUtf8(component);
        std::string found = FindEntry(directory, hostName);
        if (!found.empty()) {
            hostName = found;
        }
        if (!IsShortName(hostName)) {
            return "The " + std::string(what) + " " + Cp437ToUtf8(dosName) +
                   " has no DOS name: \"" + hostName + "\" is no 8.3 name";
        }
        directory = JoinPath(directory, hostName);
    }
    return {};
}

const std::vector<DriveMapping>& DriveMap() {
    return driveMap;
}

std::string ReadDriveMap(const std::string& boardHost) {
    driveMap.clear();
    std::string name = FindEntry(boardHost, std::string(kDriveMapName));
    if (name.empty()) {
        return {};
    }
    RefusePlantedLink(JoinPath(boardHost, name));
    // A FIFO or a device there is never waited on.
    struct stat info;
    if (stat(JoinPath(boardHost, name).c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return std::string(kDriveMapName) + " is no regular file";
    }
    std::ifstream file(JoinPath(boardHost, name), std::ios::binary);
    if (!file) {
        return std::string(kDriveMapName) + " can not be read";
    }
    std::string line;
    for (int number = 1; std::getline(file, line); ++number) {
        line = TrimmedRight(line);
        // Chosen: a NUL byte would cut the line's directory short where the
        // host takes it, so the map would say another directory than it reads.
        std::string problem;
        if (line.find('\0') != std::string::npos) {
            problem = "a NUL byte in the line";
        } else if (line.find_first_not_of(" \t") == std::string::npos || line.front() == '#') {
            continue;
        } else {
            problem = TakeMapLine(line);
        }
        if (!problem.empty()) {
            driveMap.clear();
            return std::string(kDriveMapName) + " line " + std::to_string(number) + ": " + problem;
        }
    }
    if (file.bad()) {
        driveMap.clear();
        return std::string(kDriveMapName) + " can not be read";
    }
    // Chosen: a map that names no drive (empty, or only comments) would
    // silently be no map, and every drive the host's root.
    if (driveMap.empty()) {
        return std::string(kDriveMapName) +
               " names no drive: give each drive a line such as \"C: /srv/dos\", or remove it";
    }
    return {};
}

std::string DosFormOf(const std::string& hostPath, char* drive) {
    std::string rest;
    const DriveMapping* mapping = DriveHolding(hostPath, rest);
    if (drive != nullptr) {
        *drive = mapping != nullptr ? mapping->letter : 0;
    }
    if (mapping != nullptr) {
        return Utf8ToCp437(std::string(1, mapping->letter) + ":\\" + WithBackslashes(rest));
    }
    return Utf8ToCp437(WithBackslashes(hostPath));
}

void SetBoardDirectory(const std::string& hostDirectory, const std::string& dosForm, char drive) {
    board.known = true;
    board.host = hostDirectory;
    board.dos = dosForm;
    if (board.dos.empty() || board.dos.back() != '\\') {
        board.dos += '\\';
    }
    board.drive = drive;
}

void ForgetBoardDirectory() {
    board = BoardPlace{};
    driveMap.clear();
    foundEntries.clear();
    ReleaseFileDirectory();
}

std::string BoardHostDirectory() {
    return board.known ? board.host : std::string();
}

std::string BoardDosDirectory() {
    return board.known ? board.dos : std::string();
}

char BoardDrive() {
    return board.known ? board.drive : 0;
}

std::string CaseSiblingOf(const std::string& directory, const std::string& name) {
    for (const std::string& entry : EntriesOf(directory)) {
        if (entry != name && SameLetters(entry, name)) {
            return entry;
        }
    }
    return {};
}

IoResult IoResultOfErrno(int hostErrno, const std::string& hostPath) {
    return IoResultOfErrno(hostErrno, hostPath, HostFileServices());
}

IoResult IoResultOfErrno(int hostErrno, const std::string& hostPath, FileServices& services) {
    switch (hostErrno) {
    case 0:
        return kOk;
    case ENOENT:
        // 2 when the directory that should hold the entry is there, else 3.
        return NotThere(services, hostPath);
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
