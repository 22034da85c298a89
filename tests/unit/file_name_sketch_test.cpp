// The sketch of the names a pass has read: laid out for the length of the
// list within a fixed size, and never saying "no" of a name put in, nor of
// a field that names the file asked about.
#include "command/file_name_sketch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

using file_names::Sketch;

// One sketch for all the tests: it is too big for the stack.
Sketch& TheSketch() {
    static Sketch sketch;
    return sketch;
}

std::uint64_t WordsOf(const Sketch::Region& region) {
    return std::uint64_t{1} << (64 - region.shift);
}

// The layout for a list of that many records in that many blocks: how many
// regions the blocks share out, and how many words each region has.
void assert_layout(std::uint64_t records, std::uint64_t blocks, std::size_t regions,
                   std::uint64_t words) {
    SCOPED_TRACE(std::to_string(records) + " records in " + std::to_string(blocks) + " blocks");
    Sketch& sketch = TheSketch();
    sketch.Start(records, blocks);
    EXPECT_EQ(sketch.RegionOf(blocks - 1) + 1, regions);
    EXPECT_EQ(WordsOf(sketch.RegionAt(0)), words);
    EXPECT_LE(regions * words, Sketch::kWords);
    // A block beyond those the list had at the start takes the last region.
    EXPECT_EQ(sketch.RegionOf(blocks + 5), regions - 1);
}

TEST(Sketch, IsLaidOutForTheLengthOfTheListWithinItsSize) {
    // Some 12 bits a record while there is room, in regions of whole words.
    assert_layout(1, 1, 1, 2);
    assert_layout(500, 1, 1, 128);
    assert_layout(65535, 26, 26, 512);
    // A region is at most 16 KiB however few the blocks.
    assert_layout(1000000, 1, 1, 2048);
    // A long list shares all of the sketch out, a region to a run of blocks.
    assert_layout(1000000, 390, 384, 256);
    assert_layout(9999999, 3891, 768, 128);
}

TEST(Sketch, ANameOnceInIsAlwaysMaybeThereAndAnEmptyRegionHoldsNone) {
    Sketch& sketch = TheSketch();
    sketch.Start(65535, 26);
    const Sketch::Region filled = sketch.RegionAt(3);
    const Sketch::Region empty = sketch.RegionAt(4);
    for (std::uint32_t n = 0; n < 2521; ++n) {
        const std::string name = "F" + std::to_string(1000000 + n);
        Sketch::Add(filled, file_names::TextWord(name));
    }
    for (std::uint32_t n = 0; n < 2521; ++n) {
        const std::uint64_t word = file_names::TextWord("F" + std::to_string(1000000 + n));
        ASSERT_TRUE(Sketch::MaybeHolds(filled, word)) << n;
        ASSERT_FALSE(Sketch::MaybeHolds(empty, word)) << n;
    }
    // Started again, it has forgotten them.
    sketch.Start(65535, 26);
    EXPECT_FALSE(Sketch::MaybeHolds(sketch.RegionAt(3), file_names::TextWord("F1000000")));
}

// A record's field of 8 characters (its length byte, then the characters).
std::array<std::uint8_t, 9 + 8> Field(std::string_view text) {
    std::array<std::uint8_t, 9 + 8> field{};
    field[0] = static_cast<std::uint8_t>(text.size());
    for (std::size_t i = 0; i < text.size() && i < 8; ++i) {
        field[1 + i] = static_cast<std::uint8_t>(text[i]);
    }
    return field;
}

// Whether a field holding text is among the words asked about for the host
// file hostName: every field of a record that names the file must be.
void assert_asked(std::string_view hostName, std::string_view text, bool asked) {
    SCOPED_TRACE(std::string(hostName) + " and a field \"" + std::string(text) + "\"");
    const auto field = Field(text);
    EXPECT_EQ(file_names::WordsNaming(hostName).Holds(file_names::FieldWord(field.data(), 0)),
              asked);
}

TEST(Sketch, AsksAboutEveryFieldThatCanNameTheFile) {
    // A name in either case, as the host finds files.
    assert_asked("NAME.ZIP", "NAME", true);
    assert_asked("NAME.ZIP", "name", true);
    assert_asked("NAME.ZIP", "NAMES", false);
    // NAME. is NAME on the host: the names with dots after them, and an
    // empty extension.
    assert_asked("NAME", "NAME", true);
    assert_asked("NAME", "NAME..", true);
    assert_asked("NAME", "NAM", false);
    // A dot in the name: A.B.C is the name A or A.B with the rest as the
    // extension.
    assert_asked("A.B.C", "A", true);
    assert_asked("A.B.C", "A.B", true);
    assert_asked("A.B.C", "A.B.C", true); // with an empty extension
    assert_asked("A.B.C", "A.C", false);
    // A description file is also named by its root.
    assert_asked("SHARED.S-D", "shared", true);
    // A length byte beyond the field counts as the field's 8.
    const auto field = Field("LONGNAME");
    auto longer = field;
    longer[0] = 200;
    EXPECT_EQ(file_names::FieldWord(longer.data(), 0), file_names::FieldWord(field.data(), 0));
}

// Every pattern of dots in a name (the words depend only on where its dots
// stand and on its length), as a file's own name and as a description
// file's: no name gives more words than the bound, some give that many, and
// the words of an entry's two files fit together.
TEST(Sketch, NoNameAsksAboutMoreWordsThanTheBoundAndTwoFilesFitTogether) {
    std::size_t most = 0;
    for (std::size_t length = 1; length <= 12; ++length) {
        for (std::uint32_t dots = 0; dots < (1u << length); ++dots) {
            std::string name;
            for (std::size_t i = 0; i < length; ++i) {
                name += (dots >> i & 1) != 0 ? '.' : 'A';
            }
            for (const std::string& hostName : {name, name.substr(0, 8) + ".S-D"}) {
                const std::size_t count = file_names::WordsNaming(hostName).count;
                ASSERT_LE(count, file_names::kMostWordsNaming) << hostName;
                most = std::max(most, count);
            }
        }
    }
    EXPECT_EQ(most, file_names::kMostWordsNaming);
    file_names::Words both = file_names::WordsNaming("A........B");
    both.Add(file_names::WordsNaming("C......"));
    EXPECT_EQ(both.count, 2 * file_names::kMostWordsNaming);
}

} // namespace
