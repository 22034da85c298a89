// The release date on the usage screen: the code YYMMDD as YY-MM-DD.
#include "command/usage_screen.h"

#include <gtest/gtest.h>

namespace {

TEST(ReleaseDateText, WritesTheCodeAsYearMonthDay) {
    const std::pair<std::int32_t, const char*> cases[] = {
        {921130, "92-11-30"},
        {10130, "01-01-30"}, // short codes are filled with "0" on the left
        {5, "00-00-05"},
        {1234567, "12-34-56"}, // cut to the first six digits
    };
    for (const auto& [code, text] : cases) {
        EXPECT_EQ(ReleaseDateText(code), text) << code;
    }
    EXPECT_EQ(ReleaseDateText(releaseDateCode), "92-11-30");
}

} // namespace
