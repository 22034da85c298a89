// How a name finds a file (name_lookup.h).
#include "dos/name_lookup.h"

#include <algorithm>

#include "dos/cp437.h"
#include "dos/dos.h"

namespace dos {

std::string FoldedName(std::string_view name) {
    std::string folded(name);
    for (char& c : folded) {
        c = UpperAscii(c);
    }
    return folded;
}

bool SameLetters(std::string_view a, std::string_view b) {
    // The sizes are compared first because this form of std::equal takes b's length on trust and
    // would read past a shorter b.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return UpperAscii(x) == UpperAscii(y);
           });
}

std::string FoldedFileName(std::string_view name) {
    return FoldedName(WithoutFinalDots(name));
}

bool FoundRather(std::string_view entry, std::string_view other, std::string_view wanted) {
    // Equal entries answer false both ways, so a search keeps the one it holds.
    if (entry == wanted || other == wanted) {
        return entry == wanted && other != wanted;
    }
    // Characters compare as unsigned bytes: for "list", "LIST" comes before "List" (49h before
    // 69h), and bytes from 80h on come after all ASCII.
    return entry < other;
}

} // namespace dos
