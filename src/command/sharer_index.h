// Who else may name the files of the entry that an eviction takes: what the
// one pass over the list keeps of the records it reads, in a fixed size
// whatever the length of the list (the sketch of file_name_sketch.h), so
// that the list is not read a second time to make sure.
//
// The pass puts in every live record it reads, from record 1 on, a block of
// the list at a time (Put). Once it has chosen an entry to evict, it watches
// for that entry's two files (Watching): the index tells it which of the
// records after the entry may name one, so that only those are compared
// with it. At the end the eviction asks, for each block up to the entry's,
// whether a live record there before the entry may name one of its files
// (MayNameBefore). A "no" is certain, so only the blocks of a "maybe" are
// read again; a "maybe" costs an exact search, never a different outcome.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "command/file_name_sketch.h"

// The scans read the list a block of records at a time: memory of a fixed
// size whatever the length of the list, and few host reads. A block of
// 128 KiB stays in the processor's cache while the pass looks at it, and
// each page of memory that a run touches first costs it more than a few
// thousand records do.
constexpr std::size_t kBlockRecords = 2570; // about 128 KiB

// The words that a field of a record naming a file holds (WordsNaming).
using NameWords = file_names::Words;

class SharerIndex {
  public:
    // Where the records of one block of the pass go.
    using Block = file_names::Sketch::Region;

    // One file of the watched entry: the words of a field that names it,
    // and what its block's part of the index said, when the entry was
    // chosen, of the records before it (the records after it go into the
    // same part).
    struct WatchedFile {
        NameWords words;
        bool maybeBefore = true;
    };
    // The entry that the pass would evict as things stand.
    struct Watch {
        std::uint64_t block = 0; // the block of the pass that holds it, from 0
        WatchedFile file;        // its own file
        WatchedFile description; // its description file
        // The bits that the words of both files set, turned round: a field
        // that sets one of these (outside theirs) holds none of the words.
        std::uint64_t outside = ~std::uint64_t{0};
    };

    // Forgets every record and lays the index out for a list of that many
    // records.
    void Start(std::uint64_t listRecords);
    // As never started.
    void Reset();

    // ---- what the pass puts in

    // The part of the index for block (of the pass, from 0); a block beyond
    // those the list had at the start shares the last part.
    Block BlockAt(std::uint64_t block) { return sketch_.RegionAt(sketch_.RegionOf(block)); }
    // The word of a record's name, and that of its description root.
    static std::uint64_t NameWord(const std::uint8_t* record) {
        return file_names::FieldWord(record, entry_bytes::kNameAt);
    }
    static std::uint64_t RootWord(const std::uint8_t* record) {
        return file_names::FieldWord(record, entry_bytes::kDescriptionRootAt);
    }
    // The word of a text of up to 8 characters, as a field holding it gives.
    static std::uint64_t TextWord(std::string_view text) { return file_names::TextWord(text); }
    // The words that a field of a record naming the file the host finds by
    // hostName holds.
    static NameWords WordsNaming(std::string_view hostName) {
        return file_names::WordsNaming(hostName);
    }
    // Puts a field's word in block, and answers whether the field may hold a
    // word of the watched entry's files (outside: Watch::outside), so that
    // its record is to be compared with the entry.
    static bool Put(const Block& block, std::uint64_t word, std::uint64_t outside) {
        const std::uint64_t hash = file_names::Sketch::HashOf(word);
        const std::uint64_t bits = file_names::Sketch::BitsOf(hash);
        file_names::Sketch::AddBits(block, hash, bits);
        return (bits & outside) == 0;
    }
    static void Put(const Block& block, std::uint64_t word) {
        file_names::Sketch::Add(block, word);
    }

    // ---- the entry to evict

    // The entry of block whose own file and description file the host
    // finds by these names has just been chosen.
    Watch Watching(std::uint64_t block, std::string_view file, std::string_view description);

    // ---- the question

    // Whether a live record of block, before the watched entry, may name
    // file (watch.file or watch.description); false is certain.
    bool MayNameBefore(std::uint64_t block, const Watch& watch, const WatchedFile& file) {
        const std::size_t part = sketch_.RegionOf(block);
        if (part == sketch_.RegionOf(watch.block)) {
            return file.maybeBefore;
        }
        return file_names::Sketch::MaybeHoldsAny(sketch_.RegionAt(part), file.words);
    }

  private:
    file_names::Sketch sketch_;
};
