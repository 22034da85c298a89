// Reports written straight to standard output, for the options that show
// the board to a sysop (the list as a table or JSON Lines, the version,
// short messages). Output is gathered and written 64 KiB at a time, without
// the console's video page, so that a report of a million lines costs the
// writing of its bytes. On a terminal texts are shown in the colours of a
// text attribute, as the console shows them (NO_COLOR: bold and reverse);
// otherwise, and with TERM unset or dumb, as plain UTF-8 without escape
// sequences.
//
// A write to standard output that fails is dos::StandardOutputFailed's: the
// run-time error of its errno (a closed pipe included: SIGPIPE is ignored),
// unless the run has changed the board or only shows it.
#pragma once

#include <cstdint>
#include <string_view>

namespace report {

// Before anything else is written: the kind of standard output decides how
// texts are shown (closed standard streams and SIGPIPE were seen to by
// dos::PrepareStandardStreams at the start of the run). The gathered output
// is written out on every way out of the program.
void Start();
// For a run whose standard output is JSON Lines (a GIVE or an adoption with
// --json), before the console starts: the report keeps standard output for
// itself, as plain text, and the descriptor of standard output becomes
// standard error's, so that whatever the screen shows (a notice, a
// question, the outcome lines, a fatal report) goes to standard error and
// never into the JSON. Starts the report as Start does.
void StartJsonStream();

// CP437 text; every byte shows as its glyph on the PC's screen, so control
// bytes never reach the terminal as such.
void Write(std::string_view cp437, std::uint8_t attribute = 0x07);
// Host text (UTF-8): written as it stands, except control characters (shown
// as "?") and bytes that are no UTF-8 (shown as U+FFFD).
void WriteHostText(std::string_view utf8, std::uint8_t attribute = 0x07);
// Ends the line, the colours back to the terminal's own.
void EndLine();
// One line of ready UTF-8 (a JSON line), without colours.
void WriteRawLine(std::string_view utf8);
void Flush();

// A message of one line on standard error, written at once (CP437 shown as
// Write shows it).
void WriteErrorLine(std::string_view cp437);

} // namespace report
