// --list: the file list shown to a sysop, as a table (on a terminal in
// colour and 80 columns, elsewhere as plain text) or as JSON Lines for
// scripts. The board is found as a GIVE finds it (the HomeDirectory, the
// configuration, VANTRELL.SOF), but nothing is written, recreated or locked:
// the list is read as it stands, so that a listing piped into a pager never
// holds up a GIVE.
#pragma once

enum class ListForm { table, jsonLines };
struct ListChoice {
    ListForm form = ListForm::table;
    bool liveOnly = false; // --live: no rows for free slots (the counts still count them)
};

// Ends the program: 0 when the list was shown, 255 when the configuration
// or the list could not be read or the date is outside the list's calendar.
// The date is the system's, or the one --today set (dos::SetDate).
[[noreturn]] void ShowFileList(ListChoice choice);
// The view as at start-up (no blanks held back, no JSON line begun), for
// the test support.
void ResetViewState();
