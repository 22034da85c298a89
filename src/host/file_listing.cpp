// The files of a directory and full host paths.
#include "host/file_listing.h"

#include <dirent.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "dos/dos_internal.h"

namespace host {

dos::IoResult ListFiles(std::string_view dosDirectory, std::vector<std::string>& hostNames) {
    hostNames.clear();
    std::string directory =
        dosDirectory.empty() ? dos::BoardHostDirectory() : dos::HostPath(dosDirectory);
    if (directory.empty() && !dos::DriveKnown(dosDirectory)) {
        return 15; // a drive the map does not name
    }
    if (directory.empty()) {
        directory = ".";
    }
    DIR* listing = opendir(directory.c_str());
    if (listing == nullptr) {
        return errno == ENOENT || errno == ENOTDIR ? dos::kPathNotFound
                                                   : dos::IoResultOfErrno(errno, directory);
    }
    std::string prefix = directory.back() == '/' ? directory : directory + "/";
    while (const dirent* entry = readdir(listing)) {
        std::string_view name(entry->d_name);
        if (name == "." || name == "..") {
            continue;
        }
        bool file = entry->d_type == DT_REG;
        if (entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK) {
            struct stat info;
            std::string path = prefix + std::string(name);
            file = stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
        }
        if (file) {
            hostNames.emplace_back(name);
        }
    }
    closedir(listing);
    std::sort(hostNames.begin(), hostNames.end());
    return dos::kOk;
}

std::string FullHostPath(std::string_view dosName) {
    // An empty name is the board directory, as a relative name lies in it.
    std::string path = dosName.empty() ? dos::BoardHostDirectory() : dos::HostPath(dosName);
    if (path.empty() && !dosName.empty()) {
        return {}; // a drive the map does not name
    }
    char resolved[PATH_MAX];
    if (realpath(path.empty() ? "." : path.c_str(), resolved) != nullptr) {
        return resolved;
    }
    return path;
}

} // namespace host
