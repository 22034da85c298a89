#include "harness/full_disk.h"

#include <unistd.h>

#include <cstdlib>

namespace {

// $1 is how the list is copied (cp's --sparse), $2 the program in its
// board, the rest its arguments. The history is copied only where there is one, so that a run
// that makes one makes it on the full disk.
const char* const kOnFullDisk = R"sh(
set -e
list_copy=$1
program=$2
shift 2
board=${program%/*}
disk=$board/disk
mkdir "$disk"
size=$(( $(stat -c %s "$program") / 1024 + 1024 ))
mount -t tmpfs -o "size=${size}k" tmpfs "$disk"
cp "$program" "$disk/brimfold"
cp "$board/VANTRELL.CFG" "$disk/"
cp "--sparse=$list_copy" "$board/VANTRELL.SOF" "$disk/"
if [ -e "$board/BRIMFOLD.LOG" ]; then cp "$board/BRIMFOLD.LOG" "$disk/"; fi
cp -r "$board/FILES" "$disk/FILES"
dd if=/dev/zero of="$disk/filler" bs=1024 2>/dev/null || true
set +e
"$disk/brimfold" "$@"
code=$?
cp "$disk/VANTRELL.SOF" "$board/VANTRELL.SOF"
if [ -e "$disk/BRIMFOLD.LOG" ]; then cp "$disk/BRIMFOLD.LOG" "$board/"; fi
rm -rf "$board/FILES" && cp -r "$disk/FILES" "$board/FILES"
exit $code
)sh";

} // namespace

bool CanMountATmpfs() {
    return ::geteuid() == 0 &&
           std::system("unshare -m --propagation private true >/dev/null 2>&1") == 0;
}

std::vector<std::string> OnAFullDisk(ListCopy list) {
    return {"unshare",   "-m", "--propagation",
            "private",   "sh", "-c",
            kOnFullDisk, "sh", list == ListCopy::sparse ? "always" : "auto"};
}
