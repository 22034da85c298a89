// Who holds the lock that a run waits for: the locks of /proc/locks on the
// file's inode, the open files' locks of /proc/PID/fdinfo, and the
// process's program and user.
#include "host/lock_holders.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <charconv>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "dos/file_services.h"
#include "dos/host_files.h"

namespace host {
namespace {

struct FileId {
    unsigned major = 0;
    unsigned minor = 0;
    std::uint64_t inode = 0;
};

bool IdOf(int descriptor, FileId& id) {
    struct stat info;
    if (descriptor < 0 || ::fstat(descriptor, &info) != 0) {
        return false;
    }
    id = {major(info.st_dev), minor(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
    return true;
}

bool On(const HostLock& lock, const FileId& id) {
    return lock.major == id.major && lock.minor == id.minor && lock.inode == id.inode;
}

// The lock covers some byte of length bytes at start (0: to the end).
bool Overlaps(const HostLock& lock, std::uint64_t start, std::uint64_t length) {
    bool beginsInTime = length == 0 || lock.start < start + length;
    bool endsAfter = !lock.end || *lock.end >= start;
    return beginsInTime && endsAfter;
}

template <typename Number> bool NumberOf(std::string_view text, Number& value, int base = 10) {
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    return error == std::errc() && end == text.data() + text.size();
}

std::vector<std::string_view> Words(std::string_view line) {
    std::vector<std::string_view> words;
    std::size_t at = 0;
    while (at < line.size()) {
        std::size_t start = line.find_first_not_of(" \t\n", at);
        if (start == std::string_view::npos) {
            break;
        }
        std::size_t end = std::min(line.find_first_of(" \t\n", start), line.size());
        words.push_back(line.substr(start, end - start));
        at = end;
    }
    return words;
}

std::string FileText(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Each lock of the text (lines of /proc/locks, or an fdinfo's "lock:" lines).
void ForEachLock(const std::string& text, bool fdinfo,
                 const std::function<bool(const HostLock&)>& found) {
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::string_view rest(line);
        if (fdinfo) {
            if (rest.substr(0, 5) != "lock:") {
                continue;
            }
            rest.remove_prefix(5);
        }
        if (std::optional<HostLock> lock = ParseLockLine(rest); lock && found(*lock)) {
            return;
        }
    }
}

// The process ids of /proc, this process's left out.
std::vector<int> OtherProcesses() {
    std::vector<int> pids;
    DIR* processes = ::opendir("/proc");
    if (processes == nullptr) {
        return pids;
    }
    const int self = static_cast<int>(::getpid());
    while (const dirent* entry = ::readdir(processes)) {
        int pid = 0;
        if (NumberOf(std::string_view(entry->d_name), pid) && pid != self) {
            pids.push_back(pid);
        }
    }
    ::closedir(processes);
    return pids;
}

// The process whose open file holds a lock of an open file description on
// the file, over the range, that matches; 0 when none is shown.
int OpenFileHolder(const FileId& id, std::uint64_t start, std::uint64_t length, bool writeOnly) {
    for (int pid : OtherProcesses()) {
        const std::string directory = "/proc/" + std::to_string(pid) + "/fdinfo";
        DIR* files = ::opendir(directory.c_str());
        if (files == nullptr) {
            continue; // another user's process, or gone
        }
        bool holds = false;
        while (const dirent* entry = ::readdir(files)) {
            if (entry->d_name[0] == '.') {
                continue;
            }
            ForEachLock(FileText(directory + "/" + entry->d_name), true, [&](const HostLock& lock) {
                holds = lock.kind == HostLock::Kind::openFile && On(lock, id) &&
                        Overlaps(lock, start, length) && (lock.write || !writeOnly);
                return holds;
            });
            if (holds) {
                break;
            }
        }
        ::closedir(files);
        if (holds) {
            return pid;
        }
    }
    return 0;
}

// The process's program and user, as far as /proc shows them.
LockHolder Described(int pid) {
    LockHolder holder;
    holder.pid = pid;
    const std::string directory = "/proc/" + std::to_string(pid);
    holder.program = FileText(directory + "/comm");
    while (!holder.program.empty() && holder.program.back() == '\n') {
        holder.program.pop_back();
    }
    struct stat info;
    if (::stat(directory.c_str(), &info) == 0) {
        // Mended: the name is read from /etc/passwd itself, never asked of
        // the host's name services: the release program is linked
        // statically, and a static program that asks them (getpwuid_r)
        // loads the shared modules that nsswitch.conf names (systemd, sss,
        // ldap), which end it by SIGSEGV for a user that /etc/passwd lacks.
        // A user that only another name service knows is told by number.
        holder.user = UserNamed(FileText("/etc/passwd"), info.st_uid);
    }
    return holder;
}

// The first flock on the file that another process holds.
LockHolder FlockHolder(const FileId& id) {
    const int self = static_cast<int>(::getpid());
    int pid = 0;
    ForEachLock(FileText("/proc/locks"), false, [&](const HostLock& lock) {
        if (lock.kind == HostLock::Kind::flock && On(lock, id) && lock.pid > 0 &&
            lock.pid != self) {
            pid = lock.pid;
        }
        return pid != 0;
    });
    return pid != 0 ? Described(pid) : LockHolder{};
}

// The holder of a lock of the DOS side's kind that keeps this open file
// from a lock of kind over length bytes at start.
LockHolder RecordLockHolder(int descriptor, const FileId& id, short kind, std::uint64_t start,
                            std::uint64_t length) {
    struct flock probe {};
    probe.l_type = kind;
    probe.l_whence = SEEK_SET;
    probe.l_start = static_cast<off_t>(start);
    probe.l_len = static_cast<off_t>(length);
    if (::fcntl(descriptor, F_OFD_GETLK, &probe) != 0 || probe.l_type == F_UNLCK) {
        return {};
    }
    if (probe.l_pid > 0) {
        return Described(probe.l_pid); // a POSIX lock names its process
    }
    int pid = OpenFileHolder(id, static_cast<std::uint64_t>(probe.l_start),
                             static_cast<std::uint64_t>(probe.l_len), kind == F_RDLCK);
    return pid != 0 ? Described(pid) : LockHolder{};
}

// The host descriptor of the open file; -1 for none (a file the host's own
// services do not hold).
int DescriptorOf(const dos::RecordFile& file) {
    return file.host ? dos::HostDescriptorOf(file.host->handle) : -1;
}

} // namespace

std::optional<HostLock> ParseLockLine(std::string_view line) {
    const std::vector<std::string_view> words = Words(line);
    if (words.size() != 8 || words[0].empty() || words[0].back() != ':') {
        return std::nullopt; // a blocked process's line has "->" besides
    }
    HostLock lock;
    if (words[1] == "FLOCK") {
        lock.kind = HostLock::Kind::flock;
    } else if (words[1] == "POSIX") {
        lock.kind = HostLock::Kind::posix;
    } else if (words[1] == "OFDLCK") {
        lock.kind = HostLock::Kind::openFile;
    } else {
        return std::nullopt;
    }
    if (words[3] != "READ" && words[3] != "WRITE") {
        return std::nullopt;
    }
    lock.write = words[3] == "WRITE";
    std::string_view device = words[5];
    std::size_t first = device.find(':');
    std::size_t second = first == std::string_view::npos ? first : device.find(':', first + 1);
    if (!NumberOf(words[4], lock.pid) || second == std::string_view::npos ||
        !NumberOf(device.substr(0, first), lock.major, 16) ||
        !NumberOf(device.substr(first + 1, second - first - 1), lock.minor, 16) ||
        !NumberOf(device.substr(second + 1), lock.inode) || !NumberOf(words[6], lock.start)) {
        return std::nullopt;
    }
    if (words[7] != "EOF") {
        std::uint64_t end = 0;
        if (!NumberOf(words[7], end)) {
            return std::nullopt;
        }
        lock.end = end;
    }
    return lock;
}

std::string UserNamed(std::string_view passwd, std::uint32_t uid) {
    // Each line: name:password:uid:gid:...
    for (std::size_t at = 0; at < passwd.size();) {
        std::size_t end = passwd.find('\n', at);
        if (end == std::string_view::npos) {
            end = passwd.size();
        }
        const std::string_view line = passwd.substr(at, end - at);
        at = end + 1;
        const std::size_t first = line.find(':');
        const std::size_t second =
            first == std::string_view::npos ? first : line.find(':', first + 1);
        const std::size_t third =
            second == std::string_view::npos ? second : line.find(':', second + 1);
        std::uint32_t number = 0;
        if (first != 0 && third != std::string_view::npos &&
            NumberOf(line.substr(second + 1, third - second - 1), number) && number == uid) {
            return std::string(line.substr(0, first));
        }
    }
    return std::to_string(uid);
}

LockHolder HolderOf(const dos::RecordFile& file) {
    FileId id;
    const int descriptor = DescriptorOf(file);
    if (!IdOf(descriptor, id)) {
        return {};
    }
    LockHolder holder = FlockHolder(id);
    if (holder.pid == 0) {
        holder = RecordLockHolder(descriptor, id, F_RDLCK, 0, 0);
    }
    return holder;
}

LockHolder HolderOf(const dos::DirectoryLock& lock) {
    FileId id;
    if (!lock.host || !IdOf(dos::HostDescriptorOf(lock.host->handle), id)) {
        return {};
    }
    return FlockHolder(id);
}

LockHolder HolderOfRecord(const dos::RecordFile& file, std::uint64_t record) {
    FileId id;
    const int descriptor = DescriptorOf(file);
    if (!IdOf(descriptor, id)) {
        return {};
    }
    const std::size_t size = file.host->recordSize;
    return RecordLockHolder(descriptor, id, F_WRLCK, record * size, size);
}

} // namespace host
