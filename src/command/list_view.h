// --list: the file list shown to a sysop, as a table (on a terminal in
// colour and 80 columns, elsewhere as plain text) or as JSON Lines for
// scripts. The board is found as a GIVE finds it (the HomeDirectory, the
// configuration, VANTRELL.SOF), but nothing is written, recreated or locked:
// the list is read as it stands, so that a listing piped into a pager never
// holds up a GIVE.
#pragma once

#include "command/run_request.h"

// The list as the request asks: a table, or JSON Lines with --json; with
// --live no rows for free slots (the counts still count them); as on the
// day of --today, else on the system's date. Ends the program: 0 when the
// list was shown, 255 when the configuration or the list could not be read
// or the date is outside the list's calendar.
[[noreturn]] void ShowFileList(const RunRequest& request);
// The view as at start-up (no blanks held back, no JSON line begun), for
// the test support.
void ResetViewState();
