// The fatal error report: every condition that ends the program early is
// shown on the screen in two lines and recorded as one line of the
// diagnostic log (debug_log.h).
#include "run/fatal_report.h"

#include <cstdint>

#include "common/text.h"
#include "console/screen.h"
#include "dos/dos.h"
#include "pc/pc.h"
#include "run/debug_log.h"

namespace {

constexpr const char* kFatalTag = "DISPLAYX";
constexpr int kTitleElement = 14;
constexpr int kDetailElement = 15;
constexpr unsigned kReadingPause = 1000;

} // namespace

void ReportFatal(std::uint8_t errorLevel, const CountedString<80>& title,
                 const CountedString<255>& detail, bool clearFirst) {
    if (clearFirst) {
        PrepareScreen(ScreenRows());
    } else {
        BlankLine();
    }
    ColourPair colours = ElementColour(kTitleElement);
    WriteLineColouredPair(colours.foreground, colours.background, " " + title + " ");
    if (!detail.empty()) {
        BlankLine();
        colours = ElementColour(kDetailElement);
        WriteLineColouredPair(colours.foreground, colours.background, detail + " ");
    }
    BlankLine();
    BlankLine();
    pc::SetAttribute(static_cast<std::uint8_t>(screenState.startupAttribute & 0xFF));
    pc::ClrEol();

    LogDebug(kFatalTag, NumberText(errorLevel) + "/" + title + "/" + detail);
    // Chosen: the pause is for a reader; off a terminal a script would only
    // wait.
    if (pc::OutputIsTerminal()) {
        pc::Delay(kReadingPause);
    }
    dos::EndProgram(errorLevel);
}
