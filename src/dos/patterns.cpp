// DOS wildcard patterns.
#include "dos/patterns.h"

#include <string_view>

#include "dos/cp437.h"
#include "dos/dos.h"

namespace dos {
namespace {

bool OnlyWildcards(std::string_view pattern) {
    return pattern.find_first_not_of("*?") == std::string_view::npos;
}

// One part of a name (before or after its dot) against one part of a
// pattern: * any run of characters, ? one character or, at the end of the
// part, none; letters without regard to case.
// Matched in one pass that steps back only to the last star (the
// two-pointer star match): a mismatch after a star lets that star take one
// more character, and what an earlier star took never needs to change,
// since the last star can take whatever it would have. The time is at most
// the product of the two lengths, never a power of the name's length for
// each star, so a damaged pattern of many stars against long names ends at
// once.
bool MatchPart(std::string_view pattern, std::string_view name) {
    std::size_t p = 0;
    std::size_t n = 0;
    std::size_t star = std::string_view::npos; // the last star passed
    std::size_t starName = 0;                  // the name's characters it takes end here
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            starName = n;
        } else if (p < pattern.size() &&
                   (pattern[p] == '?' || UpperAscii(pattern[p]) == UpperAscii(name[n]))) {
            ++p;
            ++n;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            n = ++starName;
        } else {
            return false;
        }
    }
    // The name is used up: what is left of the pattern matches nothing only
    // when it is all stars and question marks.
    return OnlyWildcards(pattern.substr(p));
}

} // namespace

bool MatchesPattern(std::string_view pattern, std::string_view name) {
    std::size_t patternDot = pattern.rfind('.');
    if (patternDot == std::string_view::npos || patternDot == 0) {
        return MatchPart(pattern, name);
    }
    std::size_t nameDot = name.rfind('.');
    if (nameDot == 0) {
        nameDot = std::string_view::npos; // ".profile" is a name, not an extension
    }
    std::string_view nameBase = name.substr(0, nameDot);
    std::string_view nameExtension =
        nameDot == std::string_view::npos ? std::string_view() : name.substr(nameDot + 1);
    return MatchPart(pattern.substr(0, patternDot), nameBase) &&
           MatchPart(pattern.substr(patternDot + 1), nameExtension);
}

bool MaskAdmits(std::uint8_t mask, std::uint8_t attr) {
    constexpr std::uint8_t kOnRequest = kHidden | kSysFile | kDirectory;
    return (attr & kOnRequest & ~mask) == 0;
}

} // namespace dos
