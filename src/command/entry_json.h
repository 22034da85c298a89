// An entry of the list as the fields of a JSON object: the fields that
// --list --json gives each record, and that a run's --json gives the entries
// it wrote, renewed or evicted, under the same names.
#pragma once

#include <cstdint>

#include "command/file_list_entry.h"
#include "host/json_line.h"

// name, extension, fileName, level, levelText, area, uploader, dateAdded,
// dateAddedDay, lastDownload (null for never), lastDownloadDay, downloads,
// descriptionRoot, descriptionFile.
void PutEntryFields(host::JsonObject& json, const FileListEntry& entry, std::int32_t guestLevel);
// The same fields, each null: a free slot.
void PutNoEntryFields(host::JsonObject& json);
// The entry's fields as an object of their own.
host::JsonObject EntryObject(const FileListEntry& entry, std::int32_t guestLevel);
