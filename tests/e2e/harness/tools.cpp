/*
 * Finds out whether a program the tests call can be run, and turns its absence into a MissingTool
 * that names the package to install. RequireProgram searches with OnPath and consults the package
 * table only for the message.
 */
#include "harness/tools.h"

#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {

// The two names can differ: ninja comes in ninja-build.
struct Holder {
    std::string_view program;
    std::string_view package;
};

// The programs the tests run, and where scripts/lib/packages.sh gets them.
constexpr Holder kPackages[] = {
    {"tmux", "tmux"},   {"strace", "strace"}, {"prlimit", "util-linux"},  {"unshare", "util-linux"},
    {"man", "man-db"},  {"cmake", "cmake"},   {"ninja", "ninja-build"},   {"python3", "python3"},
    {"nm", "binutils"}, {"smbd", "samba"},    {"smbclient", "smbclient"},
};

} // namespace

bool OnPath(std::string_view program) {
    if (program.empty()) {
        return false;
    }
    // A name with a slash is a path and is tested as it stands, without a search, as a shell does.
    if (program.find('/') != std::string_view::npos) {
        return ::access(std::string(program).c_str(), X_OK) == 0;
    }
    const char* path = std::getenv("PATH");
    std::string_view directories = path != nullptr ? path : "/usr/bin:/bin";
    while (true) {
        std::size_t end = directories.find(':');
        std::string_view directory = directories.substr(0, end);
        // An empty entry, as in "/usr/bin::/bin", means the current directory.
        std::string candidate = (directory.empty() ? std::string(".") : std::string(directory)) +
                                "/" + std::string(program);
        if (::access(candidate.c_str(), X_OK) == 0) {
            return true;
        }
        // The last entry has no colon after it; it has been tried by now, so the search ends.
        if (end == std::string_view::npos) {
            return false;
        }
        directories.remove_prefix(end + 1);
    }
}

std::string PackageOf(std::string_view program) {
    for (const Holder& holder : kPackages) {
        if (holder.program == program) {
            return std::string(holder.package);
        }
    }
    return std::string(program);
}

void RequireProgram(std::string_view program, std::string_view why) {
    if (!OnPath(program)) {
        throw MissingTool(std::string(program) + " is not installed (Debian package " +
                          PackageOf(program) + "): " + std::string(why));
    }
}
