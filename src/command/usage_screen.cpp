// The usage screen, and the program's name and version that it shows.
#include "command/usage_screen.h"

#include "common/text.h"
#include "console/colours.h"
#include "console/screen.h"

// Writes the usage screen from top to bottom in fixed rows and builds the version text shown on
// it. A row is a label, any number of UsageText pieces and one UsageLastText that ends the line.
// Colours are looked up in the shared screenState.ColourMap.
const CountedString<8> programName = "Brimfold";
const std::int32_t releaseDateCode = 921130;

namespace {

// Eight characters, which fills the capacity; a longer command name needs a larger one.
const CountedString<8> programCommand = "BRIMFOLD";
// Chosen: the notice after the program's name on the usage screen.
const CountedString<40> titleNotice = "places a file on the Vantrell file list";
const CountedString<5> versionText = "1.00A";
const CountedString<2> productCode = "BF";

// A row of the usage screen: its label in yellow, then its texts.
void UsageLabel(const CountedString<80>& label) {
    WriteColoured(screenState.ColourMap[kYellow], label);
}
void UsageText(std::uint8_t colour, const CountedString<80>& text) {
    WriteColoured(screenState.ColourMap[colour], text);
}
void UsageLastText(std::uint8_t colour, const CountedString<80>& text) {
    WriteLineColoured(screenState.ColourMap[colour], text);
}

// Thirteen spaces, as wide as each padded label, so continuation rows line up under the first.
constexpr const char* kNoLabel = "             ";

} // namespace

// With the values above this gives "1.00A (92-11-30-BF)".
CountedString<40> VersionText() {
    return versionText + " (" + ReleaseDateText(releaseDateCode) + "-" + productCode + ")";
}

void WriteUsageScreen() {
    ClearScreen();
    SetCentred(true);
    WriteTitleLine(kWhite, kBlue, programName + " " + titleNotice);
    // Centring is switched off again before the rows, which are laid out from the left by their
    // padded labels.
    SetCentred(false);
    TwoBlankLines();

    UsageLabel("Version:     ");
    UsageLastText(kMagenta, VersionText());
    BlankLine();
    UsageLabel("Purpose:     ");
    UsageLastText(kLightCyan, "Vantrell GIVE command, via the DOS command line");
    BlankLine();
    UsageLabel("Format:      ");
    UsageText(kLightCyan, programCommand + " ");
    UsageLastText(kMagenta, "filename level area");
    BlankLine();
    UsageLabel("Parms:       ");
    UsageText(kMagenta, "filename  ");
    UsageLastText(kLightCyan, "File to be placed on file list");
    UsageLabel(kNoLabel);
    UsageText(kMagenta, "level     ");
    UsageLastText(kLightCyan, "[S]ysop  [E]verybody or number  (that level and higher)");
    UsageLabel(kNoLabel);
    UsageText(kMagenta, "area      ");
    UsageLastText(kLightCyan, "One-character file area");
    BlankLine();
    UsageLabel("Examples:    ");
    UsageLastText(kLightCyan, programCommand + " FORSYSOP.ZIP S X");
    UsageLabel(kNoLabel);
    UsageLastText(kLightCyan, programCommand + " HIGHLEVS.LZH 5 Y");
    BlankLine();
    UsageLabel("ErrorLevel:  ");
    UsageLastText(kLightRed, "0 for success; 200 for no room on list; 255 for other error");
    BlankLine();
    UsageLabel("Notes:       ");
    UsageLastText(kLightCyan, "This program MUST be run from the Vantrell directory.");
    UsageLabel(kNoLabel);
    UsageLastText(kLightGrey, "The description file is assumed to be the same root name");
    UsageLabel(kNoLabel);
    UsageLastText(kLightGrey, "as the file being given, but with an extension of S-D.");
    BlankLine();
}

// Reads the code as six digits in pairs: 921130 becomes "92-11-30". A shorter code is filled with
// zeros on the left, so 50101 becomes "05-01-01".
CountedString<8> ReleaseDateText(std::int32_t code) {
    CountedString<6> digits = NumberText(code);
    digits = RightAlignedText(digits, 6, '0');
    // This views the characters of digits, so it is taken only after the padded text has been
    // assigned.
    std::string_view d = digits.view();
    // The check on the position matters because substr throws when it starts beyond the end; here
    // a missing pair becomes empty text.
    auto part = [d](std::size_t at) { return Text(at < d.size() ? d.substr(at, 2) : ""); };
    return CountedString<8>(part(0) + "-" + part(2) + "-" + part(4));
}
