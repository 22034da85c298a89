// The files that an entry of the list names, as the host finds them.
#include "command/entry_files.h"

#include <algorithm>

#include "config/config_record.h"
#include "dos/name_lookup.h"

namespace {

// A text field of a record as its characters: a length byte beyond the
// field counts as the field's capacity.
std::string_view FieldText(const std::uint8_t* record, std::size_t at, std::size_t capacity) {
    return {reinterpret_cast<const char*>(record + at + 1),
            std::min<std::size_t>(record[at], capacity)};
}

} // namespace

PathText EntryFilePath(const FileListEntry& entry) {
    return FileDirectory(configState.configRecord) + entry.name + "." + entry.extension;
}

std::string DescriptionName(std::string_view root) {
    return std::string(root) + "." + std::string(kDescriptionExtension);
}

PathText DescriptionFilePath(const FileListEntry& entry) {
    return FileDirectory(configState.configRecord) + DescriptionName(entry.descriptionRoot.view());
}

std::string HostFileName(std::string_view dosName) {
    return dos::FoldedFileName(dosName);
}

std::string EntryHostName(const FileListEntry& entry) {
    return HostFileName(std::string(entry.name.view()) + "." + std::string(entry.extension.view()));
}

std::string DescriptionHostName(const CountedString<8>& descriptionRoot) {
    return HostFileName(DescriptionName(descriptionRoot.view()));
}

std::array<std::string, 2> FilesOfRecord(const std::uint8_t* record) {
    std::string name(FieldText(record, entry_bytes::kNameAt, CountedString<8>::capacity));
    std::string extension(FieldText(record, entry_bytes::kExtensionAt, CountedString<3>::capacity));
    std::string root(
        FieldText(record, entry_bytes::kDescriptionRootAt, CountedString<8>::capacity));
    return {HostFileName(name + "." + extension), HostFileName(DescriptionName(root))};
}

bool StaysInFileDirectory(std::string_view namePart) {
    return namePart.find_first_of("\\/:") == std::string_view::npos;
}
