// The DOS file operations of dos.h: each checks its name and its file, hands
// the work to the file services in use (dos/file_services.h) and traps the
// result or leaves it pending.
#include <algorithm>
#include <string>
#include <string_view>

#include "dos/dos.h"
#include "dos/dos_internal.h"
#include "dos/file_services.h"

namespace dos {

namespace {

// The host's side of a file, made when the file is first used.
template <typename Host, typename File> Host& HostOf(File& file) {
    // Made on first use, so an operation on a file that was never assigned finds a host with no
    // open file and ends with 103 instead of reaching through a null pointer.
    if (!file.host) {
        file.host.reset(new Host);
    }
    return *file.host;
}

// Lets go of the open file or lock of handle, without an answer.
void Release(FileHandle& handle) {
    if (handle != kNoHandle) {
        ActiveFileServices().Release(handle);
        // Cleared so that a second release, such as the one at destruction after a new Assign,
        // does nothing.
        handle = kNoHandle;
    }
}

} // namespace

// The handle lives in the host object, so it is released before the delete. Destroying a file that
// is still open lets go of it without reporting a result, and the pending result stays as it was.
void HostRelease::operator()(RecordFileHost* host) const {
    Release(host->handle);
    delete host;
}
void HostRelease::operator()(TextFileHost* host) const {
    Release(host->handle);
    delete host;
}
void HostRelease::operator()(DirectoryLockHost* host) const {
    Release(host->handle);
    delete host;
}

namespace {

// One result is shared by all files and directory operations. Each untrapped operation overwrites
// it, with success too, so a caller must take it before the next untrapped operation.
IoResult pendingResult = kOk;

// Ends the operation: a failure of a trapped one ends the program, every
// result of an untrapped one is left pending.
void Finish(IoResult result, Trap trap) {
    if (trap == Trap::on) {
        if (result != kOk) {
            RunTimeError(result);
        }
        // A trapped success leaves the pending result alone: an earlier untrapped failure that was
        // not taken is still there afterwards.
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
    // An empty name counts as being on a known drive and gives 3. "Q:X" gives 15 when there is a
    // map without Q; with no map every drive is known.
    return DriveKnown(dosName) ? kPathNotFound : kInvalidDrive;
}

// Board's own: the file has its whole records only; a partial record at the
// end is never read.
std::uint64_t WholeRecords(const RecordFileHost& file) {
    // A file of 130 bytes with records of 64 has 2 whole records. The zero test keeps a file
    // without a record size from dividing by zero.
    return file.recordSize == 0 ? 0 : file.sizeBytes / file.recordSize;
}

// Opens a record file in the mode (Reset, Rewrite, ResetForReading,
// CreateNew), through the file services in use.
IoResult OpenRecordFile(RecordFileHost& file, OpenMode mode) {
    // The old handle goes first and the counters are cleared before the name is checked, so a bad
    // name leaves the file closed with size 0, not still open on its former file. The name is
    // resolved here and not in Assign, so the drive map and board directory in force at the open
    // are the ones that count.
    Release(file.handle);
    file.position = 0;
    file.sizeBytes = 0;
    std::string path = HostPathOf(file.name);
    if (path.empty()) {
        return NoHostPath(file.name);
    }
    return ActiveFileServices().Open(file, path, mode);
}

// The file is open; else the operation has finished with 103.
template <typename Host> bool OpenFor(const Host& file, Trap trap) {
    // On false the caller must return without a second Finish, which would overwrite the pending
    // 103.
    if (file.handle == kNoHandle) {
        Finish(kFileNotOpen, trap);
        return false;
    }
    return true;
}

} // namespace

// ---- files of fixed-size records -------------------------------------------

void Assign(RecordFile& recordFile, std::string_view dosName, std::size_t recordSize) {
    RecordFileHost& file = HostOf<RecordFileHost>(recordFile);
    // Assigning again drops a file that is still open. The name is copied but not checked, so a
    // bad one shows only when the file is opened.
    Release(file.handle);
    file.name = std::string(dosName);
    file.recordSize = recordSize;
    file.position = 0;
    file.sizeBytes = 0;
}

void Reset(RecordFile& file, Trap trap) {
    Finish(OpenRecordFile(HostOf<RecordFileHost>(file), OpenMode::existing), trap);
}

void Rewrite(RecordFile& file, Trap trap) {
    Finish(OpenRecordFile(HostOf<RecordFileHost>(file), OpenMode::createOrEmpty), trap);
}

void CreateNew(RecordFile& file, Trap trap) {
    Finish(OpenRecordFile(HostOf<RecordFileHost>(file), OpenMode::createNew), trap);
}

void ResetForReading(RecordFile& file, Trap trap) {
    Finish(OpenRecordFile(HostOf<RecordFileHost>(file), OpenMode::existingForReading), trap);
}

void TakeOwnerAndMode(RecordFile& recordFile, std::string_view fromDosName) {
    RecordFileHost& file = HostOf<RecordFileHost>(recordFile);
    std::string path = HostPathOf(fromDosName);
    // This has no result to give: with the file closed or a name that has no host path it does
    // nothing, and the pending result is not touched.
    if (file.handle != kNoHandle && !path.empty()) {
        ActiveFileServices().TakeOwnerAndMode(file, path);
    }
}

void Seek(RecordFile& recordFile, std::uint64_t record, Trap trap) {
    RecordFileHost& file = HostOf<RecordFileHost>(recordFile);
    if (OpenFor(file, trap)) {
        // The record number is passed on without being compared with the record count here.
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
    // Zeroed before the open check, so a caller that gets 103 sees no records and not the count of
    // an earlier read.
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
        // A closed file answers true, so a loop that reads until the end stops.
        return true;
    }
    // The query counts as an operation of its own: untrapped, it replaces an earlier pending
    // failure with success.
    Finish(kOk, trap);
    // With 130 bytes and records of 64 the end is reached at position 2; the 2 bytes left over do
    // not count as a record.
    return file.position >= WholeRecords(file);
}

std::uint64_t RecordCount(RecordFile& recordFile, Trap trap) {
    RecordFileHost& file = HostOf<RecordFileHost>(recordFile);
    if (!OpenFor(file, trap)) {
        // The count 0 is also that of an open file with no whole record; only the pending 103
        // tells the two apart.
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
    // Starts as false and is filled by the service call inside Finish, so it must be returned
    // after that call. Whether the lock is held and the result of the operation are two separate
    // answers.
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
    // Without a trap and without a result, so it can stand between a failed operation and
    // TakeIoResult without losing the failure.
    if (file.handle != kNoHandle) {
        ActiveFileServices().UnlockRecord(file);
    }
}

void Close(RecordFile& recordFile, Trap trap) {
    RecordFileHost& file = HostOf<RecordFileHost>(recordFile);
    // Unlike the silent Release, closing a file that is not open ends with 103.
    if (OpenFor(file, trap)) {
        Finish(ActiveFileServices().Close(file), trap);
    }
}

bool IsOpen(const RecordFile& file) {
    // Tests the host first, as a const file can not have one made for it here.
    return file.host && file.host->handle != kNoHandle;
}

std::uint64_t SizeInBytes(const RecordFile& file) {
    // Counts a partial record at the end too: 130 bytes stay 130 here, while RecordCount answers 2
    // for records of 64.
    return IsOpen(file) ? file.host->sizeBytes : 0;
}

// ---- locks on directories ------------------------------------------------------

bool TryLock(DirectoryLock& directoryLock, std::string_view dosDirectory, Trap trap) {
    DirectoryLockHost& lock = HostOf<DirectoryLockHost>(directoryLock);
    // An empty name means the current directory here, though HostPathOf would answer it with no
    // path.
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
    if (lock.host && lock.host->handle != kNoHandle) {
        ActiveFileServices().Unlock(*lock.host);
    }
}

// ---- text files ----------------------------------------------------------------

void Assign(TextFile& textFile, std::string_view dosName) {
    TextFileHost& file = HostOf<TextFileHost>(textFile);
    Release(file.handle);
    file.name = std::string(dosName);
}

void Rewrite(TextFile& textFile, Trap trap) {
    TextFileHost& file = HostOf<TextFileHost>(textFile);
    // Released before the name is checked, so a failed Rewrite leaves the text file closed and
    // later lines end with 103.
    Release(file.handle);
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
    // An empty path never reaches the services; the name's own error takes the place of their
    // result.
    Finish(path.empty() ? NoHostPath(dosName) : ActiveFileServices().Erase(dosName, path), trap);
}

void MkDir(std::string_view dosName, Trap trap) {
    std::string path = HostPathOf(dosName);
    Finish(path.empty() ? NoHostPath(dosName) : ActiveFileServices().MakeDirectory(dosName, path),
           trap);
}

void ChDir(std::string_view dosName, Trap trap) {
    std::string path = HostPathOf(dosName);
    Finish(path.empty() ? NoHostPath(dosName) : ActiveFileServices().ChangeDirectory(path), trap);
}

void Rename(std::string_view fromDosName, std::string_view toDosName, Trap trap) {
    // The new name is checked first, so its error wins when both are bad: an unmapped drive in the
    // new name and an empty old name give 15, not 3.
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
    // The separator stays with the directory: "C:\BBS\*.DAT" splits into "C:\BBS\" and "*.DAT",
    // "C:*.DAT" into "C:" and "*.DAT", and "\X" keeps "\" instead of an empty directory.
    std::size_t cut = dosPattern.find_last_of("\\/:");
    std::string_view directoryPart =
        cut == std::string_view::npos ? std::string_view() : dosPattern.substr(0, cut + 1);
    FindRequest request;
    request.pattern = cut == std::string_view::npos ? dosPattern : dosPattern.substr(cut + 1);
    // A name that ends in a separator or a drive's colon, such as "C:\BBS\", leaves nothing to
    // search for.
    if (request.pattern.empty()) {
        return kPathNotFound;
    }
    EntryLook named;
    bool looked = false;
    if (request.pattern.find_first_of("*?") == std::string_view::npos) {
        request.exactPath = HostPath(dosPattern, named, looked);
        // The look did not follow a link, so it tells of the link and not of its target, and is
        // not handed on. The request only points at the local look, which must outlive the
        // FindFirst call below.
        if (looked && named.kind != EntryLook::Kind::link) {
            request.exactLook = &named;
        }
    }
    // The directory of an exact name is the one its lookup went through,
    // not looked up again.
    if (directoryPart.empty()) {
        request.directory.clear();
    } else if (!request.exactPath.empty() &&
               request.pattern.find_first_not_of('.') != std::string_view::npos) {
        request.directory = JoinPath(ParentDirectory(request.exactPath), "");
    } else {
        request.directory = HostPath(directoryPart);
    }
    request.attrMask = attrMask;
    return ActiveFileServices().FindFirst(request, found);
}

IoResult FindAll(std::string_view dosDirectory, std::uint8_t attrMask,
                 std::vector<SearchRec>& found) {
    // Emptied before the checks, so no failure found here leaves an earlier listing behind.
    found.clear();
    if (dosDirectory.find('\0') != std::string_view::npos) {
        return kPathNotFound;
    }
    // HostPath answers an unmapped drive with an empty path, the same value an empty name gets
    // below. Without this test the wrong directory would be listed.
    if (!DriveKnown(dosDirectory)) {
        return kInvalidDrive;
    }
    FindRequest request;
    request.directory = dosDirectory.empty() ? std::string() : HostPath(dosDirectory);
    request.attrMask = attrMask;
    return FindEveryEntry(ActiveFileServices(), request, found);
}

IoResult ListNames(std::string_view dosDirectory, std::vector<std::string>& hostNames) {
    hostNames.clear();
    if (dosDirectory.find('\0') != std::string_view::npos) {
        return kPathNotFound;
    }
    if (!DriveKnown(dosDirectory)) {
        return kInvalidDrive;
    }
    const std::string directory = dosDirectory.empty() ? std::string() : HostPath(dosDirectory);
    // The result goes straight to the caller, as in the two searches above, and never becomes the
    // pending one.
    return ActiveFileServices().ListDirectory(directory, hostNames);
}

IoResult CreateWholeFile(std::string_view dosName, std::uint64_t size, bool& nameTaken) {
    nameTaken = false;
    if (dosName.empty() || dosName.find('\0') != std::string_view::npos) {
        return kPathNotFound;
    }
    std::string path = HostPath(dosName);
    EntryLook look;
    // The entry is looked at without following it, so even a link that leads nowhere takes the
    // name. HostPath has already matched case, so an existing "NEWS.TXT" also takes "news.txt".
    if (ActiveFileServices().Look(path, false, look) == kOk) {
        nameTaken = true;
        return kAccessDenied;
    }
    // The flag is passed on because the look and the creation are separate steps, and the name may
    // be taken between them.
    return ActiveFileServices().CreateWholeFile(path, size, nameTaken);
}

void HoldFileDirectory(std::string_view dosDirectory) {
    std::string path = dosDirectory.empty() ? std::string(".") : HostPathOf(dosDirectory);
    // A name without a host path is passed over silently; no result tells the caller that nothing
    // was held.
    if (!path.empty()) {
        ActiveFileServices().HoldDirectory(path);
    }
}

IoResult TakeIoResult() {
    IoResult result = pendingResult;
    // Taking clears it, so a second call in a row answers kOk; a caller that needs the code twice
    // must keep it.
    pendingResult = kOk;
    return result;
}

} // namespace dos
