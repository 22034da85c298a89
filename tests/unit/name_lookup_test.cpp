// How a name finds a file: the letters that fold, the final dots, and which
// of the entries alike a name finds.
#include "dos/name_lookup.h"

#include <gtest/gtest.h>

namespace {

TEST(NameLookup, ChosenOnlyTheLettersAToZFoldAndAFinalDotMeansNoExtension) {
    EXPECT_TRUE(dos::SameLetters("readme.TXT", "README.txt"));
    EXPECT_FALSE(dos::SameLetters("CAF\x82", "CAF\x90")); // e-acute and E-acute of CP437
    EXPECT_FALSE(dos::SameLetters("DUP@", "DUP`"));
    EXPECT_FALSE(dos::SameLetters("AB", "ABC"));
    EXPECT_EQ(dos::FoldedName("caf\xC3\xA9.zip"), "CAF\xC3\xA9.ZIP");
    EXPECT_EQ(dos::FoldedFileName("new."), "NEW");
    EXPECT_EQ(dos::FoldedFileName("a.b.."), "A.B");
    EXPECT_EQ(dos::FoldedFileName(".."), ".."); // a name of dots only stays
}

TEST(NameLookup, ChosenTheEntryAsWrittenIsFoundElseTheFirstInByteOrder) {
    EXPECT_TRUE(dos::FoundRather("abc", "ABc", "abc"));
    EXPECT_FALSE(dos::FoundRather("ABc", "abc", "abc"));
    EXPECT_TRUE(dos::FoundRather("ABc", "aBc", "ABC"));
    EXPECT_FALSE(dos::FoundRather("aBc", "ABc", "ABC"));
}

} // namespace
