// How the scans of the list read it: a block at a time into one buffer.
#include "command/list_scan.h"

#include "command/run_state.h"
#include "dos/dos.h"

namespace {

// The block the scans read into (kBlockRecords records), and the index of
// the names the pass has read (sharer_index.h): buffers of the scans apart
// from any module's state. A run's memory is bounded by their size whatever
// the length of the list; pages that a short list never reaches are never
// touched. The block is always read into before it is looked at, so only
// the index is reset (by whoever starts it).
struct ScanBuffers {
    std::array<std::uint8_t, kBlockRecords * kEntrySize> block{};
    SharerIndex sharers;
};
// Made as the program is loaded, not by code that runs at start-up: zeros
// that nobody writes take no memory until a pass touches them, where a
// constructor that filled them would touch every page at every start.
constinit ScanBuffers scanBuffers;

} // namespace

void StartScan() {
    dos::Seek(runState.fileList, 0, dos::Trap::on);
}

Records NextRecords() {
    Records records{scanBuffers.block.data(), 0};
    dos::BlockRead(runState.fileList, scanBuffers.block.data(), kBlockRecords, records.count,
                   dos::Trap::on);
    return records;
}

Records RecordsOfBlock(std::uint64_t block) {
    dos::Seek(runState.fileList, block * kBlockRecords, dos::Trap::on);
    return NextRecords();
}

SharerIndex& ScanSharers() {
    return scanBuffers.sharers;
}
