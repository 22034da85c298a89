// The floor of an adoption's turns: the system calls that the rules of a
// GIVE require for each file that evicts an entry, and nothing else, timed
// on this host against a copy of a board's list. For each file: the look at
// the given file, the record's write lock, the emptied record written, the
// look just before the new entry is written, the new entry written, the
// record back under the read lock, and the file's line written out. The
// pass over the list, the start of the process and the evicted entries'
// files (long gone in the benchmark) are not in it.
//
//   adopt_floor BOARD FILES   prints the median milliseconds of FILES turns
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr off_t kEntrySize = 51;

bool Lock(int descriptor, short type, off_t at, off_t length) {
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = at;
    lock.l_len = length;
    return fcntl(descriptor, F_OFD_SETLK, &lock) == 0;
}

// One series of turns on the list's first records; the records are left
// as they were.
double Turns(int list, int directory, int out, int files) {
    std::vector<unsigned char> records(static_cast<std::size_t>(files) * kEntrySize);
    if (pread(list, records.data(), records.size(), 0) != static_cast<ssize_t>(records.size())) {
        std::perror("adopt_floor: read");
        std::exit(1);
    }
    const char line[] = "N0000001.ZIP placed in slot 1, where F0000001.ZIP was evicted.\n";
    char name[16];
    struct stat info;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < files; ++i) {
        unsigned char* record = records.data() + static_cast<std::size_t>(i) * kEntrySize;
        const off_t at = i * kEntrySize;
        std::snprintf(name, sizeof name, "N%07d.ZIP", i + 1);
        fstatat(directory, name, &info, AT_SYMLINK_NOFOLLOW); // the given file there
        Lock(list, F_WRLCK, at, kEntrySize);
        const unsigned char length = record[0];
        record[0] = 0;
        pwrite(list, record, kEntrySize, at);                 // the evicted entry emptied
        fstatat(directory, name, &info, AT_SYMLINK_NOFOLLOW); // still there
        record[0] = length;
        pwrite(list, record, kEntrySize, at); // the new entry (here: the old one back)
        Lock(list, F_RDLCK, at, kEntrySize);
        if (write(out, line, sizeof line - 1) < 0) {
            std::perror("adopt_floor: write");
            std::exit(1);
        }
    }
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: adopt_floor BOARD FILES\n");
        return 2;
    }
    const std::string board = argv[1];
    const int files = std::atoi(argv[2]);
    const int list = open((board + "/VANTRELL.SOF").c_str(), O_RDWR | O_CLOEXEC);
    const int directory = open((board + "/FILES").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int out = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (list < 0 || directory < 0 || out < 0 || files <= 0 || !Lock(list, F_RDLCK, 0, 0)) {
        std::perror("adopt_floor");
        return 1;
    }
    std::vector<double> times;
    for (int round = 0; round < 11; ++round) {
        times.push_back(Turns(list, directory, out, files));
    }
    std::sort(times.begin(), times.end());
    std::printf("%.3f\n", times[times.size() / 2]);
    return 0;
}
