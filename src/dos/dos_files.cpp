// The DOS file services: each operation of dos.h checks its name and its
// file, hands the work to the file services in use (dos/file_services.h)
// and leaves or traps the result. Here too the host's own services: files
// of fixed-size records with a read-ahead buffer, text files written line by
// line, the locks that the board's runs share, erase, make and change
// directory, find-first.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "dos/cp437.h"
#include "dos/dos.h"
#include "dos/dos_internal.h"
#include "dos/file_services.h"
#include "dos/write_all.h"

namespace dos {

namespace {

void CloseHandle(int& handle) {
    if (handle >= 0) {
        close(handle);
        handle = -1;
    }
}

// The host's side of a file, made when the file is first used.
template <typename Host, typename File> Host& HostOf(File& file) {
    if (!file.host) {
        file.host.reset(new Host);
    }
    return *file.host;
}

} // namespace

void HostRelease::operator()(RecordFileHost* host) const {
    CloseHandle(host->handle);
    delete host;
}
void HostRelease::operator()(TextFileHost* host) const {
    CloseHandle(host->handle);
    delete host;
}
void HostRelease::operator()(DirectoryLockHost* host) const {
    CloseHandle(host->handle);
    delete host;
}

namespace {

// The read-ahead: about 32 KiB of whole records a host read.
constexpr std::size_t kBufferBytes = 32 * 1024;

IoResult pendingResult = kOk;

// Ends the operation: a failure of a trapped one ends the program, every
// result of an untrapped one is left pending.
void Finish(IoResult result, Trap trap) {
    if (trap == Trap::on) {
        if (result != kOk) {
            RunTimeError(result);
        }
        return;
    }
    pendingResult = result;
}

constexpr IoResult kInvalidDrive = 15;

// The host path of a DOS name, or empty when no host name can stand for it
// (a NUL byte in it, no name at all, a drive the map does not name).
std::string HostPathOf(std::string_view dosName) {
    if (dosName.empty() || dosName.find('\0') != std::string_view::npos) {
        return {};
    }
    return HostPath(dosName);
}

// The DOS error of a name that no host path stands for: 15 for a drive the
// map does not name, else 3.
IoResult NoHostPath(std::string_view dosName) {
    return DriveKnown(dosName) ? kPathNotFound : kInvalidDrive;
}

// The DOS error of a host call that failed with hostErrno on path.
IoResult Failure(int hostErrno, const std::string& path) {
    return IoResultOfErrno(hostErrno, path);
}

std::size_t RecordsPerBuffer(const RecordFileHost& file) {
    return std::max<std::size_t>(1, kBufferBytes / file.recordSize);
}

void DropBuffer(RecordFileHost& file) {
    file.bufferStart = 0;
    file.bufferLength = 0;
}

// The size of the open file; 0 for anything but a regular file.
std::uint64_t CurrentSize(int handle) {
    struct stat info;
    if (fstat(handle, &info) == 0 && S_ISREG(info.st_mode)) {
        return static_cast<std::uint64_t>(info.st_size);
    }
    return 0;
}

int OpenHandle(const std::string& path, int flags) {
    if ((flags & (O_RDWR | O_WRONLY)) != 0) {
        IgnoreFileSizeSignal();
    }
    HostEntry entry = EntryOf(path);
    int handle;
    do {
        handle = openat(entry.directory, entry.name.c_str(), flags | O_CLOEXEC, 0666);
    } while (handle < 0 && errno == EINTR);
    return handle;
}

// stat or lstat (follow false) of a host path, through the held directory.
int StatEntry(const std::string& path, struct stat& info, bool follow) {
    HostEntry entry = EntryOf(path);
    return fstatat(entry.directory, entry.name.c_str(), &info, follow ? 0 : AT_SYMLINK_NOFOLLOW);
}

// The DOS error of an open with flags that failed with hostErrno.
// Chosen: a file the program creates or empties is never reached through a
// symbolic link; the link that stands there is refused as access denied.
IoResult OpenFailure(int hostErrno, int flags, const std::string& path) {
    if (hostErrno == ELOOP && (flags & O_NOFOLLOW) != 0) {
        return kAccessDenied;
    }
    return Failure(hostErrno, path);
}

// How long an open waits for a lease to be let go: 2 s in steps of 10 ms.
constexpr int kLeaseTries = 200;
constexpr long kLeasePauseMillis = 10;

// Chosen: a board file is opened without waiting (a FIFO without a writer
// would hold the open for ever) and must be a regular file: a FIFO, a
// device or a directory in its place is refused at once, as access denied,
// never read, written or waited on. Answers the open handle, blocking again,
// or -1 with the DOS error in refused (and the host's in openErrno when the
// open itself failed).
int OpenBoardFile(const std::string& path, int flags, IoResult& refused, int& openErrno) {
    openErrno = 0;
    // An open that may follow a link: no planted one, run by root.
    const bool follows = (flags & (O_NOFOLLOW | O_EXCL)) == 0;
    const LinkLook look = follows ? RefusePlantedLink(path) : LinkLook{};
    int handle = OpenHandle(path, flags | O_NONBLOCK);
    // Chosen: an open that would wait refuses only where another program
    // holds a lease on the file (a file server's oplock, with Samba's kernel
    // oplocks on): the host has asked it to let go, and a client lets go
    // within moments, so the open is tried again for a short while before
    // it fails.
    for (int tries = 0; handle < 0 && errno == EWOULDBLOCK && tries < kLeaseTries; ++tries) {
        struct timespec pause = {0, kLeasePauseMillis * 1000000L};
        nanosleep(&pause, nullptr);
        handle = OpenHandle(path, flags | O_NONBLOCK);
    }
    if (handle < 0) {
        openErrno = errno;
        refused = OpenFailure(openErrno, flags, path);
        return -1;
    }
    struct stat info;
    if (fstat(handle, &info) != 0) {
        refused = Failure(errno, path);
        close(handle);
        return -1;
    }
    if (!S_ISREG(info.st_mode) || !OpenedAsLooked(look, path, handle)) {
        refused = kAccessDenied;
        close(handle);
        return -1;
    }
    fcntl(handle, F_SETFL, fcntl(handle, F_GETFL) & ~O_NONBLOCK);
    return handle;
}

// Chosen: a board directory that this user may not change, with a log in it
// that this user may write, keeps its log: the file is emptied in place, but
// only while it is a regular file that no other name links to.
int EmptyTheOnlyName(const std::string& path, IoResult& refused) {
    int openErrno = 0;
    int handle = OpenBoardFile(path, O_WRONLY | O_NOFOLLOW, refused, openErrno);
    if (handle < 0) {
        return -1;
    }
    struct stat info;
    if (fstat(handle, &info) != 0 || info.st_nlink != 1) {
        refused = kAccessDenied;
        close(handle);
        return -1;
    }
    if (ftruncate(handle, 0) != 0) {
        refused = Failure(errno, path);
        close(handle);
        return -1;
    }
    return handle;
}

// Chosen: the debug log is made afresh, a new file in the place of the old
// one, so that a hard link to another file (the list, say) is only taken
// away, never emptied or written to. What stands in its place must be a
// regular file: a symbolic link, a FIFO, a device or a directory is refused
// at once as access denied. Answers the handle, or -1 with the DOS error.
int CreateAfresh(const std::string& path, IoResult& refused) {
    constexpr int kFlags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW;
    // Another run may make the file between the unlink and the creation.
    for (int attempt = 0; attempt < 8; ++attempt) {
        struct stat info;
        if (lstat(path.c_str(), &info) == 0) {
            if (!S_ISREG(info.st_mode)) {
                refused = kAccessDenied;
                return -1;
            }
            if (unlink(path.c_str()) != 0 && errno != ENOENT) {
                int unlinkErrno = errno;
                if (unlinkErrno == EACCES || unlinkErrno == EPERM || unlinkErrno == EROFS) {
                    return EmptyTheOnlyName(path, refused);
                }
                refused = Failure(unlinkErrno, path);
                return -1;
            }
        }
        int openErrno = 0;
        int handle = OpenBoardFile(path, kFlags, refused, openErrno);
        if (handle >= 0 || openErrno != EEXIST) {
            return handle;
        }
    }
    refused = kAccessDenied;
    return -1;
}

// Reads up to length bytes at offset. got tells how many came (fewer only
// at the end of the file).
HostError ReadAt(int handle, std::uint8_t* bytes, std::size_t length, std::uint64_t offset,
                 std::size_t& got) {
    got = 0;
    while (got < length) {
        ssize_t part = pread(handle, bytes + got, length - got, static_cast<off_t>(offset + got));
        if (part < 0 && errno == EINTR) {
            continue;
        }
        if (part < 0) {
            return HostError::FromErrno();
        }
        if (part == 0) {
            break;
        }
        got += static_cast<std::size_t>(part);
    }
    return {};
}

// Board's own: the file has its whole records only; a partial record at the
// end is never read.
std::uint64_t WholeRecords(const RecordFileHost& file) {
    return file.recordSize == 0 ? 0 : file.sizeBytes / file.recordSize;
}

// Fills the buffer with the records from the position on.
HostError FillBuffer(RecordFileHost& file) {
    file.buffer.resize(RecordsPerBuffer(file) * file.recordSize);
    file.bufferStart = file.position * file.recordSize;
    HostError failed = ReadAt(file.handle, file.buffer.data(), file.buffer.size(), file.bufferStart,
                              file.bufferLength);
    if (failed) {
        DropBuffer(file);
    }
    return failed;
}

bool InBuffer(const RecordFileHost& file, std::uint64_t offset, std::size_t length) {
    return offset >= file.bufferStart && offset + length <= file.bufferStart + file.bufferLength;
}

// Keeps the buffer true to the file after a write of bytes at offset.
void UpdateBuffer(RecordFileHost& file, std::uint64_t offset, const std::uint8_t* bytes,
                  std::size_t length) {
    std::uint64_t bufferEnd = file.bufferStart + file.bufferLength;
    std::uint64_t from = std::max(offset, file.bufferStart);
    std::uint64_t to = std::min(offset + length, bufferEnd);
    if (from < to) {
        std::memcpy(file.buffer.data() + (from - file.bufferStart), bytes + (from - offset),
                    static_cast<std::size_t>(to - from));
    }
}

// Writes all of bytes at offset; ENOSPC for a write the host cut short.
// done tells how many bytes went out. (Writes at a descriptor's own
// position go through dos::WriteAll.)
HostError WriteAllAt(int handle, const void* data, std::size_t length, std::uint64_t offset,
                     std::size_t& done) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    done = 0;
    while (done < length) {
        ssize_t put =
            pwrite(handle, bytes + done, length - done, static_cast<off_t>(offset + done));
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put < 0) {
            return HostError::FromErrno();
        }
        if (put == 0) {
            return HostError{ENOSPC};
        }
        done += static_cast<std::size_t>(put);
    }
    return {};
}

// ---- find-first ----------------------------------------------------------------

bool OnlyWildcards(std::string_view pattern) {
    return pattern.find_first_not_of("*?") == std::string_view::npos;
}

// One part of a name (before or after its dot) against one part of a
// pattern: * any run of characters, ? one character or, at the end of the
// part, none; letters without regard to case.
// Matched in one pass that steps back only to the last star (the
// two-pointer star match): a mismatch after a star lets that star take one
// more character, and what an earlier star took never needs to change,
// since the last star can take whatever it would have. The time is at most
// the product of the two lengths, never a power of the name's length for
// each star, so a damaged pattern of many stars against long names ends at
// once.
bool MatchPart(std::string_view pattern, std::string_view name) {
    std::size_t p = 0;
    std::size_t n = 0;
    std::size_t star = std::string_view::npos; // the last star passed
    std::size_t starName = 0;                  // the name's characters it takes end here
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            starName = n;
        } else if (p < pattern.size() &&
                   (pattern[p] == '?' || UpperAscii(pattern[p]) == UpperAscii(name[n]))) {
            ++p;
            ++n;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            n = ++starName;
        } else {
            return false;
        }
    }
    // The name is used up: what is left of the pattern matches nothing only
    // when it is all stars and question marks.
    return OnlyWildcards(pattern.substr(p));
}

} // namespace

// A name against a DOS pattern. A pattern with a dot matches name and
// extension (each split at its last dot) part by part, so "*.*" also matches
// a name without a dot and "*." only those; a pattern without a dot matches
// the whole name, as does one that begins with its only dot (".profile").
bool MatchesPattern(std::string_view pattern, std::string_view name) {
    std::size_t patternDot = pattern.rfind('.');
    if (patternDot == std::string_view::npos || patternDot == 0) {
        return MatchPart(pattern, name);
    }
    std::size_t nameDot = name.rfind('.');
    if (nameDot == 0) {
        nameDot = std::string_view::npos; // ".profile" is a name, not an extension
    }
    std::string_view nameBase = name.substr(0, nameDot);
    std::string_view nameExtension =
        nameDot == std::string_view::npos ? std::string_view() : name.substr(nameDot + 1);
    return MatchPart(pattern.substr(0, patternDot), nameBase) &&
           MatchPart(pattern.substr(patternDot + 1), nameExtension);
}

namespace {

std::uint8_t AttributesOf(const struct stat& info, std::string_view name) {
    std::uint8_t attr = 0;
    if (S_ISDIR(info.st_mode)) {
        attr |= kDirectory;
    } else {
        attr |= kArchive;
    }
    if ((info.st_mode & S_IWUSR) == 0) {
        attr |= kReadOnly;
    }
    if (!name.empty() && name.front() == '.') {
        attr |= kHidden;
    }
    return attr;
}

// Hidden, system and directory entries are found only when the mask admits
// them; every other entry is found by any mask.
bool MaskAdmits(std::uint8_t mask, std::uint8_t attr) {
    constexpr std::uint8_t kOnRequest = kHidden | kSysFile | kDirectory;
    return (attr & kOnRequest & ~mask) == 0;
}

void Report(SearchRec* found, const struct stat& info, std::uint8_t attr,
            std::string_view hostName) {
    if (found != nullptr) {
        found->attr = attr;
        found->size = S_ISDIR(info.st_mode) ? 0 : static_cast<std::uint64_t>(info.st_size);
        found->name = Utf8ToCp437(hostName);
    }
}

// Mended: after a write cut short at offset, the first length bytes that
// went out are written over with the old ones, and a file that the write
// made longer is cut back to its old size (when the old bytes did not fill
// the record): the record is as it was, never half old and half new.
// Bytes that were on the disk already have their room there, so putting
// them back needs no more of it.
void PutBack(int handle, const std::uint8_t* old, std::size_t length, std::uint64_t offset,
             bool recordWasWhole, std::uint64_t oldSize) {
    std::size_t done = 0;
    (void)WriteAllAt(handle, old, length, offset, done);
    if (!recordWasWhole && CurrentSize(handle) > oldSize) {
        while (ftruncate(handle, static_cast<off_t>(oldSize)) != 0 && errno == EINTR) {
        }
    }
}

// Takes the lock on handle when it is free: held tells whether it was;
// another holder's lock is no failure.
HostError TakeLock(int handle, bool& held) {
    int result;
    do {
        result = flock(handle, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    held = result == 0;
    if (held || errno == EWOULDBLOCK) {
        return {};
    }
    return HostError::FromErrno();
}

// An open-file-description lock of kind (F_RDLCK, F_WRLCK, F_UNLCK) on
// length bytes at start (0: to the end of the file), of the kind dosemu2
// and Samba take for a DOS program's record locks, and which a POSIX lock
// of another program meets as well.
// Never waits: held tells whether it was had (another program's lock in the
// way is no failure); the one lock wait of the run waits for it.
HostError TakeRecordLock(int handle, short kind, std::uint64_t start, std::uint64_t length,
                         bool& held) {
    struct flock lock {};
    lock.l_type = kind;
    lock.l_whence = SEEK_SET;
    lock.l_start = static_cast<off_t>(start);
    lock.l_len = static_cast<off_t>(length);
    int result;
    do {
        result = fcntl(handle, F_OFD_SETLK, &lock);
    } while (result != 0 && errno == EINTR);
    held = result == 0;
    if (held || errno == EAGAIN || errno == EACCES) {
        return {};
    }
    return HostError::FromErrno();
}

// Chosen: a file system that keeps no such locks (some network and FUSE
// file systems) has no program of the DOS side that could take them
// either: the list is used without them, as before.
bool LocksUnsupported(HostError error) {
    int hostErrno = error.hostErrno;
    return hostErrno == ENOLCK || hostErrno == EINVAL || hostErrno == EOPNOTSUPP ||
           hostErrno == ENOSYS;
}

} // namespace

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

// ---- files of fixed-size records -------------------------------------------

void Assign(RecordFile& recordFile, std::string_view dosName, std::size_t recordSize) {
    RecordFileHost& file = HostOf<RecordFileHost>(recordFile);
    CloseHandle(file.handle);
    file.name = std::string(dosName);
    file.recordSize = recordSize;
    file.position = 0;
    file.sizeBytes = 0;
    file.buffer.clear();
    DropBuffer(file);
}

// ---- the host's file services ------------------------------------------------------

namespace {

// The open file is still the one that its name stands for on the host.
bool StillNamed(const RecordFileHost& file) {
    struct stat named;
    struct stat open;
    return StatEntry(HostPathOf(file.name), named, true) == 0 && fstat(file.handle, &open) == 0 &&
           named.st_dev == open.st_dev && named.st_ino == open.st_ino;
}

// Opens a record file with the given host flags (Reset, Rewrite, CreateNew),
// through the file services in use.
IoResult OpenRecordFile(RecordFileHost& file, int flags) {
    CloseHandle(file.handle);
    file.shared = false;
    file.lockedRecord.reset();
    file.position = 0;
    file.sizeBytes = 0;
    DropBuffer(file);
    std::string path = HostPathOf(file.name);
    if (path.empty()) {
        return NoHostPath(file.name);
    }
    return ActiveFileServices().Open(file, path, flags);
}

// Entries of directory that match the request, the first in byte order.
IoResult FindInDirectory(const FindRequest& request, SearchRec* found);

bool PassedOver(const FindRequest& request, const std::string& path) {
    return request.passOver != nullptr && request.passOver->count(path) != 0;
}

class HostFiles final : public FileServices {
  public:
    IoResult Open(RecordFileHost& file, const std::string& path, int flags) override {
        if ((flags & O_CREAT) != 0) {
            BeginBoardChange();
        }
        IoResult refused = kOk;
        int openErrno = 0;
        int handle = OpenBoardFile(path, flags, refused, openErrno);
        if (handle < 0) {
            return refused;
        }
        file.handle = handle;
        file.sizeBytes = CurrentSize(handle);
        return kOk;
    }

    IoResult Seek(RecordFileHost& file, std::uint64_t record) override {
        file.position = record;
        return kOk;
    }

    IoResult Read(RecordFileHost& file, void* record) override {
        if (file.recordSize == 0 || file.position >= WholeRecords(file)) {
            return kReadPastEnd;
        }
        std::uint64_t offset = file.position * file.recordSize;
        if (!InBuffer(file, offset, file.recordSize)) {
            if (HostError failed = FillBuffer(file)) {
                return Failure(failed.hostErrno, HostPathOf(file.name));
            }
            if (!InBuffer(file, offset, file.recordSize)) {
                return kReadPastEnd; // the file became shorter under us
            }
        }
        std::memcpy(record, file.buffer.data() + (offset - file.bufferStart), file.recordSize);
        ++file.position;
        return kOk;
    }

    IoResult BlockRead(RecordFileHost& file, void* records, std::size_t count,
                       std::size_t& got) override {
        std::uint64_t whole = WholeRecords(file);
        std::uint64_t available = file.position < whole ? whole - file.position : 0;
        std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(count, available));
        std::size_t done = 0;
        if (HostError failed =
                ReadAt(file.handle, static_cast<std::uint8_t*>(records), wanted * file.recordSize,
                       file.position * file.recordSize, done)) {
            return Failure(failed.hostErrno, HostPathOf(file.name));
        }
        got = done / file.recordSize; // fewer when the file became shorter under us
        file.position += got;
        return got == wanted ? kOk : kReadPastEnd;
    }

    IoResult Write(RecordFileHost& file, const void* record) override {
        std::uint64_t offset = file.position * file.recordSize;
        // The record is written under a write lock of the DOS side's kind, so
        // never under another program's lock: the one TryLockRecord holds, or
        // one taken for this write alone and back to the read lock after.
        // Chosen: a record that another program holds is refused, never
        // waited for here.
        const bool ownLock = file.shared && file.lockedRecord != file.position;
        if (ownLock) {
            bool held = false;
            if (HostError failed =
                    TakeRecordLock(file.handle, F_WRLCK, offset, file.recordSize, held)) {
                return Failure(failed.hostErrno, HostPathOf(file.name));
            }
            if (!held) {
                return kAccessDenied; // nothing written
            }
        }
        struct Shared {
            RecordFileHost& file;
            std::uint64_t offset;
            bool ownLock;
            ~Shared() {
                bool ignored = false;
                if (ownLock && file.handle >= 0) {
                    (void)TakeRecordLock(file.handle, F_RDLCK, offset, file.recordSize, ignored);
                }
            }
        } backToShared{file, offset, ownLock};
        std::vector<std::uint8_t> old(file.recordSize);
        std::size_t oldLength = 0;
        if (HostError failed = ReadAt(file.handle, old.data(), old.size(), offset, oldLength)) {
            return Failure(failed.hostErrno, HostPathOf(file.name)); // nothing written
        }
        std::uint64_t oldSize = oldLength == old.size() ? 0 : CurrentSize(file.handle);
        std::size_t done = 0;
        BeginBoardChange();
        if (HostError failed = WriteAllAt(file.handle, record, file.recordSize, offset, done)) {
            PutBack(file.handle, old.data(), std::min(done, oldLength), offset,
                    oldLength == old.size(), oldSize);
            DropBuffer(file);
            file.sizeBytes = CurrentSize(file.handle);
            return Failure(failed.hostErrno, HostPathOf(file.name));
        }
        NoteBoardChanged();
        UpdateBuffer(file, offset, static_cast<const std::uint8_t*>(record), file.recordSize);
        file.sizeBytes = std::max(file.sizeBytes, offset + file.recordSize);
        ++file.position;
        return kOk;
    }

    IoResult Commit(RecordFileHost& file) override {
        return fsync(file.handle) == 0 ? kOk : Failure(errno, HostPathOf(file.name));
    }

    IoResult Lock(RecordFileHost& file, bool& held) override {
        held = false;
        for (;;) {
            bool taken = false;
            if (HostError failed = TakeLock(file.handle, taken); failed || !taken) {
                return failed ? Failure(failed.hostErrno, HostPathOf(file.name)) : kOk;
            }
            if (StillNamed(file)) {
                break;
            }
            // Chosen: the lock is on a file that the name no longer stands for
            // (another program put a new one in its place); the file now named
            // is opened and locked instead.
            if (IoResult reopened = OpenRecordFile(file, O_RDWR); file.handle < 0) {
                return reopened;
            }
        }
        // Chosen: besides the runs' own lock, a read lock of the kind the DOS
        // side takes, on the whole list until it is closed: no record is read
        // while another program changes it under its lock, and DOS readers are
        // not held up. Another program's write lock is waited for as another run.
        bool shared = false;
        HostError failed = TakeRecordLock(file.handle, F_RDLCK, 0, 0, shared);
        if (!shared && !LocksUnsupported(failed)) {
            while (flock(file.handle, LOCK_UN) != 0 && errno == EINTR) {
            }
            return failed ? Failure(failed.hostErrno, HostPathOf(file.name)) : kOk;
        }
        file.shared = shared;
        // Another program may have changed the file before the lock was ours.
        DropBuffer(file);
        file.sizeBytes = CurrentSize(file.handle);
        held = true;
        return kOk;
    }

    IoResult LockRecord(RecordFileHost& file, std::uint64_t record, bool& held) override {
        held = true;
        if (!file.shared || file.lockedRecord == record) {
            return kOk;
        }
        UnlockRecord(file);
        held = false;
        if (HostError failed = TakeRecordLock(file.handle, F_WRLCK, record * file.recordSize,
                                              file.recordSize, held)) {
            return Failure(failed.hostErrno, HostPathOf(file.name));
        }
        if (held) {
            file.lockedRecord = record;
        }
        return kOk;
    }

    void UnlockRecord(RecordFileHost& file) override {
        if (file.lockedRecord && file.shared && file.handle >= 0) {
            bool ignored = false;
            (void)TakeRecordLock(file.handle, F_RDLCK, *file.lockedRecord * file.recordSize,
                                 file.recordSize, ignored);
        }
        file.lockedRecord.reset();
    }

    IoResult Close(RecordFileHost& file) override {
        DropBuffer(file);
        file.shared = false;
        file.lockedRecord.reset();
        int hostErrno = close(file.handle) != 0 ? errno : 0;
        file.handle = -1;
        if (hostErrno == EINTR) {
            hostErrno = 0; // the descriptor is released all the same
        }
        return hostErrno == 0 ? kOk : Failure(hostErrno, HostPathOf(file.name));
    }

    IoResult Lock(DirectoryLockHost& lock, const std::string& path, bool& held) override {
        held = false;
        if (lock.handle < 0) {
            lock.handle = OpenHandle(path, O_RDONLY | O_DIRECTORY);
            if (lock.handle < 0 && (errno == ENOENT || errno == ENOTDIR)) {
                // No directory there: no file of it can be made or read, so there
                // is nothing to take turns for, and what follows fails on its own.
                held = true;
                return kOk;
            }
            if (lock.handle < 0) {
                return Failure(errno, path);
            }
        }
        HostError failed = TakeLock(lock.handle, held);
        return failed ? Failure(failed.hostErrno, path) : kOk;
    }

    IoResult Create(TextFileHost& file, const std::string& path) override {
        IoResult refused = kOk;
        int handle = CreateAfresh(path, refused);
        if (handle < 0) {
            return refused;
        }
        file.handle = handle;
        return kOk;
    }

    IoResult WriteLine(TextFileHost& file, std::string_view line) override {
        std::string bytes(line);
        bytes += "\r\n";
        if (HostError failed = WriteAll(file.handle, bytes.data(), bytes.size())) {
            return Failure(failed.hostErrno, HostPathOf(file.name));
        }
        return kOk;
    }

    // Lines are written straight through, so nothing waits to be flushed.
    IoResult Flush(TextFileHost&) override { return kOk; }

    IoResult Close(TextFileHost& file) override {
        int hostErrno = close(file.handle) != 0 && errno != EINTR ? errno : 0;
        file.handle = -1;
        return hostErrno == 0 ? kOk : Failure(hostErrno, HostPathOf(file.name));
    }

    IoResult Erase(std::string_view, const std::string& path) override {
        if (NamesDirectory(path)) {
            return kAccessDenied; // a directory is no file to erase
        }
        HostEntry entry = EntryOf(path);
        BeginBoardChange();
        if (unlinkat(entry.directory, entry.name.c_str(), 0) != 0) {
            return Failure(errno, path);
        }
        NoteBoardChanged();
        return kOk;
    }

    IoResult MakeDirectory(std::string_view, const std::string& path) override {
        HostEntry entry = EntryOf(path);
        BeginBoardChange();
        return mkdirat(entry.directory, entry.name.c_str(), 0777) == 0 ? kOk : Failure(errno, path);
    }

    IoResult Rename(std::string_view, std::string_view, const std::string& from,
                    const std::string& to) override {
        HostEntry fromEntry = EntryOf(from);
        HostEntry toEntry = EntryOf(to);
        BeginBoardChange();
        if (renameat(fromEntry.directory, fromEntry.name.c_str(), toEntry.directory,
                     toEntry.name.c_str()) == 0) {
            NoteBoardChanged();
            return kOk;
        }
        int hostErrno = errno;
        // A missing entry is the new name's directory when the file is there.
        struct stat info;
        bool fromThere = StatEntry(from, info, false) == 0;
        return Failure(hostErrno, hostErrno == ENOENT && fromThere ? to : from);
    }

    IoResult FindFirst(const FindRequest& request, SearchRec* found) override {
        if (request.exactPath.empty()) {
            return FindInDirectory(request, found);
        }
        const std::string& path = request.exactPath;
        struct stat info;
        if (StatEntry(path, info, true) != 0) {
            return Failure(errno, path);
        }
        if (PassedOver(request, path)) {
            return kFileNotFound;
        }
        std::size_t slash = path.rfind('/');
        std::string hostName = slash == std::string::npos ? path : path.substr(slash + 1);
        std::uint8_t attr = AttributesOf(info, hostName);
        if (!MaskAdmits(request.attrMask, attr)) {
            return kFileNotFound;
        }
        Report(found, info, attr, hostName);
        return kOk;
    }

    IoResult CreateWholeFile(const std::string& path, std::uint64_t size,
                             bool& nameTaken) override {
        return CreateWholeFileOnHost(path, size, nameTaken);
    }

    HostError WritePart(int handle, const void* bytes, std::size_t length) override {
        return WriteAll(handle, bytes, length);
    }
};

IoResult FindInDirectory(const FindRequest& request, SearchRec* found) {
    const std::string& directory = request.directory;
    HostEntry held = EntryOf(JoinPath(directory, "."));
    DIR* listing = nullptr;
    if (held.directory != AT_FDCWD) {
        int again = openat(held.directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        listing = again < 0 ? nullptr : fdopendir(again);
        if (listing == nullptr && again >= 0) {
            close(again);
        }
    } else {
        listing = opendir(directory.empty() ? "." : directory.c_str());
    }
    if (listing == nullptr) {
        return errno == ENOENT || errno == ENOTDIR ? kPathNotFound : Failure(errno, directory);
    }
    // Chosen: of the entries that match, the first in byte order, so that the
    // answer does not depend on the order in which the host lists them.
    IoResult result = kFileNotFound;
    std::string best;
    while (const dirent* entry = readdir(listing)) {
        std::string_view name(entry->d_name);
        if (name == "." || name == ".." || !MatchesPattern(request.pattern, Utf8ToCp437(name)) ||
            (result == kOk && name >= best)) {
            continue;
        }
        struct stat info;
        if (StatEntry(JoinPath(directory, name), info, true) != 0 ||
            PassedOver(request, JoinPath(directory, name))) {
            continue;
        }
        std::uint8_t attr = AttributesOf(info, name);
        if (MaskAdmits(request.attrMask, attr)) {
            Report(found, info, attr, name);
            best = name;
            result = kOk;
        }
    }
    closedir(listing);
    return result;
}

// The file is open; else the operation has finished with 103.
template <typename Host> bool OpenFor(const Host& file, Trap trap) {
    if (file.handle < 0) {
        Finish(kFileNotOpen, trap);
        return false;
    }
    return true;
}

} // namespace

FileServices& HostFileServices() {
    static HostFiles host;
    return host;
}

bool NamesDirectory(const std::string& hostPath) {
    struct stat info;
    return StatEntry(hostPath, info, false) == 0 && S_ISDIR(info.st_mode);
}

void Reset(RecordFile& file, Trap trap) {
    Finish(OpenRecordFile(HostOf<RecordFileHost>(file), O_RDWR), trap);
}

void Rewrite(RecordFile& file, Trap trap) {
    Finish(OpenRecordFile(HostOf<RecordFileHost>(file), O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW),
           trap);
}

void CreateNew(RecordFile& file, Trap trap) {
    Finish(OpenRecordFile(HostOf<RecordFileHost>(file), O_RDWR | O_CREAT | O_EXCL), trap);
}

void TakeOwnerAndMode(RecordFile& recordFile, std::string_view fromDosName) {
    RecordFileHost& file = HostOf<RecordFileHost>(recordFile);
    std::string path = HostPathOf(fromDosName);
    struct stat info;
    if (file.handle < 0 || path.empty() || StatEntry(path, info, true) != 0 ||
        !S_ISREG(info.st_mode)) {
        return;
    }
    // The owner where the host lets this user give it (root), else the
    // group where this user is one of it; the mode after both, as a change
    // of owner clears the set-id bits.
    if (fchown(file.handle, info.st_uid, info.st_gid) != 0 &&
        fchown(file.handle, static_cast<uid_t>(-1), info.st_gid) != 0) {
        // The new file stays this user's own.
    }
    if (fchmod(file.handle, info.st_mode & 07777) != 0) {
        // The umask's mode stays.
    }
}

void ResetForReading(RecordFile& file, Trap trap) {
    Finish(OpenRecordFile(HostOf<RecordFileHost>(file), O_RDONLY), trap);
}

void Seek(RecordFile& recordFile, std::uint64_t record, Trap trap) {
    RecordFileHost& file = HostOf<RecordFileHost>(recordFile);
    if (OpenFor(file, trap)) {
        Finish(ActiveFileServices().Seek(file, record), trap);
    }
}

void Read(RecordFile& recordFile, void* record, Trap trap) {
    RecordFileHost& file = HostOf<RecordFileHost>(recordFile);
    if (OpenFor(file, trap)) {
        Finish(ActiveFileServices().Read(file, record), trap);
    }
}

void BlockRead(RecordFile& recordFile, void* records, std::size_t count, std::size_t& got,
               Trap trap) {
    RecordFileHost& file = HostOf<RecordFileHost>(recordFile);
    got = 0;
    if (OpenFor(file, trap)) {
        Finish(ActiveFileServices().BlockRead(file, records, count, got), trap);
    }
}

void Write(RecordFile& recordFile, const void* record, Trap trap) {
    RecordFileHost& file = HostOf<RecordFileHost>(recordFile);
    if (OpenFor(file, trap)) {
        Finish(ActiveFileServices().Write(file, record), trap);
    }
}

void Commit(RecordFile& recordFile, Trap trap) {
    RecordFileHost& file = HostOf<RecordFileHost>(recordFile);
    if (OpenFor(file, trap)) {
        Finish(ActiveFileServices().Commit(file), trap);
    }
}

bool Eof(RecordFile& recordFile, Trap trap) {
    RecordFileHost& file = HostOf<RecordFileHost>(recordFile);
    if (!OpenFor(file, trap)) {
        return true;
    }
    Finish(kOk, trap);
    return file.position >= WholeRecords(file);
}

std::uint64_t RecordCount(RecordFile& recordFile, Trap trap) {
    RecordFileHost& file = HostOf<RecordFileHost>(recordFile);
    if (!OpenFor(file, trap)) {
        return 0;
    }
    Finish(kOk, trap);
    return WholeRecords(file);
}

bool TryLock(RecordFile& recordFile, Trap trap) {
    RecordFileHost& file = HostOf<RecordFileHost>(recordFile);
    if (!OpenFor(file, trap)) {
        return false;
    }
    bool held = false;
    Finish(ActiveFileServices().Lock(file, held), trap);
    return held;
}

bool TryLockRecord(RecordFile& recordFile, std::uint64_t record, Trap trap) {
    RecordFileHost& file = HostOf<RecordFileHost>(recordFile);
    if (!OpenFor(file, trap)) {
        return false;
    }
    bool held = false;
    Finish(ActiveFileServices().LockRecord(file, record, held), trap);
    return held;
}

void UnlockRecord(RecordFile& recordFile) {
    RecordFileHost& file = HostOf<RecordFileHost>(recordFile);
    if (file.handle >= 0) {
        ActiveFileServices().UnlockRecord(file);
    }
}

void Close(RecordFile& recordFile, Trap trap) {
    RecordFileHost& file = HostOf<RecordFileHost>(recordFile);
    if (OpenFor(file, trap)) {
        Finish(ActiveFileServices().Close(file), trap);
    }
}

bool IsOpen(const RecordFile& file) {
    return file.host && file.host->handle >= 0;
}

std::uint64_t SizeInBytes(const RecordFile& file) {
    return IsOpen(file) ? file.host->sizeBytes : 0;
}

// ---- locks on directories ------------------------------------------------------

bool TryLock(DirectoryLock& directoryLock, std::string_view dosDirectory, Trap trap) {
    DirectoryLockHost& lock = HostOf<DirectoryLockHost>(directoryLock);
    std::string path = dosDirectory.empty() ? std::string(".") : HostPathOf(dosDirectory);
    if (path.empty()) {
        Finish(kPathNotFound, trap);
        return false;
    }
    bool held = false;
    Finish(ActiveFileServices().Lock(lock, path, held), trap);
    return held;
}

void Unlock(DirectoryLock& lock) {
    if (lock.host) {
        CloseHandle(lock.host->handle);
    }
}

// ---- text files ----------------------------------------------------------------

void Assign(TextFile& textFile, std::string_view dosName) {
    TextFileHost& file = HostOf<TextFileHost>(textFile);
    CloseHandle(file.handle);
    file.name = std::string(dosName);
}

void Rewrite(TextFile& textFile, Trap trap) {
    TextFileHost& file = HostOf<TextFileHost>(textFile);
    CloseHandle(file.handle);
    std::string path = HostPathOf(file.name);
    if (path.empty()) {
        Finish(NoHostPath(file.name), trap);
        return;
    }
    Finish(ActiveFileServices().Create(file, path), trap);
}

void WriteLine(TextFile& textFile, std::string_view line, Trap trap) {
    TextFileHost& file = HostOf<TextFileHost>(textFile);
    if (OpenFor(file, trap)) {
        Finish(ActiveFileServices().WriteLine(file, line), trap);
    }
}

// Lines are written straight through, so nothing waits to be flushed; the
// flush is still an operation that can fail.
void Flush(TextFile& textFile, Trap trap) {
    TextFileHost& file = HostOf<TextFileHost>(textFile);
    if (OpenFor(file, trap)) {
        Finish(ActiveFileServices().Flush(file), trap);
    }
}

void Close(TextFile& textFile, Trap trap) {
    TextFileHost& file = HostOf<TextFileHost>(textFile);
    if (OpenFor(file, trap)) {
        Finish(ActiveFileServices().Close(file), trap);
    }
}

// ---- directory services ------------------------------------------------------

void Erase(std::string_view dosName, Trap trap) {
    std::string path = HostPathOf(dosName);
    Finish(path.empty() ? NoHostPath(dosName) : ActiveFileServices().Erase(dosName, path), trap);
}

void MkDir(std::string_view dosName, Trap trap) {
    std::string path = HostPathOf(dosName);
    Finish(path.empty() ? NoHostPath(dosName) : ActiveFileServices().MakeDirectory(dosName, path),
           trap);
}

void ChDir(std::string_view dosName, Trap trap) {
    std::string path = HostPathOf(dosName);
    if (path.empty()) {
        Finish(NoHostPath(dosName), trap);
        return;
    }
    if (chdir(path.c_str()) == 0) {
        Finish(kOk, trap);
        return;
    }
    // A directory that is not there is a path not found, as on DOS.
    Finish(errno == ENOENT ? kPathNotFound : Failure(errno, path), trap);
}

void Rename(std::string_view fromDosName, std::string_view toDosName, Trap trap) {
    std::string to = HostPathOf(toDosName);
    if (to.empty()) {
        Finish(NoHostPath(toDosName), trap);
        return;
    }
    std::string from = HostPathOf(fromDosName);
    if (from.empty()) {
        Finish(NoHostPath(fromDosName), trap);
        return;
    }
    Finish(ActiveFileServices().Rename(fromDosName, toDosName, from, to), trap);
}

IoResult FindFirst(std::string_view dosPattern, std::uint8_t attrMask, SearchRec* found) {
    if (dosPattern.empty() || dosPattern.find('\0') != std::string_view::npos) {
        return kPathNotFound;
    }
    if (!DriveKnown(dosPattern)) {
        return kInvalidDrive;
    }
    std::size_t cut = dosPattern.find_last_of("\\/:");
    std::string_view directoryPart =
        cut == std::string_view::npos ? std::string_view() : dosPattern.substr(0, cut + 1);
    FindRequest request;
    request.pattern = cut == std::string_view::npos ? dosPattern : dosPattern.substr(cut + 1);
    if (request.pattern.empty()) {
        return kPathNotFound;
    }
    request.directory = directoryPart.empty() ? std::string() : HostPath(directoryPart);
    if (request.pattern.find_first_of("*?") == std::string_view::npos) {
        request.exactPath = HostPath(dosPattern);
    }
    request.attrMask = attrMask;
    return ActiveFileServices().FindFirst(request, found);
}

void HoldFileDirectory(std::string_view dosDirectory) {
    std::string path = dosDirectory.empty() ? std::string(".") : HostPathOf(dosDirectory);
    if (!path.empty()) {
        HoldDirectoryAt(path);
    }
}

IoResult TakeIoResult() {
    IoResult result = pendingResult;
    pendingResult = kOk;
    return result;
}

// ---- devices -------------------------------------------------------------------------

} // namespace dos
