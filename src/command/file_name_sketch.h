// What the one pass over the list remembers of the files that the records
// it has read name, in a fixed size whatever the length of the list: enough
// to tell, for the entry an eviction takes, that nobody read before it can
// name its files, so that the list is not read a second time to make sure.
//
// A record names two files: its own (name, ".", extension) and its
// description file (description root, ".S-D"); the host finds a file by its
// name with ASCII letters in either case and a final dot dropped (NAME. is
// NAME). The sketch keeps of each live record the words of its two fields
// of 8 characters, the name and the description root: the characters with
// every byte's bit 20h set (so that a letter in either case is the same, as
// are a few characters that no case folds: @ and `, [ and {), the bytes
// after them 0. Taking a field costs a few operations on one word, which
// matters on a list of a million records. The other way round, the few
// words that a field of a record naming a given host file can hold are
// worked out once, for the entry to evict (WordsNaming): NAME.ZIP is named
// by a name NAME (any extension), NAME.S-D also by a description root NAME,
// NAME by the names NAME, NAME., NAME.. and so on, A.B.C by the names A and
// A.B.
//
// The sketch is a Bloom filter cut into regions, one for each block of the
// list the pass reads (or for a run of blocks, on a list of more blocks than
// regions): a word put in sets three bits of one 64-bit word of its block's
// region. The sketch is laid out for the length of the list: some 12 bits a
// record on a short list, all of its 768 KiB shared out on a long one, so
// that a short list touches only the few pages it needs. A region small
// enough to stay in the processor's nearest cache while its block is read
// costs the pass little, and a "maybe" asks for the reading again of that
// region's blocks only. Bits are only ever set, so a word put in always
// reads as "maybe there": a "no" is certain, and the sketch can only
// over-count. A "maybe" may be a word that only shares its bits with
// others, or a field of another file (GAME.ZIP and GAME.ARJ, DUP@ and
// DUP`); it costs an exact search, never a different outcome.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "command/file_list_entry.h"

namespace file_names {

inline constexpr std::uint64_t kBit20 = 0x2020202020202020;

// The tables of the words and of the sketch, in one object, so that a loop
// over a block's records reaches them all from one address.
struct Tables {
    // For each length byte, the bytes of a field's characters (a length
    // beyond the field of 8 counts as the field's 8).
    std::array<std::uint64_t, 256> characters;
    // Three bits of a 64-bit word for each of 1,024 numbers, the threes
    // all apart: looked up, they cost a pass over a million records less
    // than shifts of a word would.
    std::array<std::uint64_t, 1024> threeBits;
};
inline constexpr Tables kTables = [] {
    Tables tables{};
    for (std::size_t length = 0; length < tables.characters.size(); ++length) {
        const std::uint64_t characters =
            length >= 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * length)) - 1;
        tables.characters[length] = characters;
    }
    // Three different bits for each number, drawn by a small generator of
    // numbers that every number starts afresh.
    for (std::size_t n = 0; n < tables.threeBits.size(); ++n) {
        std::uint64_t state = (n + 1) * 0x9E3779B97F4A7C15;
        std::uint64_t bits = 0;
        while (__builtin_popcountll(bits) < 3) {
            state = state * 6364136223846793005 + 1442695040888963407;
            bits |= std::uint64_t{1} << (state >> 58);
        }
        tables.threeBits[n] = bits;
    }
    return tables;
}();

// The word of a field of 8 characters, of its 8 bytes of characters and its
// length byte: (characters | 20h each) & the bytes of its length.
inline std::uint64_t WordOfField(std::uint64_t characters, std::uint8_t length) {
    return (characters | kBit20) & kTables.characters[length];
}

// The word of the field of 8 characters at offset at of record (its length
// byte there, its characters after it).
inline std::uint64_t FieldWord(const std::uint8_t* record, std::size_t at) {
    std::uint64_t characters;
    std::memcpy(&characters, record + at + 1, sizeof characters);
    return WordOfField(characters, record[at]);
}

// The word of a text of at most 8 characters, as a field holding it gives.
inline std::uint64_t TextWord(std::string_view text) {
    const std::size_t length = std::min<std::size_t>(text.size(), 8);
    std::array<std::uint8_t, 8> bytes{};
    std::memcpy(bytes.data(), text.data(), length);
    std::uint64_t characters;
    std::memcpy(&characters, bytes.data(), sizeof characters);
    return WordOfField(characters, static_cast<std::uint8_t>(length));
}

// The most words that WordsNaming gives for one host name. A name of up to
// 8 characters gives one for each of its dots after the first character and
// one for each length from its own to 8 (itself, then with dots after it),
// 8 at most together; a longer name one for each dot among its second to
// ninth characters, 8 at most. A description file's root is one of those
// words already, but for a root of no characters, which adds a sixth to the
// 5 of ".S-D".
inline constexpr std::size_t kMostWordsNaming = 8;

// A few words, each once.
struct Words {
    // Room for the words of both files of an entry, which an eviction looks
    // for together: a word left out would turn the sketch's "maybe" into a
    // "no", and the eviction would delete a file that another entry names.
    static constexpr std::size_t kCapacity = 18;

    std::array<std::uint64_t, kCapacity> word{};
    std::size_t count = 0;

    bool Holds(std::uint64_t w) const {
        return std::find(word.begin(), word.begin() + count, w) != word.begin() + count;
    }
    void Add(std::uint64_t w) {
        if (!Holds(w) && count < word.size()) {
            word[count++] = w;
        }
    }
    void Add(const Words& others) {
        for (std::size_t i = 0; i < others.count; ++i) {
            Add(others.word[i]);
        }
    }
};
static_assert(Words::kCapacity >= 2 * kMostWordsNaming,
              "the words of an entry's two files must fit in Words");

// The words that a field of a live record holds when the record names the
// host file hostName (in upper case, as the host finds it): as its own
// file, through a name that is hostName up to one of its dots, or hostName
// followed by dots (and an empty extension, or one of dots); as its
// description file, through a description root that is hostName without
// its ".S-D".
inline Words WordsNaming(std::string_view hostName) {
    Words words;
    for (std::size_t j = 1; j <= 8 && j < hostName.size(); ++j) {
        if (hostName[j] == '.') {
            words.Add(TextWord(hostName.substr(0, j)));
        }
    }
    if (hostName.size() <= 8) {
        std::array<char, 8> dotted{};
        std::memcpy(dotted.data(), hostName.data(), hostName.size());
        for (std::size_t length = hostName.size(); length <= 8; ++length) {
            if (length > hostName.size()) {
                dotted[length - 1] = '.';
            }
            words.Add(TextWord(std::string_view(dotted.data(), length)));
        }
    }
    // ROOT.S-D: the root, the dot, the description extension.
    const std::size_t suffix = 1 + kDescriptionExtension.size();
    if (hostName.size() >= suffix && hostName.size() - suffix <= 8 &&
        hostName[hostName.size() - suffix] == '.' &&
        hostName.substr(hostName.size() - kDescriptionExtension.size()) == kDescriptionExtension) {
        words.Add(TextWord(hostName.substr(0, hostName.size() - suffix)));
    }
    return words;
}

class Sketch {
  public:
    static constexpr std::size_t kWords = 98304; // 768 KiB in all
    static constexpr std::size_t kMaxRegions = 1024;
    // 2,048 words a region at most (16 KiB), and the bits it takes for each
    // record of its blocks while the sketch has room: most description roots
    // are their record's name, and go in once.
    static constexpr unsigned kMaxRegionLog = 11;
    static constexpr std::uint64_t kBitsPerRecord = 12;

    // Forgets every word and lays the sketch out for a list of that many
    // records in that many blocks: a region for each block, of the words
    // its records want, while the sketch has room; on a longer list, fewer
    // regions, each for a run of blocks, so that all of it is used. Only the
    // words used before are cleared, so a run's first pass touches only the
    // words it sets.
    void Start(std::uint64_t records, std::uint64_t blocks) {
        Reset();
        blocks_ = std::max<std::uint64_t>(blocks, 1);
        regions_ = static_cast<std::size_t>(std::min<std::uint64_t>(blocks_, kMaxRegions));
        const std::uint64_t recordsPerRegion = (records + regions_ - 1) / regions_;
        const std::uint64_t wanted = (recordsPerRegion * kBitsPerRecord + 63) / 64;
        // Two words at least, so that the shift of a word's number is below 64.
        regionLog_ = 1;
        while (regionLog_ < kMaxRegionLog && (std::uint64_t{1} << regionLog_) < wanted) {
            ++regionLog_;
        }
        // A long list: fewer regions, each for a run of blocks, so that all
        // of the sketch is used; of the layouts that use all of it, the one
        // with the most regions, so that a "maybe" reads again the fewest.
        if ((regions_ << regionLog_) > kWords) {
            while (regionLog_ > 1 && (kWords >> (regionLog_ - 1)) <= regions_) {
                --regionLog_;
            }
            regions_ = kWords >> regionLog_;
        }
    }

    // As never started: the words used before cleared, no layout.
    void Reset() {
        std::fill_n(words_.begin(), regions_ << regionLog_, 0);
        blocks_ = 1;
        regions_ = 0;
        regionLog_ = 0;
    }

    // The words of one region, for the fields of a run of blocks.
    struct Region {
        std::uint64_t* words;
        unsigned shift; // 64 less the bits of a word's number in the region
    };

    // The region that holds the fields of block (counted from 0); a block
    // beyond those the list had at the start takes the last region.
    std::size_t RegionOf(std::uint64_t block) const {
        return block >= blocks_ ? regions_ - 1
                                : static_cast<std::size_t>(block * regions_ / blocks_);
    }
    Region RegionAt(std::size_t region) {
        return {words_.data() + (region << regionLog_), 64 - regionLog_};
    }

    // One multiplication: its highest bits depend on every bit of the word
    // and choose the word in the region; ten below them (bits 42 to 51,
    // which depend on all but the last character) choose its three bits.
    static std::uint64_t HashOf(std::uint64_t word) { return word * 0x9E3779B97F4A7C15; }

    // The three bits that a word of that HashOf sets in its word of a region.
    static std::uint64_t BitsOf(std::uint64_t hash) {
        return kTables.threeBits[(hash >> 42) & 1023];
    }

    // The word of the region that a word of that HashOf sets its bits in.
    static std::uint64_t& WordOf(const Region& region, std::uint64_t hash) {
        return region.words[hash >> region.shift];
    }

    static void Add(const Region& region, std::uint64_t word) {
        const std::uint64_t hash = HashOf(word);
        AddBits(region, hash, BitsOf(hash));
    }
    // Add for a word whose HashOf and BitsOf the caller has worked out.
    static void AddBits(const Region& region, std::uint64_t hash, std::uint64_t bits) {
        WordOf(region, hash) |= bits;
    }

    // False only when no word put in the region since the start is this one.
    static bool MaybeHolds(const Region& region, std::uint64_t word) {
        const std::uint64_t hash = HashOf(word);
        const std::uint64_t bits = BitsOf(hash);
        return (WordOf(region, hash) & bits) == bits;
    }
    // False only when none of them was put in the region since the start.
    static bool MaybeHoldsAny(const Region& region, const Words& words) {
        for (std::size_t i = 0; i < words.count; ++i) {
            if (MaybeHolds(region, words.word[i])) {
                return true;
            }
        }
        return false;
    }

  private:
    std::array<std::uint64_t, kWords> words_{};
    std::uint64_t blocks_ = 1;
    std::size_t regions_ = 0; // 0: never started
    unsigned regionLog_ = 0;
};

} // namespace file_names
