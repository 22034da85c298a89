// The dry run's recorder: a layer of the file services that records each
// change as an intent and answers as the host would have, never making it.
#include "dos/dry_run.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <set>

#include "dos/dos_internal.h"
#include "dos/file_services.h"

namespace dos::dry_run {
namespace {

bool Exists(const std::string& path);
IoResult DirectoryChangeable(const std::string& path);

class ChangeRecorder final : public FileServicesLayer {
  public:
    std::vector<Change> changes;
    std::set<std::string> erased; // host paths

    bool Erased(const std::string& path) const { return erased.count(path) != 0; }

    IoResult Open(RecordFileHost& file, const std::string& path, int flags) override {
        if ((flags & (O_CREAT | O_TRUNC)) == 0) {
            return Erased(path) ? kFileNotFound : Below().Open(file, path, flags);
        }
        if (IoResult refused = CreationRefused(path)) {
            return refused;
        }
        Record({Change::Kind::create, file.name, {}, 0, {}});
        erased.erase(path);
        return OpenStandIn(file.handle);
    }

    IoResult Write(RecordFileHost& file, const void* record) override {
        const auto* first = static_cast<const std::uint8_t*>(record);
        Record({Change::Kind::writeRecord,
                file.name,
                {},
                file.position,
                std::vector<std::uint8_t>(first, first + file.recordSize)});
        ++file.position;
        return kOk;
    }

    // Chosen: a dry run writes no record, so it takes no record's write lock
    // and waits for no reader of the record.
    IoResult LockRecord(RecordFileHost&, std::uint64_t, bool& held) override {
        held = true;
        return kOk;
    }
    void UnlockRecord(RecordFileHost&) override {}

    IoResult Create(TextFileHost& file, const std::string& path) override {
        if (IoResult refused = CreationRefused(path)) {
            return refused;
        }
        Record({Change::Kind::create, file.name, {}, 0, {}});
        erased.erase(path);
        return OpenStandIn(file.handle);
    }

    IoResult Erase(std::string_view dosName, const std::string& path) override {
        if (NamesDirectory(path)) {
            return kAccessDenied; // a directory is no file to erase
        }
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

    IoResult MakeDirectory(std::string_view dosName, const std::string& path) override {
        if (Exists(path)) {
            return kAccessDenied; // as the host answers for a name that is taken
        }
        if (IoResult refused = DirectoryChangeable(path)) {
            return refused;
        }
        Record({Change::Kind::makeDirectory, std::string(dosName), {}, 0, {}});
        return kOk;
    }

    IoResult Rename(std::string_view fromDosName, std::string_view toDosName,
                    const std::string& from, const std::string&) override {
        if (!Exists(from)) {
            return Erased(from) ? kFileNotFound : IoResultOfErrno(ENOENT, from);
        }
        if (IoResult refused = DirectoryChangeable(from)) {
            return refused;
        }
        Record({Change::Kind::rename, std::string(fromDosName), std::string(toDosName), 0, {}});
        return kOk;
    }

    IoResult FindFirst(const FindRequest& request, SearchRec* found) override {
        FindRequest passingOver = request;
        passingOver.passOver = &erased;
        return Below().FindFirst(passingOver, found);
    }

  private:
    void Record(Change change) { changes.push_back(std::move(change)); }

    // A file that is there must be writable; a new one needs a directory
    // that takes it. The program never creates through a symbolic link.
    IoResult CreationRefused(const std::string& path) const {
        struct stat info;
        if (!Erased(path) && lstat(path.c_str(), &info) == 0) {
            if (!S_ISREG(info.st_mode)) {
                return kAccessDenied; // a link, a FIFO, a device or a directory
            }
            if (access(path.c_str(), W_OK) != 0) {
                return IoResultOfErrno(errno, path);
            }
            return kOk;
        }
        return DirectoryChangeable(path);
    }

    // What the run reads and writes in place of a file it would create or
    // empty: an empty file that takes every write.
    static IoResult OpenStandIn(int& handle) {
        handle = open("/dev/null", O_RDWR | O_CLOEXEC);
        return handle >= 0 ? kOk : IoResultOfErrno(errno, "/dev/null");
    }
};

ChangeRecorder recorder;

bool Exists(const std::string& path) {
    struct stat info;
    return !recorder.Erased(path) && lstat(path.c_str(), &info) == 0;
}

// What the host would answer to making or removing an entry of the
// directory that holds path: 0, or the error of a directory that may not be
// changed (or is not there).
IoResult DirectoryChangeable(const std::string& path) {
    std::string directory = ParentDirectory(path);
    if (access(directory.c_str(), W_OK | X_OK) != 0) {
        return IoResultOfErrno(errno, directory);
    }
    return kOk;
}

} // namespace

void Start() {
    if (!Stacked(recorder)) {
        recorder.changes.clear();
        recorder.erased.clear();
        StackOnHost(recorder);
    }
}

bool Active() {
    return Stacked(recorder);
}

FileServicesLayer& Recorder() {
    return recorder;
}

const std::vector<Change>& Changes() {
    static const std::vector<Change> none;
    return Stacked(recorder) ? recorder.changes : none;
}

} // namespace dos::dry_run
