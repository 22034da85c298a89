// Appending to a log of the program's own, through the file services, and
// the local time.
#include "host/log_file.h"

#include <time.h>

#include <cstdio>
#include <string>

#include "dos/dos_internal.h"
#include "dos/file_services.h"

namespace host {

std::string LocalTimeText() {
    time_t now = ::time(nullptr);
    struct tm local {};
    ::localtime_r(&now, &local);
    long minutes = local.tm_gmtoff / 60;
    char sign = minutes < 0 ? '-' : '+';
    // An offset is less than a day.
    int offset = static_cast<int>((minutes < 0 ? -minutes : minutes) % (24 * 60));
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d%c%02d:%02d",
                  local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                  local.tm_min, local.tm_sec, sign, offset / 60, offset % 60);
    return text;
}

dos::IoResult AppendToLog(std::string_view dosName, std::string_view text,
                          std::string_view modelDosName) {
    const std::string model = modelDosName.empty() ? std::string() : dos::HostPath(modelDosName);
    return dos::ActiveFileServices().AppendToLog(dos::HostPath(dosName), text, model);
}

} // namespace host
