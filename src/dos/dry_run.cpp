// The dry run's recorder: a layer of the file services that records each
// change as an intent and answers as the services below would have, never
// making it. What it needs to know of an entry it asks the services below.
#include "dos/dry_run.h"

#include <set>

#include "dos/dos_internal.h"
#include "dos/file_services.h"

namespace dos::dry_run {
namespace {

class ChangeRecorder final : public FileServicesLayer {
  public:
    std::vector<Change> changes;
    std::set<std::string> erased;  // host paths
    std::set<FileHandle> standIns; // the files that the run would have created or emptied

    bool Erased(const std::string& path) const { return erased.count(path) != 0; }
    bool StandIn(FileHandle handle) const { return standIns.count(handle) != 0; }

    IoResult Open(RecordFileHost& file, const std::string& path, OpenMode mode) override {
        if (!Creates(mode)) {
            return Erased(path) ? kFileNotFound : Below().Open(file, path, mode);
        }
        if (IoResult refused = CreationRefused(path)) {
            return refused;
        }
        Record({Change::Kind::create, file.name, {}, 0, {}});
        erased.erase(path);
        file.handle = NewStandIn();
        return kOk;
    }

    // What the run reads in place of a file it would create or empty: an
    // empty file, which takes every write.
    IoResult Seek(RecordFileHost& file, std::uint64_t record) override {
        if (!StandIn(file.handle)) {
            return Below().Seek(file, record);
        }
        file.position = record;
        return kOk;
    }
    IoResult Read(RecordFileHost& file, void* record) override {
        return StandIn(file.handle) ? kReadPastEnd : Below().Read(file, record);
    }
    IoResult BlockRead(RecordFileHost& file, void* records, std::size_t count,
                       std::size_t& got) override {
        if (!StandIn(file.handle)) {
            return Below().BlockRead(file, records, count, got);
        }
        got = 0;
        return kOk;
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

    // Chosen: a stand-in has nothing to put on a disk, and no other program
    // holds it.
    IoResult Commit(RecordFileHost& file) override {
        return StandIn(file.handle) ? kOk : Below().Commit(file);
    }
    IoResult Lock(RecordFileHost& file, bool& held) override {
        held = true;
        return StandIn(file.handle) ? kOk : Below().Lock(file, held);
    }

    // Chosen: a dry run writes no record, so it takes no record's write lock
    // and waits for no reader of the record.
    IoResult LockRecord(RecordFileHost&, std::uint64_t, bool& held) override {
        held = true;
        return kOk;
    }
    void UnlockRecord(RecordFileHost&) override {}

    IoResult Close(RecordFileHost& file) override { return CloseAny(file); }

    // Chosen: a file that is not made is given nobody's owner or mode.
    void TakeOwnerAndMode(RecordFileHost& file, const std::string& fromPath) override {
        if (!StandIn(file.handle)) {
            Below().TakeOwnerAndMode(file, fromPath);
        }
    }

    IoResult Create(TextFileHost& file, const std::string& path) override {
        if (IoResult refused = CreationRefused(path)) {
            return refused;
        }
        Record({Change::Kind::create, file.name, {}, 0, {}});
        erased.erase(path);
        file.handle = NewStandIn();
        return kOk;
    }
    IoResult WriteLine(TextFileHost& file, std::string_view line) override {
        return StandIn(file.handle) ? kOk : Below().WriteLine(file, line);
    }
    IoResult Flush(TextFileHost& file) override {
        return StandIn(file.handle) ? kOk : Below().Flush(file);
    }
    IoResult Close(TextFileHost& file) override { return CloseAny(file); }

    void Release(FileHandle handle) override {
        if (standIns.erase(handle) == 0) {
            Below().Release(handle);
        }
    }

    IoResult Erase(std::string_view dosName, const std::string& path) override {
        if (NamesDirectory(Below(), path)) {
            return kAccessDenied; // a directory is no file to erase
        }
        if (Erased(path)) {
            return kFileNotFound;
        }
        EntryLook look;
        if (IoResult missing = Below().Look(path, false, look)) {
            return missing;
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
            return Erased(from) ? kFileNotFound : NotThere(Below(), from);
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

    // A stand-in is let go of; any other file is closed below.
    template <typename File> IoResult CloseAny(File& file) {
        if (!StandIn(file.handle)) {
            return Below().Close(file);
        }
        Release(file.handle);
        file.handle = kNoHandle;
        return kOk;
    }

    FileHandle NewStandIn() {
        FileHandle handle = NewHandle();
        standIns.insert(handle);
        return handle;
    }

    bool Exists(const std::string& path) {
        EntryLook look;
        return !Erased(path) && Below().Look(path, false, look) == kOk;
    }

    // What the services below would answer to making or removing an entry
    // of the directory that holds path: 0, or the error of a directory that
    // may not be changed (or is not there).
    IoResult DirectoryChangeable(const std::string& path) {
        return Below().MayChange(ParentDirectory(path), Permission::changeEntries);
    }

    // A file that is there must be writable; a new one needs a directory
    // that takes it. The program never creates through a symbolic link.
    IoResult CreationRefused(const std::string& path) {
        EntryLook look;
        if (!Erased(path) && Below().Look(path, false, look) == kOk) {
            if (look.kind != EntryLook::Kind::file) {
                return kAccessDenied; // a link, a FIFO, a device or a directory
            }
            return Below().MayChange(path, Permission::writeFile);
        }
        return DirectoryChangeable(path);
    }
};

// Never destroyed: a file variable that goes at the end of the process
// still finds the layer that gave its handle.
ChangeRecorder& recorder = *new ChangeRecorder;

} // namespace

void Start() {
    if (!Stacked(recorder)) {
        recorder.changes.clear();
        recorder.erased.clear();
        recorder.standIns.clear();
        StackOnBottom(recorder);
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
