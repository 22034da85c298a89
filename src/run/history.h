// The run's history: BRIMFOLD.LOG beside the program, the one file the
// program owns. Every run that changes the board adds a line for each
// change, in a form that stays the same for scripts:
//
//     2026-12-21T07:10:00+00:00 placed slot 12 NEW.ZIP level 5 area Y
//
// the local time of the run's first change, a blank, and what was done.
// Names are CP437 shown as UTF-8, each byte that would not read as part of
// a word (a blank, 00h, FFh, "%") as "%" and two hex digits, so that every
// field is one word. The lines of a run are gathered and appended together
// on the run's way out, whichever it is; a dry run adds none. A history that
// cannot be written changes nothing of the run's outcome: one line on
// standard error says so.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/counted_string.h"

// What the history keeps until the run ends.
// The lines are gathered as they will be written, each with the time and
// its line end, so that a run of many changes (an adoption) holds them once.
struct HistoryState {
    bool kept = true;  // the run's changes are told (a dry run's are not)
    std::string time;  // of the run's first change
    std::string lines; // UTF-8, each with the time in front and "\n" after
    bool stepInstalled = false;
};
extern HistoryState historyState;
void ResetHistoryState();

// At the start of the run: whether its changes are told. A dry run changes
// nothing, so it has nothing to tell.
void KeepHistory(bool kept);

// For a run that will tell many changes (an adoption of many files): room
// for about that many bytes of lines, taken at once, so that the lines are
// not moved to ever larger room as they come.
void ExpectHistoryBytes(std::size_t bytes);

// One change of the run, told in words and fields (HistoryField); the first
// change of a run installs the exit step that writes them all.
void NoteInHistory(std::string_view what);
// CP437 text as one field of a line.
std::string HistoryField(std::string_view cp437);
// The history's name: BRIMFOLD.LOG in the HomeDirectory.
inline constexpr std::string_view kHistoryName = "BRIMFOLD.LOG";
CountedString<80> HistoryPath();

// The board's own changes that the history tells: a configuration written
// with default values, a directory made, a list made.
void NoteConfigurationRecreated(const CountedString<80>& path);
void NoteDirectoryMade(const CountedString<80>& path);
void NoteListMade(const CountedString<80>& path, std::uint32_t records);

// The run's changes told so far, one line each, without the time.
std::vector<std::string> HistoryLines();

// ---- steps of the above, exported for their unit tests ----------------------------

// The exit step: appends the lines gathered, once.
void WriteHistory();
