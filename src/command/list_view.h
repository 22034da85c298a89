// --list: the file list shown to a sysop, as a table (on a terminal in
// colour and 80 columns, elsewhere as plain text) or as JSON Lines for
// scripts. The board is found as a GIVE finds it (the HomeDirectory, the
// configuration, VANTRELL.SOF), but nothing is written, recreated or locked:
// the list is read as it stands, so that a listing piped into a pager never
// holds up a GIVE.
#pragma once

enum class ListForm { table, jsonLines };

// Ends the program: 0 when the list was shown, 255 when the configuration
// or the list could not be read or the date is outside the list's calendar.
[[noreturn]] void ShowFileList(ListForm form);
