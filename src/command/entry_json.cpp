// An entry of the list as the fields of a JSON object.
#include "command/entry_json.h"

#include "command/view_texts.h"

// Writes an entry into a JSON object field by field, the level and both dates as raw numbers and
// as readable text; guestLevel affects only the level's text. EntryObject wraps the same fields in
// a new object, and PutNoEntryFields writes the same keys as nulls.
void PutEntryFields(host::JsonObject& json, const FileListEntry& entry, std::int32_t guestLevel) {
    json.Cp437("name", entry.name.view());
    json.Cp437("extension", entry.extension.view());
    json.Cp437("fileName", EntryFileName(entry).view());
    json.Number("level", entry.level);
    json.Utf8("levelText", LevelText(entry.level, guestLevel).view());
    json.Cp437("area", CharText(entry.area).view());
    json.Cp437("uploader", entry.uploader.view());
    json.Utf8("dateAdded", IsoDateText(entry.dateAdded).view());
    json.Number("dateAddedDay", entry.dateAdded);
    // Day 0 means never downloaded; as a date it would read 1987-12-31. lastDownloadDay below
    // still gives the 0.
    if (entry.lastDownload == 0) {
        json.Null("lastDownload");
    } else {
        json.Utf8("lastDownload", IsoDateText(entry.lastDownload).view());
    }
    json.Number("lastDownloadDay", entry.lastDownload);
    json.Number("downloads", entry.downloadCount);
    json.Cp437("descriptionRoot", entry.descriptionRoot.view());
    json.Cp437("descriptionFile", DescriptionFileName(entry).view());
}

void PutNoEntryFields(host::JsonObject& json) {
    // These names must match those PutEntryFields writes, or a free slot would lack a key that an
    // entry has.
    for (const char* name :
         {"name", "extension", "fileName", "level", "levelText", "area", "uploader", "dateAdded",
          "dateAddedDay", "lastDownload", "lastDownloadDay", "downloads", "descriptionRoot",
          "descriptionFile"}) {
        json.Null(name);
    }
}

host::JsonObject EntryObject(const FileListEntry& entry, std::int32_t guestLevel) {
    host::JsonObject json;
    PutEntryFields(json, entry, guestLevel);
    return json;
}
