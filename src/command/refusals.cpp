// How the sysop's options say no.
#include "command/refusals.h"

#include "dos/dos.h"
#include "dos/host_line.h"
#include "host/report_writer.h"

namespace {

constexpr std::uint8_t kFailure = 255;

} // namespace

void RefuseCommandLine(std::string_view text) {
    report::WriteErrorLine(dos::HostLine(std::string(text) + " (" + std::string(dos::kHostCommand) +
                                         " --help lists the options)"));
    // The line is written first, since EndProgram must not return: the header declares this
    // function noreturn.
    dos::EndProgram(kFailure);
}

void FailOption(std::string_view text) {
    report::WriteErrorLine(dos::HostLine(text));
    dos::EndProgram(kFailure);
}

// The word goes in unchanged; an empty one gives a bare pair of quotes, still visible in the
// refusal.
std::string Quoted(std::string_view word) {
    return "\"" + std::string(word) + "\"";
}
