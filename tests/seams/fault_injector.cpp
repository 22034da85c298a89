// The fault injector: a layer on top of the file services that makes the
// occurrence-th operation of a kind fail as if the host had answered an
// errno, and passes every other operation down.
#include <vector>

#include "dos/dos_internal.h"
#include "dos/file_services.h"
#include "seams/seam.h"

namespace {

using dos::FileOp;
using dos::IoResult;

class FaultInjector final : public dos::FileServicesLayer {
  public:
    struct Fault {
        FileOp op;
        // Due counts this down before testing it, so 1 makes the very next operation of the kind
        // fail, and 0 or less does the same.
        int remaining; // operations of that kind until it falls due
        int hostErrno;
    };
    // Several faults may wait at once, also for the same kind; each keeps its own count.
    std::vector<Fault> faults;

    IoResult Open(dos::RecordFileHost& file, const std::string& path, dos::OpenMode mode) override {
        if (IoResult failed = Fails(dos::Creates(mode) ? FileOp::create : FileOp::open, path)) {
            return failed;
        }
        return Below().Open(file, path, mode);
    }
    IoResult Seek(dos::RecordFileHost& file, std::uint64_t record) override {
        if (IoResult failed = Fails(FileOp::seek, file)) {
            return failed;
        }
        return Below().Seek(file, record);
    }
    IoResult Read(dos::RecordFileHost& file, void* record) override {
        if (IoResult failed = Fails(FileOp::read, file)) {
            return failed;
        }
        return Below().Read(file, record);
    }
    IoResult BlockRead(dos::RecordFileHost& file, void* records, std::size_t count,
                       std::size_t& got) override {
        if (IoResult failed = Fails(FileOp::read, file)) {
            return failed;
        }
        return Below().BlockRead(file, records, count, got);
    }
    IoResult Write(dos::RecordFileHost& file, const void* record) override {
        if (IoResult failed = Fails(FileOp::write, file)) {
            return failed;
        }
        return Below().Write(file, record);
    }
    IoResult Commit(dos::RecordFileHost& file) override {
        if (IoResult failed = Fails(FileOp::commit, file)) {
            return failed;
        }
        return Below().Commit(file);
    }
    IoResult Lock(dos::RecordFileHost& file, bool& held) override {
        if (IoResult failed = Fails(FileOp::lock, file)) {
            return failed;
        }
        return Below().Lock(file, held);
    }
    IoResult LockRecord(dos::RecordFileHost& file, std::uint64_t record, bool& held) override {
        if (IoResult failed = Fails(FileOp::lock, file)) {
            return failed;
        }
        return Below().LockRecord(file, record, held);
    }
    // The file is closed all the same.
    IoResult Close(dos::RecordFileHost& file) override {
        int injected = Due(FileOp::close);
        std::string path = dos::HostPath(file.name);
        IoResult result = Below().Close(file);
        return injected != 0 ? ErrorOf(injected, path) : result;
    }
    IoResult Lock(dos::DirectoryLockHost& lock, const std::string& path, bool& held) override {
        if (IoResult failed = Fails(FileOp::lock, path)) {
            return failed;
        }
        return Below().Lock(lock, path, held);
    }
    IoResult Create(dos::TextFileHost& file, const std::string& path) override {
        if (IoResult failed = Fails(FileOp::create, path)) {
            return failed;
        }
        return Below().Create(file, path);
    }
    IoResult WriteLine(dos::TextFileHost& file, std::string_view line) override {
        if (IoResult failed = Fails(FileOp::write, dos::HostPath(file.name))) {
            return failed;
        }
        return Below().WriteLine(file, line);
    }
    IoResult Flush(dos::TextFileHost& file) override {
        if (IoResult failed = Fails(FileOp::flush, dos::HostPath(file.name))) {
            return failed;
        }
        return Below().Flush(file);
    }
    IoResult Close(dos::TextFileHost& file) override {
        int injected = Due(FileOp::close);
        std::string path = dos::HostPath(file.name);
        IoResult result = Below().Close(file);
        return injected != 0 ? ErrorOf(injected, path) : result;
    }
    IoResult Erase(std::string_view dosName, const std::string& path) override {
        if (IoResult failed = Fails(FileOp::erase, path)) {
            return failed;
        }
        return Below().Erase(dosName, path);
    }
    IoResult MakeDirectory(std::string_view dosName, const std::string& path) override {
        if (IoResult failed = Fails(FileOp::mkdir, path)) {
            return failed;
        }
        return Below().MakeDirectory(dosName, path);
    }
    IoResult Rename(std::string_view fromDosName, std::string_view toDosName,
                    const std::string& from, const std::string& to) override {
        if (IoResult failed = Fails(FileOp::rename, from)) {
            return failed;
        }
        return Below().Rename(fromDosName, toDosName, from, to);
    }
    IoResult FindFirst(const dos::FindRequest& request, dos::SearchRec* found) override {
        if (IoResult failed =
                Fails(FileOp::find, dos::JoinPath(request.directory, request.pattern))) {
            return failed;
        }
        return Below().FindFirst(request, found);
    }
    // The creation of a whole file is its creation and the write of its
    // bytes: a fault of either kind falls due on it.
    IoResult CreateWholeFile(const std::string& path, std::uint64_t size,
                             bool& nameTaken) override {
        if (IoResult failed = Fails(FileOp::create, path)) {
            return failed;
        }
        if (IoResult failed = Fails(FileOp::write, path)) {
            return failed;
        }
        return Below().CreateWholeFile(path, size, nameTaken);
    }

  private:
    // Counts one operation of that kind; when a fault set for it falls due,
    // answers its host errno (the fault is then used up), else 0.
    int Due(FileOp op) {
        int hostErrno = 0;
        for (auto fault = faults.begin(); fault != faults.end();) {
            if (fault->op == op && --fault->remaining <= 0) {
                if (hostErrno == 0) {
                    hostErrno = fault->hostErrno;
                }
                fault = faults.erase(fault);
            } else {
                ++fault;
            }
        }
        return hostErrno;
    }
    // The DOS error of the host's errno on path, as the services below tell
    // whether the directory on the way is there.
    IoResult ErrorOf(int hostErrno, const std::string& path) {
        return dos::IoResultOfErrno(hostErrno, path, Below());
    }
    // The DOS error of the operation when a fault falls due for it, else 0.
    IoResult Fails(FileOp op, const std::string& path) {
        int injected = Due(op);
        return injected != 0 ? ErrorOf(injected, path) : dos::kOk;
    }
    IoResult Fails(FileOp op, const dos::RecordFileHost& file) {
        return Fails(op, dos::HostPath(file.name));
    }
};

// Never destroyed: a file variable that goes at the end of the process
// still finds the layers of the services.
FaultInjector& injector = *new FaultInjector;

} // namespace

namespace seam {

void FailFileOperation(FileOp op, int occurrence, int hostErrno) {
    // A second fault finds the injector already in place; it must not be stacked twice, or one
    // operation would be counted twice.
    if (!dos::Stacked(injector)) {
        dos::StackOnTop(injector);
    }
    injector.faults.push_back({op, occurrence, hostErrno});
}

void ClearFileFaults() {
    // The injector outlives a single test, so a fault that never fell due would otherwise fire in
    // a later one.
    injector.faults.clear();
    dos::Unstack(injector);
}

} // namespace seam
