// How the sysop's options say no.
#include "command/refusals.h"

#include "dos/dos.h"
#include "host/report_writer.h"

namespace {

// Both refusals write one line to standard error and then end the program with this code, so
// neither returns; ExpectNoMore reaches that end through RefuseCommandLine.
constexpr std::uint8_t kFailure = 255;

} // namespace

void RefuseCommandLine(const CountedString<255>& text) {
    report::WriteErrorLine("brimfold: " + std::string(text.view()) +
                           " (brimfold --help lists the options)");
    dos::EndProgram(kFailure);
}

void FailOption(const std::string& text) {
    report::WriteErrorLine("brimfold: " + text);
    dos::EndProgram(kFailure);
}

Text Quoted(std::string_view parameter) {
    return "\"" + Text(parameter) + "\"";
}

// With count 2, a third parameter is the one quoted; later ones go unnamed.
void ExpectNoMore(int count, std::string_view form) {
    if (dos::ParamCount() > count) {
        RefuseCommandLine(Text(form) + " takes nothing more, not " +
                          Quoted(dos::ParamStr(count + 1)));
    }
}
