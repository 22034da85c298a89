// How the host's file services find a file by a name: the one rule that the
// lookups of names, the placement's comparison of the files that entries
// name and the --list view's search of the file directory share. Letters
// a to z and A to Z are the same letter (UpperAscii, cp437.h); every other
// byte, those from 80h on among them, only itself. A final dot means no
// extension (WithoutFinalDots, dos.h). Of a directory's entries equal to a
// name so compared, the name finds the one written exactly as it is, else the
// first in byte order.
#pragma once

#include <string>
#include <string_view>

namespace dos {

// The name with its ASCII letters upper case: two names are equal as the
// lookups compare them when these are equal.
std::string FoldedName(std::string_view name);
// a and b are equal as the lookups compare them.
bool SameLetters(std::string_view a, std::string_view b);
// The name of a file as the lookups compare it: without its final dots,
// folded. Two names that give the same name here find the same file (unless
// the directory holds each as written).
std::string FoldedFileName(std::string_view name);
// Of two entries of a directory that are both the same letters as wanted,
// entry is found rather than other: it is wanted as written, or other is
// not and entry comes first in byte order.
bool FoundRather(std::string_view entry, std::string_view other, std::string_view wanted);

} // namespace dos
