// A board in memory: file services (dos/file_services.h) whose files and
// directories live in the test's process, put at the bottom of the services
// in place of the host's, so that the program's own path code (the DOS
// names, their lookups without regard to case, the board's files known by
// identity, the dry run and the fault injector over it) runs on it end to
// end. Its current directory is the process's when it is made; host paths
// are taken as the host takes them, relative to it or absolute. The runs'
// lock on a file or a directory is had by one open handle at a time, as a
// flock is; the record locks of the DOS side's kind are always had, since
// no other program shares the board.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dos/file_services.h"

namespace seam {

class VirtualBoard final : public dos::FileServices {
  public:
    VirtualBoard();
    // Taken out of the services first, when in place.
    ~VirtualBoard() override;
    VirtualBoard(const VirtualBoard&) = delete;
    VirtualBoard& operator=(const VirtualBoard&) = delete;

    // At the bottom of the file services, in place of the host's, until TakeOutOfPlace.
    void PutInPlace();
    void TakeOutOfPlace();

    // What a test lays out and reads back, by host paths. PutFile and
    // PutDirectory make the directories above as well.
    void PutFile(const std::string& path, std::string_view bytes);
    void PutDirectory(const std::string& path);
    void SetReadOnly(const std::string& path, bool readOnly);
    // The entry at path and all below it gone; nothing when there is none.
    void Delete(const std::string& path);
    // The bytes of the file at path; empty when there is none.
    std::string FileBytes(const std::string& path) const;
    bool Has(const std::string& path) const;
    bool IsDirectory(const std::string& path) const;

    // The file services.
    dos::IoResult Open(dos::RecordFileHost& file, const std::string& path,
                       dos::OpenMode mode) override;
    dos::IoResult Seek(dos::RecordFileHost& file, std::uint64_t record) override;
    dos::IoResult Read(dos::RecordFileHost& file, void* record) override;
    dos::IoResult BlockRead(dos::RecordFileHost& file, void* records, std::size_t count,
                            std::size_t& got) override;
    dos::IoResult Write(dos::RecordFileHost& file, const void* record) override;
    dos::IoResult Commit(dos::RecordFileHost& file) override;
    dos::IoResult Lock(dos::RecordFileHost& file, bool& held) override;
    dos::IoResult LockRecord(dos::RecordFileHost& file, std::uint64_t record, bool& held) override;
    void UnlockRecord(dos::RecordFileHost& file) override;
    dos::IoResult Close(dos::RecordFileHost& file) override;
    void TakeOwnerAndMode(dos::RecordFileHost& file, const std::string& fromPath) override;
    dos::IoResult LookAtOpen(const dos::RecordFileHost& file, dos::EntryLook& look) override;
    dos::IoResult Lock(dos::DirectoryLockHost& lock, const std::string& path, bool& held) override;
    void Unlock(dos::DirectoryLockHost& lock) override;
    dos::IoResult Create(dos::TextFileHost& file, const std::string& path) override;
    dos::IoResult WriteLine(dos::TextFileHost& file, std::string_view line) override;
    dos::IoResult Flush(dos::TextFileHost& file) override;
    dos::IoResult Close(dos::TextFileHost& file) override;
    void Release(dos::FileHandle handle) override;
    dos::IoResult Erase(std::string_view dosName, const std::string& path) override;
    dos::IoResult MakeDirectory(std::string_view dosName, const std::string& path) override;
    dos::IoResult ChangeDirectory(const std::string& path) override;
    dos::IoResult Rename(std::string_view fromDosName, std::string_view toDosName,
                         const std::string& from, const std::string& to) override;
    dos::IoResult FindFirst(const dos::FindRequest& request, dos::SearchRec* found) override;
    dos::IoResult CreateWholeFile(const std::string& path, std::uint64_t size,
                                  bool& nameTaken) override;
    dos::IoResult AppendToLog(const std::string& path, std::string_view text,
                              const std::string& modelPath) override;
    dos::IoResult Look(const std::string& path, bool follow, dos::EntryLook& look) override;
    dos::IoResult ListDirectory(const std::string& path, std::vector<std::string>& names) override;
    dos::IoResult MayChange(const std::string& path, dos::Permission permission) override;
    void HoldDirectory(const std::string& path) override;

  private:
    struct Node;
    using NodePointer = std::shared_ptr<Node>;
    struct Node {
        bool directory = false;
        bool readOnly = false;
        std::uint64_t inode = 0;
        std::string bytes;                          // a file's
        std::map<std::string, NodePointer> entries; // a directory's, in byte order
    };
    // Where a host path leads: its directory's node and its name there.
    struct Place {
        NodePointer directory;    // nullptr: the directory on the way is not there
        std::string name;         // "" for the root
        bool throughFile = false; // a file stands where a directory is on the way
    };
    struct OpenEntry {
        NodePointer node;
        bool writes = false;
    };

    std::vector<std::string> Components(const std::string& path) const;
    Place PlaceOf(const std::string& path) const;
    NodePointer Find(const std::string& path) const;
    NodePointer NewNode(bool directory);
    // The error of the entry at path that is not there.
    dos::IoResult Missing(const std::string& path);
    // The place of a new entry at path: its directory must be there.
    dos::IoResult PlaceForNew(const std::string& path, Place& place);
    // A new empty file at path, in the place of any entry of that name.
    dos::IoResult NewFileAt(const std::string& path, NodePointer& node);
    dos::FileHandle Keep(NodePointer node, bool writes);
    OpenEntry* OpenOf(dos::FileHandle handle);
    // Closes the open file of handle, which is then none.
    dos::IoResult CloseHandle(dos::FileHandle& handle);
    // The runs' lock on node for handle: false while another handle has it.
    bool TakeRunsLock(const NodePointer& node, dos::FileHandle handle);

    NodePointer root_;
    std::vector<std::string> current_; // the current directory's components
    std::uint64_t lastInode_ = 0;
    std::map<dos::FileHandle, OpenEntry> open_;
    std::map<const Node*, dos::FileHandle> runsLocks_;
    bool inPlace_ = false;
};

} // namespace seam
