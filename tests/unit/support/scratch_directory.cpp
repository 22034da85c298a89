/*
 * Gives a test a directory of its own by moving the whole process into it, and moves back when the
 * object goes. The helpers use plain host file calls, so their relative paths land in the scratch
 * directory while the object lives.
 */
#include "support/scratch_directory.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

ScratchDirectory::ScratchDirectory() {
    // mkdtemp writes the chosen name over the X's, so this has to be a writable array.
    char pattern[] = "/tmp/brimfold-unit-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        throw std::runtime_error("cannot make a scratch directory");
    }
    path = pattern;
    previous = std::filesystem::current_path().string();
    std::filesystem::current_path(path);
}

ScratchDirectory::~ScratchDirectory() {
    std::error_code ignored;
    // Leaves the directory first, so the process does not stand in one that is being removed.
    std::filesystem::current_path(previous, ignored);
    // Entries made read-only by a test must not stop the clean-up.
    for (auto& entry : std::filesystem::recursive_directory_iterator(path, ignored)) {
        std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
    }
    std::filesystem::permissions(path, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path, ignored);
}

void WriteHostFile(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A failed open shows here too, since the stream stays in its failed state.
    if (!out) {
        throw std::runtime_error("cannot write " + path);
    }
}

// A file that cannot be opened reads as an empty string, the same as an empty file.
std::string ReadHostFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

bool HostEntryExists(const std::string& path) {
    std::error_code ignored;
    // The link itself is looked at, so a dangling symbolic link counts as existing.
    return std::filesystem::exists(std::filesystem::symlink_status(path, ignored));
}

void MakeHostDirectory(const std::string& path) {
    std::filesystem::create_directories(path);
}

std::string EntriesOfCurrentDirectory() {
    std::string names;
    for (const auto& entry : std::filesystem::directory_iterator(".")) {
        names += entry.path().filename().string() + " ";
    }
    return names;
}
