// Text utilities: fills and cuts, upper-casing, stripping, numbers, appending.
#include "common/text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

// Table-driven checks run the text functions over short literals and compare the results as
// std::string through str(). A table row carries the input and the expected output, and
// SCOPED_TRACE names the failing row, since the EXPECT macros let a loop continue. The tests share
// no state, so they can run in any order. Boundary inputs dominate: empty text, exact fit, full
// capacity and the characters next to a range.
struct FillCase {
    const char* text;
    std::uint8_t width;
    const char* left;
    const char* right;
};

TEST(TextFill, LaysTheTextOverWidthCopiesOfTheFill) {
    const FillCase cases[] = {
        {"ABC", 5, "ABC..", "..ABC"},
        {"ABCDEFG", 4, "ABCD", "ABCD"}, // too long: both keep the beginning
        {"ABCD", 4, "ABCD", "ABCD"},    // exactly the width: unchanged
        {"ABC", 0, "", ""},
        {"", 0, "", ""},
        {"", 3, "...", "..."},
    };
    for (const FillCase& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " in width " + std::to_string(c.width));
        EXPECT_EQ(LeftAlignedText(c.text, c.width, '.').str(), c.left);
        EXPECT_EQ(RightAlignedText(c.text, c.width, '.').str(), c.right);
    }
}

TEST(TextFill, ReachesTheFullCapacity) {
    Text left = LeftAlignedText("X", 255, 176);
    // The width is a std::uint8_t, so 255 is the largest one that can be asked for. ASSERT stops
    // here on a wrong length, before CharAt reads position 255; positions count from 1.
    ASSERT_EQ(left.length, 255);
    EXPECT_EQ(left.CharAt(1), 'X');
    // The fill byte 176 lies above 127, so this holds only if characters come back unsigned; a
    // signed char would give -80.
    EXPECT_EQ(left.CharAt(255), 176);
    Text right = RightAlignedText("X", 255, '0');
    ASSERT_EQ(right.length, 255);
    EXPECT_EQ(right.CharAt(1), '0');
    EXPECT_EQ(right.CharAt(255), 'X');
}

TEST(TextUpper, ChangesOnlyTheLettersAToZ) {
    EXPECT_EQ(UpperText("a1z{").str(), "A1Z{");
    // Backquote and { sit directly outside a to z, @ and [ directly outside A to Z, so a range
    // test that is off by one shows up here.
    EXPECT_EQ(UpperText("`az@AZ[").str(), "`AZ@AZ[");
    // CP437 lower-case letters of the upper half stay as they are.
    const std::string upperHalf = "\x81\x84\xa4\xff";
    EXPECT_EQ(UpperText(Text(upperHalf)).str(), upperHalf);
    EXPECT_EQ(UpperText("").str(), "");
}

struct StripCase {
    char mode;
    char character;
    const char* text;
    const char* expected;
};

TEST(TextStrip, RemovesTheCharacterWhereTheModeSays) {
    const StripCase cases[] = {
        {'B', ' ', "  A B  ", "A B"},
        {'A', ' ', " A B ", "AB"},
        {'L', 'x', "xxxx", ""},
        {'R', 'x', "xxxx", ""},
        {'L', ' ', "  A B  ", "A B  "},
        {'R', ' ', "  A B  ", "  A B"},
        {'b', ' ', "  A B  ", "A B"}, // lower-case modes work alike
        {'a', '.', ".A..B.", "AB"},
        {'l', '0', "007", "7"},
        {'r', '0', "700", "7"},
        {'Q', ' ', "  A B  ", "  A B  "}, // unknown mode: unchanged
        {'L', ' ', "", ""},
        {'R', ' ', "", ""},
        {'B', ' ', "", ""},
        {'A', ' ', "", ""},
        {'Q', ' ', "", ""},
        {'B', ' ', "A B", "A B"}, // nothing to strip
    };
    for (const StripCase& c : cases) {
        SCOPED_TRACE(std::string("mode ") + c.mode + " on '" + c.text + "'");
        // Mode and character are kept as char for readable rows and cast to the byte parameters.
        // With 'A' the inner blank of " A B " goes too, while 'B' keeps it.
        EXPECT_EQ(StripText(static_cast<std::uint8_t>(c.mode),
                            static_cast<std::uint8_t>(c.character), c.text)
                      .str(),
                  c.expected);
    }
}

TEST(TextNumber, WritesDecimalWithoutBlanksOrLeadingZeros) {
    EXPECT_EQ(NumberText(-5).str(), "-5");
    EXPECT_EQ(NumberText(0).str(), "0");
    EXPECT_EQ(NumberText(7).str(), "7");
    EXPECT_EQ(NumberText(1000).str(), "1000");
    EXPECT_EQ(NumberText(2147483647).str(), "2147483647");
    // The smallest int is written as a subtraction because 2147483648 alone does not fit an int.
    // Its magnitude has no positive int counterpart, so negating it before converting the digits
    // would overflow.
    EXPECT_EQ(NumberText(-2147483647 - 1).str(), "-2147483648");
}

TEST(TextAppend, AddsAtTheEndAndStopsAtTheCapacity) {
    CountedString<3> text = "AB";
    AppendChar(text, 'C');
    EXPECT_EQ(text.str(), "ABC");
    AppendChar(text, 'D'); // at its capacity the variable is left as it is
    EXPECT_EQ(text.str(), "ABC");
    // A default-constructed string must have length 0, so that the first append lands at position
    // 1.
    CountedString<3> empty;
    AppendChar(empty, 'Y');
    EXPECT_EQ(empty.str(), "Y");
}

} // namespace
