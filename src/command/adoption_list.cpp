// The list as an adoption of many files in one run sees it: one pass, then
// each file's slot from what the pass kept and what the run wrote.
#include "command/adoption_list.h"

#include <algorithm>
#include <array>
#include <set>
#include <unordered_map>

#include "command/entry_files.h"
#include "command/list_scan.h"
#include "command/run_state.h"
#include "command/sharer_index.h"
#include "command/slot_choice.h"
#include "config/config_record.h"
#include "dos/dos.h"

namespace {

// ---- words looked for as the records go by -----------------------------------------

// A field's words that the pass looks for: one bit of 2^17 for each, so
// that one look rules out nearly every record. A bit once set stays, so a
// look may find a word that is no longer wanted (the map beside it is
// exact); once more words have been taken out than are in, the bits are
// set afresh from those still wanted.
class WordFilter {
  public:
    void Add(std::uint64_t word) {
        if (bits_.empty()) {
            bits_.assign(kWords, 0);
        }
        bits_[Slot(word) >> 6] |= std::uint64_t{1} << (Slot(word) & 63);
        ++in_;
    }
    // Taken out: the words still wanted are those of the map, each a key.
    template <typename Map> void Remove(const Map& wanted) {
        ++out_;
        if (out_ > in_ / 2 + 64) {
            bits_.assign(kWords, 0);
            in_ = out_ = 0;
            for (const auto& [word, unused] : wanted) {
                Add(word);
            }
        }
    }
    bool MayHold(std::uint64_t word) const {
        return !bits_.empty() && (bits_[Slot(word) >> 6] >> (Slot(word) & 63) & 1) != 0;
    }

  private:
    static constexpr std::size_t kWords = std::size_t{1} << 11; // 16 KiB
    static std::size_t Slot(std::uint64_t word) {
        return static_cast<std::size_t>((word * 0x9E3779B97F4A7C15) >> 47);
    }
    std::vector<std::uint64_t> bits_; // none until a word is wanted
    std::size_t in_ = 0;
    std::size_t out_ = 0;
};

// ---- what the pass keeps ---------------------------------------------------------------

// A record the pass kept, by its number (from 1) and its bytes.
struct Kept {
    std::uint32_t slot = 0;
    RecordBytes bytes{};
};

// The records within the limit whose name is one given root, in order.
// Complete once a record is kept that no eviction of the run can empty (an
// entry too young, or not among the least used), or once there are more
// than the run has files, since each file changes one record at most.
struct RootMatches {
    CountedString<8> root;
    std::vector<Kept> records;
    bool complete = false;
    std::vector<std::uint32_t> written; // the slots the run wrote an entry of this root into
};

// An entry old enough to be evicted, as the heap keeps it: its usage rate,
// its record and bytes (its files are read from them when asked), and whether the part of the
// sharer index for its block held a record before it that may name one of them (the index's other
// parts are asked at the eviction).
struct Candidate {
    std::uint32_t rate = 0;
    Kept record;
    std::uint64_t block = 0;
    bool fileMaybeBefore = true;
    bool descriptionMaybeBefore = true;
};

// The heap's order: by usage rate, then by record; the worst on top.
bool LessUsed(const Candidate& a, const Candidate& b) {
    return a.rate != b.rate ? a.rate < b.rate : a.record.slot < b.record.slot;
}

// The records that name a file (a host name), from the record at which the
// pass began to note them on; full once they are more than the run can
// change, and so name it whatever the run does.
struct Namers {
    std::vector<std::uint32_t> records;
    bool full = false;
    std::size_t wantedBy = 0; // the candidates in the heap whose file it is
};

struct AdoptionList {
    std::size_t files = 0;
    std::int32_t limit = 0;
    std::uint64_t lastWithin = 0; // the last record within the limit (0: none)

    std::vector<RootMatches> roots;
    std::unordered_map<std::uint64_t, std::vector<std::size_t>> rootsByWord;
    std::unordered_map<std::string, bool> directoryFiles; // named by an entry
    WordFilter rootAndFileWords;

    std::vector<Kept> empties;
    std::vector<Candidate> candidates; // the heap, then in order from the least used
    std::size_t nextCandidate = 0;
    Kept lastRecord;

    std::unordered_map<std::string, Namers> namers;
    // The files noted, by the words of the fields that may name them.
    std::unordered_map<std::uint64_t, std::vector<const std::string*>> namersByWord;
    WordFilter namerWords;

    // What the run has written: each record's bytes now (RootMatches::written
    // tells the slots of each root), and the slots emptied; how many live
    // entries written name each host file.
    std::unordered_map<std::uint32_t, RecordBytes> written;
    std::set<std::uint32_t> emptied;
    std::unordered_map<std::string, std::size_t> writtenNames;

    std::uint32_t blocksSearched = 0;
};
AdoptionList adoptionList;

Kept KeepRecord(std::uint32_t slot, const std::uint8_t* record) {
    Kept kept;
    kept.slot = slot;
    std::copy_n(record, kEntrySize, kept.bytes.begin());
    return kept;
}

std::string RootOf(const std::uint8_t* record) {
    const std::size_t length = std::min<std::size_t>(record[entry_bytes::kNameAt], 8);
    return {reinterpret_cast<const char*>(record + entry_bytes::kNameAt + 1), length};
}

// ---- who else names a file --------------------------------------------------------------

void WantNamers(const std::string& hostName) {
    const auto [entry, made] = adoptionList.namers.try_emplace(hostName);
    Namers& namers = entry->second;
    if (namers.wantedBy++ > 0) {
        return;
    }
    const NameWords words = SharerIndex::WordsNaming(hostName);
    for (std::size_t i = 0; i < words.count; ++i) {
        adoptionList.namerWords.Add(words.word[i]);
        adoptionList.namersByWord[words.word[i]].push_back(&entry->first);
    }
}

void LetGoOfNamers(const std::string& hostName) {
    auto found = adoptionList.namers.find(hostName);
    if (found == adoptionList.namers.end() || --found->second.wantedBy > 0) {
        return;
    }
    const NameWords words = SharerIndex::WordsNaming(hostName);
    for (std::size_t i = 0; i < words.count; ++i) {
        std::vector<const std::string*>& names = adoptionList.namersByWord[words.word[i]];
        names.erase(std::find(names.begin(), names.end(), &found->first));
        if (names.empty()) {
            adoptionList.namersByWord.erase(words.word[i]);
        }
    }
    adoptionList.namers.erase(found);
    adoptionList.namerWords.Remove(adoptionList.namersByWord);
}

// The record, live, names files that a candidate in the heap has: it is
// noted as naming them.
void NoteNamer(const std::uint8_t* record, std::uint32_t slot, std::uint64_t nameWord,
               std::uint64_t rootWord) {
    if (adoptionList.namersByWord.count(nameWord) == 0 &&
        adoptionList.namersByWord.count(rootWord) == 0) {
        return;
    }
    const std::array<std::string, 2> files = FilesOfRecord(record);
    std::set<std::string> named;
    for (const std::uint64_t word : {nameWord, rootWord}) {
        auto found = adoptionList.namersByWord.find(word);
        if (found == adoptionList.namersByWord.end()) {
            continue;
        }
        for (const std::string* hostName : found->second) {
            if (*hostName == files[0] || *hostName == files[1]) {
                named.insert(*hostName);
            }
        }
    }
    for (const std::string& hostName : named) {
        Namers& namers = adoptionList.namers[hostName];
        if (namers.records.size() > adoptionList.files + 1) {
            namers.full = true;
        } else {
            namers.records.push_back(slot);
        }
    }
}

// ---- the pass ------------------------------------------------------------------------

// Takes the record, an entry old enough to be evicted, into the heap when
// it is among the least used so far; true when it is in.
bool ConsiderCandidate(const std::uint8_t* record, std::uint32_t slot,
                       const entry_bytes::Usage& usage, DayNumber onDay, std::uint64_t block) {
    std::vector<Candidate>& heap = adoptionList.candidates;
    if (adoptionList.files == 0) {
        return false;
    }
    const bool full = heap.size() == adoptionList.files;
    // A record comes after every one in the heap, so of equal rates it
    // loses: it is in only with a lower rate than the worst's, compared as
    // ConsiderSlot compares a rate with the best so far.
    if (full && !RateBelow(usage, onDay, heap.front().rate)) {
        return false;
    }
    if (full) {
        std::pop_heap(heap.begin(), heap.end(), LessUsed);
        const std::array<std::string, 2> files = FilesOfRecord(heap.back().record.bytes.data());
        heap.pop_back();
        for (const std::string& file : files) {
            LetGoOfNamers(file);
        }
    }
    Candidate candidate;
    candidate.rate = UsageRate(usage, onDay);
    candidate.record = KeepRecord(slot, record);
    candidate.block = block;
    const std::array<std::string, 2> files = FilesOfRecord(record);
    const SharerIndex::Watch watch = ScanSharers().Watching(block, files[0], files[1]);
    candidate.fileMaybeBefore = watch.file.maybeBefore;
    candidate.descriptionMaybeBefore = watch.description.maybeBefore;
    for (const std::string& file : files) {
        WantNamers(file);
    }
    heap.push_back(candidate);
    std::push_heap(heap.begin(), heap.end(), LessUsed);
    return true;
}

// The record's name is one of the given roots: it is kept for them, and a
// record that the run cannot empty completes them.
void NoteRootMatch(const std::uint8_t* record, std::uint32_t slot, std::uint64_t nameWord,
                   bool mayBeEmptied) {
    auto found = adoptionList.rootsByWord.find(nameWord);
    if (found == adoptionList.rootsByWord.end()) {
        return;
    }
    for (std::size_t index : found->second) {
        RootMatches& matches = adoptionList.roots[index];
        if (matches.complete || !FieldIs(record, entry_bytes::kNameAt, RootTextOf(matches.root))) {
            continue;
        }
        matches.records.push_back(KeepRecord(slot, record));
        matches.complete = !mayBeEmptied || matches.records.size() > adoptionList.files;
    }
}

// The record, live, may name one of the directory's files as its own.
void NoteNamedFile(const std::uint8_t* record) {
    if (adoptionList.directoryFiles.empty()) {
        return;
    }
    auto file = adoptionList.directoryFiles.find(FilesOfRecord(record)[0]);
    if (file != adoptionList.directoryFiles.end()) {
        file->second = true;
    }
}

void LookAtRecord(const std::uint8_t* record, std::uint32_t slot, std::uint64_t block,
                  const SharerIndex::Block& part, DayNumber onDay) {
    const bool within = slot <= adoptionList.lastWithin;
    if (slot == adoptionList.lastWithin) {
        adoptionList.lastRecord = KeepRecord(slot, record);
    }
    if (!entry_bytes::IsLive(record)) {
        if (within && adoptionList.empties.size() < adoptionList.files) {
            adoptionList.empties.push_back(KeepRecord(slot, record));
        }
        return;
    }
    const std::uint64_t nameWord = SharerIndex::NameWord(record);
    const bool rootIsName = RootIsName(record);
    const std::uint64_t rootWord = rootIsName ? nameWord : SharerIndex::RootWord(record);
    if (adoptionList.namerWords.MayHold(nameWord) || adoptionList.namerWords.MayHold(rootWord)) {
        NoteNamer(record, slot, nameWord, rootWord);
    }
    bool mayBeEmptied = false;
    if (within) {
        const entry_bytes::Usage usage = entry_bytes::UsageOf(record);
        if (IsEvictionCandidate(usage, onDay)) {
            mayBeEmptied = ConsiderCandidate(record, slot, usage, onDay, block);
        }
    }
    if (adoptionList.rootAndFileWords.MayHold(nameWord)) {
        if (within) {
            NoteRootMatch(record, slot, nameWord, mayBeEmptied);
        }
        NoteNamedFile(record);
    }
    SharerIndex::Put(part, nameWord);
    if (!rootIsName) {
        SharerIndex::Put(part, rootWord);
    }
}

void LayOut(const AdoptionWants& wants) {
    ResetAdoptionList();
    AdoptionList& list = adoptionList;
    list.files = wants.roots.size();
    list.roots.reserve(list.files);
    list.candidates.reserve(list.files);
    list.limit = MaxListEntries(configState.configRecord);
    for (const CountedString<8>& root : wants.roots) {
        const std::uint64_t word = SharerIndex::TextWord(root.view());
        std::vector<std::size_t>& same = list.rootsByWord[word];
        if (std::any_of(same.begin(), same.end(),
                        [&](std::size_t i) { return list.roots[i].root == root; })) {
            continue;
        }
        same.push_back(list.roots.size());
        list.roots.push_back({root, {}, false, {}});
        list.rootAndFileWords.Add(word);
    }
    for (const std::string& file : wants.directoryFiles) {
        if (!list.directoryFiles.emplace(file, false).second) {
            continue;
        }
        const NameWords words = SharerIndex::WordsNaming(file);
        for (std::size_t i = 0; i < words.count; ++i) {
            list.rootAndFileWords.Add(words.word[i]);
        }
    }
}

// ---- the list now --------------------------------------------------------------------

bool Changed(std::uint32_t slot) {
    return adoptionList.written.count(slot) != 0;
}

// The first record of these that the run has not changed; 0 for none.
std::uint32_t FirstUnchanged(const std::vector<Kept>& records, const RecordBytes** bytes) {
    for (const Kept& kept : records) {
        if (!Changed(kept.slot)) {
            *bytes = &kept.bytes;
            return kept.slot;
        }
    }
    return 0;
}

// The bytes of record slot now, for one the pass kept.
RecordBytes Now(std::uint32_t slot, const RecordBytes& asRead) {
    auto found = adoptionList.written.find(slot);
    return found == adoptionList.written.end() ? asRead : found->second;
}

const RootMatches* MatchesOf(const CountedString<8>& root) {
    auto found = adoptionList.rootsByWord.find(SharerIndex::TextWord(root.view()));
    if (found == adoptionList.rootsByWord.end()) {
        return nullptr;
    }
    for (std::size_t index : found->second) {
        if (adoptionList.roots[index].root == root) {
            return &adoptionList.roots[index];
        }
    }
    return nullptr;
}

// The given root of a live entry the run wrote.
RootMatches* WrittenMatchesOf(const RecordBytes& bytes) {
    if (!entry_bytes::IsLive(bytes.data())) {
        return nullptr;
    }
    return const_cast<RootMatches*>(MatchesOf(CountedString<8>(RootOf(bytes.data()))));
}

// Of two slots, each 0 for none, the first.
std::uint32_t Earlier(std::uint32_t a, std::uint32_t b) {
    return a == 0 ? b : (b == 0 ? a : std::min(a, b));
}

bool RenewalFor(const CountedString<8>& root, SlotForFile& slot) {
    const RecordBytes* bytes = nullptr;
    const RootMatches* matches = MatchesOf(root);
    const std::uint32_t unchanged =
        matches != nullptr ? FirstUnchanged(matches->records, &bytes) : 0;
    const std::uint32_t rewritten =
        matches != nullptr && !matches->written.empty()
            ? *std::min_element(matches->written.begin(), matches->written.end())
            : 0;
    slot.slot = Earlier(unchanged, rewritten);
    if (slot.slot == 0) {
        return false;
    }
    slot.kind = SlotForFile::Kind::renewal;
    slot.lastRead = slot.slot == unchanged ? *bytes : adoptionList.written[slot.slot];
    return true;
}

bool FreeSlotFor(SlotForFile& slot) {
    const RecordBytes* bytes = nullptr;
    const std::uint32_t unchanged = FirstUnchanged(adoptionList.empties, &bytes);
    const std::uint32_t emptied = adoptionList.emptied.empty() ? 0 : *adoptionList.emptied.begin();
    slot.slot = Earlier(unchanged, emptied);
    if (slot.slot == 0) {
        return false;
    }
    slot.kind = SlotForFile::Kind::freeSlot;
    slot.lastRead = slot.slot == unchanged ? *bytes : adoptionList.written[slot.slot];
    return true;
}

bool EvictionFor(SlotForFile& slot) {
    std::vector<Candidate>& candidates = adoptionList.candidates;
    std::size_t& next = adoptionList.nextCandidate;
    while (next < candidates.size() && Changed(candidates[next].record.slot)) {
        ++next;
    }
    if (next == candidates.size()) {
        return false;
    }
    slot.kind = SlotForFile::Kind::eviction;
    slot.slot = candidates[next].record.slot;
    slot.evicted = candidates[next].record.bytes;
    slot.lastRead = Now(adoptionList.lastRecord.slot, adoptionList.lastRecord.bytes);
    return true;
}

// The candidate of slot: the one EvictionFor chose last.
const Candidate* CandidateAt(std::uint32_t slot) {
    const std::size_t next = adoptionList.nextCandidate;
    return next < adoptionList.candidates.size() &&
                   adoptionList.candidates[next].record.slot == slot
               ? &adoptionList.candidates[next]
               : nullptr;
}

// Another record than slot's, one the run has not changed, named the file
// when the pass read it: of those the pass noted.
bool NotedNamer(const std::string& hostName, std::uint32_t slot) {
    auto found = adoptionList.namers.find(hostName);
    if (found == adoptionList.namers.end()) {
        return false;
    }
    const Namers& namers = found->second;
    return namers.full ||
           std::any_of(namers.records.begin(), namers.records.end(),
                       [&](std::uint32_t other) { return other != slot && !Changed(other); });
}

// The records before the candidate's that the run has not changed, in the
// blocks where the sharer index may hold a record naming a file wanted, for
// another live entry that names one (an empty name is not looked for).
SharedFiles SearchBefore(const Candidate& candidate, const std::string& file,
                         const std::string& description) {
    const std::array<std::string, 2> files = FilesOfRecord(candidate.record.bytes.data());
    SharerIndex::Watch watch;
    watch.block = candidate.block;
    watch.file = {SharerIndex::WordsNaming(files[0]), candidate.fileMaybeBefore};
    watch.description = {SharerIndex::WordsNaming(files[1]), candidate.descriptionMaybeBefore};
    NameWords words;
    for (const std::string* name : {&file, &description}) {
        if (!name->empty()) {
            words.Add(SharerIndex::WordsNaming(*name));
        }
    }
    SharedFiles found{file.empty(), description.empty()};
    SharerIndex& index = ScanSharers();
    for (std::uint64_t block = 0; block <= watch.block && !(found.file && found.description);
         ++block) {
        const bool fileMaybe = !found.file && index.MayNameBefore(block, watch, watch.file);
        const bool descriptionMaybe =
            !found.description && index.MayNameBefore(block, watch, watch.description);
        if (!fileMaybe && !descriptionMaybe) {
            continue;
        }
        adoptionList.blocksSearched += 1;
        const Records records = RecordsOfBlock(block);
        for (std::size_t i = 0; i < records.count; ++i) {
            const std::uint8_t* record = records[i];
            const std::uint64_t number = block * kBlockRecords + i + 1;
            if (number >= candidate.record.slot) {
                break;
            }
            if (!entry_bytes::IsLive(record) || Changed(static_cast<std::uint32_t>(number)) ||
                !(words.Holds(SharerIndex::NameWord(record)) ||
                  words.Holds(SharerIndex::RootWord(record)))) {
                continue;
            }
            for (const std::string& name : FilesOfRecord(record)) {
                found.file = found.file || name == file;
                found.description = found.description || name == description;
            }
        }
    }
    return {!file.empty() && found.file, !description.empty() && found.description};
}

bool NamedByAWrittenEntry(const std::string& hostName) {
    auto found = adoptionList.writtenNames.find(hostName);
    return found != adoptionList.writtenNames.end() && found->second > 0;
}

void CountWrittenNames(const RecordBytes& bytes, int change) {
    if (!entry_bytes::IsLive(bytes.data())) {
        return;
    }
    for (const std::string& name : FilesOfRecord(bytes.data())) {
        adoptionList.writtenNames[name] += static_cast<std::size_t>(change);
    }
}

} // namespace

void PassOverListForAdoption(const AdoptionWants& wants) {
    LayOut(wants);
    AdoptionList& list = adoptionList;
    const std::uint64_t records = dos::RecordCount(runState.fileList, dos::Trap::on);
    list.lastWithin = std::min<std::uint64_t>(
        records, static_cast<std::uint64_t>(LastRecordWithinLimit(list.limit)));
    ScanSharers().Start(records);
    const DayNumber onDay = entryState.today;
    StartScan();
    std::uint64_t block = 0;
    std::uint32_t slot = 0;
    for (Records read = NextRecords(); read.count > 0; read = NextRecords(), ++block) {
        const SharerIndex::Block part = ScanSharers().BlockAt(block);
        for (std::size_t i = 0; i < read.count; ++i) {
            LookAtRecord(read[i], ++slot, block, part, onDay);
        }
    }
    std::sort_heap(list.candidates.begin(), list.candidates.end(), LessUsed);
}

bool NamedByAnEntry(const std::string& hostName) {
    auto found = adoptionList.directoryFiles.find(hostName);
    return found != adoptionList.directoryFiles.end() && found->second;
}

void LetGoOfNamedFiles() {
    adoptionList.directoryFiles = {};
}

bool RootOnTheList(const CountedString<8>& root) {
    const RootMatches* matches = MatchesOf(root);
    return matches != nullptr && !matches->records.empty();
}

SlotForFile SlotFor(const CountedString<8>& root) {
    SlotForFile slot;
    if (RenewalFor(root, slot) || FreeSlotFor(slot) || EvictionFor(slot)) {
        return slot;
    }
    return SlotForFile{};
}

void NoteWritten(std::uint32_t slot, const RecordBytes& bytes) {
    AdoptionList& list = adoptionList;
    auto before = list.written.find(slot);
    if (before != list.written.end()) {
        CountWrittenNames(before->second, -1);
        if (RootMatches* matches = WrittenMatchesOf(before->second)) {
            std::erase(matches->written, slot);
        }
    }
    list.emptied.erase(slot);
    list.written[slot] = bytes;
    CountWrittenNames(bytes, +1);
    if (RootMatches* matches = WrittenMatchesOf(bytes)) {
        matches->written.push_back(slot);
    } else if (!entry_bytes::IsLive(bytes.data())) {
        list.emptied.insert(slot);
    }
}

SharedFiles SharersOf(std::uint32_t slot, const EvictedFiles& files) {
    SharedFiles shared;
    std::string file = files.askFile ? files.file : std::string();
    std::string description = files.askDescription ? files.description : std::string();
    if (!file.empty() && (NamedByAWrittenEntry(file) || NotedNamer(file, slot))) {
        shared.file = true;
        file.clear();
    }
    if (!description.empty() &&
        (NamedByAWrittenEntry(description) || NotedNamer(description, slot))) {
        shared.description = true;
        description.clear();
    }
    const Candidate* evicted = CandidateAt(slot);
    if ((!file.empty() || !description.empty()) && evicted != nullptr) {
        const SharedFiles before = SearchBefore(*evicted, file, description);
        shared.file = shared.file || before.file;
        shared.description = shared.description || before.description;
    }
    return shared;
}

std::uint32_t AdoptionBlocksSearched() {
    return adoptionList.blocksSearched;
}

void LetGoOfAdoptionList() {
    const std::uint32_t searched = adoptionList.blocksSearched;
    adoptionList = AdoptionList{};
    adoptionList.blocksSearched = searched;
}

void ResetAdoptionList() {
    adoptionList = AdoptionList{};
    ScanSharers().Reset();
}
