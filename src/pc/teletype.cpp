// The teletype console's operations as the program calls them (pc.h): each
// honours a pending break key first, then writes into the page
// (pc_video.cpp) and shows it.

#include "pc/console_internal.h"
#include "pc/pc.h"

namespace pc {

void WriteText(std::string_view cp437) {
    internal::HonourPendingBreak();
    internal::PutText(cp437);
    internal::ShowScreen();
}

void WriteGlyphs(std::string_view cp437) {
    internal::HonourPendingBreak();
    internal::PutGlyphs(cp437);
    internal::ShowScreen();
}

void ClrScr() {
    internal::HonourPendingBreak();
    internal::ClearPage();
    internal::ShowScreen();
}

void ClrEol() {
    internal::HonourPendingBreak();
    internal::ClearToRowEnd();
    internal::ShowScreen();
}

void GotoXY(int column, int row) {
    internal::HonourPendingBreak();
    internal::MoveCursor(column, row);
    internal::ShowScreen();
}

} // namespace pc
