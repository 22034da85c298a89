// The board in memory: the file services answered from a tree of nodes, with
// the DOS results the host's services give for the same entries.
#include "seams/virtual_board.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "dos/dos_internal.h"

namespace seam {
namespace {

using dos::EntryLook;
using dos::IoResult;

// The device of every file of the board: no disk of the host has it.
constexpr std::uint64_t kBoardDevice = std::uint64_t{1} << 62;

// Counts complete records only: 350 bytes in records of 100 give 3, the tail of 50 left out. A
// record size of zero gives 0 instead of a division by zero.
std::uint64_t WholeRecords(const dos::RecordFileHost& file) {
    return file.recordSize == 0 ? 0 : file.sizeBytes / file.recordSize;
}

} // namespace

// The host's working directory is mirrored as a chain of empty directories, so that relative paths
// resolve on the board to the same absolute names as on the host. None of the host's files are
// copied in.
VirtualBoard::VirtualBoard() {
    root_ = NewNode(true);
    const std::string here = std::filesystem::current_path().string();
    current_ = Components(here);
    NodePointer directory = root_;
    for (const std::string& name : current_) {
        NodePointer& entry = directory->entries[name];
        entry = NewNode(true);
        directory = entry;
    }
}

// The file services hold a plain pointer to the board while it is in place, so it has to be
// withdrawn before the board is gone.
VirtualBoard::~VirtualBoard() {
    TakeOutOfPlace();
}

void VirtualBoard::PutInPlace() {
    dos::PutAtBottom(this);
    inPlace_ = true;
}

// Does nothing for a board that was not put in place, so destroying an unused one leaves the
// bottom service alone.
void VirtualBoard::TakeOutOfPlace() {
    if (inPlace_) {
        dos::PutAtBottom(nullptr);
        inPlace_ = false;
    }
}

// ---- the tree -------------------------------------------------------------------------

std::vector<std::string> VirtualBoard::Components(const std::string& path) const {
    // Resolves the path as text alone, without looking at the tree: ".." drops the name before it
    // whether or not that exists, and at the root it has no effect. With a current directory of
    // /a/b, "../c/./d" becomes a, c, d. Empty names, as from doubled slashes, are skipped, and an
    // empty path is the current directory.
    std::vector<std::string> components;
    if (path.empty() || path.front() != '/') {
        components = current_;
    }
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos) {
            end = path.size();
        }
        std::string name = path.substr(start, end - start);
        if (name == "..") {
            if (!components.empty()) {
                components.pop_back();
            }
        } else if (!name.empty() && name != ".") {
            components.push_back(name);
        }
        // For the last name, end is path.size(), so start passes the size and the loop stops.
        start = end + 1;
    }
    return components;
}

// Walks to the directory that would hold the last name; that name itself is not looked up. There
// are three outcomes to tell apart: the root has a directory and an empty name, a missing parent
// leaves directory null, and a file in the middle of the path leaves it null with throughFile set.
VirtualBoard::Place VirtualBoard::PlaceOf(const std::string& path) const {
    std::vector<std::string> components = Components(path);
    Place place;
    if (components.empty()) {
        place.directory = root_;
        return place;
    }
    place.name = components.back();
    components.pop_back();
    NodePointer directory = root_;
    for (const std::string& name : components) {
        auto entry = directory->entries.find(name);
        if (entry == directory->entries.end()) {
            return place;
        }
        if (!entry->second->directory) {
            place.throughFile = true;
            return place;
        }
        directory = entry->second;
    }
    place.directory = directory;
    return place;
}

VirtualBoard::NodePointer VirtualBoard::Find(const std::string& path) const {
    Place place = PlaceOf(path);
    if (!place.directory) {
        return nullptr;
    }
    // An empty name stands for the root, which is an entry of no directory.
    if (place.name.empty()) {
        return place.directory;
    }
    auto entry = place.directory->entries.find(place.name);
    return entry == place.directory->entries.end() ? nullptr : entry->second;
}

VirtualBoard::NodePointer VirtualBoard::NewNode(bool directory) {
    auto node = std::make_shared<Node>();
    node->directory = directory;
    // Numbers only go up and are not reused, so a file deleted and made again has a different
    // identity from the old one.
    node->inode = ++lastInode_;
    return node;
}

// As the host answers ENOENT (2, or 3 without the directory that would hold
// it) and ENOTDIR (3) of a missing entry.
IoResult VirtualBoard::Missing(const std::string& path) {
    return PlaceOf(path).throughFile ? dos::kPathNotFound : dos::NotThere(*this, path);
}

// Checks that a new entry may be made and fills in place for the caller. Callers test the result
// as a condition, which relies on kOk being zero. Whether the name is already taken is not checked
// here.
IoResult VirtualBoard::PlaceForNew(const std::string& path, Place& place) {
    place = PlaceOf(path);
    if (!place.directory || place.name.empty()) {
        return Missing(path);
    }
    return place.directory->readOnly ? dos::kAccessDenied : dos::kOk;
}

IoResult VirtualBoard::NewFileAt(const std::string& path, NodePointer& node) {
    Place place;
    if (IoResult refused = PlaceForNew(path, place)) {
        return refused;
    }
    node = NewNode(false);
    // Replaces the entry of an existing file of that name. Handles open on the old node share its
    // ownership and go on using the old bytes.
    place.directory->entries[place.name] = node;
    return dos::kOk;
}

void VirtualBoard::PutFile(const std::string& path, std::string_view bytes) {
    // The added ".." cancels the file's name in Components, so "/b/x.dat/.." makes "/b" with its
    // missing parents. After this PlaceOf is sure to find a directory for the file.
    PutDirectory(path + "/..");
    Place place = PlaceOf(path);
    NodePointer& entry = place.directory->entries[place.name];
    // An existing file keeps its node, and with it its inode, read-only mark and open handles;
    // only the bytes change. A directory of that name is replaced. Read-only marks do not stop
    // this, as the test is laying out the board.
    if (!entry || entry->directory) {
        entry = NewNode(false);
    }
    entry->bytes = std::string(bytes);
}

void VirtualBoard::PutDirectory(const std::string& path) {
    NodePointer directory = root_;
    for (const std::string& name : Components(path)) {
        NodePointer& entry = directory->entries[name];
        // A file standing in the way is replaced by a directory; directories already there keep
        // their entries.
        if (!entry || !entry->directory) {
            entry = NewNode(true);
        }
        directory = entry;
    }
}

// A path that is not on the board is passed over silently.
void VirtualBoard::SetReadOnly(const std::string& path, bool readOnly) {
    if (NodePointer node = Find(path)) {
        node->readOnly = readOnly;
    }
}

// Unlike Erase, this ignores read-only marks and also removes a directory with all beneath it. A
// missing path is no error.
void VirtualBoard::Delete(const std::string& path) {
    Place place = PlaceOf(path);
    if (place.directory && !place.name.empty()) {
        place.directory->entries.erase(place.name);
    }
}

// A missing file, a directory and an empty file all give an empty string; Has and IsDirectory tell
// them apart.
std::string VirtualBoard::FileBytes(const std::string& path) const {
    NodePointer node = Find(path);
    return node && !node->directory ? node->bytes : std::string();
}

bool VirtualBoard::Has(const std::string& path) const {
    return Find(path) != nullptr;
}

bool VirtualBoard::IsDirectory(const std::string& path) const {
    NodePointer node = Find(path);
    return node && node->directory;
}

// ---- the handles ---------------------------------------------------------------------

dos::FileHandle VirtualBoard::Keep(NodePointer node, bool writes) {
    // The open entry shares ownership of the node, so a file erased or replaced while open stays
    // usable through its handle.
    dos::FileHandle handle = dos::NewHandle();
    open_[handle] = {std::move(node), writes};
    return handle;
}

VirtualBoard::OpenEntry* VirtualBoard::OpenOf(dos::FileHandle handle) {
    auto found = open_.find(handle);
    return found == open_.end() ? nullptr : &found->second;
}

// The lock belongs to the node, not to the path, so two handles on one file compete for it.
// emplace leaves an earlier holder in place; asking again with the holding handle succeeds.
bool VirtualBoard::TakeRunsLock(const NodePointer& node, dos::FileHandle handle) {
    auto [lock, taken] = runsLocks_.emplace(node.get(), handle);
    return taken || lock->second == handle;
}

// The caller's handle is reset as well, so that its file no longer refers to an entry that has
// been dropped.
IoResult VirtualBoard::CloseHandle(dos::FileHandle& handle) {
    if (OpenOf(handle) == nullptr) {
        return dos::kFileNotOpen;
    }
    Release(handle);
    handle = dos::kNoHandle;
    return dos::kOk;
}

void VirtualBoard::Release(dos::FileHandle handle) {
    auto found = open_.find(handle);
    if (found == open_.end()) {
        return;
    }
    // The lock goes before the open entry, because runsLocks_ is keyed by the node's bare address:
    // erasing the entry may free the node, and a later node could get the same address. A lock
    // held through another handle stays.
    auto lock = runsLocks_.find(found->second.node.get());
    if (lock != runsLocks_.end() && lock->second == handle) {
        runsLocks_.erase(lock);
    }
    open_.erase(found);
}

// ---- record files ------------------------------------------------------------------------

IoResult VirtualBoard::Open(dos::RecordFileHost& file, const std::string& path,
                            dos::OpenMode mode) {
    // Each mode other than existingForReading asks for the right to write, which a read-only file
    // refuses. The right is fixed in the open entry here, and Write looks only at that.
    const bool writes = mode != dos::OpenMode::existingForReading;
    if (dos::Creates(mode)) {
        dos::BeginBoardChange();
    }
    NodePointer node = Find(path);
    if (node && mode == dos::OpenMode::createNew) {
        return dos::kAccessDenied; // the name is taken
    }
    if (!node && !dos::Creates(mode)) {
        return Missing(path);
    }
    if (!node) {
        if (IoResult refused = NewFileAt(path, node)) {
            return refused;
        }
    } else if (node->directory || (writes && node->readOnly)) {
        return dos::kAccessDenied;
    } else if (mode == dos::OpenMode::createOrEmpty) {
        // Emptied in place: inode and other open handles stay with the file, whereas Create for
        // text files puts in a new node.
        node->bytes.clear();
    }
    file.handle = Keep(node, writes);
    // A copy of the size at this moment. Growth through another handle shows here only after Lock
    // refreshes it or a write of this file's own raises it.
    file.sizeBytes = node->bytes.size();
    return dos::kOk;
}

// Any position is accepted, also beyond the end: a read there gets nothing, and a write fills the
// gap with zeros.
IoResult VirtualBoard::Seek(dos::RecordFileHost& file, std::uint64_t record) {
    file.position = record;
    return dos::kOk;
}

IoResult VirtualBoard::Read(dos::RecordFileHost& file, void* record) {
    std::size_t got = 0;
    IoResult result = BlockRead(file, record, 1, got);
    // BlockRead at the end of the file gets no records and still answers kOk, since none were
    // available; for a single record that has to become kReadPastEnd.
    return got == 1 ? result : dos::kReadPastEnd;
}

IoResult VirtualBoard::BlockRead(dos::RecordFileHost& file, void* records, std::size_t count,
                                 std::size_t& got) {
    const OpenEntry* open = OpenOf(file.handle);
    if (open == nullptr) {
        return dos::kFileNotOpen;
    }
    // Two limits apply. The size this file knows sets how many records are wanted, and the bytes
    // now in the node set how many can be copied. With records of 100, a known size of 350,
    // position 2 and count 5, one record is wanted; if the node still holds 300 bytes, one is read
    // and the result is kOk.
    const std::uint64_t whole = WholeRecords(file);
    const std::uint64_t available = file.position < whole ? whole - file.position : 0;
    const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(count, available));
    const std::string& bytes = open->node->bytes;
    const std::uint64_t offset = file.position * file.recordSize;
    const std::size_t there = offset < bytes.size() ? bytes.size() - offset : 0;
    // The lower bound of 1 avoids dividing by a record size of zero.
    got = std::min(wanted, there / std::max<std::size_t>(1, file.recordSize));
    if (got > 0) {
        std::memcpy(records, bytes.data() + offset, got * file.recordSize);
    }
    file.position += got;
    // Fewer records than count is no error in itself; kReadPastEnd means that the node has become
    // shorter than the size this file knows, as when another handle emptied it.
    return got == wanted ? dos::kOk : dos::kReadPastEnd;
}

IoResult VirtualBoard::Write(dos::RecordFileHost& file, const void* record) {
    OpenEntry* open = OpenOf(file.handle);
    if (open == nullptr) {
        return dos::kFileNotOpen;
    }
    if (!open->writes) {
        return dos::kHardwareFailure; // as the host answers a write on a file open for reading
    }
    const std::uint64_t offset = file.position * file.recordSize;
    std::string& bytes = open->node->bytes;
    dos::BeginBoardChange();
    // A write beyond the end grows the file and leaves zeros in the gap: record 5 of size 100 in a
    // file of 200 bytes makes it 600 long, with bytes 200 to 499 zero.
    if (bytes.size() < offset + file.recordSize) {
        bytes.resize(offset + file.recordSize, '\0');
    }
    std::memcpy(bytes.data() + offset, record, file.recordSize);
    dos::NoteBoardChanged();
    // The maximum keeps the known size when a record in the middle is overwritten.
    file.sizeBytes = std::max<std::uint64_t>(file.sizeBytes, offset + file.recordSize);
    ++file.position;
    return dos::kOk;
}

// The bytes are in the node as soon as they are written, so only the handle is checked.
IoResult VirtualBoard::Commit(dos::RecordFileHost& file) {
    return OpenOf(file.handle) == nullptr ? dos::kFileNotOpen : dos::kOk;
}

// A lock held elsewhere is not an error: the result is kOk with held false, and the caller must
// look at held.
IoResult VirtualBoard::Lock(dos::RecordFileHost& file, bool& held) {
    const OpenEntry* open = OpenOf(file.handle);
    if (open == nullptr) {
        return dos::kFileNotOpen;
    }
    held = TakeRunsLock(open->node, file.handle);
    if (held) {
        // Another handle may have made the file longer before the lock was gained, so the size is
        // read again; without this, BlockRead would stop at the old end.
        file.sizeBytes = open->node->bytes.size();
    }
    return dos::kOk;
}

// Record locks are granted without being noted, so they keep no other handle out.
IoResult VirtualBoard::LockRecord(dos::RecordFileHost&, std::uint64_t, bool& held) {
    held = true;
    return dos::kOk;
}

void VirtualBoard::UnlockRecord(dos::RecordFileHost&) {}

IoResult VirtualBoard::Close(dos::RecordFileHost& file) {
    return CloseHandle(file.handle);
}

// Only the read-only mark is carried over. The open handle can go on writing after it, because
// Write checks the right given at opening. A missing source changes nothing.
void VirtualBoard::TakeOwnerAndMode(dos::RecordFileHost& file, const std::string& fromPath) {
    const OpenEntry* open = OpenOf(file.handle);
    NodePointer from = Find(fromPath);
    if (open != nullptr && from && !from->directory) {
        open->node->readOnly = from->readOnly;
    }
}

// Goes by the handle, not by a path, so it still answers for a file whose entry has been erased or
// renamed.
IoResult VirtualBoard::LookAtOpen(const dos::RecordFileHost& file, EntryLook& look) {
    const OpenEntry* open = OpenOf(file.handle);
    if (open == nullptr) {
        return dos::kFileNotOpen;
    }
    look.kind = EntryLook::Kind::file;
    look.size = open->node->bytes.size();
    look.identity = {kBoardDevice, open->node->inode};
    look.names = 1;
    look.readOnly = open->node->readOnly;
    return dos::kOk;
}

// ---- locks on directories -----------------------------------------------------------

IoResult VirtualBoard::Lock(dos::DirectoryLockHost& lock, const std::string& path, bool& held) {
    // The first call opens a handle on the directory, and later calls reuse it without looking at
    // path again. The handle is kept even when the lock is not gained, so the caller can try
    // again; Unlock gives it back.
    if (lock.handle == dos::kNoHandle) {
        NodePointer node = Find(path);
        if (!node || !node->directory) {
            // No directory there: nothing to take turns for, as on the host.
            held = true;
            return dos::kOk;
        }
        lock.handle = Keep(node, false);
    }
    const OpenEntry* open = OpenOf(lock.handle);
    if (open == nullptr) {
        return dos::kFileNotOpen;
    }
    held = TakeRunsLock(open->node, lock.handle);
    return dos::kOk;
}

// Also right after a Lock that found no directory: the handle is then still kNoHandle, and Release
// finds nothing to drop.
void VirtualBoard::Unlock(dos::DirectoryLockHost& lock) {
    Release(lock.handle);
    lock.handle = dos::kNoHandle;
}

// ---- text files -------------------------------------------------------------------------

// Made afresh, a new file in the place of the old one, as the host makes it.
IoResult VirtualBoard::Create(dos::TextFileHost& file, const std::string& path) {
    NodePointer there = Find(path);
    if (there && there->directory) {
        return dos::kAccessDenied;
    }
    NodePointer node;
    // A read-only mark on the old file does not matter, since its node is replaced and not
    // written; only the directory's mark can refuse.
    if (IoResult refused = NewFileAt(path, node)) {
        return refused;
    }
    file.handle = Keep(node, true);
    return dos::kOk;
}

IoResult VirtualBoard::WriteLine(dos::TextFileHost& file, std::string_view line) {
    OpenEntry* open = OpenOf(file.handle);
    if (open == nullptr) {
        return dos::kFileNotOpen;
    }
    // Each line gets CR and LF after it, so "ab" adds four bytes. Text handles come from Create,
    // which gives them the right to write.
    open->node->bytes.append(line);
    open->node->bytes.append("\r\n");
    return dos::kOk;
}

IoResult VirtualBoard::Flush(dos::TextFileHost& file) {
    return OpenOf(file.handle) == nullptr ? dos::kFileNotOpen : dos::kOk;
}

IoResult VirtualBoard::Close(dos::TextFileHost& file) {
    return CloseHandle(file.handle);
}

// ---- directory services ----------------------------------------------------------------

IoResult VirtualBoard::Erase(std::string_view, const std::string& path) {
    NodePointer node = Find(path);
    if (!node) {
        return Missing(path);
    }
    Place place = PlaceOf(path);
    // The right to erase comes from the directory that holds the file; the file's own read-only
    // mark is not asked. The root is refused here too, being a directory.
    if (node->directory || place.directory->readOnly) {
        return dos::kAccessDenied; // a directory is no file to erase
    }
    dos::BeginBoardChange();
    place.directory->entries.erase(place.name);
    dos::NoteBoardChanged();
    return dos::kOk;
}

IoResult VirtualBoard::MakeDirectory(std::string_view, const std::string& path) {
    dos::BeginBoardChange();
    if (Find(path)) {
        return dos::kAccessDenied; // the name is taken
    }
    // Unlike PutDirectory, this makes one level only: a missing parent is refused.
    Place place;
    if (IoResult refused = PlaceForNew(path, place)) {
        return refused;
    }
    place.directory->entries[place.name] = NewNode(true);
    return dos::kOk;
}

IoResult VirtualBoard::ChangeDirectory(const std::string& path) {
    NodePointer node = Find(path);
    if (!node || !node->directory) {
        return dos::kPathNotFound;
    }
    // Kept as names, not as a node: if the directory is removed later, relative paths simply lead
    // to nothing.
    current_ = Components(path);
    return dos::kOk;
}

IoResult VirtualBoard::Rename(std::string_view, std::string_view, const std::string& from,
                              const std::string& to) {
    NodePointer node = Find(from);
    if (!node) {
        return Missing(from);
    }
    NodePointer there = Find(to);
    // An existing target is replaced only by an entry of its own kind. A file onto a directory
    // gives kAccessDenied, a directory onto a file kPathNotFound.
    if (there && there->directory != node->directory) {
        return there->directory ? dos::kAccessDenied : dos::kPathNotFound;
    }
    Place target;
    if (IoResult refused = PlaceForNew(to, target)) {
        return refused;
    }
    Place source = PlaceOf(from);
    dos::BeginBoardChange();
    // Erased first and entered after, so that renaming an entry to its own name keeps it; the
    // other way round would delete it. The node itself moves, so its inode, contents and open
    // handles go with it.
    source.directory->entries.erase(source.name);
    target.directory->entries[target.name] = node;
    dos::NoteBoardChanged();
    return dos::kOk;
}

IoResult VirtualBoard::FindFirst(const dos::FindRequest& request, dos::SearchRec* found) {
    return dos::FindByLooking(*this, request, found);
}

IoResult VirtualBoard::CreateWholeFile(const std::string& path, std::uint64_t size,
                                       bool& nameTaken) {
    dos::BeginBoardChange();
    if (Find(path)) {
        // A read-only directory gives kAccessDenied as well; nameTaken is what tells the two
        // apart. It is only ever set to true here, so the caller must start it as false.
        nameTaken = true;
        return dos::kAccessDenied;
    }
    NodePointer node;
    if (IoResult refused = NewFileAt(path, node)) {
        return refused;
    }
    node->bytes.assign(static_cast<std::size_t>(size), '\0');
    dos::NoteBoardChanged();
    return dos::kOk;
}

IoResult VirtualBoard::AppendToLog(const std::string& path, std::string_view text,
                                   const std::string&) {
    // The file is made on the first append. The text is added as it comes, without a line end.
    NodePointer node = Find(path);
    if (!node) {
        if (IoResult refused = NewFileAt(path, node)) {
            return refused;
        }
    }
    if (node->directory || node->readOnly) {
        return dos::kAccessDenied;
    }
    node->bytes.append(text);
    return dos::kOk;
}

// ---- names -----------------------------------------------------------------------------

// The board holds no links: what an entry is does not depend on follow.
IoResult VirtualBoard::Look(const std::string& path, bool, EntryLook& look) {
    NodePointer node = Find(path);
    if (!node) {
        return Missing(path);
    }
    look.kind = node->directory ? EntryLook::Kind::directory : EntryLook::Kind::file;
    // Directories report a size of 0. The device and inode together form the identity, which stays
    // the same across a rename.
    look.size = node->directory ? 0 : node->bytes.size();
    look.identity = {kBoardDevice, node->inode};
    look.names = 1;
    look.readOnly = node->readOnly;
    return dos::kOk;
}

IoResult VirtualBoard::ListDirectory(const std::string& path, std::vector<std::string>& names) {
    // Cleared before the check, so a failure leaves no names from an earlier call. The entries "."
    // and ".." are not listed.
    names.clear();
    NodePointer node = Find(path);
    if (!node || !node->directory) {
        return dos::kPathNotFound;
    }
    for (const auto& entry : node->entries) {
        names.push_back(entry.first);
    }
    return dos::kOk;
}

IoResult VirtualBoard::MayChange(const std::string& path, dos::Permission permission) {
    NodePointer node = Find(path);
    if (!node) {
        return Missing(path);
    }
    // The entries of a file cannot be changed: it is no directory.
    const bool noEntries = permission == dos::Permission::changeEntries && !node->directory;
    // A read-only mark refuses whichever permission is asked; a writable file is still refused for
    // changeEntries.
    return node->readOnly || noEntries ? dos::kAccessDenied : dos::kOk;
}

// Its directories stay where they are: there is nothing to hold.
void VirtualBoard::HoldDirectory(const std::string&) {}

} // namespace seam
