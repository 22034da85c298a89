#include "dos/cp437.h"

#include <gtest/gtest.h>

namespace {

TEST(Cp437, EveryByteSurvivesTheTripToUtf8AndBack) {
    std::string all;
    for (int byte = 0; byte < 256; ++byte) {
        all += static_cast<char>(byte);
    }
    EXPECT_EQ(dos::Utf8ToCp437(dos::Cp437ToUtf8(all)), all);
}

TEST(Cp437, HighBytesAreThePcCharacters) {
    struct Case {
        std::string cp437;
        std::string utf8;
    };
    const Case cases[] = {
        {"\xC9\xCD\xBB", "╔═╗"},      // the double frame of the boxes
        {"\xB0\xB1\xB2\xDB", "░▒▓█"}, // shades, 176 is the log's fill
        {"CAF\x82", "CAFé"},          // accented letters
        {"\x9E\xE1\xFF", "₧ß\u00A0"}, // peseta, sharp s, the blank at FFh
        {"PLAIN ascii 123", "PLAIN ascii 123"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(dos::Cp437ToUtf8(c.cp437), c.utf8) << c.utf8;
        EXPECT_EQ(dos::Utf8ToCp437(c.utf8), c.cp437) << c.utf8;
    }
}

TEST(Cp437, WhatTheCodePageLacksBecomesAQuestionMark) {
    EXPECT_EQ(dos::Utf8ToCp437("5€"), "5?");
    EXPECT_EQ(dos::Utf8ToCp437("a\xFF"
                               "b"),
              "a?b");                                     // no UTF-8 at all
    EXPECT_EQ(dos::Utf8ToCp437("a\xC3"), "a?");           // cut off at the end
    EXPECT_EQ(dos::Utf8ToCp437("\xC0\xAF"), "??");        // an overlong '/' is no '/'
    EXPECT_EQ(dos::Utf8ToCp437("\xF0\x9F\x98\x80"), "?"); // outside the BMP
}

// The check that the area's character is stored as itself, not as '?'.
TEST(Cp437, ACharacterIsExactWhenTheCodePageHasIt) {
    const struct {
        std::string_view utf8;
        std::size_t position;
        bool exact;
    } cases[] = {
        {"caf\xC3\xA9.zip", 4, true}, // é is in the code page
        {"caf\xC3\xA9.zip", 5, true}, // counted by characters, not bytes
        {"caf\xC3\xA9.zip", 9, false},
        {"", 1, false},
        {"Y", 0, false},
        {"?", 1, true},                 // a real question mark
        {"\xE2\x82\xAC", 1, false},     // the euro sign
        {"\xFF", 1, false},             // no UTF-8
        {"a\xC3", 2, false},            // cut off at the end
        {"\xF0\x9F\x98\x80", 1, false}, // outside the BMP
    };
    for (const auto& c : cases) {
        EXPECT_EQ(dos::CharacterIsExact(c.utf8, c.position), c.exact)
            << c.utf8 << " " << c.position;
    }
}

TEST(Cp437, ControlBytesShowTheirGlyphsOnScreenOnly) {
    EXPECT_EQ(dos::Cp437Glyph(0x01), U'☺');
    EXPECT_EQ(dos::Cp437Glyph(0x10), U'►'); // the log notice's end mark
    EXPECT_EQ(dos::Cp437Glyph(0x7F), U'⌂');
    EXPECT_EQ(dos::Cp437Glyph(0x00), U' ');
    EXPECT_EQ(dos::Cp437Glyph('A'), U'A');
    EXPECT_EQ(dos::Cp437Glyph(0xB0), U'░');
    EXPECT_EQ(dos::Cp437ToUtf8("\x01\r\n"), "\x01\r\n");
    EXPECT_EQ(dos::Cp437OfCodePoint(U'☺'), -1);
    EXPECT_EQ(dos::Cp437OfCodePoint(U'☺', true), 0x01);
    EXPECT_EQ(dos::Cp437OfCodePoint(U'é'), 0x82);
}

TEST(Cp437, DecodeWaitsForTheRestOfACutSequence) {
    char32_t codePoint = 0;
    EXPECT_EQ(dos::DecodeUtf8("\xE2\x95", 0, codePoint), 0u);
    EXPECT_EQ(dos::DecodeUtf8("\xE2\x95\x94", 0, codePoint), 3u);
    EXPECT_EQ(codePoint, U'╔');
    EXPECT_EQ(dos::DecodeUtf8("\x80x", 0, codePoint), 1u);
    EXPECT_EQ(codePoint, U'\uFFFD');
}

} // namespace
