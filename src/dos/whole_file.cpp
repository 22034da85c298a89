// Making a new file whole or not at all, on the host.
//
// The bytes are written to a file without a name (O_TMPFILE) in the target's
// directory, flushed to the disk, and then linked under the name: link()
// never replaces an existing entry and never follows a link at the new
// name. Where the file system has no nameless files, a hidden file of a
// unique name, created exclusively, stands in for it and is removed again.
#include "dos/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <string>

#include "dos/held_directory.h"
#include "dos/host_paths.h"
#include "dos/write_all.h"

namespace dos {
namespace {

constexpr std::size_t kChunk = 64 * 1024;

std::string NameOf(const std::string& path) {
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Writes size zero bytes and flushes them to the disk.
HostError WriteZeros(int descriptor, std::uint64_t size) {
    static const std::array<char, kChunk> zeros{};
    std::uint64_t left = size;
    while (left > 0) {
        std::size_t part = left < kChunk ? static_cast<std::size_t>(left) : kChunk;
        if (HostError failed = WriteAll(descriptor, zeros.data(), part)) {
            return failed;
        }
        left -= part;
    }
    return ::fsync(descriptor) == 0 ? HostError{} : HostError::FromErrno();
}

// A nameless file in the directory, or -1 with errno set.
int OpenNameless(const std::string& directory) {
#ifdef O_TMPFILE
    return ::open(directory.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
#else
    (void)directory;
    errno = EOPNOTSUPP;
    return -1;
#endif
}

// A new hidden file beside the target, created exclusively; -1 with errno.
int OpenStandIn(const std::string& path, std::string& standIn) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        standIn = ParentDirectory(path) + "/." + NameOf(path) + "." + std::to_string(::getpid()) +
                  "." + std::to_string(attempt);
        int descriptor =
            ::open(standIn.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (descriptor >= 0 || errno != EEXIST) {
            return descriptor;
        }
    }
    errno = EEXIST;
    return -1;
}

// Chosen: the new file gets the permission bits of its directory less the
// x bits, whatever the umask, as a new history without a list does, so that
// whoever may change the board directory may change its list; made by root,
// it is the directory owner's too.
void TakeTheDirectorysLook(int descriptor, const std::string& path) {
    struct stat directory;
    if (::stat(ParentDirectory(path).c_str(), &directory) != 0) {
        return;
    }
    GiveToTheDirectorysOwner(descriptor, path);
    if (::fchmod(descriptor, directory.st_mode & 0666) != 0) {
        // The umask's mode stays.
    }
}

void FlushDirectory(const std::string& directory) {
    int descriptor = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor >= 0) {
        ::fsync(descriptor);
        ::close(descriptor);
    }
}

} // namespace

HostError MakeWholeFile(const std::string& path, std::uint64_t size, bool& nameTaken) {
    std::string directory = ParentDirectory(path);
    std::string standIn;
    int descriptor = OpenNameless(directory);
    if (descriptor < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
        descriptor = OpenStandIn(path, standIn);
    }
    if (descriptor < 0) {
        return HostError::FromErrno();
    }
    int failure = WriteZeros(descriptor, size).hostErrno;
    if (failure == 0) {
        TakeTheDirectorysLook(descriptor, path);
        int linked =
            standIn.empty()
                ? ::linkat(AT_FDCWD, ("/proc/self/fd/" + std::to_string(descriptor)).c_str(),
                           AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW)
                : ::link(standIn.c_str(), path.c_str());
        failure = linked == 0 ? 0 : errno;
    }
    ::close(descriptor);
    if (!standIn.empty()) {
        ::unlink(standIn.c_str());
    }
    if (failure != 0) {
        nameTaken = failure == EEXIST;
        return HostError{failure};
    }
    FlushDirectory(directory);
    return {};
}

} // namespace dos
