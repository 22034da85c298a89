// The handles of the file services, the layer that passes operations down,
// and what every set of services answers alike; none of it knows which
// services are in use (services_stack.cpp).
#include "dos/file_services.h"

#include <algorithm>

#include "dos/cp437.h"
#include "dos/dos_internal.h"
#include "dos/patterns.h"

namespace dos {

namespace {
// The last handle given out, one counter for the whole process. It starts at 0 and is raised
// before it is returned, so the first handle is 1 and counting up from there does not meet
// kNoHandle, which is -1. It is a plain int without a lock, so calls must not overlap between
// threads.
FileHandle lastHandle = 0;
} // namespace

// Numbers do not come back into use after a close, so a stale handle does not come to mean a file
// opened later.
FileHandle NewHandle() {
    return ++lastHandle;
}

// ---- the layer's operations, passed down ---------------------------------------

IoResult FileServicesLayer::Open(RecordFileHost& file, const std::string& path, OpenMode mode) {
    // below_ starts as nullptr and is followed here without a test, so a layer must be stacked
    // before its first operation. The same file object goes down by reference, so the handle and
    // size set below are what the caller sees.
    return below_->Open(file, path, mode);
}
IoResult FileServicesLayer::Seek(RecordFileHost& file, std::uint64_t record) {
    return below_->Seek(file, record);
}
IoResult FileServicesLayer::Read(RecordFileHost& file, void* record) {
    return below_->Read(file, record);
}
IoResult FileServicesLayer::BlockRead(RecordFileHost& file, void* records, std::size_t count,
                                      std::size_t& got) {
    return below_->BlockRead(file, records, count, got);
}
IoResult FileServicesLayer::Write(RecordFileHost& file, const void* record) {
    return below_->Write(file, record);
}
IoResult FileServicesLayer::Commit(RecordFileHost& file) {
    return below_->Commit(file);
}
IoResult FileServicesLayer::Lock(RecordFileHost& file, bool& held) {
    // Lock and Close are told apart by the type of their first argument. A derived layer that
    // overrides one of them hides the others from calls made through its own type; calls through
    // FileServices still find them all.
    return below_->Lock(file, held);
}
IoResult FileServicesLayer::LockRecord(RecordFileHost& file, std::uint64_t record, bool& held) {
    return below_->LockRecord(file, record, held);
}
void FileServicesLayer::UnlockRecord(RecordFileHost& file) {
    below_->UnlockRecord(file);
}
IoResult FileServicesLayer::Close(RecordFileHost& file) {
    return below_->Close(file);
}
void FileServicesLayer::TakeOwnerAndMode(RecordFileHost& file, const std::string& fromPath) {
    below_->TakeOwnerAndMode(file, fromPath);
}
IoResult FileServicesLayer::LookAtOpen(const RecordFileHost& file, EntryLook& look) {
    return below_->LookAtOpen(file, look);
}
IoResult FileServicesLayer::Lock(DirectoryLockHost& lock, const std::string& path, bool& held) {
    return below_->Lock(lock, path, held);
}
void FileServicesLayer::Unlock(DirectoryLockHost& lock) {
    below_->Unlock(lock);
}
IoResult FileServicesLayer::Create(TextFileHost& file, const std::string& path) {
    return below_->Create(file, path);
}
IoResult FileServicesLayer::WriteLine(TextFileHost& file, std::string_view line) {
    return below_->WriteLine(file, line);
}
IoResult FileServicesLayer::Flush(TextFileHost& file) {
    return below_->Flush(file);
}
IoResult FileServicesLayer::Close(TextFileHost& file) {
    return below_->Close(file);
}
void FileServicesLayer::Release(FileHandle handle) {
    // Only the number arrives here, without the file or lock it belonged to, so a layer that keeps
    // notes on open files must find them by handle.
    below_->Release(handle);
}
IoResult FileServicesLayer::Erase(std::string_view dosName, const std::string& path) {
    return below_->Erase(dosName, path);
}
IoResult FileServicesLayer::MakeDirectory(std::string_view dosName, const std::string& path) {
    return below_->MakeDirectory(dosName, path);
}
IoResult FileServicesLayer::ChangeDirectory(const std::string& path) {
    return below_->ChangeDirectory(path);
}
IoResult FileServicesLayer::Rename(std::string_view fromDosName, std::string_view toDosName,
                                   const std::string& from, const std::string& to) {
    return below_->Rename(fromDosName, toDosName, from, to);
}
IoResult FileServicesLayer::FindFirst(const FindRequest& request, SearchRec* found) {
    // The search runs on the services below, which are not told of this layer. A layer that
    // answers Look or ListDirectory differently must therefore answer FindFirst too, or its
    // searches will not show the difference.
    return below_->FindFirst(request, found);
}
IoResult FileServicesLayer::CreateWholeFile(const std::string& path, std::uint64_t size,
                                            bool& nameTaken) {
    return below_->CreateWholeFile(path, size, nameTaken);
}
IoResult FileServicesLayer::AppendToLog(const std::string& path, std::string_view text,
                                        const std::string& modelPath) {
    return below_->AppendToLog(path, text, modelPath);
}
IoResult FileServicesLayer::Look(const std::string& path, bool follow, EntryLook& look) {
    return below_->Look(path, follow, look);
}
IoResult FileServicesLayer::ListDirectory(const std::string& path,
                                          std::vector<std::string>& names) {
    return below_->ListDirectory(path, names);
}
IoResult FileServicesLayer::MayChange(const std::string& path, Permission permission) {
    return below_->MayChange(path, permission);
}
void FileServicesLayer::HoldDirectory(const std::string& path) {
    below_->HoldDirectory(path);
}

// ---- what every set of services answers alike -------------------------------------------

namespace {

std::uint8_t AttributesOf(const EntryLook& look, std::string_view name) {
    std::uint8_t attr = look.kind == EntryLook::Kind::directory ? kDirectory : kArchive;
    if (look.readOnly) {
        attr |= kReadOnly;
    }
    if (!name.empty() && name.front() == '.') {
        attr |= kHidden;
    }
    return attr;
}

// A null found is allowed, for a caller that wants only the result code. hostName keeps the exact
// host bytes beside the CP437 name, as that code page cannot express every host name.
void Report(SearchRec* found, const EntryLook& look, std::uint8_t attr, std::string_view hostName) {
    if (found != nullptr) {
        found->attr = attr;
        found->size = look.kind == EntryLook::Kind::directory ? 0 : look.size;
        found->name = Utf8ToCp437(hostName);
        found->hostName = std::string(hostName);
    }
}

// The paths are compared as text, so an entry in passOver must be spelled just as JoinPath or
// exactPath spells it.
bool PassedOver(const FindRequest& request, const std::string& path) {
    return request.passOver != nullptr && request.passOver->count(path) != 0;
}

// Of the entries of the directory that match, the first in byte order.
IoResult FindInDirectory(FileServices& services, const FindRequest& request, SearchRec* found) {
    const std::string& directory = request.directory;
    std::vector<std::string> names;
    if (IoResult failed = services.ListDirectory(directory, names)) {
        return failed;
    }
    // Chosen: of the entries that match, the first in byte order, so that the
    // answer does not depend on the order in which the host lists them.
    IoResult result = kFileNotFound;
    // Holds a name only once result is kOk.
    std::string best;
    for (const std::string& name : names) {
        // The pattern is tried on the CP437 form, but the order is that of the host bytes. Without
        // the test of result, the empty best would rule out every name. If C, A and B all fit, C
        // is taken, A replaces it, and B is dropped without a Look.
        if (!MatchesPattern(request.pattern, Utf8ToCp437(name)) ||
            (result == kOk && name >= best)) {
            continue;
        }
        const std::string path = JoinPath(directory, name);
        EntryLook look;
        // An entry that cannot be looked at, such as one gone since the listing or a link that
        // leads nowhere, is skipped and does not end the search.
        if (services.Look(path, true, look) != kOk || PassedOver(request, path)) {
            continue;
        }
        std::uint8_t attr = AttributesOf(look, name);
        // best moves only after the mask has admitted the entry; otherwise a refused A would hide
        // an acceptable B. found may be written several times, and stays untouched when nothing
        // fits.
        if (MaskAdmits(request.attrMask, attr)) {
            Report(found, look, attr, name);
            best = name;
            result = kOk;
        }
    }
    return result;
}

} // namespace

// A non-empty exactPath settles the way taken; pattern and directory are then not consulted.
IoResult FindByLooking(FileServices& services, const FindRequest& request, SearchRec* found) {
    if (request.exactPath.empty()) {
        return FindInDirectory(services, request, found);
    }
    const std::string& path = request.exactPath;
    EntryLook look;
    // A look handed in saves a second lookup. Otherwise a failed Look is returned as it is, so a
    // missing directory stays distinct from a missing file.
    if (request.exactLook != nullptr) {
        look = *request.exactLook;
    } else if (IoResult failed = services.Look(path, true, look)) {
        return failed;
    }
    if (PassedOver(request, path)) {
        return kFileNotFound;
    }
    // For a/b/.c the last slash is at 3 and the name is .c, hence hidden; without a slash the
    // whole path is the name.
    std::size_t slash = path.rfind('/');
    std::string hostName = slash == std::string::npos ? path : path.substr(slash + 1);
    std::uint8_t attr = AttributesOf(look, hostName);
    if (!MaskAdmits(request.attrMask, attr)) {
        return kFileNotFound;
    }
    Report(found, look, attr, hostName);
    return kOk;
}

// Neither pattern nor exactPath is consulted. The list is cleared first, so a failed listing
// leaves it empty, and a directory with nothing to show answers kOk, where FindInDirectory answers
// kFileNotFound.
IoResult FindEveryEntry(FileServices& services, const FindRequest& request,
                        std::vector<SearchRec>& found) {
    found.clear();
    std::vector<std::string> names;
    if (IoResult failed = services.ListDirectory(request.directory, names)) {
        return failed;
    }
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        const std::string path = JoinPath(request.directory, name);
        EntryLook look;
        if (services.Look(path, true, look) != kOk || PassedOver(request, path)) {
            continue;
        }
        const std::uint8_t attr = AttributesOf(look, name);
        if (MaskAdmits(request.attrMask, attr)) {
            // The record is added only after the mask admits the entry, so no blank one is left
            // behind.
            found.emplace_back();
            Report(&found.back(), look, attr, name);
        }
    }
    return kOk;
}

// The caller must already know that path is missing, as only its parent is looked at. Links are
// followed, so a link to a directory counts as one; a parent that is a file, or whose Look fails
// for whatever reason, gives kPathNotFound.
IoResult NotThere(FileServices& services, const std::string& path) {
    EntryLook look;
    return services.Look(ParentDirectory(path), true, look) == kOk &&
                   look.kind == EntryLook::Kind::directory
               ? kFileNotFound
               : kPathNotFound;
}

} // namespace dos
