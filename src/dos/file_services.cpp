// The stack of file services and the layer that passes operations down.
#include "dos/file_services.h"

#include <algorithm>

namespace dos {

struct FileServicesStack {
    std::vector<FileServicesLayer*> layers; // from the host up

    // Each layer over the one beneath it, the lowest over the host.
    void Relink() {
        for (std::size_t i = 0; i < layers.size(); ++i) {
            layers[i]->below_ = i == 0 ? &HostFileServices() : layers[i - 1];
        }
    }
};

namespace {
// Never destroyed: an operation on the way out of the process (an exit
// step, a handler) still finds the services.
FileServicesStack& stack = *new FileServicesStack;
} // namespace

FileServices& ActiveFileServices() {
    return stack.layers.empty() ? HostFileServices() : *stack.layers.back();
}

void StackOnHost(FileServicesLayer& layer) {
    Unstack(layer);
    stack.layers.insert(stack.layers.begin(), &layer);
    stack.Relink();
}

void StackOnTop(FileServicesLayer& layer) {
    Unstack(layer);
    stack.layers.push_back(&layer);
    stack.Relink();
}

void Unstack(FileServicesLayer& layer) {
    std::erase(stack.layers, &layer);
    stack.Relink();
}

bool Stacked(const FileServicesLayer& layer) {
    return std::find(stack.layers.begin(), stack.layers.end(), &layer) != stack.layers.end();
}

// ---- the layer's operations, passed down ---------------------------------------

IoResult FileServicesLayer::Open(RecordFileHost& file, const std::string& path, int flags) {
    return below_->Open(file, path, flags);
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
IoResult FileServicesLayer::Lock(DirectoryLockHost& lock, const std::string& path, bool& held) {
    return below_->Lock(lock, path, held);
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
IoResult FileServicesLayer::Erase(std::string_view dosName, const std::string& path) {
    return below_->Erase(dosName, path);
}
IoResult FileServicesLayer::MakeDirectory(std::string_view dosName, const std::string& path) {
    return below_->MakeDirectory(dosName, path);
}
IoResult FileServicesLayer::Rename(std::string_view fromDosName, std::string_view toDosName,
                                   const std::string& from, const std::string& to) {
    return below_->Rename(fromDosName, toDosName, from, to);
}
IoResult FileServicesLayer::FindFirst(const FindRequest& request, SearchRec* found) {
    return below_->FindFirst(request, found);
}
IoResult FileServicesLayer::CreateWholeFile(const std::string& path, std::uint64_t size,
                                            bool& nameTaken) {
    return below_->CreateWholeFile(path, size, nameTaken);
}
HostError FileServicesLayer::WritePart(int handle, const void* bytes, std::size_t length) {
    return below_->WritePart(handle, bytes, length);
}

} // namespace dos
