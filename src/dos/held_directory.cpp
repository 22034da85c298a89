// The file directory held for the run, and the host calls on the entries
// of the board: an entry that lies directly in the held directory is
// reached through its descriptor.
#include "dos/held_directory.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "dos/host_paths.h"

namespace dos {

namespace {

// The file directory, once held: its descriptor, opened once, the host
// path that led to it, whether that path was no symbolic link then, and
// the directory as the descriptor showed it then.
struct HeldDirectory {
    std::string path;
    int descriptor = -1;
    bool plain = false;
    struct stat look {};
};
HeldDirectory heldDirectory;

// The descriptor that entries of directory are reached through: the held
// one when directory is the held directory's path, else none (AT_FDCWD,
// with the whole path).
int DescriptorFor(const std::string& directory) {
    return heldDirectory.descriptor >= 0 && directory == heldDirectory.path
               ? heldDirectory.descriptor
               : AT_FDCWD;
}

// The held directory's own path, as the services take it (a final "/" or
// not).
bool IsHeldPath(const std::string& path) {
    if (heldDirectory.descriptor < 0 || path.size() < heldDirectory.path.size() ||
        path.compare(0, heldDirectory.path.size(), heldDirectory.path) != 0) {
        return false;
    }
    return path.find_first_not_of('/', heldDirectory.path.size()) == std::string::npos;
}

} // namespace

bool HoldDirectoryAt(const std::string& hostDirectory) {
    ReleaseFileDirectory();
    std::string path = hostDirectory;
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    int descriptor = open(path.empty() ? "." : path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) {
        return false;
    }
    struct stat named;
    if (fstat(descriptor, &heldDirectory.look) != 0) {
        close(descriptor);
        return false;
    }
    heldDirectory.path = path;
    heldDirectory.descriptor = descriptor;
    heldDirectory.plain = lstat(heldDirectory.path.c_str(), &named) == 0 && S_ISDIR(named.st_mode);
    return true;
}

void ReleaseFileDirectory() {
    if (heldDirectory.descriptor >= 0) {
        close(heldDirectory.descriptor);
    }
    heldDirectory = HeldDirectory{};
}

HostEntry EntryOf(const std::string& hostPath) {
    HostEntry entry;
    entry.path = hostPath;
    entry.name = hostPath;
    std::string trimmed = hostPath;
    while (trimmed.size() > 1 && trimmed.back() == '/') {
        trimmed.pop_back();
    }
    std::size_t slash = trimmed.rfind('/');
    if (slash == std::string::npos || slash + 1 == trimmed.size()) {
        return entry;
    }
    int descriptor = DescriptorFor(trimmed.substr(0, slash == 0 ? 1 : slash));
    if (descriptor != AT_FDCWD) {
        entry.directory = descriptor;
        entry.name = trimmed.substr(slash + 1);
    }
    return entry;
}

// Chosen: a write beyond the process's file size limit is to fail as a write
// does (EFBIG), so that the record can be put back, rather than end the
// process with SIGXFSZ half-way through it.
void IgnoreFileSizeSignal() {
    static bool ignored = false;
    if (!ignored) {
        signal(SIGXFSZ, SIG_IGN);
        ignored = true;
    }
}

// stat or lstat (follow false) of a host path, through the held directory.
// Chosen: the held directory itself is the directory its descriptor was
// opened on, as every entry in it is reached through that descriptor for
// the rest of the run, whatever its path leads to meanwhile; so it is
// looked at as it was when it was held, without a look of the host each
// time a name in it is looked up (a path that was a symbolic link then is
// still looked at by its path when not followed).
int StatEntry(const std::string& path, struct stat& info, bool follow) {
    if ((follow || heldDirectory.plain) && IsHeldPath(path)) {
        info = heldDirectory.look;
        return 0;
    }
    HostEntry entry = EntryOf(path);
    return fstatat(entry.directory, entry.name.c_str(), &info, follow ? 0 : AT_SYMLINK_NOFOLLOW);
}

int OpenDescriptor(const std::string& path, int flags) {
    if ((flags & (O_RDWR | O_WRONLY)) != 0) {
        IgnoreFileSizeSignal();
    }
    HostEntry entry = EntryOf(path);
    int descriptor;
    do {
        descriptor = openat(entry.directory, entry.name.c_str(), flags | O_CLOEXEC, 0666);
    } while (descriptor < 0 && errno == EINTR);
    return descriptor;
}

// Chosen: what a run of root makes in a directory, a file or a directory,
// becomes the directory owner's and its group's, so that an upload script
// or a sysop's sudo on a board of the board's user leaves nothing there that
// the board's programs, which run as that user, may not write. Whoever owns
// the directory could put a file of their own in its place anyway. Another
// user's run makes what it makes its own, as the host does.
void GiveToTheDirectorysOwner(int descriptor, const std::string& path) {
    if (geteuid() != 0) {
        return;
    }
    const HostEntry entry = EntryOf(path);
    struct stat directory;
    const int looked = entry.directory != AT_FDCWD
                           ? fstat(entry.directory, &directory)
                           : stat(ParentDirectory(path).c_str(), &directory);
    if (looked == 0 && S_ISDIR(directory.st_mode) &&
        fchown(descriptor, directory.st_uid, directory.st_gid) != 0) {
        // What was made stays root's.
    }
}

} // namespace dos
